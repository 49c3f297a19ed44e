// The terminal's main window offscreen over a real engine and the
// measuring-computer simulator on loopback: the block answers, the link
// comes up, the start and stop commands record a trip, the close asks its
// question through the prompts port, and the window is rendered to images.
#include <gtest/gtest.h>

// The simulator's headers first: their namespace "signals" is a Qt keyword.
#include "testing/signals/scenario.h"
#include "tools/demo/demo_route.h"
#include "testing/hostsim/host_simulator.h"
#include "terminal/core/tests/engine_fixture.h"
#include "terminal/app/tests/terminal_rig.h"
// clang-format off
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QDialog>
#include <QTextEdit>
#include <QKeyEvent>
#include <QTextBrowser>
#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/about_box.h"
#include "platform/prompts.h"
#include "terminal/app/tab_journal_view.h"
#include "terminal/app/term_app.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/terminal_guard.h"
#include "terminal/app/tests/window_test_support.h"
#include "terminal/core/term_block.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "terminal/core/term_version.h"
#include "testing/temp_dir.h"
#include "widgets/dock_tabs.h"
#include "widgets/event_guard.h"
#include "widgets/help_window.h"
#include "widgets/qt_dispatcher.h"
#include "widgets/single_instance.h"
#include "widgets/tests/manual_captions.h"
#include "widgets/tests/message_boxes.h"
// clang-format on
#undef signals

