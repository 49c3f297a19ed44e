// The settings dialog's model: preference captions in and stored values out,
// the rows of the default-value table and their choices, and the formats of
// the table's coordinates and ordinates on Apply.
#include <gtest/gtest.h>

#include <cstdint>

#include "editor/core/editor_settings.h"
#include "editor/core/editor_texts.h"
#include "editor/core/tools_dialog.h"
#include "model/prm_patterns.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

TStringList BDPref() {
  TStringList l;
  l.AddObject("Имя=abc", reinterpret_cast<void*>(std::intptr_t{0}));
  l.AddObject("Число=5", reinterpret_cast<void*>(std::intptr_t{1}));
  l.AddObject("Быстрое удаление=1", reinterpret_cast<void*>(std::intptr_t{3}));
  return l;
}

TStringList EditorPref(const char* geo, const char* ordin) {
  TStringList l;
  for (int i = 0; i < kEditorPrefCount; ++i) {
    std::string v = EditorPrefInfo(i).Default;
    if (i == 3) v = geo;
    if (i == 4) v = ordin;
    l.Add(std::string(EditorPrefInfo(i).Caption) + "=" + v);
  }
  return l;
}

TEST(ToolsModel, PreferencesShowCaptionsAndStoreValues) {
  TToolsModel m(BDPref(), EditorPref("0", "7"), kEmptyDefaultValues);
  ASSERT_EQ(m.BDRows().size(), 3u);
  EXPECT_EQ(m.BDRows()[2].Value, "да");
  EXPECT_EQ(m.EditorRows()[4].Value, "СЦБ (десятичное значение)");  // a stored number outside the list

  m.BDRows()[2].Value = "нет";
  m.EditorRows()[3].Value = "Град., мин., сек.";
  m.EditorRows()[4].Value = "П (км + м)";
  ScriptedPrompts prompts;
  TStringList bd, ed;
  std::string defaults;
  TEditorTexts texts;
  ASSERT_TRUE(m.Apply(prompts, bd, ed, defaults, ordntpSCB, texts));
  EXPECT_EQ(bd.Strings(2), "Быстрое удаление=0");
  EXPECT_EQ(ed.ValueFromIndex(3), "1");
  EXPECT_EQ(ed.ValueFromIndex(4), "2");
  EXPECT_EQ(defaults, kEmptyDefaultValues);

  // "По умолчанию" brings the database's defaults and the editor's own back.
  TStringList defBD = BDPref();
  m.Defaults(defBD);
  EXPECT_EQ(m.BDRows()[2].Value, "да");
  EXPECT_EQ(m.EditorRows()[4].Value, "СЦБ (десятичное значение)");
}

TEST(ToolsModel, DefaultValueRowsAndTheirFormats) {
  ORBPrmPatterns().RestoreDefaultPatternTypes();
  TToolsModel m(BDPref(), EditorPref("0", "0"), kEmptyDefaultValues);
  ScriptedPrompts prompts;
  EXPECT_EQ(m.DataRows(), 0);
  ASSERT_TRUE(m.AddRow(prompts));
  EXPECT_FALSE(m.AddRow(prompts));  // the new row is not filled yet
  EXPECT_EQ(prompts.Last().text, "Есть незаполненные строки!");

  m.Choose(0, 1, "Станция");
  auto params = m.Choices(1, 1);
  EXPECT_NE(std::find(params.begin(), params.end(), "Широта оси"), params.end());
  m.Choose(1, 1, "Автокоррекция ординаты");
  EXPECT_EQ(m.Choices(2, 1), (std::vector<std::string>{"нет", "да"}));
  EXPECT_FALSE(m.CanType(1));
  m.Choose(2, 1, "да");
  // Choosing the object again empties the parameter and the value.
  m.Choose(0, 1, "Станция");
  EXPECT_EQ(m.Grid().GetCellText(1, 1), "");
  EXPECT_EQ(m.Grid().GetCellText(2, 1), "");
  m.Choose(1, 1, "Широта оси");
  ASSERT_TRUE(m.CanType(1));
  m.Type(1, "55.5");
  ASSERT_TRUE(m.AddRow(prompts));
  m.Choose(0, 2, "Другой объект");
  m.Choose(1, 2, "Ордината, км");
  m.Type(2, "12.5");
  EXPECT_TRUE(m.MoveUp(2));
  EXPECT_EQ(m.Grid().GetCellText(0, 1), "Другой объект");

  // Degrees, minutes, seconds and kilometres with pickets now.
  m.EditorRows()[3].Value = "Град., мин., сек.";
  m.EditorRows()[4].Value = "П (км, пк + м)";
  TStringList bd, ed;
  std::string defaults;
  TEditorTexts texts;
  ASSERT_TRUE(m.Apply(prompts, bd, ed, defaults, ordntpSCB, texts));
  auto rows = DefaultValueRows(defaults);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Value, OrdinateToKMPKMStr(1000, 12.5f));
  EXPECT_EQ(rows[1].Value, LatitudeToString(55.5, '.'));
}

}  // namespace
}  // namespace orb
