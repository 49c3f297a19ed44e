// The help launcher: which help commands open the manual and ask for a page,
// and what happens when the manual cannot be shown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>
#include <string>

#include <signal.h>

#include "platform/exception.h"
#include "platform/file_operations.h"
#include "testing/temp_dir.h"
#include "testing/time_scale.h"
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
  TDesktopOpener opener;
  EXPECT_FALSE(opener.Start("/tmp/x.pdf"));
  EXPECT_EQ(opener.Poll(), TDesktopOpener::TAnswer::Failed);
}

// The desktop's opener (xdg-open) as it answers: no program for the document
// (exit code 3, "no method available", or 4, the action failed), also after
// 5 s as on a busy machine; handed on (exit code 0); or still running
// (without a desktop environment it runs the program that shows the
// document, which is left running). Whether a program was found is the
// opener's answer, not how that program ended: one the user ends (SIGTERM),
// run in the opener's place or as its child, had shown the document. Its
// answer is read without waiting, and an opener that ended leaves no zombie.
TEST(HelpLauncher, TheDesktopsOpenerSaysWhetherItShowedTheDocumentHoweverLate) {
  testing::TempDir dir;
  testing::ScopedEnv display("DISPLAY", ":77");
  testing::ScopedEnv path("PATH", dir.Str("bin") + ":" + GetEnvVar("PATH"));
  const std::string pidFile = dir.Str("viewer.pid");
  const std::string document = dir.Write("Протокол/протокол.pdf", "%PDF").string();
  using A = TDesktopOpener::TAnswer;
  // The desktop's table of programs by type names none, whatever this
  // machine has installed (below it names one).
  auto mimeTable = [&](const std::string& Script) {
    const auto mime = dir.Write("bin/xdg-mime", "#!/bin/sh\n" + Script + "\n");
    std::filesystem::permissions(mime, std::filesystem::perms::owner_all);
  };
  mimeTable("exit 0");
  auto opener = [&](const std::string& Script) {
    const auto script = dir.Write("bin/xdg-open", "#!/bin/sh\n[ \"$1\" = '" + document + "' ] || exit 9\n" + Script + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    auto o = std::make_unique<TDesktopOpener>();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(o->Start(document));
    // Neither the start nor the first answer waits for the opener.
    o->Poll();
    // Below the 5 s of the slowest opener that ends, whatever the load.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::min<std::chrono::steady_clock::duration>(testing::Scaled(std::chrono::seconds(2)),
                                                            std::chrono::milliseconds(4500)));
    return o;
  };
  // Its end is awaited up to a minute (a busy machine), or until Ready.
  auto answer = [](TDesktopOpener& o, const std::function<bool()>& Ready = {}) {
    A a = o.Poll();
    for (int i = 0; i < 600 && a == A::Running && !(Ready && Ready()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      a = o.Poll();
    }
    return a;
  };
  const struct {
    std::string script;
    A answer;
  } cases[] = {{"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", A::Failed},
               {"sleep 5; exit 3", A::Failed},
               {"exit 4", A::Failed},
               {"exit 0", A::Shown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(answer(*opener(c.script)), c.answer);
  }
  // The program that shows the document runs on until the user ends it: in
  // the opener's place, or as its child whose end the opener passes on.
  const std::string writePid = "echo $$ > \"" + pidFile + ".tmp\"; mv \"" + pidFile + ".tmp\" \"" + pidFile + "\"; ";
  for (const std::string& program :
       std::vector<std::string>{writePid + "exec sleep 60", "sh -c '" + writePid + "exec sleep 60'; exit $?"}) {
    SCOPED_TRACE(program);
    std::filesystem::remove(pidFile);
    auto showing = opener(program);
    EXPECT_EQ(answer(*showing, [&] { return std::filesystem::exists(pidFile); }), A::Running);
    const int pid = std::stoi(testing::ReadFileBytes(pidFile));
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(answer(*showing), A::Shown);
  }
  // The opener without a desktop environment runs the desktop's program for
  // the type itself and answers 4 when that program is ended by the user:
  // the desktop names that program, so it was found and had shown the
  // document. Where the desktop names none, 4 stays "no program".
  {
    const auto viewer = dir.Write("bin/pdfviewer", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    dir.Write("applications/pdfviewer.desktop",
              "[Desktop Entry]\nType=Application\nName=PDF\nExec=" + viewer.string() + " %f\n");
    mimeTable("case \"$2\" in\n"
              "  filetype) echo application/pdf ;;\n"
              "  default) [ \"$3\" = application/pdf ] && echo pdfviewer.desktop ;;\n"
              "esac");
    testing::ScopedEnv data("XDG_DATA_HOME", dir.Str(""));
    EXPECT_EQ(answer(*opener("sh -c 'kill -TERM $$'; exit 4")), A::Shown);
    mimeTable("exit 0");
    EXPECT_EQ(answer(*opener("exit 4")), A::Failed);
  }
  // No opener of this process is left unreaped.
  int zombies = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    fields >> state >> ppid;
    if (state == 'Z' && ppid == ::getpid()) ++zombies;
  }
  EXPECT_EQ(zombies, 0);
}

}  // namespace
}  // namespace orb