namespace orb {
namespace {

using test::HasContent;
using test::PumpUntil;

// Renders the window into a PNG file of the test's run folder.
QImage Render(QWidget& w, const std::filesystem::path& file) {
  QApplication::processEvents();
  QImage img = w.grab().toImage();
  img.save(QString::fromStdString(file.string()));
  return img;
}

TEST(TermMainWindow, StartsAndStopsACaptureOverTheSimulatorAsksAtCloseAndRenders) {
  test::TerminalRig rig("orb-term-window");
  // The simulator sends frames as fast as the window takes them while the
  // block is set up on its worker: the long run is still under way whenever
  // the capture starts.
  hostsim::HostSimulator& sim = rig.StartSimulator(hostsim::LoopbackConfig(test::LongGreenScenario(), 3));
  // The settings file names another block; the simulator's address is given
  // as the command line's --host gives it.
  rig.ini = rig.root.Write("orbrecorder.ini", "[Modes]\r\nIP=192.168.0.10\r\nPort=705\r\n");
  const std::filesystem::path ini = rig.ini;
  rig.MakeEngine();
  auto [engine, form, prompts] = rig.Parts();
  engine.Modes().IP = "127.0.0.1";
  engine.Modes().Port = sim.Port();
  engine.Sets().SelectRouteDef = 0;  // no route: the window's start chooses it
  {
    TTermMainWindow window(form);
    window.GeometryFile = ini;
    EXPECT_EQ(window.minimumSize(), QSize(kMainMinWidth, kMainMinHeight));
    // The product's one name, " (ОРБ)" and the version.
    EXPECT_EQ(window.windowTitle().toStdString(), ProductLine(1) + " (ОРБ) " + OwnVersionText());

    // Tab views plug in; a terminal sheet waits for the first start, any
    // other page is shown at once.
    auto* trc = new QLabel("ТРЦ");
    auto* extra = new QLabel("extra");
    window.AddTabForm(trc, " ТРЦ ");
    window.AddTabForm(extra, "Прочее");
    QTabWidget* pages = window.Pages();
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(trc->parentWidget())));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(extra->parentWidget())));
    // A dialog command stays disabled until it is wired.
    ASSERT_NE(window.Action("options"), nullptr);
    EXPECT_FALSE(window.Action("options")->isEnabled());
    int options = 0;
    window.Wire("options", [&] { ++options; });
    EXPECT_TRUE(window.Action("options")->isEnabled());
    window.Action("options")->trigger();
    EXPECT_EQ(options, 1);

    window.resize(1280, 860);
    window.show();
    // The block is initialised and its program started; the link comes up.
    // The block's commands run on their worker meanwhile, each waiting for
    // its time-out (about 10 s in all), while the window goes on.
    // The status line says what the greyed start waits for.
    bool loopWhileBlockBusy = false;
    QString waitShown;
    ASSERT_TRUE(PumpUntil(
        [&] {
          const TBlockController* b = engine.BlockController();
          loopWhileBlockBusy |= b && b->Busy();
          if (!window.Action("start")->isEnabled() && waitShown.isEmpty() && !window.WaitLine()->text().isEmpty()) {
            waitShown = window.WaitLine()->text();
            EXPECT_EQ(window.Action("start")->toolTip(), waitShown);
          }
          return form.StartEnabled() && engine.LinkState() == stWork;
        },
        std::chrono::seconds(90)));
    EXPECT_TRUE(loopWhileBlockBusy);
    EXPECT_TRUE(waitShown.startsWith("Старт недоступен: ожидается ")) << waitShown.toStdString();
    EXPECT_TRUE(window.WaitLine()->text().isEmpty());
    // The address in use, on the main sheet beside the block's state.
    EXPECT_EQ(window.HostField()->text().toStdString(), "127.0.0.1");
    EXPECT_EQ(window.PortField()->text().toStdString(), std::to_string(sim.Port()));
    EXPECT_TRUE(window.Action("start")->isEnabled());
    EXPECT_EQ(test::StatusPanel(window, kPanelLink)->text(), " Соединение установлено.");
    EXPECT_TRUE(window.InfoMemo()->toPlainText().contains("стартовал. Выберите режимы измерения."));
    EXPECT_TRUE(test::RouteSource(window, 0)->isChecked());
    // F7 switches the receiver channel and back.
    const int channel = engine.Sets().Work_Ch;
    window.Action("channel")->trigger();
    EXPECT_NE(engine.Sets().Work_Ch, channel);
    window.Action("channel")->trigger();
    EXPECT_EQ(engine.Sets().Work_Ch, channel);
    EXPECT_EQ(window.CurrentRoute()->text(), QString::fromStdString(engine.RouteChoice().CurrentRouteText()));
    EXPECT_TRUE(HasContent(Render(window, "main_window_ready.png")));

    // The main sheet and the tool strip in the system's words; the
    // commands with their keys and hints.
    const std::set<std::string> shown = test::WindowTexts(window);
    for (const char* t : {" Главная ", "Справка", "О программе...", "  АЛСН", "  АЛС-ЕН", "  ТРЦ", "  САУТ",
                          "  Магн. поле", "  Изо. Стыки", "Спектр", "Без маршрута", "Выбрать маршрут…",
                          "Продолжить поездку", "Состояние  БИВ", "Перезапуск БИВ", "Перезагр. БИВ", "Выкл. БИВ",
                          "БИВ:"})
      EXPECT_TRUE(shown.count(t)) << t;
    const struct {
      const char* key;
      QKeySequence shortcut;
      const char* hint;
    } commands[] = {{"pause", Qt::Key_F10, " Пауза - запись не ведётся "},  // the pause before a capture
                    {"calibration", Qt::Key_F9, " Коррекция коэффициентов"},
                    {"frequency", Qt::Key_F5, " Выбор частоты АЛСН "},
                    {"channel", Qt::Key_F7, " Приёмный канал: 1 или 2 "},
                    {"ordinate", Qt::Key_F8, " Установка километража "},
                    {"options", QKeySequence(Qt::CTRL | Qt::Key_L), " Настройка параметров "},
                    {"marker", QKeySequence(Qt::CTRL | Qt::Key_E), " Выставить метку "},
                    {"nearestKm", QKeySequence(Qt::CTRL | Qt::Key_Return), "Ординату - к ближайшему километру "},
                    {"help", Qt::Key_F1, " Справка по работе с программой"},
                    {"timeWay", Qt::Key_F6, " Км или Сек на графиках токов "},
                    {"showLimits", QKeySequence(Qt::CTRL | Qt::Key_P), " Показать допуски АЛСН и АЛС-ЕН "},
                    {"copyALS", QKeySequence(Qt::CTRL | Qt::Key_F), " Скопировать в буфер обмена"},
                    {"screenshot", QKeySequence(Qt::CTRL | Qt::Key_C), "Сохранить снимок экрана"}};
    for (const auto& c : commands) {
      EXPECT_EQ(window.Action(c.key)->shortcut(), c.shortcut) << c.key;
      EXPECT_EQ(window.Action(c.key)->toolTip().toStdString(), c.hint) << c.key;
    }
    // The ordinate's companions run the nearest kilometre and the mark.
    for (const auto& [name, key] : {std::pair{"sbtOrdinJumpToKm", "nearestKm"}, {"sbtOrdinJumpToSignal", "mark"}}) {
      auto* b = window.findChild<QToolButton*>(name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(b->defaultAction(), window.Action(key)) << name;
    }
    // F12 is the start button's key: it starts, and it stops.
    QAction* f12 = nullptr;
    for (QAction* a : window.actions())
      if (a->shortcut() == QKeySequence(Qt::Key_F12)) f12 = a;
    ASSERT_NE(f12, nullptr);

    window.Action("start")->trigger();
    ASSERT_TRUE(engine.Capturing());
    EXPECT_TRUE(window.Action("start")->isChecked());
    EXPECT_EQ(window.Action("start")->toolTip(), " СТОП (F11)");
    EXPECT_FALSE(test::Named<QPushButton>(window, "sbtRestartBIV")->isEnabled());
    EXPECT_FALSE(test::RouteSource(window, 1)->isEnabled());  // the route is locked while capturing
    // Frames are recorded and shown: the data panel, the speed of the run,
    // the ordinate and the light of the code.
    ASSERT_TRUE(PumpUntil([&] {
      return engine.RecordedBlocks() >= 3 && test::StatusPanel(window, kPanelData)->text() == "Данные приняты" &&
             window.SpeedLabel()->text().startsWith("60,") && !window.OrdinateButton()->text().isEmpty() &&
             form.LightPicture() != kLightDark;
    }));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(trc->parentWidget())));
    EXPECT_TRUE(HasContent(Render(window, "main_window_capture.png")));
    // The start read the settings file again: the address in use stays.
    EXPECT_EQ(window.HostField()->text().toStdString(), "127.0.0.1");
    EXPECT_EQ(window.PortField()->text().toStdString(), std::to_string(sim.Port()));
    EXPECT_TRUE(rig.JournalHas(" IP-адрес БИВм: 127.0.0.1, Порт БИВм: " + Format("%5D", {static_cast<int>(sim.Port())})));

    f12->trigger();
    EXPECT_FALSE(engine.Capturing());
    EXPECT_FALSE(window.Action("start")->isChecked());
    // The speed of the stopped capture is not the last one measured.
    EXPECT_EQ(window.SpeedLabel()->text(), "0,00");
    const std::string trip = engine.TripDir();
    ASSERT_FALSE(trip.empty());
    int recordings = 0;
    for (const auto& f : std::filesystem::directory_iterator(trip)) recordings += f.path().extension() == ".orb";
    EXPECT_EQ(recordings, 1);
    // A screenshot goes into the trip, named after its recording and the ordinate.
    EXPECT_TRUE(window.Action("screenshot")->isEnabled());
    const std::string shot = window.SaveScreenshot();
    EXPECT_EQ(std::filesystem::path(shot).parent_path(), std::filesystem::path(trip));
    EXPECT_NE(shot.find(" км..png"), std::string::npos) << shot;
    // The picture is the whole window with its frame, not its inside only.
    const QImage picture(QString::fromStdString(shot));
    ASSERT_FALSE(picture.isNull());
    ASSERT_NE(window.frameGeometry().size(), window.size());
    EXPECT_EQ(picture.size(), window.frameGeometry().size());

    // The block on loopback is this computer: nothing is asked. Seen as a
    // block elsewhere, the close asks; Cancel keeps the window open.
    form.IsOwnAddress = [](const std::string&) { return false; };
    prompts.QueueAnswer(TPromptResult::Cancel);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(prompts.Count(), 1u);
    EXPECT_EQ(prompts.Last().text, "Выключить БИВм?");
    // No: the block's program is stopped and the window closes.
    prompts.QueueAnswer(TPromptResult::No);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(prompts.Count(), 2u);
    const auto& lines = engine.InfoLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Программа БИВм перезапущена."), lines.end());
  }
  // The window's place is kept beside the settings.
  TIniFile saved(ini);
  EXPECT_EQ(saved.ReadInteger("MainForm", "Width", 0), 1280);
  EXPECT_TRUE(saved.ValueExists("Modes", "TypeWagon"));
}

