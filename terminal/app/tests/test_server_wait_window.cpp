// The terminal's window while its database server does not answer: the
// demo line's route on the test's private Firebird server on 127.0.0.1,
// stopped (SIGSTOP) at the start and under a route choice. The window's
// reads of the server run on a worker: a box with "Отмена" comes after about
// a second while the window's timers go on, "Отмена" ends the wait at once
// with the reason told in Russian, and the server resumed, the next route
// choice reads the routes again.
#include <gtest/gtest.h>

// The simulator's headers first: their namespace "signals" is a Qt keyword.
#include "terminal/app/tests/terminal_rig.h"
// clang-format off
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "branches/branch_lines_drawer.h"
#include "database/tests/db_test_support.h"
#include "model/rail_objects.h"
#include "platform/registry.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/tests/window_test_support.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "testing/firebird.h"
#include "tools/demo/demo_route.h"
#include "widgets/worker_wait.h"
#include "widgets/tests/wait_box_answer.h"
// clang-format on

namespace orb {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kCancelled[] = "Ожидание ответа сервера БД прервано пользователем";

using BoxAnswer = test::WaitBoxAnswer;

// The box after about a second, modal, the window's timers ticking while it
// is up (none at the start: the window's timer starts once it is shown);
// "Отмена" ends the wait long before the server's own bounds would.
using test::ExpectAnsweredBox;

// The paints of a widget, and how many it had when a box first showed.
class PaintsBeforeBox : public QObject {
 public:
  PaintsBeforeBox(QWidget* widget, std::function<QDialog*()> box) : box_(std::move(box)) {
    widget->installEventFilter(this);
    QObject::connect(&poll_, &QTimer::timeout, this, [this] {
      QDialog* b = box_();
      if (b && b->isVisible() && before < 0) before = paints;
    });
    poll_.start(5);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0, before = -1;

 private:
  std::function<QDialog*()> box_;
  QTimer poll_;
};

// The first drawing of a widget made slow, as on a cold start (fonts, the
// first layout of every page): when it ended, in seconds from the start.
class SlowFirstPaint : public QObject {
 public:
  SlowFirstPaint(QWidget* widget, std::chrono::milliseconds takes) : takes_(takes), start_(Clock::now()) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && endedAt < 0) {
      std::this_thread::sleep_for(takes_);
      endedAt = std::chrono::duration<double>(Clock::now() - start_).count();
    }
    return false;
  }
  double endedAt = -1;

 private:
  std::chrono::milliseconds takes_;
  Clock::time_point start_;
};

struct ServerWaitWindow : ::testing::Test, test::TerminalRig {
  std::unique_ptr<testing::ScopedEnv> env;
  std::unique_ptr<TTermMainWindow> window;
  testing::PrivateFirebirdServer* server = nullptr;

  ServerWaitWindow() : TerminalRig("orb-server-wait-window") {}

  void SetUp() override {
    if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "the Firebird server /usr/sbin/firebird is not installed";
    env = std::make_unique<testing::ScopedEnv>("ORB_ROOT", root.Str());
    testing::FirebirdTestRoot();
    RegisterRailObjectClasses();
    server = testing::PrivateFirebirdServer::Get();
    ASSERT_NE(server, nullptr) << testing::PrivateFirebirdServer::StartError();
    // The demo line's route in the test's database on the server; the
    // server's own bounds far beyond the test's waits.
    dbtest::WriteServerDbSettings(root.Path(), *server,
                                  server->RemoteName(dbtest::TemplateOnServer(*server, root.Path())));
    {
      TRegistryStore reg(root.Path() / "registry.ini");
      reg.OpenKey(TdtmdlORB::kRegKey, true);
      reg.WriteString("ConnectTimeout", "30");
      reg.WriteString("CallTimeout", "30");
    }
    {
      TdtmdlORB dm(TORBPro::orbproBDEditor);
      dm.Connect("SYSDBA");
      StoreDemoRoute(dm);
    }
    WriteSettings();
    MakeEngine();
    window = std::make_unique<TTermMainWindow>(*form);
    window->resize(1280, 860);
  }
  void TearDown() override {
    if (server) server->Resume();
    window.reset();
    Close();
  }
  std::string LastPrompt() const { return prompts.Count() ? prompts.Last().text : std::string(); }
  // A server that does not answer is the operator's situation: the reason
  // is told, and no notice calls it the program's error for the developers.
  bool CalledAProgramError() const {
    for (const QLabel* l : window->findChildren<QLabel*>())
      if (l->text().contains("разработчикам")) return true;
    return JournalHas("произошла ошибка");
  }
};

