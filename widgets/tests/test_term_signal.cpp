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
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net.h"
#include "testing/firebird.h"
#include "testing/temp_dir.h"
#include "testing/time_scale.h"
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

// ---------------------------------------------------------------------------
// Every program, on each of the three signals, in each phase it can be in:
// it ends within 2 s of a quiet machine's time (scaled for a busy one) with
// status 0; a headless capture is closed as its stop closes it (the trip's
// session and journal written, the summary printed).

// A loopback peer that takes connections and never sends (a measuring
// computer that does not answer).
class TSilentPeer {
 public:
  TSilentPeer() : listener_(TcpListen(IPv4Endpoint{IPv4Endpoint::kLoopback, 0}, 4)) {
    port_ = LocalEndpoint(listener_.Get()).Port;
    accept_ = std::thread([this] {
      while (!done_)
        if (auto a = TcpAccept(listener_.Get(), 50)) {
          kept_.push_back(std::move(a->Fd));
          connected_ = true;
        }
    });
  }
  ~TSilentPeer() {
    done_ = true;
    accept_.join();
  }
  std::uint16_t Port() const { return port_; }
  bool Connected() const { return connected_; }

 private:
  UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::vector<UniqueFd> kept_;
  std::atomic<bool> done_{false}, connected_{false};
  std::thread accept_;
};

// The measuring computer's simulator, a process of its own on a free port.
class TSimulator {
 public:
  TSimulator() {
    sim_.setProgram(ORBHOSTSIM_PATH);
    sim_.setArguments({"--port", "0", "--udp-port", "-1", "--stream-port", "-1", "--realtime"});
    sim_.start();
    sim_.waitForStarted(30000);
    PumpUntil([this] { return sim_.canReadLine() || sim_.state() != QProcess::Running; });
    const std::string line = sim_.readLine().toStdString();
    const auto at = line.find("frames=");
    if (at != std::string::npos) port_ = std::stoi(line.substr(at + 7));
  }
  ~TSimulator() {
    sim_.terminate();
    if (!sim_.waitForFinished(10000)) sim_.kill();
  }
  int Port() const { return port_; }

 private:
  QProcess sim_;
  int port_ = 0;
};

enum class TPhase { Start, WaitingOnServer, Idle, Recording, ModalBox };

const char* PhaseName(TPhase p) {
  switch (p) {
    case TPhase::Start: return "starting";
    case TPhase::WaitingOnServer: return "waiting on its server";
    case TPhase::Idle: return "idle";
    case TPhase::Recording: return "recording";
    case TPhase::ModalBox: return "a box of its start open";
  }
  return "";
}

