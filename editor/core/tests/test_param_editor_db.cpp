// The parameter editor on an embedded database made by the test: editing and
// creating railway objects of each kind, the checks of typed values, Cancel,
// the database's own refusals, and the parameter clipboard. After every
// write the catalogue is reloaded from the database and compared.
#include <gtest/gtest.h>

#include "branches/branch_lines_catalogue.h"
#include "editor/core/tests/editor_db_fixture.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/editor_texts.h"
#include "editor/core/param_editor.h"
#include "editor/core/small_dialogs.h"
#include "model/prm_patterns.h"

namespace orb {
namespace {

using dbtest::EditorDbTest;

// Railway "Северная" (divisions 7 and 10) with the branch Альфа (10 km) -
// Бета (12 km) - Гамма (15 km), division 7, even direction.
class ParamEditorTest : public EditorDbTest {
 protected:
  // The order matters: the railway and branch must be in the database before OpenCatalogue loads
  // it, and the editor is built last because it is given the catalogue, the data module and the
  // texts. The pattern types are restored first, so that changes left by an earlier test do not
  // count.
  void SetUp() override {
    EditorDbTest::SetUp();
    ORBPrmPatterns().RestoreDefaultPatternTypes();
    AddRoad(1, "Северная", {7, 10});
    b1_ = StoreBranch({{"Альфа", 10}, {"Бета", 12}, {"Гамма", 15}}, 1, 1, 7);
    OpenCatalogue();
    texts_.SetBranches(&branches_);
    ed_ = std::make_unique<TParamEditor>(branches_, dm_.get(), *c_, prompts_, texts_);
    ed_->SQLDir = dbtest::SqlDir();
    ed_->LogDir = Dir("log");
    SelectBranch(b1_);
  }
  // The editor goes first, since it was given dm_ as a bare pointer and *c_ by reference, and must
  // not outlive what the base fixture takes down.
  void TearDown() override {
    ed_.reset();
    ORBPrmPatterns().RestoreDefaultPatternTypes();
    EditorDbTest::TearDown();
  }
  // SelectBranch takes a position in the branch list, not a key, so the key is turned into the
  // object and the object into its index.
  void SelectBranch(int key) {
    branches_.SelectBranch(branches_.Lines(blkBranches).IndexOfObject(branches_.FindBranchByKey(key)));
  }
  // Selecting in the catalogue and showing in the editor are two separate steps, and the tests
  // need both before StartEdit. A null object fails here, but ASSERT leaves only this helper and
  // the calling test runs on.
  void Select(TRailObject* obj) {
    ASSERT_NE(obj, nullptr);
    branches_.SelectObject(obj, false);
    ed_->ShowObject(obj);
  }
  // Types a value into the n-th row of that caption.
  void Set(const std::string& caption, const std::string& value, int n = 1) {
    // Captions repeat where a form describes two stations or two hauls, so n picks the occurrence,
    // counted from 1. A missing row gives a negative index.
    int row = ed_->RowOf(caption, n);
    ASSERT_GE(row, 0) << caption;
    // SetValue returns false when the row is locked or does not accept the text. The typed value
    // is checked further only in Apply.
    ASSERT_TRUE(ed_->SetValue(row, value)) << caption << " = " << value;
  }
  // Types the values of a table of rows: caption, value and the caption's
  // occurrence (1 unless given).
  struct Entry {
    std::string caption, value;
    int n = 1;
  };
  // A row that fails does not stop the ones after it, because the ASSERT in Set leaves only Set.
  void Fill(std::initializer_list<Entry> rows) {
    for (const Entry& e : rows) Set(e.caption, e.value, e.n);
  }
  // Branch items alternate station, haul, station, so haul 0 is item 1 and haul 1 is item 3. The
  // cast gives null if the item is of another kind.
  THaul* Haul(int index) { return dynamic_cast<THaul*>(branches_.CurrentBranch()->GetBranchItem(2 * index + 1)); }
  // A way with two block sections (senior signal 3 at 11.0 km) on the first haul, selected.
  THaulWay* WayWithBlocks() {
    // The way is written straight into the database, so the catalogue has to be refreshed before
    // GetWay(0) can find it. Haul(0) is called again afterwards, not kept from before the refresh.
    StoreEvenWay(Haul(0)->ObjKey(), "1П", 10.1f, 11.9f);
    c_->SaveObject(rocHaul, Haul(0)->ObjKey(), b1_);
    c_->RefreshDisplay(true, false);
    Select(Haul(0)->GetWay(0));
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. The callers
    // check the returned way for null instead.
    EXPECT_TRUE(ed_->NewBlocks());
    Fill({
        {"Номер старшего сигнала", "3"},
        {"Ординаты сигн. точек, км", "11.5 11.0"},
        {"Питающая частота, Гц", "50"},
        {"Тип КПТ", "некод."},
        {"Тональный", "нет"},
        {"Заканчивается изостыком", "нет"},
        {"Автокоррекция ординаты", "да"},
    });
    EXPECT_EQ(ed_->Value("Ж. д."), "Северная");  // the branch's railway and division
    EXPECT_EQ(ed_->Value("ШЧ"), "7");
    Set("Смещ. конца БУ от светоф., м", "0");
    EXPECT_TRUE(ed_->Apply()) << prompts_.Last().text;
    // Asked for anew after Apply, since the catalogue is reloaded after a write and earlier
    // pointers must not be relied on.
    return dynamic_cast<THaulWay*>(branches_.CurrentWay());
  }
  // Block section `index` of the way WayWithBlocks() makes, chosen and in editing.
  void EditBlockOfNewWay(int index) {
    // These ASSERTs leave only this helper, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    THaulWay* way = WayWithBlocks();
    ASSERT_NE(way, nullptr);
    Select(way->GetBlock(index));
    ASSERT_TRUE(ed_->StartEdit());
  }

