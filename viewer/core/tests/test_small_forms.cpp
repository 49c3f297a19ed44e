#include <gtest/gtest.h>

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
  EXPECT_EQ(TAboutModel::WebUrl("www.orb.example"), "http://www.orb.example");
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST(ViewerAbout, MailLinkCarriesSubjectAndBody) {
  std::string url = TAboutModel(TProgramKind::Viewer, 100, "2.1.0.15").MailtoUrl();
  auto q = url.find('?'), amp = url.find('&');
  ASSERT_NE(q, std::string::npos);
  ASSERT_NE(amp, std::string::npos);
  EXPECT_EQ(url.substr(0, q), std::string("mailto:") + TAboutTexts::SupportMail);
  EXPECT_EQ(PercentDecode(url.substr(q + 9, amp - q - 9)), "Предложения и замечания к Анализатору РЦ ТОЛМ");
  EXPECT_EQ(url.substr(q + 1, 8), "subject=");
  EXPECT_EQ(url.substr(amp + 1, 5), "body=");
  EXPECT_EQ(PercentDecode(url.substr(amp + 6)), "\r Анализ поездки ТОЛМ версия 2.1.0.15");
}

}  // namespace
}  // namespace orb
