// Closing the editor while its database server does not answer: the editor
// runs in a second process of this test program, connected to the test's
// private Firebird server on 127.0.0.1; the server is stopped (SIGSTOP) so
// that the detach of the close cannot finish. The close waits on the server
// no longer than about a second and ends the editor with its settings saved;
// the server, resumed, serves the next user at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "database/tests/db_test_support.h"
#include "database/udtmdlorb.h"
#include "editor/app/editor_main_window.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "testing/time_scale.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Set in the second process: the server's process id. ORB_ROOT names the
// install root the first process made.
constexpr char kEditorRole[] = "ORB_TEST_CLOSING_EDITOR";
constexpr char kTestName[] = "EditorClose.AStoppedServerHoldsTheCloseNoLongerThanASecond";

class NoFileDialogs : public IFileDialogs {
 public:
  std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
};

// The private server: the child process of this program named "firebird".
pid_t ServerProcess() {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && stat.substr(open + 1, close - open - 1) == "firebird") return std::stoi(name);
  }
  return -1;
}

// The second process: the editor started on the server's database; once it
// is connected the server is stopped and the window closed; the time the
// close took is written beside the settings.
[[noreturn]] void RunClosingEditor(pid_t server, const fs::path& root) {
  ScriptedPrompts prompts;
  NoFileDialogs dialogs;
  TEditorOptions options;
  options.Paths.SettingsFile = root / "orbbd.ini";
  options.Paths.SQLDir = root / "sql";
  options.Paths.LogDir = root / "log";
  options.Paths.ProgramDir = root;
  options.Prompts = &prompts;
  options.Dialogs = &dialogs;
  auto* w = new TEditorMainWindow(options);  // the close ends the process
  w->show();
  if (!w->Start() || !w->DataModule() || !w->DataModule()->Connected()) {
    std::cerr << "not connected" << (prompts.Count() ? ": " + prompts.Last().text : "") << std::endl;
    std::_Exit(3);
  }
  std::ofstream(root / "connected") << "1";
  kill(server, SIGSTOP);
  const auto t0 = Clock::now();
  w->close();
  std::ofstream(root / "closed")
      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  std::_Exit(0);
}

TEST(EditorClose, AStoppedServerHoldsTheCloseNoLongerThanASecond) {
  if (const char* server = std::getenv(kEditorRole)) RunClosingEditor(std::atoi(server), std::getenv("ORB_ROOT"));
  if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "the Firebird server /usr/sbin/firebird is not installed";
  testing::FirebirdTestRoot();
  testing::PrivateFirebirdServer* server = testing::PrivateFirebirdServer::Get();
  ASSERT_NE(server, nullptr) << testing::PrivateFirebirdServer::StartError();
  const pid_t serverPid = ServerProcess();
  ASSERT_GT(serverPid, 0);
  // The server goes on whatever happens below.
  struct Resume {
    pid_t pid;
    ~Resume() { kill(pid, SIGCONT); }
  } resume{serverPid};

  testing::TempDir root("orb-editor-close");
  testing::ScopedEnv rootEnv("ORB_ROOT", root.Str());
  const fs::path db = server->DataDir() / (root.Path().filename().string() + ".fdb");
  fs::copy_file(dbtest::TemplateDatabase(), db);
  dbtest::WriteDbSettings(root.Path(), server->RemoteName(db));
  {
    TRegistryStore reg(root.Path() / "registry.ini");
    reg.OpenKey(TdtmdlORB::kRegKey, true);
    reg.WriteString("Password", server->Password());
  }

  QProcess editor;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kEditorRole, QString::number(serverPid));
  editor.setProcessEnvironment(env);
  editor.setProcessChannelMode(QProcess::MergedChannels);
  editor.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + kTestName});
  ASSERT_TRUE(editor.waitForStarted(10000));
  auto output = [&] { return editor.readAll().toStdString(); };
  // Connected (bounded; the start-up reads the catalogue), then the server stopped and the window closed.
  bool finished = false;
  for (auto until = Clock::now() + std::chrono::seconds(120); !fs::exists(root.Path() / "connected");) {
    if ((finished = editor.waitForFinished(50)) || Clock::now() > until) break;
  }
  if (!finished && fs::exists(root.Path() / "connected")) finished = editor.waitForFinished(15000);
  if (!finished) {
    editor.kill();
    editor.waitForFinished(5000);
  }
  ASSERT_TRUE(finished) << "the editor did not end within 15 s of its close\n" << output();
  ASSERT_TRUE(fs::exists(root.Path() / "connected")) << output();
  EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(editor.exitCode(), 0) << output();
  // The close waited no longer than about a second on the server, and saved
  // the settings.
  ASSERT_TRUE(fs::exists(root.Path() / "closed")) << output();
  const long long tookMs = std::stoll(testing::ReadFileBytes(root.Path() / "closed"));
  EXPECT_LT(tookMs, testing::Scaled(std::chrono::milliseconds(1200)).count());
  EXPECT_TRUE(fs::exists(root.Path() / "orbbd.ini"));

  // The editor that gave up on its detach counts no longer among the
  // machine's data modules.
  {
    TRegistryStore reg(root.Path() / "registry.ini");
    ASSERT_TRUE(reg.OpenKey(TdtmdlORB::kRegKey, false));
    EXPECT_EQ(reg.ReadInteger("ClientsCount"), 0);
  }

  // Resumed, the server lets the next user in.
  kill(serverPid, SIGCONT);
  TdtmdlORB next(TORBPro::orbproBDEditor);
  next.Connect("BDEDITOR");
  EXPECT_TRUE(next.Connected());
  EXPECT_EQ(next.ORBBDVersion(), 65);
}

}  // namespace
}  // namespace orb