// F1 and "Справка" open the user manual at the terminal's page, from the
// install root's Help folder as the demo lays it out (<root>/Help with the
// collection and its documentation), not from the build.
TEST(TermMainWindow, HelpOpensTheManualOfTheInstallRootAtTheTerminalsPage) {
  test::TerminalRig rig("orb-term-help");
  testing::ScopedEnv orbRoot("ORB_ROOT", rig.root.Str());
  const std::filesystem::path built = THelpWindow::CollectionFile();
  if (!std::filesystem::exists(built)) GTEST_SKIP() << "the manual is not built: " << built;
  std::filesystem::create_directories(rig.root / "Help");
  for (const char* f : {"orb-manual.qhc", "orb-manual.qch"})
    std::filesystem::copy_file(built.parent_path() / f, rig.root / "Help" / f);
  ASSERT_EQ(THelpWindow::CollectionFile(), (rig.root / "Help" / "orb-manual.qhc").string());

  rig.WriteSettings();
  rig.MakeEngine();
  auto [engine, form, prompts] = rig.Parts();
  TTermMainWindow window(form);
  EXPECT_EQ(window.Action("help")->shortcut(), QKeySequence(Qt::Key_F1));
  auto* button = window.findChild<QPushButton*>("help");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Справка");
  button->click();
  THelpWindow& help = THelpWindow::Instance();
  EXPECT_TRUE(help.isVisible());
  EXPECT_EQ(help.findChild<QTextBrowser*>("helpBrowser")->documentTitle().toStdString(), "Бортовой терминал");
  help.close();
  window.Action("help")->trigger();
  EXPECT_TRUE(help.isVisible());
  EXPECT_EQ(help.findChild<QTextBrowser*>("helpBrowser")->documentTitle().toStdString(), "Бортовой терминал");
  EXPECT_EQ(prompts.Count(), 0u);  // no error
  help.close();
}

