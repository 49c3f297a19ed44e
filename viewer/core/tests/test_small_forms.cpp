#include <gtest/gtest.h>

#include "platform/build_info.h"
#include "viewer/core/about_box.h"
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

TEST(ViewerAbout, CaptionsAndDevices) {
  EXPECT_EQ(FormatVersion(2, 1, 0, 15), "2.1.0.15");
  TAboutModel tolm(TProgramKind::Viewer, 100, "2.1.0.15");
  EXPECT_EQ(tolm.VersionCaption(), "Анализ поездки ТОЛМ, версия 2.1.0.15");
  EXPECT_EQ(TAboutModel(TProgramKind::Viewer, 1, "1.0.0.0").VersionCaption(), "Анализ поездки ОРБ-АЛС, версия 1.0.0.0");
  EXPECT_NE(ProductLine(100), ProductLine(1));
  TAboutModel editor(TProgramKind::Editor, 1, "3.0.0.1", "Редактор БД ОРБ-АЛС");
  EXPECT_EQ(editor.VersionCaption(), "Редактор БД ОРБ-АЛС, версия 3.0.0.1");
  EXPECT_TRUE(tolm.ClosesOnKey());
  EXPECT_FALSE(editor.ClosesOnKey());
}

TEST(ViewerAbout, BuildDateLineNamesTheDayOfTheBuild) {
  const std::string line = BuildDateLine();
  ASSERT_EQ(line.rfind("Сборка от ", 0), 0u) << line;
  const std::string date = line.substr(std::string("Сборка от ").size());
  ASSERT_EQ(date.size(), 10u) << line;
  EXPECT_EQ(date[2], '.');
  EXPECT_EQ(date[5], '.');
  const int day = std::stoi(date.substr(0, 2)), month = std::stoi(date.substr(3, 2));
  EXPECT_TRUE(day >= 1 && day <= 31 && month >= 1 && month <= 12) << line;
}

}  // namespace
}  // namespace orb
