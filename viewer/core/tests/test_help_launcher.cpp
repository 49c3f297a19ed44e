// The help launcher: which help commands open the manual and ask for a page,
// and what happens when the manual cannot be shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <signal.h>

#include "platform/exception.h"
#include "platform/file_operations.h"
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

// The desktop's opener (xdg-open) as it answers: ended with an error (no
// program for the document: "no method available"), ended well (a desktop
// environment's opener hands the document on), or still running (without a
// desktop environment it runs the program that shows the document, which is
// left running).
TEST(HelpLauncher, TheDesktopsOpenerSaysWhetherItShowedTheDocument) {
  testing::TempDir dir;
  testing::ScopedEnv display("DISPLAY", ":77");
  testing::ScopedEnv path("PATH", dir.Str("bin") + ":" + GetEnvVar("PATH"));
  const std::string pidFile = dir.Str("viewer.pid");
  const std::string document = dir.Write("Протокол/протокол.pdf", "%PDF").string();
  const struct {
    std::string script;
    bool shown;
  } cases[] = {{"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", false},
               {"exit 0", true},
               {"echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile + "'; exec sleep 60", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const auto opener = dir.Write("bin/xdg-open", "#!/bin/sh\n[ \"$1\" = '" + document + "' ] || exit 9\n" + c.script + "\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    EXPECT_EQ(OpenWithDesktop(document), c.shown);
  }
  // The program that shows the document runs on.
  const int pid = std::stoi(testing::ReadFileBytes(pidFile));
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace orb
