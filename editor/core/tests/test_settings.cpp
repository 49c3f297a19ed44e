// The settings file: defaults, repairs with their warning, the default-value
// table on disk and in memory, and saving.
#include <gtest/gtest.h>

#include "editor/core/editor_settings.h"
#include "editor/core/editor_texts.h"
#include "model/prm_patterns.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

// Load and Saved work on the same orbbd.ini in a temporary directory, so a test can write a file,
// load it, save over it and load the result again. Messages collect in prompts_ until a test
// clears them.
class SettingsTest : public ::testing::Test {
 protected:
  // Notations and decimal separator are process-wide and the tests here change them, so they are
  // put back for whatever runs next.
  void TearDown() override {
    ORBPrmPatterns().SetOrdinType(ordntpSCB);
    ORBPrmPatterns().SetGeoType(geotpGrad);
    UserFormatSettings().DecimalSeparator = '.';
  }
  std::filesystem::path Write(const std::string& text) { return dir_.Write("orbbd.ini", text); }
  TEditorSettings Load(const std::string& text) {
    // An empty text writes nothing and opens the file as it stands: missing at the start of a
    // test, or the saved one after Saved.
    auto ini = OpenEditorIni(text.empty() ? dir_ / "orbbd.ini" : Write(text));
    TEditorSettings s;
    s.Load(*ini, prompts_, texts_);
    return s;
  }
  std::string Saved(TEditorSettings& s) {
    // The existing file is opened again, not replaced, so sections that Save leaves alone keep
    // their old contents.
    auto ini = OpenEditorIni(dir_ / "orbbd.ini");
    s.Save(*ini, prompts_, texts_);
    // The ini object is still alive here, so Save itself must have put the text on disk; its
    // destructor would come too late.
    return testing::ReadFileBytes(dir_ / "orbbd.ini");
  }
  testing::TempDir dir_{"orb-settings"};
  ScriptedPrompts prompts_;
  TEditorTexts texts_;
};

TEST_F(SettingsTest, MissingFileGivesDefaultsAndSavesWithoutModes) {
  TEditorSettings s = Load("");
  EXPECT_EQ(prompts_.Count(), 0u);
  EXPECT_EQ(s.TypeWagon, 1);
  EXPECT_EQ(s.FltrRoad, -1);
  EXPECT_TRUE(s.FindStn);
  EXPECT_EQ(s.BranchPlanZoom(), 5);
  EXPECT_EQ(s.OrdinType(), ordntpSCB);
  // An empty table is not an empty string: the three column names stay, each with nothing after
  // its "=".
  EXPECT_EQ(s.DefaultPrmsValues, "Объект=|Параметр=|Значение=");
  std::string text = Saved(s);
  for (const char* section : {"[Fltr]", "[View]", "[Find]", "[Path]", "[EditorPreferences]"})
    EXPECT_NE(text.find(section), std::string::npos) << section;
  EXPECT_EQ(text.find("[Modes]"), std::string::npos);
  // With no default values there are no rows, and the section is left out altogether.
  EXPECT_EQ(text.find("[DefaultParamsValues]"), std::string::npos);
  // A preference is stored as key=label=value, so the value follows the second "=". The 0 here is
  // ordntpSCB.
  EXPECT_NE(text.find("Pref4=Формат ординаты=0"), std::string::npos);
  EXPECT_NE(text.find("FindStn=1"), std::string::npos);
}

TEST_F(SettingsTest, ValuesAreReadAndWrittenBack) {
  // Nearly all values differ from the defaults, so a value that was not read would show: FindStn,
  // for one, is 1 by default and 0 here.
  TEditorSettings s = Load(
      "[Modes]\nTypeWagon=100\n[Fltr]\nFltrRoad=3\nFltrDivis=7\nFltrNameText=Аль\nFltrNameOn=1\n"
      "[View]\nBranchInTree=1\nSelBranchType=1\n[Find]\nFindFltrName=Бе\nFindStn=0\n[Path]\nORBDataPath=/trips\n"
      "[EditorPreferences]\nPref0=Масштаб схемы ветки, м/пкс=12\nPref1=Отображение путейской ординаты на схеме=True\n");
  EXPECT_EQ(prompts_.Count(), 0u);
  EXPECT_EQ(s.TypeWagon, 100);
  EXPECT_EQ(s.FltrRoad, 3);
  EXPECT_EQ(s.FltrDivis, 7);
  EXPECT_EQ(s.FltrNameText, "Аль");
  EXPECT_TRUE(s.FltrNameOn && s.BranchInTree);
  EXPECT_EQ(s.SelBranchType, 1);
  EXPECT_FALSE(s.FindStn);
  EXPECT_EQ(s.ORBDataPath, "/trips");
  EXPECT_EQ(s.BranchPlanZoom(), 12);
  // A boolean word is accepted and read as such, not as a broken integer.
  EXPECT_TRUE(s.ShowPOrdin());
  // 20 replaces the 12 that was read, so the saved line shows that the changed value is written
  // and not the loaded one.
  s.SetBranchPlanZoom(20);
  s.TypeWagon = 1;
  std::string text = Saved(s);
  EXPECT_NE(text.find("TypeWagon=100"), std::string::npos);  // [Modes] is never written
  EXPECT_NE(text.find("Pref0=Масштаб схемы ветки, м/пкс=20"), std::string::npos);
  EXPECT_NE(text.find("FltrNameText=Аль"), std::string::npos);
}