// The manual's page of the terminal and its steps of a recording name the
// captions of the window and of its dialogs as they show them.
TEST(TermMainWindow, TheManualNamesTheWindowsOwnCaptions) {
  test::TerminalRig rig("orb-term-manual");
  rig.WriteSettings();
  rig.MakeEngine();
  rig.MakeApp();
  std::set<std::string> shown = testing::ShownCaptions(rig.Window());
  for (const char* command : {"options", "calibration", "ordinate"}) {
    SCOPED_TRACE(command);
    bool opened = false;
    test::WhenOpen<QDialog>([&](QDialog& d) {
      opened = true;
      shown.merge(testing::ShownCaptions(d));
      d.reject();
    });
    rig.Window().Action(command)->trigger();
    EXPECT_TRUE(opened);
  }
  std::vector<std::string> quoted = testing::ManualCaptions("orbrecorder.html");
  for (const std::string& c : testing::ManualCaptions("workflow.html", "2.")) quoted.push_back(c);
  EXPECT_GE(quoted.size(), 8u);
  for (const std::string& caption : quoted)
    EXPECT_TRUE(shown.count(caption)) << "the manual names \"" << caption << "\", the terminal's window has no such caption";
}

// F1 in each of the terminal's dialogs ("Настройка параметров",
// "Корректировка коэффициентов", "Установка ординаты") opens the manual at
// that dialog's part of the terminal's page, over the dialog.
TEST(TermMainWindow, HelpKeyInADialogOpensItsPartOfTheManual) {
  test::TerminalRig rig("orb-term-dialog-help");
  testing::ScopedEnv orbRoot("ORB_ROOT", rig.root.Str());
  const std::filesystem::path built = THelpWindow::CollectionFile();
  if (!std::filesystem::exists(built)) GTEST_SKIP() << "the manual is not built: " << built;
  rig.WriteSettings();
  rig.MakeEngine();
  rig.MakeApp();
  const struct {
    const char* Command;
    const char* Part;
  } cases[] = {{"options", "options"}, {"calibration", "calibration"}, {"ordinate", "ordinate"}};
  THelpWindow& help = THelpWindow::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    help.close();
    QString part;
    bool shown = false;
    test::WhenOpen<QDialog>([&](QDialog& d) {
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      QApplication::sendEvent(d.focusWidget() ? d.focusWidget() : &d, &f1);
      QApplication::processEvents();
      shown = help.isVisible();
      if (auto* browser = help.findChild<QTextBrowser*>("helpBrowser")) part = browser->source().fragment();
      help.close();
      d.reject();
    });
    rig.Window().Action(c.Command)->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(part.toStdString(), c.Part);
  }
  EXPECT_EQ(rig.prompts.Count(), 0u);  // no error
}