TEST_F(ServerWaitWindow, AStoppedServerAtTheStartAndUnderARouteChoiceShowsTheBoxAndOtmenaGivesTheWindowBack) {
  // The start chooses the stored source, the database's routes, while the
  // server does not answer: the box, "Отмена", the reason told; no route.
  engine->Sets().SelectRouteDef = kRouteDataBase;
  server->Pause();
  {
    auto box = [&] { return window->findChild<QDialog*>("WorkerWaitBox"); };
    // The box stands over the window drawn, not over nothing.
    PaintsBeforeBox paints(window->centralWidget(), box);
    BoxAnswer answer(box, window.get());
    window->show();
    answer.Finish();
    ExpectAnsweredBox(answer, 0);
    EXPECT_GT(paints.before, 0) << "the window was not drawn under the start-up box";
  }
  ASSERT_GE(prompts.Count(), 1u);
  EXPECT_NE(LastPrompt().find("Не удалось подключиться к базе данных"), std::string::npos) << LastPrompt();
  EXPECT_NE(LastPrompt().find(kCancelled), std::string::npos) << LastPrompt();
  EXPECT_EQ(engine->Modes().SelectRoute, kRouteNone);
  EXPECT_TRUE(JournalHas("Отмена ожидания сервера БД")) << "the cancelled wait is journalled";
  EXPECT_FALSE(window->findChild<QDialog*>("WorkerWaitBox")->isVisible());
  EXPECT_TRUE(window->centralWidget()->updatesEnabled());
  EXPECT_FALSE(CalledAProgramError());

  // The server goes on: the database's routes are chosen from it.
  server->Resume();
  std::size_t said = prompts.Count();
  test::RouteSource(*window, kRouteDataBase)->click();
  EXPECT_EQ(prompts.Count(), said) << LastPrompt();
  ASSERT_EQ(engine->Modes().SelectRoute, kRouteDataBase);
  ASSERT_NE(engine->Drawer().Branch(), nullptr);
  EXPECT_EQ(window->CurrentRoute()->text().toStdString(), kDemoRouteName);

  // The route list filtered while the server does not answer: the box with
  // the window's timers going on, "Отмена", the reason told; the window's
  // commands are there again.
  QLineEdit* filter = test::Named<QLineEdit>(*window, "edFilteringRoutes");
  ASSERT_NE(filter, nullptr);
  ASSERT_TRUE(filter->isEnabled());
  said = prompts.Count();
  server->Pause();
  {
    BoxAnswer answer([&] { return window->findChild<QDialog*>("WorkerWaitBox"); }, window.get());
    QTest::keyClicks(filter, "A");
    answer.Finish();
    ExpectAnsweredBox(answer, 3);
  }
  ASSERT_GT(prompts.Count(), said);
  EXPECT_NE(LastPrompt().find(kCancelled), std::string::npos) << LastPrompt();
  EXPECT_TRUE(window->centralWidget()->updatesEnabled());
  EXPECT_TRUE(filter->isEnabled());
  EXPECT_FALSE(CalledAProgramError());

  // The server goes on: the next choice connects again and lists the route.
  server->Resume();
  said = prompts.Count();
  filter->clear();
  QTest::keyClicks(filter, "A");
  EXPECT_EQ(prompts.Count(), said) << LastPrompt();
  ASSERT_NE(engine->Drawer().Branch(), nullptr);
  EXPECT_EQ(window->CurrentRoute()->text().toStdString(), kDemoRouteName);
}

// The start's wait on a stopped server: the window's first drawing, however
// long it takes (a cold start), is made inside the box's delay, so the box
// comes at its delay after the wait began, as every later one does, and not
// the drawing's time later.
TEST_F(ServerWaitWindow, TheStartsFirstBoxComesAtItsDelayWhateverTheFirstDrawingTakes) {
  engine->Sets().SelectRouteDef = kRouteDataBase;
  server->Pause();
  auto box = [&] { return window->findChild<QDialog*>("WorkerWaitBox"); };
  BoxAnswer answer(box, window.get());
  SlowFirstPaint slow(window->centralWidget(), std::chrono::milliseconds(600));
  window->show();
  answer.Finish();
  ExpectAnsweredBox(answer, 0);
  ASSERT_GE(slow.endedAt, 0) << "the window was not drawn under the start-up box";
  // Drawn well before the box was due, not just before it came.
  EXPECT_GE(answer.boxAfter - slow.endedAt, 0.2) << "drawn at " << slow.endedAt << " s, the box at " << answer.boxAfter;
  EXPECT_LT(answer.boxAfter, 1.0 + testing::ScaledSeconds(0.5)) << "drawn at " << slow.endedAt << " s";
}

}  // namespace
}  // namespace orb