  TEditorTexts texts_;
  std::unique_ptr<TParamEditor> ed_;
  int b1_ = 0;
};

TEST_F(ParamEditorTest, EditsAStationAndTheReloadShowsIt) {
  Select(branches_.FindStationByName("Бета"));
  ASSERT_TRUE(ed_->StartEdit());
  EXPECT_EQ(ed_->EditingObject, CLIPBOARD_EDIT_STATION_PARAMS);
  EXPECT_EQ(ed_->HintTitle, " Редактирование станции");
  EXPECT_FALSE(ed_->Selectable(0));  // the caption row
  // Two different refusals: the first row does not take even a valid-looking "да", the second
  // takes values but not this one.
  EXPECT_FALSE(ed_->SetValue(ed_->RowOf("Узловая"), "да"));
  EXPECT_FALSE(ed_->SetValue(ed_->RowOf("Автокоррекция ординаты"), "может быть"));
  Fill({
      {"Название", "Бета-2"},
      {"Ордината оси, км", "12.750"},
      {"Широта оси", "55.5"},
      {"Долгота оси", "37.25"},
  });
  // The last prompt is added to the failure message because it holds the reason Apply gave for
  // refusing.
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  EXPECT_FALSE(ed_->Editing);

  TStation* st = branches_.FindStationByName("Бета-2");
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(branches_.CurrentObject(), st);  // re-selected after the reload
  EXPECT_NEAR(st->Params().AxisOrdinate, 12.75, 1e-4);
  EXPECT_NEAR(st->Params().AxisLatitude, 55.5, 1e-4);
  EXPECT_NEAR(st->Params().AxisLongitude, 37.25, 1e-4);
  EXPECT_EQ(ed_->Value("Название"), "Бета-2");  // the display rows of the stored object
  // No row with the old name is left, so the station was changed in place and not stored a second
  // time.
  EXPECT_EQ(Count("STATIONS", "NAME = 'Бета'"), 0);
}

TEST_F(ParamEditorTest, BadValuesAreRefusedBeforeAnythingIsStored) {
  Select(branches_.FindStationByName("Бета"));
  // One wrong value for each check: text that is no number, a latitude beyond 90, a longitude that
  // is no number, a character outside the database's encoding, and an empty field.
  struct Case {
    const char* caption;
    const char* value;
    const char* message;  // a part of the warning
  } cases[] = {
      {"Ордината оси, км", "двенадцать", "Неверная ордината в параметре \"Ордината оси, км\""},
      {"Широта оси", "95", "Неверная широта"},
      {"Долгота оси", "abc", "Неверная долгота"},
      {"Название", "Бета中", "кодировке БД"},
      {"Название", "", "Не все поля заполнены!"},
  };
  for (const auto& c : cases) {
    // Each case opens its own edit and cancels it, so the wrong value of one case cannot cause the
    // refusal expected in the next.
    ASSERT_TRUE(ed_->StartEdit());
    Set(c.caption, c.value);
    EXPECT_FALSE(ed_->Apply()) << c.value;
    EXPECT_NE(prompts_.Last().text.find(c.message), std::string::npos) << prompts_.Last().text;
    EXPECT_TRUE(ed_->Editing);  // the rows stay for correction
    EXPECT_EQ(ed_->Value(c.caption), c.value);
    ed_->Cancel();
    EXPECT_FALSE(ed_->Editing);
    EXPECT_EQ(ed_->Value("Название"), "Бета");
  }
  // Counted in the database itself: after all five refusals the station still stands there once,
  // under its old name.
  EXPECT_EQ(Count("STATIONS", "NAME = 'Бета'"), 1);

  // A division beyond 16 bits: refused by the check, the branch row unchanged.
  Select(branches_.CurrentBranch());
  ASSERT_TRUE(ed_->StartEdit());
  EXPECT_EQ(ed_->EditingObject, CLIPBOARD_EDIT_BRANCH_PARAMS);
  Set("ШЧ", "70000");
  EXPECT_FALSE(ed_->Apply());
  EXPECT_NE(prompts_.Last().text.find("выходит за допустимые границы"), std::string::npos) << prompts_.Last().text;
  EXPECT_EQ(Value(SqlFormat("select DIVISION from BRANCH_LINES where BRANCH_KEY = %D", {b1_})), 7);
}

TEST_F(ParamEditorTest, CancelThrowsTheInputAway) {
  Select(branches_.CurrentBranch());
  ASSERT_TRUE(ed_->StartEdit());
  // Division 10 belongs to this railway, so the value itself is acceptable and only Cancel keeps
  // it out of the database.
  Set("ШЧ", "10");
  Set("Основное направление", "нечетное");
  ed_->Cancel();
  EXPECT_FALSE(ed_->Editing);
  EXPECT_EQ(ed_->Value("ШЧ"), "7");
  c_->RefreshDisplay(false, false);
  EXPECT_EQ(Value(SqlFormat("select DIVISION from BRANCH_LINES where BRANCH_KEY = %D", {b1_})), 7);
}

TEST_F(ParamEditorTest, NewBranchWithAPickedStationAndANewOne) {
  // Read beforehand, so that the StnKey the picker returns can be compared with the stored one.
  TStationParams picked;
  dm_->GetStnParams(branches_.FindStationByName("Гамма")->Params().NodeKey, picked);
  ASSERT_TRUE(ed_->NewBranch());
  EXPECT_EQ(ed_->EditingObject, CLIPBOARD_NEW_BRANCH_PARAMS);
  // Both stations are described in one form, so captions such as "Название" occur twice. Rows 3
  // and 13 head the two stations, and row 10 between them belongs to the haul.
  ASSERT_EQ(ed_->Count(), 19);
  EXPECT_EQ(ed_->Rows()[3].Value, "Станция 1");
  EXPECT_EQ(ed_->Rows()[13].Value, "Станция 2");
  EXPECT_EQ(ed_->Rows()[10].Caption, "Напр. движ. от Ст.1 к Ст.2");

  // The first station is picked from the database; the picker locks its rows.
  ed_->OpenStationPicker = [&](TFindModel& find) {
    // The picker is worked without a window: show the results, click the one that begins with
    // "Гамма", and report whether a node was chosen. Searching with rfind from position 0 tests
    // the beginning only, so any text after the name does not matter.
    find.Show();
    for (std::size_t i = 0; i < find.Results().size(); ++i)
      if (find.Results()[i].first.rfind("Гамма", 0) == 0) find.Click(static_cast<int>(i));
    return find.SelectedNodeKey() > 0;
  };
  ed_->EllipsisClick(ed_->RowOf("Название", 1));
  EXPECT_EQ(ed_->PickedStation1.StnKey, picked.StnKey);
  EXPECT_EQ(ed_->Value("Название", 1), "Гамма");
  EXPECT_FALSE(ed_->SetValue(ed_->RowOf("Широта оси", 1), "1"));
  // The same station for the other end is refused.
  ed_->EllipsisClick(ed_->RowOf("Название", 2));
  EXPECT_EQ(prompts_.Last().caption, "Выбор станции");
  // The refused pick leaves no key behind, so the second station remains a new one and its name
  // can be typed below.
  EXPECT_EQ(ed_->PickedStation2.StnKey, 0);

  // The first station has its name from the picker and still needs an ordinate, which is typed
  // here. The rows with a trailing 2 describe the new station at the other end.
  Fill({
      {"Ж. д.", "Северная"},
      {"ШЧ", "10"},
      {"Ордината оси, км", "15", 1},
      {"Напр. движ. от Ст.1 к Ст.2", "четное"},
      {"Род тяги", "переменная"},
      {"Однопутный", "да"},
      {"Название", "Дельта", 2},
      {"Ордината оси, км", "21.5", 2},
      {"Широта оси", "56", 2},
      {"Долгота оси", "38", 2},
      {"Автокоррекция ординаты", "нет", 2},
  });
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;

  TBranchLine* line = branches_.CurrentBranch();
  ASSERT_NE(line, nullptr);
  // Apply must have made a new branch and selected it; the one from SetUp has the key b1_.
  EXPECT_NE(line->ObjKey(), b1_);
  ASSERT_EQ(line->BranchItemsCount(), 3);
  // Names are trimmed on the right before comparing, so that padding blanks do not count.
  EXPECT_EQ(TrimRight(line->GetBranchItem(0)->ObjName()), "Гамма");
  EXPECT_EQ(TrimRight(line->GetBranchItem(2)->ObjName()), "Дельта");
  EXPECT_EQ(dynamic_cast<TStation*>(line->GetBranchItem(0))->Params().StnKey, picked.StnKey);
  EXPECT_EQ(line->BranchParams().Division, 10);
  EXPECT_EQ(dynamic_cast<THaul*>(line->GetBranchItem(1))->Params().SingleWay, 1);
  // SetUp stored three stations and only Дельта is new: the picked Гамма was reused, as its
  // unchanged StnKey also shows.
  EXPECT_EQ(Count("STATIONS"), 4);
}

TEST_F(ParamEditorTest, StationsAtTheEndTheBeginningAndInTheMiddle) {
  // At the end.
  ASSERT_TRUE(ed_->NewStationAtEnd());
  // The first name row shows the station the branch ends with now; the new station's name is the
  // second occurrence.
  EXPECT_EQ(ed_->Value("Название", 1), "Гамма");
  Fill({
      {"Род тяги", "постоянная"},
      {"Однопутный", "нет"},
      {"Название", "Дельта", 2},
      {"Ордината оси, км", "18"},
      {"Широта оси", "0"},
      {"Долгота оси", "0"},
      {"Автокоррекция ординаты", "да"},
  });
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  // A station at the end brings a haul with it, so the five items of the branch become seven and
  // the new station is item 6.
  EXPECT_EQ(branches_.CurrentBranch()->BranchItemsCount(), 7);
  EXPECT_EQ(TrimRight(branches_.CurrentBranch()->GetBranchItem(6)->ObjName()), "Дельта");

  // In the middle, before Бета: the question, then two hauls around the new
  // station (the second single-way or not).
  const auto fillMiddle = [this](const std::string& name, const std::string& ordinate, const std::string& singleWay) {
    // Traction and single-way rows appear once for each of the two hauls and take an occurrence,
    // while the ordinate and coordinate rows appear once, for the new station.
    Fill({
        {"Род тяги", "автономная", 1},
        {"Однопутный", "нет", 1},
        {"Название", name, 2},
        {"Ордината оси, км", ordinate},
        {"Широта оси", "0"},
        {"Долгота оси", "0"},
        {"Автокоррекция ординаты", "нет"},
        {"Род тяги", "автономная", 2},
        {"Однопутный", singleWay, 2},
    });
  };
  Select(branches_.FindStationByName("Бета"));
  // The answer has to be queued beforehand, because NewStationBefore asks its question before it
  // returns.
  prompts_.QueueAnswer(TPromptResult::Ok);
  ASSERT_TRUE(ed_->NewStationBefore());
  EXPECT_EQ(prompts_.Last().caption, "Вставка станции в середину ветки");
  ASSERT_EQ(ed_->Count(), 16);
  fillMiddle("Аб", "11", "да");
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  TBranchLine* line = branches_.CurrentBranch();
  // The haul is replaced by haul, station, haul, so seven items become nine. Аб takes index 2,
  // between Альфа at 0 and Бета, which moves to 4.
  ASSERT_EQ(line->BranchItemsCount(), 9);
  EXPECT_EQ(TrimRight(line->GetBranchItem(2)->ObjName()), "Аб");
  // Items 1 and 3 are the hauls on either side of Аб. Only the second was given as single-way, so
  // this shows that the two answers were not mixed up.
  EXPECT_EQ(dynamic_cast<THaul*>(line->GetBranchItem(1))->Params().SingleWay, 0);
  EXPECT_EQ(dynamic_cast<THaul*>(line->GetBranchItem(3))->Params().SingleWay, 1);

  // An axis ordinate outside its neighbours: the database refuses it, nothing is stored.
  Select(branches_.FindStationByName("Бета"));
  prompts_.QueueAnswer(TPromptResult::Ok);
  ASSERT_TRUE(ed_->NewStationBefore());
  // Аб now stands at 11 km and Бета at 12 km, so 30 lies beyond both neighbours.
  fillMiddle("Вне", "30", "нет");
  EXPECT_FALSE(ed_->Apply());
  EXPECT_NE(prompts_.Last().text.find("Возможно вы ввели неправильную ординату или выбрали не ту станцию."),
            std::string::npos)
      << prompts_.Last().text;
  EXPECT_TRUE(ed_->Editing);
  // The refusal must undo the whole operation, including the row of the station itself.
  EXPECT_EQ(Count("STATIONS", "NAME = 'Вне'"), 0);
  ed_->Cancel();
  // Reloaded first, so the nine items counted next come from the database and not from what was in
  // memory.
  c_->RefreshDisplay(true, false);
  EXPECT_EQ(branches_.CurrentBranch()->BranchItemsCount(), 9);

  // At the beginning.
  Select(branches_.FindStationByName("Альфа"));
  // No answer is queued here: before the first station no haul has to be divided. The new station
  // also comes first in the form, so its name is occurrence 1, not 2.
  ASSERT_TRUE(ed_->NewStationBefore());
  EXPECT_EQ(ed_->EditingObject, CLIPBOARD_ADD_STATION_BEFORE_PARAMS);
  Fill({
      {"Название", "Нуль", 1},
      {"Ордината оси, км", "5"},
      {"Широта оси", "0"},
      {"Долгота оси", "0"},
      {"Автокоррекция ординаты", "нет"},
      {"Род тяги", "автономная"},
      {"Однопутный", "нет"},
  });
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  EXPECT_EQ(TrimRight(branches_.CurrentBranch()->GetBranchItem(0)->ObjName()), "Нуль");
}

TEST_F(ParamEditorTest, AWayItsLimitsAndItsEdit) {
  Select(Haul(0));
  ASSERT_TRUE(ed_->NewWay());
  Fill({
      {"Номер пути", "2"},
      {"Четный", "да"},
      {"Ордината Ч, км", "11.9"},
      {"Широта Ч", "0"},
      {"Долгота Ч", "0"},
      {"Ордината Н, км", "10.1"},
      {"Широта Н", "0"},
      {"Долгота Н", "0"},
      {"Возм. движ. по неправ. пути", "нет"},
  });
  // Beyond the end of the next haul, which has no way yet (Гамма at 15 km).
  Set("Ордината Ч, км", "15.001");
  // The limits run from Альфа at 10 km to Гамма at 15 km, so 15.001 is one metre too far. The
  // message gives the value and both limits.
  EXPECT_FALSE(ed_->Apply());
  EXPECT_EQ(prompts_.Last().text, "\"Ордината Ч\" 15.001 выходит за допустимые границы (10.000 - 15.000)");
  Set("Ордината Н, км", "9.9999995");  // on the limit within the tolerance
  // The ordinate that was refused is put right in the same form, which stays open after a failed
  // Apply.
  Set("Ордината Ч, км", "11.9");
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  auto* way = dynamic_cast<THaulWay*>(branches_.CurrentObject());
  ASSERT_NE(way, nullptr);
  // No name was typed: it is made from the way number, 2 giving "II". The edit below replaces it
  // with a name of its own.
  EXPECT_EQ(way->Params().Name, "II");
  EXPECT_EQ(way->Params().Even, 1);

  ASSERT_TRUE(ed_->StartEdit());
  EXPECT_EQ(ed_->EditingObject, CLIPBOARD_EDIT_HAUL_WAY_PARAMS);
  Set("Название", "2П");
  Set("Ордината Н, км", "10.2");
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  // The pointer is fetched again because the reload after Apply may have replaced the object it
  // pointed to.
  way = dynamic_cast<THaulWay*>(branches_.CurrentObject());
  ASSERT_NE(way, nullptr);
  EXPECT_EQ(way->Params().Name, "2П");
  EXPECT_NEAR(way->Params().OddOrdinate, 10.2, 1e-4);
  // Still one row, so the edit updated the way that was created above.
  EXPECT_EQ(Count("HAUL_WAYS"), 1);
}

TEST_F(ParamEditorTest, BlockGroupsTheirObjectsAndTheGroupEdit) {
  THaulWay* way = WayWithBlocks();
  ASSERT_NE(way, nullptr);
  ASSERT_EQ(way->BlocksCount(), 3);  // the signals 3 and 1 and the section to the end
  EXPECT_EQ(Count("BLOCKS"), 3);

  // Group edit of all block sections of the way.
  Select(way->GetBlock(0));
  // With this flag, StartEdit opens one form for all sections of the way, though only the first is
  // selected. The form lists just the parameters they can share, without names or ordinates.
  ed_->EditAllWayBlocks = true;
  ASSERT_TRUE(ed_->StartEdit());
  EXPECT_EQ(ed_->EditingObject, CLIPBOARD_EDIT_BLOCK_GROUP_PARAMS);
  std::vector<std::string> captions;
  for (const auto& r : ed_->Rows()) captions.push_back(r.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Тип объекта", "Питающая частота, Гц", "Тип КПТ", "Тональный",
                                                "Заканчивается изостыком", "Автокоррекция ординаты",
                                                "Смещ. конца БУ от светоф., м"}));
  Fill({
      {"Питающая частота, Гц", "25"},
      {"Тип КПТ", "КПТ7"},
      {"Тональный", "нет"},
      {"Заканчивается изостыком", "да"},
      {"Автокоррекция ординаты", "нет"},
      {"Смещ. конца БУ от светоф., м", "0"},
  });
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  // All three sections carry the new values, not only the selected one.
  EXPECT_EQ(Count("BLOCKS", "KPT = 7 and SUPPLY_FREQ = 25"), 3);
  ASSERT_NE(ed_->Rows().size(), 7u);  // display rows again (the patterns restored)