// A service-system port already in use: the failure to start the server is
// journalled with its cause (on the journal's page too), and again in the
// journal of each capture.
TEST(TermMainWindow, AServiceSystemPortInUseIsJournalledWithItsCause) {
  const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(busy, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
  ASSERT_EQ(::listen(busy, 1), 0);
  socklen_t size = sizeof(at);
  ASSERT_EQ(::getsockname(busy, reinterpret_cast<sockaddr*>(&at), &size), 0);
  test::TerminalRig rig("orb-term-servsys-busy");
  rig.WriteSettings();
  rig.MakeEngine();
  TLiveWiringOptions live;
  live.ServSysPort = ntohs(at.sin_port);
  auto app = std::make_unique<TTermApp>(*rig.engine, *rig.form, rig.prompts, &rig.dispatcher, live);
  EXPECT_EQ(rig.engine->ServSys(), nullptr);
  auto failure = [](const std::string& Line) {
    const std::string head = "(запуске сервера СО) произошла ошибка: ";
    const std::size_t at = Line.find(head);
    // The cause is there, whole, up to the line's final point.
    return at != std::string::npos && Line.size() > at + head.size() + 3;
  };
  int lines = 0;
  for (const auto& l : rig.engine->Journal().Lines()) lines += failure(l.Text);
  EXPECT_EQ(lines, 1);
  auto* page = app->Window().findChild<TTabJournalView*>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->View()->toPlainText().contains("(запуске сервера СО) произошла ошибка: "));

  ASSERT_TRUE(rig.engine->StartCapture());
  const std::string trip = rig.engine->TripDir();
  rig.engine->StopCapture(kStopOperator);
  std::string text;
  for (const auto& f : std::filesystem::directory_iterator(trip))
    if (f.path().extension() == ".log") {
      std::ifstream in(f.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2)
                 .toStdString();
    }
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(failure(text)) << text.substr(0, 400);
  app.reset();
  ::close(busy);
}