const char* SignalName(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP"; }

TEST(TermSignal, EveryProgramEndsPromptlyOnEachSignalInEachPhase) {
  const fs::path& root = DemoRoot();
  ASSERT_FALSE(root.empty()) << "the demo database could not be made";
  const fs::path db = root / "BD_ORB" / "orbdemo.fdb";
  const double bound = testing::ScaledSeconds(2.0);
  struct TCase {
    const char* Name;
    const char* Path;
    QStringList Args;
    TPhase Phase;
    bool DataBase;  // the program holds the demo database attached in the phase
  };
  // "%1" in the arguments: the port of the peer of the phase.
  const std::vector<TCase> cases = {
      {"orbrecorder --headless", ORBRECORDER_PATH, {"--headless", "--route", "none", "--host", "127.0.0.1:%1"},
       TPhase::Start, false},
      {"orbrecorder --headless", ORBRECORDER_PATH, {"--headless", "--route", "none", "--host", "127.0.0.1:%1"},
       TPhase::WaitingOnServer, false},
      {"orbrecorder --headless", ORBRECORDER_PATH,
       {"--headless", "--route", "none", "--host", "127.0.0.1:%1", "--frames", "100000", "--seconds", "600"},
       TPhase::Recording, false},
      {"orbrecorder --headless --route db", ORBRECORDER_PATH, {"--headless", "--route", "db", "--host", "127.0.0.1:%1"},
       TPhase::Start, false},
      {"orbrecorder --headless --route db", ORBRECORDER_PATH, {"--headless", "--route", "db", "--host", "127.0.0.1:%1"},
       TPhase::WaitingOnServer, false},
      {"orbrecorder --headless --route db", ORBRECORDER_PATH,
       {"--headless", "--route", "db", "--host", "127.0.0.1:%1", "--frames", "100000", "--seconds", "600"},
       TPhase::Recording, false},
      {"orbrecorder", ORBRECORDER_PATH, {"--host", "127.0.0.1:%1"}, TPhase::Start, true},
      {"orbrecorder", ORBRECORDER_PATH, {"--host", "127.0.0.1:%1"}, TPhase::Idle, true},
      {"orbview", ORBVIEW_PATH, {}, TPhase::Start, false},
      {"orbview", ORBVIEW_PATH, {}, TPhase::Idle, false},
      {"orbatlas", ORBATLAS_PATH, {}, TPhase::Start, true},
      {"orbatlas", ORBATLAS_PATH, {}, TPhase::Idle, true},
      // An install root of its own without a database: the editor offers to
      // make one; the terminal, whose data folder is missing, asks for one.
      {"orbatlas", ORBATLAS_PATH, {}, TPhase::ModalBox, false},
      {"orbrecorder", ORBRECORDER_PATH, {"--host", "127.0.0.1:%1"}, TPhase::ModalBox, false},
      // An install root whose lock cannot be made: the start's failure box.
      {"orbview", ORBVIEW_PATH, {}, TPhase::ModalBox, false},
  };
  for (const TCase& c : cases) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(::testing::Message() << c.Name << ", " << PhaseName(c.Phase) << ", " << SignalName(sig));
      std::unique_ptr<TSilentPeer> peer;
      std::unique_ptr<TSimulator> sim;
      int port = 1;
      if (c.Phase == TPhase::Recording) {
        sim = std::make_unique<TSimulator>();
        ASSERT_GT(sim->Port(), 0) << "orbhostsim did not start";
        port = sim->Port();
      } else if (std::string(c.Path) == ORBRECORDER_PATH) {  // a measuring computer that never answers
        peer = std::make_unique<TSilentPeer>();
        port = peer->Port();
      }
      QStringList args;
      for (const QString& a : c.Args) args << QString(a).replace("%1", QString::number(port));
      testing::TempDir out("orb-signal-phase");
      fs::path programRoot = root;
      if (c.Phase == TPhase::ModalBox) {
        programRoot = out / "root";
        fs::create_directories(programRoot);
        testing::WriteFileBytes(programRoot / "orbrecorder.ini", "[Modes]\r\nPathDataFiles=/nonexistent/orb\r\n");
        if (std::string(c.Path) == ORBVIEW_PATH) testing::WriteFileBytes(programRoot / "run", "not a folder");
      }
      QProcess program;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("ORB_ROOT", QString::fromStdString(programRoot.string()));
      env.insert("QT_QPA_PLATFORM", "offscreen");
      program.setProcessEnvironment(env);
      program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      program.setStandardOutputFile(QString::fromStdString(out.Str("out.txt")));
      program.start(c.Path, args);
      ASSERT_TRUE(program.waitForStarted(30000));
      const qint64 pid = program.processId();
      const auto text = [&] { return testing::ReadFileBytes(out / "out.txt"); };
      const auto ready = [&] {
        if (program.state() != QProcess::Running) return true;
        if (!Catches(pid, sig)) return false;
        if (c.Phase == TPhase::Start) return true;
        if (c.DataBase && !HasFileOpen(pid, db)) return false;
        if (c.Phase == TPhase::WaitingOnServer) return peer->Connected();
        if (c.Phase == TPhase::Recording) return text().find("Начата поездка") != std::string::npos;
        return true;  // idle: started, the database attached
      };
      ASSERT_TRUE(PumpUntil(ready, std::chrono::seconds(90))) << text();
      ASSERT_EQ(program.state(), QProcess::Running) << "ended before the signal, status " << program.exitCode()
                                                    << "\n" << text();
      // Idle: the window's loop has taken up its work.
      if (c.Phase == TPhase::Idle) PumpUntil([] { return false; }, std::chrono::seconds(1));
      // The start has come to its box (and waits there for an answer).
      if (c.Phase == TPhase::ModalBox) PumpUntil([] { return false; }, std::chrono::seconds(4));
      if (c.Phase == TPhase::Recording) PumpUntil([] { return false; }, std::chrono::seconds(2));
      const auto sent = std::chrono::steady_clock::now();
      ASSERT_EQ(::kill(static_cast<pid_t>(pid), sig), 0);
      const bool ended = program.waitForFinished(60000);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
      if (!ended) {
        program.kill();
        program.waitForFinished(10000);
        FAIL() << "did not end on the signal\n" << text();
      }
      EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal\n" << text();
      EXPECT_EQ(program.exitCode(), 0) << text();
      EXPECT_LE(took, bound) << "ended " << took << " s after the signal";
      if (c.Phase == TPhase::Recording) {
        // The capture closed as its stop closes it: the summary, the trip's
        // session file and its journal.
        const std::string o = text();
        const auto at = o.find("Каталог поездки: ");
        ASSERT_NE(at, std::string::npos) << o;
        const fs::path trip = o.substr(at + std::string("Каталог поездки: ").size(),
                                       o.find('\n', at) - at - std::string("Каталог поездки: ").size());
        bool session = false, journal = false;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(trip, ec)) {
          session |= e.path().extension() == ".orbsn";
          journal |= e.path().extension() == ".rtf";
        }
        EXPECT_TRUE(session) << trip;
        EXPECT_TRUE(journal) << trip;
      }
    }
  }
}

}  // namespace
}  // namespace orb
