// SIGTERM and SIGINT end a program as the end of the desktop session does: a
// box open in its own loop is closed, the end runs on the program's loop, and
// the three programs end with status 0 also after their database was attached
// (the database client catches both signals once it attached).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testing/firebird.h"
#include "testing/temp_dir.h"
#include "widgets/term_signal.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// Runs the Qt loop until done, Bound at most.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds Bound = std::chrono::seconds(30)) {
  // The condition is asked once a round and its first yes is the answer: a
  // program that attaches its database, lets it go and attaches it again must
  // not be caught between the two.
  const auto end = std::chrono::steady_clock::now() + Bound;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// A signal while a box is open in its own loop, before the program's loop has
// started (a start-up warning) and within it: the box is closed, then the end
// runs on the program's loop, which quits.
TEST(TermSignal, ClosesAnOpenBoxAndEndsOnTheProgramsLoop) {
  for (const int sig : {SIGTERM, SIGINT}) {
    for (const bool beforeLoop : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "signal " << sig << (beforeLoop ? ", before the loop" : ", in the loop"));
      std::vector<std::string> order;
      TTermSignal term([&] { order.push_back("end"); });
      auto openBox = [&] {
        QTimer::singleShot(0, [sig] { ::raise(sig); });
        QMessageBox box(QMessageBox::Warning, "Терминал ОРБ-АЛС", "Не удалось подключиться к базе данных");
        box.exec();
        order.push_back("box closed");
      };
      // A loop that does not end fails the test instead of hanging it.
      QTimer watchdog;
      watchdog.setSingleShot(true);
      QObject::connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(1); });
      watchdog.start(30000);
      if (beforeLoop) {
        openBox();
        // The signal was taken: it closed the box; the end waits for the loop.
        EXPECT_EQ(order, std::vector<std::string>{"box closed"});
        EXPECT_FALSE(term.Ended());
      } else {
        QTimer::singleShot(0, openBox);
      }
      EXPECT_EQ(term.Exec(), 0);
      EXPECT_TRUE(term.Ended());
      EXPECT_EQ(order, (std::vector<std::string>{"box closed", "end"}));
    }
  }
}

// True when the process has the file open (the embedded engine opens the
// database file in the process that attached it).
bool HasFileOpen(qint64 pid, const fs::path& file) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
    std::error_code linkEc;
    if (fs::read_symlink(fd.path(), linkEc) == file) return true;
  }
  return false;
}

// True when the process catches the signal (its handler is set).
bool Catches(qint64 pid, int sig) {
  std::ifstream status(fs::path("/proc") / std::to_string(pid) / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (sig - 1)) & 1u;
  }
  return false;
}

// An install root with the demo line's database (embedded), made once.
const fs::path& DemoRoot() {
  static testing::TempDir dir("orb-term-signal");
  static const fs::path root = [] {
    testing::FirebirdTestRoot();
    // The database tools write their assembled scripts beside the SQL files.
    fs::copy(ORB_DATABASE_SQL_DIR, dir / "SQL", fs::copy_options::recursive);
    const fs::path r = dir / "root";
    fs::create_directories(r);
    const int rc = testing::RunProgram({ORBDEMODB_PATH, r.string(), (dir / "SQL").string()}, {}, dir / "orbdemodb.out");
    return rc == 0 ? r : fs::path();
  }();
  return root;
}

struct TProgramCase {
  const char* Name;
  const char* Path;
  QStringList Args;
  bool AttachesAtStart;  // the database is attached before the window waits for the user
  int Signal;
  // The signal comes as soon as the program catches it (while its start,
  // the database's attach on another thread included, still runs), else once
  // the start is over.
  bool AsSoonAsCaught = false;
};

TEST(TermSignal, EachProgramEndsWithStatusZeroAfterItsDatabaseWasAttached) {
  const fs::path& root = DemoRoot();
  ASSERT_FALSE(root.empty()) << "the demo database could not be made";
  const fs::path db = root / "BD_ORB" / "orbdemo.fdb";
  ASSERT_TRUE(fs::exists(db));
  const std::vector<TProgramCase> cases = {
      {"orbatlas", ORBATLAS_PATH, {}, true, SIGTERM},
      {"orbatlas", ORBATLAS_PATH, {}, true, SIGINT},
      {"orbatlas", ORBATLAS_PATH, {}, true, SIGTERM, true},
      {"orbatlas", ORBATLAS_PATH, {}, true, SIGINT, true},
      // A host nobody listens on: the terminal's link fails at once.
      {"orbrecorder", ORBRECORDER_PATH, {"--host", "127.0.0.1:1"}, true, SIGTERM},
      {"orbrecorder", ORBRECORDER_PATH, {"--host", "127.0.0.1:1"}, true, SIGTERM, true},
      {"orbview", ORBVIEW_PATH, {}, false, SIGTERM},
  };
  for (const TProgramCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Name << ", signal " << c.Signal
                                      << (c.AsSoonAsCaught ? ", as soon as caught" : ", after the start"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORB_ROOT", QString::fromStdString(root.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(c.Path, c.Args);
    ASSERT_TRUE(program.waitForStarted(30000));
    const qint64 pid = program.processId();
    bool catches = false, attached = false;
    const auto ready = [&] {
      if (program.state() != QProcess::Running) return true;
      catches = Catches(pid, c.Signal);
      attached = HasFileOpen(pid, db);
      return catches && (c.AsSoonAsCaught || attached || !c.AttachesAtStart);
    };
    ASSERT_TRUE(PumpUntil(ready, std::chrono::seconds(60))) << "catches the signal: " << catches
                                                             << ", database attached: " << attached;
    ASSERT_EQ(program.state(), QProcess::Running) << "ended before the signal, status " << program.exitCode();
    // The window's start ends with the attach; the signal comes while its
    // loop runs, or at the first moment it is caught.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), c.Signal), 0);
    if (!program.waitForFinished(60000)) {
      program.kill();
      program.waitForFinished(10000);
      FAIL() << "did not end on the signal";
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(program.exitCode(), 0);
  }
}

}  // namespace
}  // namespace orb