TEST_F(SettingsTest, BadPreferenceResetsAllFive) {
  // Pref0 is valid with 9, while 3 is no ordinate format. The message names just the bad line, but
  // the reset takes in the good one too.
  TEditorSettings s = Load(
      "[EditorPreferences]\nPref0=Масштаб схемы ветки, м/пкс=9\nPref4=Формат ординаты=3\n");
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().caption, "Некорректные значения настроек!");
  EXPECT_EQ(prompts_.Last().text,
            "Некорректные значения параметров\r\nвкладки \"Редактор\":\r\nФормат ординаты=3.\r\n\r\n"
            "Будут установлены значения по умолчанию!");
  EXPECT_EQ(s.BranchPlanZoom(), 5);  // the valid Pref0 went back to its default too
  EXPECT_EQ(s.OrdinType(), ordntpSCB);

  // Four ways to be invalid: a label that is not the expected one, a value that is no number, a
  // number out of range, and a line without the second "=".
  struct Case {
    const char* line;
  } invalid[] = {{"Pref1=Другая подпись=1"}, {"Pref0=Масштаб схемы ветки, м/пкс=пять"},
                 {"Pref3=Формат географических координат=2"}, {"Pref2=без знака равенства"}};
  for (const auto& c : invalid) {
    // Load overwrites the file and the messages are cleared, so the count below belongs to this
    // one line.
    prompts_.Clear();
    Load(std::string("[EditorPreferences]\n") + c.line + "\n");
    EXPECT_EQ(prompts_.Count(), 1u) << c.line;
  }
}

TEST_F(SettingsTest, BadRowsAreDroppedEachWithItsMessage) {
  // The whole row $object$;$parameter$;$value$ is the ini key, with nothing after its "=". The
  // first and last rows are good. Those between lack a column, name an unknown object, name an
  // unknown parameter, and give a value that is not accepted.
  TEditorSettings s = Load(
      "[DefaultParamsValues]\n"
      "$САУТ$;$Длина шлейфа 1, м$;$12.5$=\n"
      "$САУТ$;$Длина шлейфа 1, м$=\n"
      "$Самолёт$;$Название$;$x$=\n"
      "$САУТ$;$Крыло$;$1$=\n"
      "$САУТ$;$Частота шлейфа 1, кГц$;$99$=\n"
      "$Станция$;$Автокоррекция ординаты$;$да$=\n");
  // The four complaints arrive together in one message, not one by one.
  ASSERT_EQ(prompts_.Count(), 1u);
  const std::string& text = prompts_.Last().text;
  for (const char* m : {"некорректная строка: $САУТ$;$Длина шлейфа 1, м$ - \r\nколичество столбцов не равно 3",
                        "неверное название объекта \"Самолёт\"", "неверный тип параметра \"Крыло\"",
                        "неверное значение параметра \"99\""})
    EXPECT_NE(text.find(m), std::string::npos) << m;
  EXPECT_EQ(text.find("Будут установлены"), std::string::npos);  // preferences were fine
  // The good rows stay in file order, and the bad ones between them do not end the reading.
  EXPECT_EQ(DefaultValueRows(s.DefaultPrmsValues),
            (std::vector<TDefaultValueRow>{{"САУТ", "Длина шлейфа 1, м", "12.5"},
                                            {"Станция", "Автокоррекция ординаты", "да"}}));
}

TEST_F(SettingsTest, NotationsAndCommaLocaleRoundTrip) {
  // The file keeps its numbers with a point whatever the user's separator is, so a comma here must
  // not spoil reading or saving.
  UserFormatSettings().DecimalSeparator = ',';
  const std::string file =
      "[EditorPreferences]\nPref3=Формат географических координат=1\nPref4=Формат ординаты=1\n"
      "[DefaultParamsValues]\n"
      "$Станция$;$Широта оси$;$55.7500000$=\n"
      "$Станция$;$Ордината оси, км$;$11.245$=\n"
      "$САУТ$;$Длина шлейфа 1, м$;$12.5$=\n"
      "$САУТ$;$Название$;$Точка у моста$=\n";
  TEditorSettings s = Load(file);
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  auto rows = DefaultValueRows(s.DefaultPrmsValues);
  ASSERT_EQ(rows.size(), 4u);
  // 55.75 degrees is 55 whole degrees and 0.75 * 60 = 45 minutes, with no seconds left.
  EXPECT_EQ(rows[0].Value, "N55°45’ 0.00”");
  // Kilometres and pickets count from 1: 11.245 lies in the 12th kilometre, and its 245 metres are
  // two full hundreds plus 45, so the 3rd picket + 45.
  EXPECT_EQ(rows[1].Value, "12км,3пк+45м");
  // A plain length is in neither notation and keeps its point even under the comma separator.
  EXPECT_EQ(rows[2].Value, "12.5");
  EXPECT_EQ(rows[3].Value, "Точка у моста");
  Saved(s);
  // Reads what Saved has just written. Equal rows mean that the shown notations turn into the file
  // form and back without loss.
  TEditorSettings again = Load("");
  EXPECT_EQ(prompts_.Count(), 0u);
  EXPECT_EQ(DefaultValueRows(again.DefaultPrmsValues), rows);
}

