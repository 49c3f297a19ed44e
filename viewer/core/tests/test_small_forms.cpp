#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "viewer/core/popup_editor.h"
#include "viewer/core/protocol_run.h"

namespace orb {
namespace {

TEST(ViewerPopupEditor, NumericModeLetsOnlyDigitsAndBackspaceThrough) {
  TTextEditorModel e;
  e.SetNumeric(true);
  std::u32string typed;
  for (char32_t k : std::u32string(U"12a3-,") + char32_t(8))
    if (e.AcceptsKey(k)) typed += k;
  EXPECT_EQ(typed, std::u32string(U"123") + char32_t(8));
  e.SetNumeric(false);
  EXPECT_TRUE(e.AcceptsKey(U'a'));
}

TEST(ViewerPopupEditor, HandlerIsCalledOnceAndForgotten) {
  TTextEditorModel e;
  int calls = 0;
  bool seenApply = true;
  e.Show("12");
  e.OnApply = [&] {
    ++calls;
    seenApply = e.Apply();
  };
  e.Text = "123";
  e.PressCancel();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(seenApply);
  EXPECT_FALSE(e.Visible());
  e.PressApply();  // the old handler is gone
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(e.Apply());

  // A handler may bind the next use.
  int second = 0;
  e.OnApply = [&] { e.OnApply = [&] { ++second; }; };
  e.PressApply();
  e.PressApply();
  EXPECT_EQ(second, 1);
}

// The protocol's bar as its writer reports three parts (each named before
// it is written, with the share reached once it is) and then the document:
// it never shows 100 before the document is done, never goes back while the
// work goes on, and a stopped document leaves it at rest.
TEST(WrittenPartsProgress, ShowsThePartsWrittenAndTheWholeOnlyWhenDone) {
  TWrittenPartsProgress bar;
  std::vector<int> shown;
  for (const auto& [op, p] : std::vector<std::pair<std::string, int>>{
           {"Участок 1", 33}, {"Участок 2", 67}, {"Участок 3", 100}, {kReportDoneText, 0}})
    shown.push_back(bar.Shown(op, p));
  // The parts fill their own share; the suite's storing after the last one
  // the rest, which the bar reaches only when the document is done.
  EXPECT_EQ(shown, (std::vector<int>{0, 13, 26, 100}));
  EXPECT_EQ(bar.Shown("Участок 1", 50), 0);  // the next document starts afresh
  EXPECT_EQ(bar.Shown("Участок 2", 100), 20);
  EXPECT_EQ(bar.Shown(kReportCancelledText, 0), 0);
}

}  // namespace
}  // namespace orb