// A close while the block answers its initialisation waits for the answer
// with the window responsive and the status line saying so, then closes.
TEST(TermMainWindow, ACloseDuringTheBlocksInitialisationWaitsForItsAnswerAndSaysSo) {
  test::TerminalRig rig("orb-term-close");
  rig.StartSimulator(hostsim::LoopbackConfig(signals::ParseScenario(R"(scenario name=close duration=600
car kind=wheel diameter=0.916 imp=42 base=7 coil=1
speed t=0 v=0
)"),
                                             3));
  const std::filesystem::path ini = rig.WriteSettings();
  rig.MakeEngine();
  auto [engine, form, prompts] = rig.Parts();
  TTermMainWindow window(form);
  window.GeometryFile = ini;
  window.show();
  ASSERT_TRUE(PumpUntil([&] {
    const TBlockController* b = engine.BlockController();
    return b && b->Busy();
  }));
  const std::size_t asked = prompts.Count();
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  // The close waits: the window's line says so.
  EXPECT_EQ(window.WaitLine()->text(), "Программа закроется, когда БИВм ответит на текущую команду...");
  EXPECT_EQ(prompts.Count(), asked);  // nothing asked meanwhile
  ASSERT_TRUE(PumpUntil([&] { return !window.isVisible(); }, std::chrono::seconds(60)));
  // The close no longer waits: the line has left it.
  EXPECT_NE(window.WaitLine()->text(), "Программа закроется, когда БИВм ответит на текущую команду...");
}

// A failure that leaves one of the window's slots comes up as a box under the
// terminal's title and goes to its journal; the window stays.
TEST(TermMainWindow, AFailureInASlotIsShownJournalledAndTheProgramGoesOn) {
  test::TerminalRig rig("orb-term-guard");
  rig.WriteSettings("Port=1\r\n");
  rig.MakeEngine();
  TTerminalEngine& engine = *rig.engine;
  auto guard = GuardTerminalEvents(engine);
  TTermMainWindow window(*rig.form);
  window.Wire("about", [] { throw Exception("Неверный индекс (5) для списка Markers!"); });
  testing::TBoxCloser closer;
  bool after = false;
  QTimer::singleShot(0, window.Action("about"), &QAction::trigger);
  QTimer::singleShot(0, &window, [&] { after = true; });
  ASSERT_TRUE(PumpUntil([&] { return after; }));
  ASSERT_EQ(closer.Boxes.size(), 1u);
  EXPECT_EQ(closer.Boxes[0].Title, "Терминал ОРБ-АЛС");
  EXPECT_EQ(closer.Boxes[0].Text, "Неверный индекс (5) для списка Markers!");
  ASSERT_FALSE(engine.Journal().Lines().empty());
  EXPECT_NE(engine.Journal().Lines().back().Text.find("Неверный индекс (5) для списка Markers!"), std::string::npos);
}

// A second start of the program, while this process holds the terminal's
// single-instance lock, asks this one to come forward and ends at once.
TEST(TermMainWindow, ASecondStartRaisesTheFirstAndEnds) {
  testing::TempDir root("orb-term-second");
  // The lock lives under the install root; the second process inherits it.
  testing::ScopedEnv orbRoot("ORB_ROOT", root.Str());
  TSingleInstance first("orbrecorder");
  ASSERT_TRUE(first.Start());
  int raised = 0;
  first.OnActivate = [&] { ++raised; };
  QProcess second;
  second.start(ORBRECORDER_PATH, {});
  ASSERT_TRUE(PumpUntil([&] { return second.state() == QProcess::NotRunning && raised > 0; }));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(raised, 1);
  // It ended before making anything: not even its settings.
  EXPECT_FALSE(std::filesystem::exists(root / "orbrecorder.ini"));
}

// "--help", windowed or headless: the usage on the standard output, exit
// status 0, nothing made.
TEST(TermMainWindow, HelpPrintsTheUsageAndEnds) {
  testing::TempDir root("orb-term-help");
  testing::ScopedEnv orbRoot("ORB_ROOT", root.Str());
  for (const QStringList& args : {QStringList{"--help"}, QStringList{"--headless", "--help"}, QStringList{"-h"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess p;
    p.start(ORBRECORDER_PATH, args);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("Запуск:")) << out.toStdString();
    EXPECT_TRUE(out.contains("orbrecorder [--host АДРЕС:ПОРТ] [--udp-port N]"));
    EXPECT_TRUE(out.contains("orbrecorder --headless [--root КАТАЛОГ]"));
    EXPECT_TRUE(p.readAllStandardError().isEmpty());
  }
  EXPECT_FALSE(std::filesystem::exists(root / "orbrecorder.ini"));
}

}  // namespace
}  // namespace orb

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  orb::TGuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