TEST_F(SettingsTest, OlderTableWinsAndIsReplacedOnSave) {
  // The older form holds the whole table in one value, the same text that DefaultPrmsValues has in
  // memory.
  std::string table = DefaultValuesText({{"САУТ", "Название", "Точка 1"}});
  TEditorSettings s = Load("[DefaultParams]\nDefaultPrmsValues=" + table +
                           "\n[DefaultParamsValues]\n$САУТ$;$Название$;$Другая$=\n");
  EXPECT_EQ(prompts_.Count(), 0u);
  // With both sections present the older one is taken whole and the row "Другая" is ignored; the
  // two are not merged.
  EXPECT_EQ(DefaultValueRows(s.DefaultPrmsValues), (std::vector<TDefaultValueRow>{{"САУТ", "Название", "Точка 1"}}));
  std::string text = Saved(s);
  // Saving moves the table to the newer section and removes the older one, so the next load no
  // longer finds it.
  EXPECT_EQ(text.find("[DefaultParams]"), std::string::npos);
  EXPECT_NE(text.find("$САУТ$;$Название$;$Точка 1$="), std::string::npos);
  EXPECT_EQ(text.find("Другая"), std::string::npos);

  // A broken older table: all of it goes, with its message.
  prompts_.Clear();
  // One object against no parameter: the columns do not match in length, so no row can be formed
  // and the table falls back to empty.
  TEditorSettings broken = Load("[DefaultParams]\nDefaultPrmsValues=Объект=САУТ|Параметр=|Значение=\n");
  EXPECT_EQ(broken.DefaultPrmsValues, "Объект=|Параметр=|Значение=");
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_NE(prompts_.Last().text.find("вкладки \"Значения параметров по умолчанию\""), std::string::npos);
}

TEST_F(SettingsTest, FailingTableKeepsTheStoredOne) {
  const std::string stored = "[DefaultParamsValues]\n$САУТ$;$Название$;$Точка 1$=\n";
  TEditorSettings s = Load(stored);
  // Two objects and two values but one parameter, which makes the save of the table fail.
  s.DefaultPrmsValues = "Объект=САУТ;САУТ|Параметр=Название|Значение=а;б";
  s.FltrRoad = 5;
  std::string text = Saved(s);
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().caption, "Ошибка");
  EXPECT_EQ(prompts_.Last().text, "Ошибка сохранения: Число объектов не равно числу параметров!");
  // The failure is reported as a message and does not leave Save as an exception. The row already
  // on disk survives, so a failed save does not cost the user the former table.
  EXPECT_NE(text.find("$САУТ$;$Название$;$Точка 1$="), std::string::npos);

  // A value that the file form cannot hold ("=" ends an ini key) is refused the same way.
  prompts_.Clear();
  s.DefaultPrmsValues = DefaultValuesText({{"САУТ", "Название", "a=b"}});
  text = Saved(s);
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_NE(prompts_.Last().text.find("Ошибка сохранения: "), std::string::npos);
  // The row from the start is still there after the second refusal as well.
  EXPECT_NE(text.find("$САУТ$;$Название$;$Точка 1$="), std::string::npos);
}

TEST(DefaultValuesTable, TextForms) {
  EXPECT_EQ(DefaultValuesText({}), "Объект=|Параметр=|Значение=");
  // The blank, "$" and ";" are the hard cases, since ";" also parts the items of a column. The
  // text has to bring them back unchanged.
  std::vector<TDefaultValueRow> rows{{"САУТ", "Название", "a b"}, {"Станция", "Название", "$x;y"}};
  EXPECT_EQ(DefaultValueRows(DefaultValuesText(rows)), rows);
  // A text without its third column throws, and so does one with an object and a parameter but no
  // value for them.
  EXPECT_THROW(DefaultValueRows("Объект=|Параметр="), Exception);
  EXPECT_THROW(DefaultValueRows("Объект=a|Параметр=b|Значение="), Exception);
}

}  // namespace
}  // namespace orb