  // Translations on the first section (it ends with a joint now).
  way = dynamic_cast<THaulWay*>(branches_.CurrentWay());
  // The way was looked up again just before, since the one used for the group edit dates from
  // before the reload.
  Select(way->GetBlock(0));
  ASSERT_TRUE(ed_->NewTranslations());
  Fill({
      {"Номер старшей трансляции", "2"},
      {"Ординаты трансляций, км", "10.4 10.3"},
      {"Включена", "да"},
  });
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  // One translation for each ordinate in the list "10.4 10.3".
  EXPECT_EQ(branches_.CurrentBlock()->TranslationsCount(), 2);

  // A SAUT point with an offset of 25 m from the section's begin.
  Select(branches_.CurrentBlock());
  ASSERT_TRUE(ed_->NewSaut());
  Fill({
      {"Название", "С1"},
      {"Широта", "0"},
      {"Долгота", "0"},
      {"Смещение, м", "25"},
      {"Код перегона", "12"},
      {"Частота шлейфа 1, кГц", "19"},
      {"Длина шлейфа 1, м", "1.5"},
      {"Частота шлейфа 2, кГц", "-"},
      {"Длина шлейфа 2, м", "0"},
      {"Расст. между шлейфами, м", "0"},
  });
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  auto* saut = dynamic_cast<TSaut*>(branches_.CurrentObject());
  ASSERT_NE(saut, nullptr);
  // The offset is typed in metres and the ordinate is stored in kilometres, so 25 m is begin +
  // 0.025.
  float begin = branches_.CurrentBlock()->Params().BeginOrdinate;
  EXPECT_NEAR(saut->Params().PointOrdinate, begin + 0.025, 1e-4);
  // A dash for the frequency of the second loop is stored as 0.
  EXPECT_EQ(saut->Params().F_SL2, 0);

