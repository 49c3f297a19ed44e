#include <gtest/gtest.h>

#include "viewer/core/popup_editor.h"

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

}  // namespace
}  // namespace orb
