// The help launcher: which help commands open the document and ask for a
// page, the page request's bytes, and what happens when nothing opens it.
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "testing/temp_dir.h"
#include "viewer/core/help_launcher.h"

namespace orb {
namespace {

TEST(HelpLauncher, CommandsOpenTheDocumentAndAskForThePageLater) {
  struct Case {
    int command;
    bool handled, page;
  } cases[] = {{1, true, true}, {8, true, true}, {258, true, true}, {3, true, false},
               {11, true, false}, {2, false, false}, {0, false, false}};
  for (const auto& c : cases) {
    TManuscope help;
    help.Manual = "/x/manual.pdf";
    std::vector<std::vector<std::string>> launched;
    std::vector<int> delays;
    std::vector<THelpPageRequest> pages;
    help.Launch = [&](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return true;
    };
    help.Later = [&](int ms, std::function<void()> action) {
      delays.push_back(ms);
      action();
    };
    help.SendPage = [&](const THelpPageRequest& r) { pages.push_back(r); };
    bool callHelp = true;
    EXPECT_EQ(help.HelpCommand(c.command, 40, callHelp), c.handled) << c.command;
    EXPECT_FALSE(callHelp);
    EXPECT_EQ(launched.size(), c.handled ? 1u : 0u);
    if (c.handled) {
      EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "/x/manual.pdf"}));
    }
    EXPECT_EQ(pages.size(), c.page ? 1u : 0u);
    if (c.page) {
      EXPECT_EQ(delays, std::vector<int>{300});
      EXPECT_EQ(pages[0].Data, std::string("\x28\0\0\0", 4));
    }
  }
  const THelpPageRequest r = EncodeHelpPage(154);
  EXPECT_EQ(r.Kind, 2u);
  EXPECT_EQ(r.Data, std::string("\x9A\0\0\0", 4));
}

TEST(HelpLauncher, NothingToOpenTheDocumentIsAClearError) {
  TManuscope help;
  help.Launch = [](const std::vector<std::string>&) { return false; };
  try {
    help.Run();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "не найдена программа для просмотра PDF-файлов");
  }
  // A headless run opens nothing.
  testing::ScopedEnv display("DISPLAY", "");
  testing::ScopedEnv wayland("WAYLAND_DISPLAY", "");
  EXPECT_FALSE(DesktopSessionAvailable());
  EXPECT_FALSE(OpenWithDesktop("/tmp/x.pdf"));
}

}  // namespace
}  // namespace orb