  // An other object, "прочие" stored as -1, then edited.
  Select(branches_.CurrentBlock());
  ASSERT_TRUE(ed_->NewOther());
  Fill({
      {"Вид объекта", "прочие"},
      {"Название", "Мостик"},
      {"Ордината, км", "10.6"},
      {"Широта", "0"},
      {"Долгота", "0"},
      {"Длина, м", "20"},
  });
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  EXPECT_EQ(Value("select OBJ_VARIANT from OTHER_OBJECTS"), -1);
  auto* other = dynamic_cast<TOtherObject*>(branches_.CurrentObject());
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(ed_->StartEdit());
  Set("Длина, м", "35");
  // "мост" is stored as variant 0, while "прочие" above was stored as -1, so the edit must change
  // the number as well as the length.
  Set("Вид объекта", "мост");
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  other = dynamic_cast<TOtherObject*>(branches_.CurrentObject());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Params().ObjLength, 35);
  EXPECT_EQ(other->Params().ObjVariant, 0);
  EXPECT_EQ(Count("OTHER_OBJECTS"), 1);
}

TEST_F(ParamEditorTest, TonalCircuitsAndAMissingDivision) {
  ASSERT_NO_FATAL_FAILURE(EditBlockOfNewWay(1));
  Fill({
      {"Тональный", "да"},
      {"Название", "3"},
      {"ШЧ", "33"},  // not a division of the railway
  });
  prompts_.QueueAnswer(TPromptResult::Ok);
  // Division 33 is unknown, so Apply asks whether to add it. The answer Ok stores the division but
  // this call still returns false and leaves the form open; the second Apply finds the division
  // and stores the block.
  EXPECT_FALSE(ed_->Apply());
  EXPECT_EQ(prompts_.Last().caption, "Добавление ШЧ");
  EXPECT_TRUE(ed_->Editing);
  EXPECT_EQ(Count("DIVISIONS", "DIVISION = 33"), 1);
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  TBlock* block = branches_.CurrentBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Params().Division, 33);
  EXPECT_EQ(block->Params().Tonal, 1);

  // Tonal circuits can be created now because the block was stored as tonal just above.
  ASSERT_TRUE(ed_->NewJTCs());
  Set("Количество ТРЦ", "2");
  Set("Нач. РЦ заканч. генер.", "да");
  // The tonal dialog is set up from the rows; OK gives the lists.
  TGroupEditorSetup seen;
  // Takes the place of the dialog: it keeps a copy of the setup as it arrived, then writes the
  // lists through the reference and returns true, as OK would. The ordinates are filled in only if
  // the setup carried a left limit, so the result depends on the rows having supplied it.
  ed_->OpenGroupEditor = [&](TGroupEditorSetup& s) {
    seen = s;
    s.TonalNameListText = "1П 2П";
    s.FloatListText = s.LeftOrdinate == "" ? "" : "11.2 11.1";
    s.TonalFreqListText = "420 480";
    s.TonalModListText = "8 12";
    return true;
  };
  ed_->EllipsisClick(ed_->RowOf("Названия"));
  // "да" for a circuit that starts at the generator puts ГЕНЕРАТОР first. Two circuits were asked
  // for, so the list has one of each and two rows to fill.
  EXPECT_EQ(seen.FixedListText, "ГЕНЕРАТОР ПРИЕМНИК");
  EXPECT_EQ(seen.FloatItemCount, 2);
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  // Counted in the reloaded catalogue here and in the database table next, so both must agree.
  EXPECT_EQ(branches_.CurrentBlock()->JTCsCount(), 2);
  EXPECT_EQ(Count("JTCS"), 2);
}

