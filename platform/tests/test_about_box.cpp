// The About box's texts of the three programs.
#include <gtest/gtest.h>

#include "platform/about_box.h"
#include "platform/build_info.h"

namespace orb {
namespace {

TEST(AboutBox, CaptionsAndDevicesOfTheThreePrograms) {
  TAboutModel tolm(TProgramKind::Viewer, 100, "2.1.0.15");
  EXPECT_EQ(tolm.VersionCaption(), "Анализатор РЦ ТОЛМ, версия 2.1.0.15");
  EXPECT_EQ(TAboutModel(TProgramKind::Viewer, 1, "1.0.0.0").VersionCaption(), "Анализатор РЦ ОРБ-АЛС, версия 1.0.0.0");
  EXPECT_NE(ProductLine(100), ProductLine(1));
  TAboutModel editor(TProgramKind::Editor, 1, "3.0.0.1", "Редактор БД ОРБ-АЛС");
  EXPECT_EQ(editor.VersionCaption(), "Редактор БД ОРБ-АЛС, версия 3.0.0.1");
  EXPECT_EQ(tolm.BDVersionCaption(), "");  // only the editor names the database's version
  EXPECT_EQ(TAboutModel(TProgramKind::Editor, 1, "3.0.0.1", "Редактор БД ОРБ-АЛС", "65").BDVersionCaption(),
            "Поддерживаемая версия базы данных - 65");
  EXPECT_TRUE(tolm.ClosesOnKey());
  EXPECT_FALSE(editor.ClosesOnKey());
  // The terminal names itself and its device in its own words.
  EXPECT_EQ(TAboutModel(TProgramKind::Terminal, 1, "2.1.3.17").VersionCaption(), "Терминал ОРБ-АЛС, версия 2.1.3.17");
  TAboutModel terminal(TProgramKind::Terminal, 100, "2.1.3.17");
  EXPECT_EQ(terminal.VersionCaption(), "Терминал ТОЛМ, версия 2.1.3.17");
  // One product line in every program (and in the terminal's window caption).
  EXPECT_EQ(terminal.Product(), ProductLine(100));
  EXPECT_EQ(TAboutModel(TProgramKind::Terminal, 1, "2.1.3.17").Product(), ProductLine(1));
  EXPECT_EQ(terminal.Title(), "О программе Терминал ОРБ-АЛС");
  EXPECT_TRUE(terminal.ClosesOnKey());
  EXPECT_EQ(tolm.Product(), ProductLine(100));
}

TEST(AboutBox, BuildDateLineNamesTheDayOfTheBuild) {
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
