// The signal-point dialog's model: the initial fill, the automatic filling of
// the tonal columns, and the lists given back on OK.
#include <gtest/gtest.h>

#include "editor/core/group_editor.h"
#include "model/rail_objects.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

TGroupEditorSetup Tonal(int rows, bool firstGen, TBlock* block) {
  TGroupEditorSetup s;
  s.Mode = TGroupEditorMode::TonalParams;
  s.FloatItemCount = rows;
  s.FirstGen = firstGen;
  s.Block = block;
  return s;
}

std::vector<std::string> Column(const TGroupEditorModel& m, int col) {
  std::vector<std::string> r;
  for (int i = 0; i < m.RowCount(); ++i) r.push_back(m.Cell(i, col));
  return r;
}

TEST(GroupEditorModel, AutoFillOfNamesCarriersAndModulations) {
  TBranchLine line(nullptr);
  TBlock* block = new TBlock(&line);
  using V = std::vector<std::string>;
  struct Case {
    int even;
    bool firstGen;
    const char* name1;      // row 1's name
    const char* lastName;   // the previous block's last circuit ("" none)
    int lastFreq, lastMod, lastGen;
    const char* freq1, *mod1;
    V names, freqs, mods;
  } cases[] = {
      // Н3П on an even block counts up by 2; carriers in generator-receiver pairs; 8, 8, 12, 12.
      {1, true, "Н3П", "", 0, 0, -1, "420", "8", {"Н3П", "Н5П", "Н7П", "Н9П"}, {"420", "420", "", ""},
       {"8", "8", "12", "12"}},
      // On an odd block it counts down, below zero as it stands.
      {0, true, "Н3П", "", 0, 0, -1, "", "", {"Н3П", "Н1П", "Н-1П", "Н-3П"}, {"", "", "", ""}, {"", "", "", ""}},
      // Digits only at the first character: no number, no names.
      {1, true, "3П", "", 0, 0, -1, "", "", {"3П", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}},
      // An empty row 1 continues the previous block's last circuit; a receiver
      // first takes its carrier and modulation.
      {1, false, "", "Ч8П", 580, 12, 1, "", "", {"Ч6П", "Ч4П", "Ч2П", "Ч0П"}, {"580", "", "", ""},
       {"12", "8", "8", "12"}},
  };
  for (const auto& c : cases) {
    block->Params().Even = static_cast<std::int16_t>(c.even);
    TGroupEditorSetup s = Tonal(4, c.firstGen, block);
    s.LastJTCName = c.lastName;
    s.LastJTCFrequency = c.lastFreq;
    s.LastJTCModulation = c.lastMod;
    s.LastJTCGenerator = c.lastGen;
    TGroupEditorModel m(s);
    m.SetCell(0, TGroupEditorModel::ColName, c.name1);
    m.SetCell(0, TGroupEditorModel::ColFreq, c.freq1);
    m.SetCell(0, TGroupEditorModel::ColMod, c.mod1);
    m.AutoFill();
    EXPECT_EQ(Column(m, TGroupEditorModel::ColName), c.names) << c.name1 << " even " << c.even;
    EXPECT_EQ(Column(m, TGroupEditorModel::ColFreq), c.freqs) << c.name1;
    EXPECT_EQ(Column(m, TGroupEditorModel::ColMod), c.mods) << c.name1;
  }
}

TEST(GroupEditorModel, OrdinatesInAndOut) {
  ScriptedPrompts prompts;
  TGroupEditorSetup s;
  s.FloatItemCount = 2;
  s.FixedListText = "3 1";
  s.FloatListText = "1.0 2.0 3.0";  // three values for two rows: not shown
  s.OrdinType = ordntpKMPM;
  s.LeftOrdinate = "10км,0пк+0м";
  s.RightOrdinate = "12км,0пк+0м";
  TGroupEditorModel m(s);
  EXPECT_EQ(m.Titles().size(), 2u);
  EXPECT_EQ(m.Cell(1, 0), "1");
  EXPECT_EQ(m.Cell(0, 1), "");
  EXPECT_EQ(m.BoundsText(), " Пределы ввода ординат:\r\n от 10км,0пк+0м до 12км,0пк+0м");

  // Cells holding only the mask's literals are refused like empty ones.
  TGroupEditorSetup fresh = s;
  fresh.FloatListText.clear();
  TGroupEditorModel masked(fresh);
  EXPECT_EQ(masked.Cell(0, 1), "    км,  пк+  м");
  EXPECT_FALSE(masked.Accept(prompts));
  EXPECT_EQ(prompts.Last().caption, "Ввод ординат");
  EXPECT_EQ(prompts.Last().text, "Не все ординаты введены!");
  EXPECT_EQ(fresh.FloatListText, "");

  masked.SetCell(0, 1, "12км, 3пк+45м");
  masked.SetCell(1, 1, "  11км,0пк+5м");
  ASSERT_TRUE(masked.Accept(prompts));
  EXPECT_EQ(fresh.FloatListText, "12км,3пк+45м 11км,0пк+5м");
}

TEST(GroupEditorModel, TonalListsAndTheFirstEmptyColumnNamed) {
  ScriptedPrompts prompts;
  TGroupEditorSetup s = Tonal(2, true, nullptr);
  s.TonalNameListText = "1П";  // fills as many rows as it has items
  s.FloatListText = "11.2 11.1";
  s.TonalFreqListText = "420 420";
  s.TonalModListText = "8 8";
  TGroupEditorModel m(s);
  EXPECT_EQ(m.Cell(1, TGroupEditorModel::ColTonalOrdinate), "11,1");  // decimal ordinates shown with the comma
  EXPECT_FALSE(m.Accept(prompts));
  EXPECT_EQ(prompts.Last().caption, "Ввод параметров ТРЦ");
  EXPECT_EQ(prompts.Last().text, "Не все названия РЦ введены!");
  m.SetCell(1, TGroupEditorModel::ColName, "2П");
  m.SetCell(1, TGroupEditorModel::ColFreq, "");
  EXPECT_FALSE(m.Accept(prompts));
  EXPECT_EQ(prompts.Last().text, "Не все несущие частоты введены!");
  m.SetCell(1, TGroupEditorModel::ColFreq, "480");
  ASSERT_TRUE(m.Accept(prompts));
  EXPECT_EQ(s.TonalNameListText, "1П 2П");
  EXPECT_EQ(s.FloatListText, "11.2 11.1");  // and handed back with points
  EXPECT_EQ(s.TonalFreqListText, "420 480");
  EXPECT_EQ(s.TonalModListText, "8 8");
}

}  // namespace
}  // namespace orb