TEST_F(ParamEditorTest, CopyOneBlocksValuesIntoAnother) {
  ASSERT_NO_FATAL_FAILURE(EditBlockOfNewWay(0));
  Set("Питающая частота, Гц", "75");
  Set("Тип КПТ", "КПТ5");
  // Copied while the values are only typed, so the text holds the contents of the form and not the
  // stored block; the Cancel below then drops them for this block.
  std::string copied = ed_->CopyText(false);
  EXPECT_EQ(copied.rfind("RailObjectParamsType=17,", 0), 0u) << copied;
  ed_->Cancel();

  Select(dynamic_cast<THaulWay*>(branches_.CurrentWay())->GetBlock(1));
  ASSERT_TRUE(ed_->StartEdit());
  // Only the leading type number is exchanged, 17 for 16, and the other fields stay as copied, so
  // the refusal can come only from the type.
  EXPECT_FALSE(ed_->Paste("RailObjectParamsType=16," + copied.substr(copied.find(',') + 1), false));
  // A field the form does not have makes Paste refuse the whole text, whereas a type that is not a
  // number, in the next line, throws instead of returning false.
  EXPECT_FALSE(ed_->Paste(copied + ",Лишняя=1", false));
  EXPECT_THROW(ed_->Paste("RailObjectParamsType=x", false), Exception);
  ASSERT_TRUE(ed_->Paste(copied, false));
  EXPECT_EQ(ed_->Value("Питающая частота, Гц"), "75");
  EXPECT_EQ(ed_->Value("Входная ордината, км"),
            texts_.StringFromOrdinate(branches_.CurrentBlock()->Params().BeginOrdinate));  // read-only: kept
  Set("Название", "1");
  // Pasting only fills the form; the values reach the database with this Apply, just like typed
  // ones.
  ASSERT_TRUE(ed_->Apply()) << prompts_.Last().text;
  // Only the block the values were pasted into holds them (the copied one was cancelled).
  EXPECT_EQ(Count("BLOCKS", "SUPPLY_FREQ = 75 and KPT = 5"), 1);
  EXPECT_EQ(branches_.CurrentBlock()->Params().SupplyFreq, 75);
}

}  // namespace
}  // namespace orb
