// The help launcher: which help commands open the manual and ask for a page,
// and what happens when the manual cannot be shown.
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "testing/temp_dir.h"
#include "viewer/core/help_launcher.h"

namespace orb {
namespace {

TEST(HelpLauncher, CommandsOpenTheManualAndAskForThePage) {
  struct Case {
    int command;
    bool handled, page;
  } cases[] = {{1, true, true}, {8, true, true}, {258, true, true}, {3, true, false},
               {11, true, false}, {2, false, false}, {0, false, false}};
  for (const auto& c : cases) {
    TManuscope help;
    int opened = 0;
    std::vector<int> pages;
    help.Open = [&] {
      ++opened;
      return true;
    };
    help.ShowPage = [&](int p) { pages.push_back(p); };
    bool callHelp = true;
    EXPECT_EQ(help.HelpCommand(c.command, 40, callHelp), c.handled) << c.command;
    EXPECT_FALSE(callHelp);
    EXPECT_EQ(opened, c.handled ? 1 : 0) << c.command;
    EXPECT_EQ(pages, c.page ? std::vector<int>{40} : std::vector<int>{}) << c.command;
  }
}

TEST(HelpLauncher, AManualThatCannotBeShownIsAClearError) {
  for (bool withPort : {false, true}) {
    TManuscope help;
    std::vector<int> pages;
    if (withPort) help.Open = [] { return false; };
    help.ShowPage = [&](int p) { pages.push_back(p); };
    bool callHelp = true;
    try {
      help.HelpCommand(1, 154, callHelp);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Файл помощи не найден!");
    }
    EXPECT_TRUE(pages.empty());  // no page without the manual
  }
  // A headless run opens no stored document.
  testing::ScopedEnv display("DISPLAY", "");
  testing::ScopedEnv wayland("WAYLAND_DISPLAY", "");
  EXPECT_FALSE(DesktopSessionAvailable());
  EXPECT_FALSE(OpenWithDesktop("/tmp/x.pdf"));
}

}  // namespace
}  // namespace orb
