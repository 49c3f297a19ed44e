// What the operator does during a trip, through orbrecorder's window
// offscreen, over a real engine and the measuring-computer simulator on
// loopback: the commands and keys, the dialogs (driven while they are open),
// the trip parameters; checked on the settings file, the control words the
// simulator received and the journal.
#include <gtest/gtest.h>

// The simulator's headers first: their namespace "signals" is a Qt keyword.
#include "testing/signals/scenario.h"
#include "testing/hostsim/host_simulator.h"
#include "terminal/core/tests/engine_fixture.h"
#include "terminal/app/tests/terminal_rig.h"
// clang-format off
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QTextEdit>
#include <QTableWidget>
#include <QScrollBar>
#include <QTest>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "branches/branch_lines.h"
#include "links/host_conn.h"
#include "media/orb_markers.h"
#include "platform/about_box.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "processing/frame_records.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"
#include "terminal/app/dlg_calibration.h"
#include "terminal/app/dlg_frequency.h"
#include "terminal/app/dlg_options.h"
#include "terminal/app/dlg_ordinate.h"
#include "terminal/app/dlg_terminal.h"
#include "terminal/app/tab_als_view.h"
#include "terminal/app/tab_joints_view.h"
#include "terminal/app/tab_magnet_view.h"
#include "terminal/app/tab_markers_view.h"
#include "terminal/app/tab_saut_view.h"
#include "terminal/app/tab_spectrum_view.h"
#include "terminal/app/tab_journal_view.h"
#include "terminal/app/tab_views.h"
#include "terminal/app/term_app.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/tests/window_test_support.h"
#include "terminal/app/trip_params_panel.h"
#include "terminal/core/engine_observer.h"
#include "terminal/core/tab_joints.h"
#include "terminal/core/tab_live.h"
#include "terminal/core/term_block.h"
#include "terminal/core/term_calibr.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "terminal/core/term_version.h"
#include "testing/temp_dir.h"
#include "widgets/chart_widget.h"
#include "widgets/dock_tabs.h"
#include "widgets/tests/chart_ticks.h"
#include "widgets/qt_dispatcher.h"
// clang-format on
#undef signals

namespace orb {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;
using test::WhenOpen;

// A line typed into an edit and left (Enter or focus elsewhere).
void Enter(QLineEdit* Edit, const QString& Text) {
  Edit->setText(Text);
  emit Edit->editingFinished();
}

// The control record of a "CTRL" message as the block received it.
std::optional<TFromTermData> ControlRecord(const hostsim::OutMessage& m) {
  if (m.Payload.size() < sizeof(TFromTermData)) return std::nullopt;
  TFromTermData r{};
  std::memcpy(&r, m.Payload.data(), sizeof(r));
  return r;
}

// The running tonal detector's factor of the 420 Hz carrier on the working
// channel, as the frames find it.
class TonalFactor : public IEngineObserver {
 public:
  explicit TonalFactor(TTerminalEngine& Engine) : engine_(Engine) { engine_.Subscribe(this); }
  ~TonalFactor() override { engine_.Unsubscribe(this); }
  void OnFrame(const TFrameContext& C) override {
    if (!C.Tonal) return;
    const TTRC& trc = C.Tonal->GetTRC(tfreq420);
    Factor = C.Sets.Work_Ch == PK2 ? trc.KoeffPK2() : trc.KoeffPK1();
  }
  double Factor = 0;

 private:
  TTerminalEngine& engine_;
};

class OperatorWindow : public ::testing::Test, public test::TerminalRig {
 protected:
  OperatorWindow() : TerminalRig("orb-term-operator") {}

  // A run of ten hours at 60 km/h on one green ALSN code of 50 Hz.
  // ExtraScenario: more lines of the simulator's scenario.
  void Open(const std::string& ExtraModes = "", const std::string& ExtraShCh = "",
            const std::string& ExtraScenario = "") {
    StartSimulator(hostsim::LoopbackConfig(test::LongGreenScenario(ExtraScenario), 3));
    WriteSettings(ExtraModes, "[ORB_ShCh]\r\nSelectRouteDef=0\r\n" + ExtraShCh);
    MakeEngine(true);
    MakeApp().resize(1280, 860);
    Window().show();
  }

  void TearDown() override { Close(); }

  // The block answered, was set up and its program started; frames come.
  void WaitReady() {
    ASSERT_TRUE(PumpUntil([&] { return form->StartEnabled() && engine->LinkState() == stWork; }, 120s));
  }

  void StartCapture() {
    Window().Action("start")->trigger();
    ASSERT_TRUE(engine->Capturing());
    ASSERT_TRUE(PumpUntil([&] { return engine->RecordedBlocks() >= 3; }));
  }

  // The options dialog's wheel diameter typed and entered.
  void TypeWheelInOptions(const char* Diameter) {
    WhenOpen<TDlgOptions>([Diameter](TDlgOptions& d) {
      QLineEdit* wheel = d.Field(TOptionsField::Wheel);
      wheel->setText(Diameter);
      emit wheel->textEdited(wheel->text());  // as typed
      d.EnterButton()->click();
    });
    Window().Action("options")->trigger();
  }

  // A tab view's page is shown on the window.
  bool PageShown(QWidget* View) {
    QTabWidget* pages = Window().Pages();
    return pages->isTabVisible(pages->indexOf(View->parentWidget()));
  }

  // The settings file as the next start of the program reads it.
  std::unique_ptr<TSettingsFile> SavedSettings() {
    auto s = std::make_unique<TSettingsFile>(ini, root.Path());
    s->LoadSettings();
    return s;
  }

  std::vector<TFromTermData> ControlRecords() const {
    std::vector<TFromTermData> r;
    for (const auto& m : sim->Messages())
      if (m.Signature == kSigCTRL)
        if (auto c = ControlRecord(m)) r.push_back(*c);
    return r;
  }
};

// The graph's legend, the joints tab and the trip parameters write their
// settings, and the close still writes the whole file after them.
TEST_F(OperatorWindow, SettingsChangedInTheWindowReachTheFileUpToTheClose) {
  Open();
  TTabALSView& als = *app->Tabs().Als();
  const int trc = als.Graph().Model.FindSeries("Ген. ТРЦ");
  ASSERT_GE(trc, 0);
  als.Graph().Model.SetVisible(trc, false);
  als.Graph().Model.OnLegendCheck(trc, false);

  TTripParamsPanel& trip = *Window().findChild<TTripParamsPanel*>();
  Enter(trip.Locomotive(), "ТЭП70");
  Enter(trip.TrainNumber(), "1234");
  Enter(trip.Offset(), "12,5");
  // An offset beyond 1000 m is refused with its message; nothing is stored.
  Enter(trip.Offset(), "1000,1");
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_NE(prompts.Last().text.find("не должен превышать 1000 метров"), std::string::npos);

  // The joints tab: the threshold, the automatic and the double threshold.
  auto* joints = app->Tabs().Joints();
  QSlider* threshold = nullptr;
  for (QSlider* s : joints->findChildren<QSlider*>())
    if (s->orientation() == Qt::Horizontal) threshold = s;
  ASSERT_NE(threshold, nullptr);
  threshold->setValue(37);
  QCheckBox *autoHold = nullptr, *doubleHold = nullptr;
  for (QCheckBox* b : joints->findChildren<QCheckBox*>()) {
    if (b->text() == "Автоподстройка") autoHold = b;
    if (b->text() == "Двойной порог") doubleHold = b;
  }
  ASSERT_NE(autoHold, nullptr);
  ASSERT_NE(doubleHold, nullptr);
  autoHold->setChecked(!engine->Sets().ModeUOR.AutoHold);
  const bool autoHoldNow = engine->Sets().ModeUOR.AutoHold;
  doubleHold->setChecked(!engine->Sets().ModeUOR.DoubleHold);
  const bool doubleHoldNow = engine->Sets().ModeUOR.DoubleHold;

  // Written at once: a capture's start reads the file again.
  {
    const auto now = SavedSettings();
    EXPECT_FALSE(now->Modes.ShowTRCInALS);
    EXPECT_EQ(now->Sets.TypeLocomotive, "ТЭП70");
    EXPECT_EQ(now->Sets.NumTrain, 1234u);
    EXPECT_FLOAT_EQ(now->Sets.Offset_KPI, 0.0125f);
    EXPECT_FLOAT_EQ(now->Sets.ModeUOR.AvgHoldLevel, 0.37f);
    EXPECT_EQ(now->Sets.ModeUOR.AutoHold, autoHoldNow);
    EXPECT_EQ(now->Sets.ModeUOR.DoubleHold, doubleHoldNow);
  }
  // The close writes what changed last.
  engine->Sets().DiametrWheel = 0.95f;
  ASSERT_TRUE(Window().close());
  EXPECT_FLOAT_EQ(SavedSettings()->Sets.DiametrWheel, 0.95f);
}

// The block's set-up sends a whole control record; F5 sends the new carrier
// and keeps it; the journal and the stop line show decimals with a comma and
// the car's own ordinate.
TEST_F(OperatorWindow, ControlWordsCarrierAndStopLineOfATripWithoutRoute) {
  Open();
  WaitReady();
  // The set-up's record: the joint detector's word and the control words are
  // filled before it goes out.
  ASSERT_TRUE(PumpUntil([&] { return !ControlRecords().empty(); }));
  const TFromTermData setup = ControlRecords().front();
  const TSets& sets = engine->Sets();
  EXPECT_EQ(setup.JLS_Part, UORModeWord(sets.StateUOR.ORB_JST_Type, sets.ModeUOR.BoostUOR, sets.ModeUOR.FrqIndexUOR));
  EXPECT_NE(setup.JLS_Part, 0u);
  EXPECT_EQ(setup.DSP_Part.Inf[0], BuildInf0Word(HostControlSettingsFrom(engine->Sets(), engine->Modes())));

  StartCapture();
  // F5: 75 Hz. The block gets the words of the new carrier, the file keeps it.
  ASSERT_EQ(Window().Action("frequency")->shortcut(), QKeySequence(Qt::Key_F5));
  const std::size_t sent = ControlRecords().size();
  WhenOpen<TDlgFrequency>([](TDlgFrequency& d) { test::Named<QPushButton>(d, "btHz75")->click(); });
  Window().Action("frequency")->trigger();
  EXPECT_EQ(engine->Sets().SelectHz, 75);
  ASSERT_TRUE(PumpUntil([&] { return ControlRecords().size() > sent; }));
  EXPECT_EQ(ControlRecords().back().DSP_Part.Inf[0],
            BuildInf0Word(HostControlSettingsFrom(engine->Sets(), engine->Modes())));
  EXPECT_TRUE(JournalHas("Оператором установлена частота АЛСН 75 Гц."));
  EXPECT_EQ(SavedSettings()->Sets.SelectHz, 75);

  // The car moves away from its start; the stop line shows where it is.
  const double start = engine->Wagon().StartOrdinate();
  ASSERT_TRUE(PumpUntil([&] { return engine->Wagon().RouteOrdinate() > start + 0.02; }));
  const TFormatSettings& comma = CommaFormatSettings();
  const std::string at = Format(comma, " %.3F км. - Запись файла с данными", {engine->Wagon().RouteOrdinate()});
  Window().Action("start")->trigger();
  ASSERT_FALSE(engine->Capturing());
  EXPECT_TRUE(JournalHas(at)) << at;
  EXPECT_TRUE(JournalHas("прекращена, оператором."));
  // The trip's session without route holds one block result: the whole way
  // travelled.
  std::filesystem::path sessionFile;
  for (const auto& f : std::filesystem::directory_iterator(engine->TripDir()))
    if (f.path().extension() == ".orbsn") sessionFile = f.path();
  ASSERT_FALSE(sessionFile.empty());
  RegisterRailObjectClasses();
  TBranchLine session(nullptr);
  ReadComponentFromTextFile(sessionFile.string(), &session);
  ASSERT_EQ(session.BlockResultsCount(), 1);
  const TBlockResultsParams& whole = session.GetBlockResult(0)->Params();
  EXPECT_EQ(whole.BlockNumber, 1);
  EXPECT_EQ(whole.ParentType, 6);
  EXPECT_EQ(whole.FullMeasure, 1);
  EXPECT_EQ(whole.StartTime.size(), 19u);
  EXPECT_FLOAT_EQ(whole.BeginDistance, 0.0f);
  EXPECT_GT(whole.EndDistance, 0.02f);
  EXPECT_LT(whole.EndDistance, 100.0f);
  EXPECT_FLOAT_EQ(whole.MeasureLength, whole.EndDistance);
  EXPECT_GT(whole.RawFileBlockEndSample, 0);

  // The next start of a kind-1 terminal asks for the measuring channel just
  // below the tool bar; "ПК2" makes it the working one.
  const QRect bar = Window().ToolBarArea();
  QPoint place;
  WhenOpen<TDlgChannel>([&](TDlgChannel& d) {
    place = d.pos();
    d.Item(1)->click();
  });
  Window().Action("start")->trigger();
  EXPECT_TRUE(engine->Capturing());
  EXPECT_EQ(place, QPoint(bar.left(), bar.bottom() + 1));
  EXPECT_EQ(engine->Sets().Work_Ch, 1);
  Window().Action("start")->trigger();
}

// The keys of a capture: the mark (Ctrl+Space), the nearest kilometre
// (Ctrl+Enter), the limit lines (Ctrl+P), the ТРЦ oscillogram's automatic
// scale, the graph's axis (F6); F8 while capturing moves the ordinate.
// The block's link breaks during a capture and comes back: the journal (and
// its page) tells of the break once and of the return once with the
// attempts; the warning of the break stays after the link is back, until
// OK; the speed is not the last one measured meanwhile.
TEST_F(OperatorWindow, ALinkBreakIsJournalledAtTheBreakAndTheReturnAndItsWarningWaitsForOK) {
  Open();
  WaitReady();
  StartCapture();
  ASSERT_TRUE(PumpUntil([&] { return engine->GraphPointCount() > 0 && Window().SpeedLabel()->text().startsWith("60,"); }));
  auto lines = [&](const char* Text) {
    int n = 0;
    for (const auto& l : engine->Journal().Lines()) n += l.Text.find(Text) != std::string::npos;
    return n;
  };
  const char* broken = "ВНИМАНИЕ! Сетевое соединение Терминала c БИВм разорвано!";
  const char* back = "Терминал соединён по сети c БИВм. (";
  // The link thread tells of the break and of two more failed attempts
  // (a refusing peer): one journal line, one warning that waits without
  // holding the window; the speed is not the last one measured.
  for (TConnState s : {stConnBreak, stConnect, stWaitConn, stConnBreak, stConnect, stWaitConn, stConnBreak})
    engine->OnHostConnectionState(s);
  EXPECT_EQ(lines(broken), 1);
  ASSERT_NE(Window().LinkWarning(), nullptr);
  EXPECT_TRUE(Window().LinkWarning()->isVisible());
  EXPECT_FALSE(Window().LinkWarning()->isModal());
  EXPECT_NE(Window().LinkWarning()->text().indexOf("СТАРТУЙТЕ ПОВТОРНО!"), -1);
  EXPECT_EQ(Window().SpeedLabel()->text(), "0,00");
  // The link is back: one line with the attempts; the warning waits for
  // the operator's OK.
  QPointer<QMessageBox> warning = Window().LinkWarning();
  for (TConnState s : {stConnect, stWaitConn, stWaitOpen, stWork}) engine->OnHostConnectionState(s);
  QApplication::processEvents();
  EXPECT_EQ(lines(back), 1);
  ASSERT_FALSE(warning.isNull());
  EXPECT_TRUE(warning->isVisible());
  warning->button(QMessageBox::Ok)->click();
  EXPECT_TRUE(PumpUntil([&] { return warning.isNull(); }, 5s));
  EXPECT_EQ(Window().LinkWarning(), nullptr);
  EXPECT_TRUE(engine->Capturing());
  // The journal's page shows both.
  auto* journal = Window().findChild<TTabJournalView*>();
  ASSERT_NE(journal, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return journal->View()->toPlainText().contains(back); }, 10s));
  EXPECT_TRUE(journal->View()->toPlainText().contains(broken));
}

// A real break the link recovers from at once (the block closes the
// connection, the terminal connects again straight away): the warning of
// the break is there after the link is back, until the operator's OK.
TEST_F(OperatorWindow, AWarningOfABreakTheLinkRecoversFromAtOnceStaysUntilOK) {
  hostsim::HostSimConfig run = hostsim::LoopbackConfig(test::LongGreenScenario(), 3);
  run.BreakAfter = 150;
  StartSimulator(run);
  WriteSettings("", "[ORB_ShCh]\r\nSelectRouteDef=0\r\n");
  MakeEngine(true);
  MakeApp().resize(1280, 860);
  Window().show();
  WaitReady();
  StartCapture();
  const char* broken = "ВНИМАНИЕ! Сетевое соединение Терминала c БИВм разорвано!";
  const char* back = "Терминал соединён по сети c БИВм.";
  // The break during the capture and the link back at once.
  ASSERT_TRUE(PumpUntil([&] { return JournalHas(broken) && JournalHas(back) && engine->LinkState() == stWork; }, 90s));
  QPointer<QMessageBox> warning = Window().LinkWarning();
  ASSERT_FALSE(warning.isNull());
  EXPECT_TRUE(warning->isVisible());
  EXPECT_NE(warning->text().indexOf("СТАРТУЙТЕ ПОВТОРНО!"), -1);
  // Frames come again and the warning is still there.
  const std::int64_t now = engine->RecordedBlocks();
  ASSERT_TRUE(PumpUntil([&] { return engine->RecordedBlocks() > now + 5; }));
  ASSERT_FALSE(warning.isNull());
  EXPECT_TRUE(warning->isVisible());
  warning->button(QMessageBox::Ok)->click();
  EXPECT_TRUE(PumpUntil([&] { return warning.isNull(); }, 5s));
  EXPECT_TRUE(engine->Capturing());
}

TEST_F(OperatorWindow, KeysAndOrdinateDuringACapture) {
  Open();
  for (const char* key : {"mark", "nearestKm", "showLimits", "copyALS", "autoScaleTRC", "timeWay", "ordinate"})
    EXPECT_TRUE(Window().Action(key)->isEnabled()) << key;
  EXPECT_EQ(Window().Action("mark")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
  EXPECT_EQ(Window().Action("nearestKm")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
  EXPECT_EQ(Window().Action("showLimits")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  WaitReady();
  StartCapture();
  TLiveTabs& live = app->Tabs().Tabs();
  // The graph of the currents starts over time.
  EXPECT_TRUE(live.Als().Graph().Options().DrawingByTime);
  EXPECT_EQ(live.Als().Graph().BottomCaption(), "Время, сек");

  Window().Action("mark")->trigger();
  EXPECT_TRUE(JournalHas("Оператор отметил сигнальную точку."));
  Window().Action("nearestKm")->trigger();
  EXPECT_TRUE(JournalHas("Оператор отметил километровый столб."));
  // Ctrl+E: an operator marker, journalled with its number, labels the next block.
  EXPECT_EQ(Window().Action("marker")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
  Window().Action("marker")->trigger();
  Window().Action("marker")->trigger();
  EXPECT_TRUE(JournalHas("Оператор установил метку № 1."));
  EXPECT_TRUE(JournalHas("Оператор установил метку № 2."));
  // The ALSN limits' lines ("Допуск АЛСН") come and go with the command.
  const bool limits = live.Als().Graph().LimitMin.Active;
  Window().Action("showLimits")->trigger();
  EXPECT_NE(live.Als().Graph().LimitMin.Active, limits);
  const bool autoScale = live.Trc().AutoScale();
  Window().Action("autoScaleTRC")->trigger();
  EXPECT_NE(live.Trc().AutoScale(), autoScale);
  // The axis changes over a graph that has points.
  ASSERT_TRUE(PumpUntil([&] { return !live.Als().Processing().Graph().empty(); }));
  const bool byTime = engine->Modes().DrawingByTimeALS;
  Window().Action("timeWay")->trigger();
  EXPECT_NE(engine->Modes().DrawingByTimeALS, byTime);

  // F8: the ordinate typed, "Ввод"; the change is journalled.
  WhenOpen<TDlgOrdinate>([](TDlgOrdinate& d) {
    d.Field(0)->setText("7,5");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, "5");
    QApplication::sendEvent(d.Field(0), &release);
    d.OkButton()->click();
  });
  Window().Action("ordinate")->trigger();
  EXPECT_TRUE(JournalHas("Оператор изменил ординату пути с"));
  EXPECT_TRUE(PumpUntil([&] { return std::abs(engine->Wagon().RouteOrdinate() - 7.5) < 0.05; }, 10s))
      << engine->Wagon().RouteOrdinate();
}

// F8 before a start without route: the ordinate button shows the ordinate
// typed as soon as the dialog ends with "Ввод", not from the start on.
TEST_F(OperatorWindow, TheOrdinateButtonShowsTheOrdinateSetBeforeAStart) {
  Open();
  ASSERT_EQ(engine->Modes().SelectRoute, kRouteNone);
  auto enter = [&](const char* Text) {
    WhenOpen<TDlgOrdinate>([Text](TDlgOrdinate& d) {
      d.Field(0)->setText(Text);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, "0");
      QApplication::sendEvent(d.Field(0), &release);
      d.OkButton()->click();
    });
    Window().Action("ordinate")->trigger();
  };
  enter("5000");
  EXPECT_EQ(Window().OrdinateButton()->text().toStdString(), "5000,000");
  enter("12,5");
  EXPECT_EQ(Window().OrdinateButton()->text().toStdString(), "12,500");
}

// A stop by the start button brings the main sheet forward; the sheets of
// the measurements stay shown.
TEST_F(OperatorWindow, AStopBringsTheMainSheetForward) {
  Open();
  WaitReady();
  StartCapture();
  QTabWidget* pages = Window().Pages();
  ASSERT_EQ(Window().ActiveSheet(), static_cast<int>(TTermSheet::ALS));
  Window().Action("start")->trigger();
  ASSERT_FALSE(engine->Capturing());
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_TRUE(PageShown(app->Tabs().Als()));
}

// The block stops answering (the simulator ends): the start greys, and the
// close asks nothing about powering off a block that cannot take it.
TEST_F(OperatorWindow, ABlockThatNoLongerAnswersIsNotOfferedAPowerOffAtTheClose) {
  Open();
  WaitReady();
  sim->Stop();
  ASSERT_TRUE(PumpUntil([&] { return engine->LinkState() != stWork; }, 60s));
  // The operator comes back to the window: its activation initialises the
  // block again, which does not answer.
  QApplication::setActiveWindow(nullptr);
  Window().activateWindow();
  QApplication::setActiveWindow(&Window());
  ASSERT_TRUE(PumpUntil([&] { return !Window().Action("start")->isEnabled(); }, 30s));
  prompts.Clear();
  Window().close();
  EXPECT_FALSE(Window().isVisible());
  for (const auto& r : prompts.Records()) EXPECT_EQ(r.text.find("Выключить"), std::string::npos) << r.text;
}

// ALS-EN off: the second oscillogram is the filtered ALSN, 2500 points at
// 0,896 ms (0 .. 2239 ms), and the graph's legend names no ALS-EN limit.
TEST_F(OperatorWindow, WithoutALSENTheSecondOscillogramSpansTheALSNsTime) {
  Open("ALS_EN=0\r\n");
  WaitReady();
  StartCapture();
  TAlsTabModel& als = app->Tabs().Tabs().Als();
  ASSERT_TRUE(PumpUntil([&] { return !als.OscALSEN().Empty(); }));
  EXPECT_EQ(als.OscALSEN().X.size(), 2500u);
  EXPECT_NEAR(als.OscALSEN().X.back(), 2499 * 0.896, 0.01);
  app->Tabs().Als()->Refresh();
  const TChartModel& graph = app->Tabs().Als()->Graph().Model;
  EXPECT_FALSE(graph.Series(graph.FindSeries("Допуск АЛС-ЕН")).ShowInLegend);
  EXPECT_TRUE(graph.Series(graph.FindSeries("Допуск АЛСН")).ShowInLegend);
}

// Ctrl+L with "  Ввод" during a capture: the block gets the control record
// with the joint detector's word again, the SAUT tracking length is
// written, the trip's markers take the sound level, and the journal notes
// the settings.
TEST_F(OperatorWindow, OptionsSendTheWordsAndKeepTheTrackingLength) {
  Open();
  WaitReady();
  StartCapture();
  const std::size_t sent = ControlRecords().size();
  const int length = engine->Sets().TrackingLength_SAUT == 90 ? 80 : 90;
  const int level = engine->Modes().SoundDevices.InputLevel == 70 ? 60 : 70;
  WhenOpen<TDlgOptions>([length, level](TDlgOptions& d) {
    d.Bar(TOptionsBar::TrackingSAUT)->setValue(length);
    d.Bar(TOptionsBar::InputLevel)->setValue(level);
    d.EnterButton()->click();
  });
  Window().Action("options")->trigger();
  EXPECT_EQ(engine->Sets().TrackingLength_SAUT, length);
  // The SAUT tab's hand-set length reaches the new longest interval.
  app->Tabs().Saut()->Refresh();
  EXPECT_EQ(app->Tabs().Saut()->LengthBar()->maximum(), length);
  // The trip's markers record at the new level.
  const TORBMarkers* markers = app->Tabs().Tabs().Markers().Markers();
  ASSERT_NE(markers, nullptr);
  EXPECT_EQ(markers->InputLevel(), level);
  ASSERT_TRUE(PumpUntil([&] { return ControlRecords().size() > sent; }));
  const TSets& sets = engine->Sets();
  EXPECT_EQ(ControlRecords().back().JLS_Part,
            UORModeWord(sets.StateUOR.ORB_JST_Type, sets.ModeUOR.BoostUOR, sets.ModeUOR.FrqIndexUOR));
  EXPECT_EQ(SavedSettings()->Sets.TrackingLength_SAUT, length);
  EXPECT_TRUE(JournalHas(Format(" Наибольший интервал обнаружения шлейфа САУТ: %2D м.", {length})));
}

// F9 during a capture: the measured ALSN current reaches the dialog, a true
// value corrects the coefficient of the working carrier, and the accepted
// calibration is written and journalled.
TEST_F(OperatorWindow, CalibrationTakesTheMeasuredCurrent) {
  Open();
  WaitReady();
  StartCapture();
  const int ch = engine->Sets().Work_Ch;
  const double before = engine->Sets().KoefALSN[ch][1];
  bool measured = false;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    // The SAUT-from-ALSN group opens with its check box only.
    EXPECT_FALSE(d.SAUTFromALSNGroup()->isChecked());
    EXPECT_FALSE(d.SAUTByALSN(0)->isEnabled());
    // The channel radio makes its channel the working one, written at once.
    test::Named<QRadioButton>(d, ch == 0 ? "rbtRightChannel" : "rbtLeftChannel")->click();
    EXPECT_EQ(engine->Sets().Work_Ch, 1 - ch);
    EXPECT_EQ(SavedSettings()->Sets.Work_Ch, 1 - ch);
    test::Named<QRadioButton>(d, ch == 0 ? "rbtLeftChannel" : "rbtRightChannel")->click();
    EXPECT_EQ(engine->Sets().Work_Ch, ch);
    // A carrier button makes its carrier the working one, written at once.
    test::Named<QPushButton>(d, "btSet_75Hz")->click();
    EXPECT_EQ(engine->Sets().SelectHz, 75);
    EXPECT_EQ(SavedSettings()->Sets.SelectHz, 75);
    test::Named<QPushButton>(d, "btSet_50Hz")->click();
    // The 50 Hz row's measured current, as the ALS tab feeds it.
    QLineEdit* measuredField = test::Named<QLineEdit>(d, "Edit3");
    auto shown = [&] { return measuredField->text().trimmed().replace(',', '.').toDouble(); };
    measured = PumpUntil([&] { return shown() > 0; }, 30s);
    const double current = shown();
    // A true value of 0 is refused: the field empties, nothing changes.
    test::Named<QLineEdit>(d, "Edit4")->setText("0");
    d.SetALSN(1)->click();
    EXPECT_TRUE(test::Named<QLineEdit>(d, "Edit4")->text().isEmpty());
    EXPECT_DOUBLE_EQ(engine->Sets().KoefALSN[ch][1], before);
    test::Named<QLineEdit>(d, "Edit4")->setText(QString::number(2 * current, 'f', 3).replace('.', ','));
    d.SetALSN(1)->click();
    // The correction is kept in the temporary calibration file, now the
    // current one of the files' page.
    EXPECT_EQ(d.FileList()->currentText().toStdString(), kCalibrTempName);
    // The group's "Отмена" takes the activation's coefficients back; the
    // correction is made again.
    const double corrected = engine->Sets().KoefALSN[ch][1];
    d.GroupCancel(0)->click();
    EXPECT_DOUBLE_EQ(engine->Sets().KoefALSN[ch][1], before);
    EXPECT_NEAR(SavedSettings()->Sets.KoefALSN[ch][1], before, 1e-12);
    test::Named<QLineEdit>(d, "Edit4")->setText(QString::number(2 * current, 'f', 3).replace('.', ','));
    d.SetALSN(1)->click();
    EXPECT_DOUBLE_EQ(engine->Sets().KoefALSN[ch][1], corrected);
    d.EnterButton()->click();
  });
  Window().Action("calibration")->trigger();
  ASSERT_TRUE(measured);
  EXPECT_NEAR(engine->Sets().KoefALSN[ch][1] / before, 2.0, 0.01);
  EXPECT_TRUE(JournalHas(" Текущие калибровочные коэффициенты Терминала."));
  EXPECT_NEAR(SavedSettings()->Sets.KoefALSN[ch][1], engine->Sets().KoefALSN[ch][1], 1e-9);
}

// The wheel diameter corrected during a capture, by a wheel run of the
// calibration dialog ("Вычислить", "Да", "Ввод") and on the options dialog's
// wheel page: each change is journalled (the trip's .log and the "Протокол"
// tab take the same lines), and the car measures with the new wheel.
TEST_F(OperatorWindow, AWheelDiameterCorrectedOnEitherDialogIsJournalled) {
  Open();
  WaitReady();
  StartCapture();
  const double before = engine->Sets().DiametrWheel;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    d.Pages()->setCurrentIndex(3);
    d.StartRun()->click();
    const std::int64_t from = engine->Wagon().RealSampleWay();
    const bool moved = PumpUntil([&] { return engine->Wagon().RealSampleWay() > from + 2000; }, 60s);
    const std::int64_t to = engine->Wagon().RealSampleWay();
    d.StopRun()->click();
    EXPECT_TRUE(moved);
    const double measured = engine->Wagon().SamplesToDistance(to - from);
    d.TrueDistance()->setText(QString::number(measured * 1.03, 'f', 6).replace('.', ','));
    d.CalculateRun()->click();  // the question is answered Yes
    d.EnterButton()->click();
  });
  Window().Action("calibration")->trigger();
  const double corrected = engine->Sets().DiametrWheel;
  ASSERT_GT(std::abs(corrected / before - 1), 0.02);
  EXPECT_EQ(JournalCount(Format(CommaFormatSettings(), " м. на %2.4F м.", {corrected})), 1)
      << "no journal line of the wheel " << corrected;
  EXPECT_TRUE(JournalHas(Format(CommaFormatSettings(), "Оператором изменён диаметр колеса ССПС с %2.4F м.", {before})));
  EXPECT_FLOAT_EQ(engine->Wagon().DiametrWheel(), static_cast<float>(corrected));

  TypeWheelInOptions("1,2");
  EXPECT_EQ(JournalCount(Format(CommaFormatSettings(), "с %2.4F м. на 1,2000 м.", {corrected})), 1);
  // The trip's journal file holds the lines the tab shows.
  const std::string trip = engine->TripDir();
  engine->StopCapture(kStopOperator);
  std::string text;
  for (const auto& f : std::filesystem::directory_iterator(trip))
    if (f.path().extension() == ".log") {
      std::ifstream in(f.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() > 2)
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2)
                   .toStdString();
    }
  EXPECT_NE(text.find(Format(CommaFormatSettings(), "с %2.4F м. на 1,2000 м.", {corrected})), std::string::npos);
  EXPECT_NE(text.find(Format(CommaFormatSettings(), "с %2.4F м. на %2.4F м.", {before, corrected})), std::string::npos);
}

// F9 during a capture with ТРЦ: a true current typed for the 420 Hz carrier
// corrects its coefficient, and after "Ввод" the running tonal detector
// measures with it (not only the next capture's).
TEST_F(OperatorWindow, CalibrationReachesTheRunningTonalDetector) {
  Open("TRC=1\r\n", "", "tonal from=-50 to=601000 hz=420 mod=8 current=1.0\n");
  WaitReady();
  StartCapture();
  TonalFactor seen(*engine);
  ASSERT_TRUE(PumpUntil([&] { return seen.Factor > 0; }));
  const double before = seen.Factor;
  const int ch = engine->Sets().Work_Ch;
  const double k0 = engine->Sets().Koef_TRC[ch][0];
  bool measured = false;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    measured = PumpUntil([&] { return !d.MeasuredTRC(0)->text().trimmed().isEmpty(); }, 60s);
    test::Named<QLineEdit>(d, "Edit10")->setText("2,5");
    test::Named<QPushButton>(d, "btSelTRC420")->click();
    d.EnterButton()->click();
  });
  Window().Action("calibration")->trigger();
  ASSERT_TRUE(measured);
  const double k1 = engine->Sets().Koef_TRC[ch][0];
  ASSERT_NE(k1, k0);
  EXPECT_TRUE(PumpUntil([&] { return std::abs(seen.Factor / before - k1 / k0) < 1e-9; }, 30s))
      << seen.Factor / before << " against " << k1 / k0;
  EXPECT_NEAR(SavedSettings()->Sets.Koef_TRC[ch][0] / k1, 1.0, 1e-6);
}

// SAUT measured during a capture on a laboratory car with antenna heights:
// the running SAUT processing takes the settings again when a height, the
// working channel (F7), a manual SAUT correction of the calibration dialog or
// the options (a new wheel diameter: metres per path count) change. The car
// counts both path-sensor channels as its settings say.
TEST_F(OperatorWindow, RunningSAUTTakesChangedSettings) {
  Open("SAUT=1\r\nTypeWagon=3\r\n",
       "AltitudeEnabled=1\r\nNumChannelsSyn=3\r\nKoefSAUT_Calibr_13_1=2\r\nKoefSAUT_Calibr_13_2=3\r\n");
  WaitReady();
  StartCapture();
  ASSERT_TRUE(engine->Saut().Processing().Initialized());
  const TSets& sets = engine->Sets();
  auto factor = [&] { return static_cast<double>(engine->Saut().Koef().K(0)); };
  EXPECT_EQ(engine->Wagon().SelectChannelsDPS(), scAll);

  Enter(Window().findChild<TTripParamsPanel*>()->Height(true), "250");
  EXPECT_EQ(sets.Altitude.ValueRight, 250u);
  EXPECT_EQ(engine->Saut().Koef().Altitude, 250u);

  const int ch = sets.Work_Ch;
  Window().Action("channel")->trigger();
  ASSERT_EQ(sets.Work_Ch, 1 - ch);
  EXPECT_FLOAT_EQ(factor(), sets.Koef_SAUT[1 - ch][0]);
  EXPECT_NE(sets.Koef_SAUT[0][0], sets.Koef_SAUT[1][0]);

  const double before = sets.Koef_SAUT[1 - ch][0];
  WhenOpen<TDlgCalibration>([](TDlgCalibration& d) {
    d.MeasuredSAUT(0)->setText("3");
    test::Named<QLineEdit>(d, "Edit39")->setText("1,5");
    test::Named<QPushButton>(d, "bbtSelSAUT13")->click();  // the question is answered Yes
    d.EnterButton()->click();
  });
  Window().Action("calibration")->trigger();
  EXPECT_DOUBLE_EQ(sets.Koef_SAUT[1 - ch][0], 2 * before);
  EXPECT_FLOAT_EQ(factor(), 2 * before);

  TypeWheelInOptions("1,2");
  EXPECT_FLOAT_EQ(engine->Wagon().DiametrWheel(), 1.2f);
  EXPECT_FLOAT_EQ(engine->Saut().Koef().KWay, static_cast<float>(engine->Wagon().Ks() * 1000.0));
  Window().Action("start")->trigger();
}

// A Стенвар terminal (kind 2) measuring SAUT sends each point it saves to the
// measuring computer: one "SAUT" message of the point file's header, record,
// calibration and six arrays.
TEST_F(OperatorWindow, AStenvarTerminalSendsItsSAUTPointsToTheBlock) {
  // The simulator drives on while the block is set up, as fast as the
  // terminal reads: loops all along the run, so some lie ahead of the car
  // however far it went before the capture starts.
  std::string loops = "car kind=road resolution=5\n";  // the path sensor of a Стенвар car
  for (int m = 300; m < 600000; m += 500) loops += "saut at=" + std::to_string(m) + " loop=19:0:0.5:1.0\n";
  Open("SAUT=1\r\nTypeWagon=2\r\n", "", loops);
  WaitReady();
  StartCapture();
  const TSAUT& saut = engine->Saut();
  ASSERT_TRUE(PumpUntil([&] { return !saut.Navigate().Arr.empty(); }, 30s))
      << engine->Wagon().RouteOrdinate() << " km, " << engine->RecordedBlocks() << " blocks, "
      << engine->Saut().Processing().PointsHandedOver() << " points, init " << engine->Saut().Processing().Initialized();
  const std::size_t count = saut.Out().Count;
  auto sent = [&]() -> std::optional<hostsim::OutMessage> {
    for (const auto& m : sim->Messages())
      if (m.Signature == kSigSAUT) return m;
    return std::nullopt;
  };
  ASSERT_TRUE(PumpUntil([&] { return sent().has_value(); }));
  EXPECT_GE(sent()->Payload.size(), 60u + 144u + 28u + 6u * 4u);
  EXPECT_EQ((sent()->Payload.size() - 60 - 144 - 28) % (6 * 4), 0u) << count;
  Window().Action("start")->trigger();
}

// Settings that once made a measurement's start fail (SAUT coefficients of
// 0, a correlation interval below zero) are read as their defaults, with a
// journal line: the measurement starts, stays checked, and the capture runs.
TEST_F(OperatorWindow, SettingsOutsideTheirRangeNoLongerFailAMeasurementsStart) {
  const struct {
    const char* Name;
    std::string Modes, ShCh;
    bool TModes::*Flag;
    const char* Key;
    const char* Box;
  } cases[] = {
      {"SAUT", "SAUT=1\r\n", "KoefSAUT_Calibr_13_1=0\r\nKoefSAUT_Calibr_13_2=0\r\n", &TModes::SAUT,
       "KoefSAUT_Calibr_13_1", "  САУТ"},
      {"Joints", "IzS=1\r\n", "CorrelationIntervalSOIS=-1\r\n", &TModes::IzS, "CorrelationIntervalSOIS",
       "  Изо. Стыки"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(c.Modes, c.ShCh);
    ASSERT_TRUE(engine->Modes().*c.Flag);
    WaitReady();
    StartCapture();
    EXPECT_TRUE(engine->Modes().*c.Flag);
    EXPECT_TRUE(JournalHas(std::string("При чтении ini-файла ") + c.Key + " оказался вне допуска"));
    QCheckBox* box = nullptr;
    for (QCheckBox* b : Window().findChildren<QCheckBox*>())
      if (b->text() == c.Box) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    const std::int64_t recorded = engine->RecordedBlocks();
    EXPECT_TRUE(PumpUntil([&] { return engine->RecordedBlocks() > recorded + 2; }));
    EXPECT_TRUE(engine->Capturing());
    Close();
  }
}

// The trip's operator markers cannot be made (a file stands where their
// sound folder goes): the capture goes on without them, the failure and the
// markers' impossibility are journalled, the marker command is disabled and
// the markers page hidden.
TEST_F(OperatorWindow, MarkersThatCannotOpenAreSwitchedOff) {
  Open();
  WaitReady();
  // The trip's folder is named by the start's time and ordinate: a clock
  // that stands names it in advance.
  const TDateTime at = Now();
  const TFormatSettings& comma = CommaFormatSettings();
  const std::filesystem::path name =
      std::filesystem::path(engine->Modes().PathDataFiles) /
      (FormatDateTime("yyyy.mm.dd hh-nn", at) + " (" +
       Format(comma, "%.3F", {static_cast<double>(engine->Wagon().StartOrdinate())}) + ")");
  // A new trip takes the first free one of "<name>", "<name>(2)" …: all but
  // the last are taken, so the trip's folder is the last one. As soon as the
  // start has made it (the clock is read again for the recording file's name,
  // before the markers open), the file goes where the sound folder would.
  std::filesystem::create_directories(name);
  for (int n = 2; n < 999; ++n) std::filesystem::create_directories(name.string() + "(" + std::to_string(n) + ")");
  const std::filesystem::path trip = name.string() + "(999)";
  struct Plant {
    std::mutex Lock;
    bool Done = false;
  };
  auto plant = std::make_shared<Plant>();
  engine->Clock = [at, trip, plant] {
    const std::lock_guard<std::mutex> hold(plant->Lock);
    if (!plant->Done && std::filesystem::is_directory(trip)) {
      std::ofstream(trip / TORBMarkers::SoundFolder) << "not a folder";
      plant->Done = true;
    }
    return at;
  };
  StartCapture();
  ASSERT_TRUE(std::filesystem::equivalent(engine->TripDir(), trip)) << engine->TripDir();
  EXPECT_TRUE(std::filesystem::is_regular_file(trip / TORBMarkers::SoundFolder));
  EXPECT_TRUE(JournalHas("создании объекта \"Метки оператора\""));
  EXPECT_TRUE(JournalHas("Добавление меток оператора невозможно!"));
  EXPECT_FALSE(Window().Action("marker")->isEnabled());
  EXPECT_FALSE(PageShown(app->Tabs().Markers()));
  const std::int64_t recorded = engine->RecordedBlocks();
  EXPECT_TRUE(PumpUntil([&] { return engine->RecordedBlocks() > recorded + 2; }));
}

// A kind-2 terminal: the multicast panel's test button sends the test
// message and journals it at ordinate 9999 km.
TEST_F(OperatorWindow, MulticastTestButtonIsJournalled) {
  Open("TypeWagon=2\r\n");
  WaitReady();
  StartCapture();
  ASSERT_NE(engine->Multicast(), nullptr);
  auto* test = Window().findChild<QPushButton*>("testMulticast");
  ASSERT_NE(test, nullptr);
  test->click();
  EXPECT_TRUE(JournalHas(" 9999,000 км. - Отправлена многоадресная рассылка"));
}

// F10 while the car moves: the recording goes on, the memo says that the
// pause cannot be made now, the journal gets no line that says otherwise,
// and the button shows the recording going on.
TEST_F(OperatorWindow, PauseWhileTheCarMovesIsRefusedAndSaysSo) {
  Open();
  WaitReady();
  StartCapture();
  ASSERT_TRUE(PumpUntil([&] { return !engine->AutoPause() && Window().SpeedLabel()->text().startsWith("60,"); }));
  const int pauses = JournalCount("Запись файла с данными") - JournalCount("прекращена");
  const std::int64_t recorded = engine->RecordedBlocks();
  QAction* pause = Window().Action("pause");
  EXPECT_EQ(pause->shortcut(), QKeySequence(Qt::Key_F10));
  pause->trigger();
  EXPECT_FALSE(engine->RecordPaused());
  EXPECT_EQ(form->InfoLines().back(), " Пауза невозможна во время движения");
  EXPECT_EQ(JournalCount("Запись файла с данными") - JournalCount("прекращена"), pauses);
  EXPECT_FALSE(pause->isChecked());
  EXPECT_EQ(pause->toolTip().toStdString(), " Пауза - запись ведётся ");
  pause->trigger();
  EXPECT_FALSE(pause->isChecked());
  EXPECT_TRUE(PumpUntil([&] { return engine->RecordedBlocks() > recorded + 2; }));
}

// F9, a correction of the 50 Hz coefficient, then "  Отмена": the
// cancelled correction never becomes a calibration file of its own, nor the
// current calibration of the next start.
TEST(CalibrationWindow, ACancelledCorrectionIsNoCalibrationAfterARestart) {
  test::TerminalRig rig("orb-term-calibr-cancel");
  rig.WriteSettings("", "[ORB_ShCh]\r\nSelectHz=50\r\n");
  rig.MakeEngine();
  rig.MakeApp().show();
  TTerminalEngine& e = *rig.engine;
  const int ch = e.Sets().Work_Ch;
  const double before = e.Sets().KoefALSN[ch][1];
  const std::string current = e.Modes().CalibrFileName;
  ASSERT_FALSE(current.empty());
  const std::filesystem::path dir = rig.root.Path() / "CALIBRATE";
  auto files = [&] {
    std::set<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir)) names.insert(f.path().filename().string());
    return names;
  };
  const std::set<std::string> filesBefore = files();
  // The correction comes a second later than the calibration file of the
  // start (its own dated name would be free).
  std::this_thread::sleep_for(1100ms);
  bool corrected = false;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    d.SetMeasuredALSN(3.0);  // as the ALS tab of a capture feeds it
    test::Named<QLineEdit>(d, "Edit4")->setText("3,3");
    d.SetALSN(1)->click();
    corrected = std::abs(e.Sets().KoefALSN[ch][1] / before - 1.1) < 1e-6;
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == "  Отмена") {
        b->click();
        break;
      }
  });
  rig.Window().Action("calibration")->trigger();
  ASSERT_TRUE(corrected);
  EXPECT_DOUBLE_EQ(e.Sets().KoefALSN[ch][1], before);
  EXPECT_EQ(e.Modes().CalibrFileName, current);
  EXPECT_EQ(files(), filesBefore);
  rig.Close();
  EXPECT_EQ(files(), filesBefore);

  rig.MakeEngine();
  EXPECT_EQ(rig.engine->Modes().CalibrFileName, current);
  EXPECT_NEAR(rig.engine->Sets().KoefALSN[ch][1], before, 1e-12);
}



// --- The window's parts as the operator reads them, at the car's two screens.

// A text of a label shown whole in its field (or, cut with "…", whole in its hint).
::testing::AssertionResult ShownWhole(const QLabel* Label) {
  if (!Label->isVisible()) return ::testing::AssertionFailure() << "hidden: " << Label->text().toStdString();
  const int need = Label->fontMetrics().horizontalAdvance(Label->text());
  const int room = Label->contentsRect().width() - 4;
  if (need <= room) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << Label->text().toStdString() << "' needs " << need << " px, has "
                                       << room;
}

// A text of a word-wrapped label shown whole: every row of it in the label.
::testing::AssertionResult WrappedWhole(const QLabel* Label) {
  if (!Label->isVisible()) return ::testing::AssertionFailure() << "hidden: " << Label->text().toStdString();
  const QRect room = Label->contentsRect();
  const QRect need = Label->fontMetrics().boundingRect(room, Qt::TextWordWrap, Label->text());
  if (need.height() <= room.height() && need.width() <= room.width()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << Label->text().toStdString() << "' needs " << need.width() << "x"
                                       << need.height() << " px, has " << room.width() << "x" << room.height();
}

// The widget of a tab chart.
TChartWidget* ChartOf(QWidget* View, TTabChart& Chart) {
  for (TChartWidget* w : View->findChildren<TChartWidget*>())
    if (w->Model() == &Chart.Model) return w;
  return nullptr;
}

class WindowParts : public OperatorWindow, public ::testing::WithParamInterface<QSize> {
 protected:
  void OpenAtSize(const std::string& ExtraModes = "", const std::string& ExtraShCh = "",
                  const std::string& ExtraScenario = "") {
    Open(ExtraModes, ExtraShCh, ExtraScenario);
    Window().resize(GetParam());
    QApplication::processEvents();
  }
  // The page of a tab view brought to the front and laid out.
  void ShowPage(QWidget* View) {
    Window().Pages()->setCurrentWidget(View->parentWidget());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    app->Tabs().Refresh();
    QApplication::processEvents();
  }
};

// The main sheet, the tool bar and the status line (the terminal's start,
// its captures, its keys): the caption names the product once; an offset of
// 0 is an empty field; the channel button has its hint; F6 is one key of
// one command; "Метка" only while a capture runs; the start ticks both
// "Автомасштаб" boxes; every message whole in its field.
TEST_P(WindowParts, MainSheetCommandsAndMessages) {
  OpenAtSize("ALS_EN=1\r\n");
  TTermMainWindow& w = Window();
  EXPECT_EQ(w.windowTitle().toStdString(), ProductLine(1) + " (ОРБ) " + OwnVersionText());
  EXPECT_EQ(w.windowTitle().count("ОРБ-АЛС"), 1);
  EXPECT_TRUE(Window().findChild<TTripParamsPanel*>()->Offset()->text().isEmpty());
  auto* channel = w.findChild<QToolButton*>("sbtWorkChannel");
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->text(), "ПК 1");
  EXPECT_EQ(channel->toolTip(), " Приёмный канал: 1 или 2 ");
  int f6 = 0;
  for (const QAction* a : w.findChildren<QAction*>()) f6 += a->shortcut() == QKeySequence(Qt::Key_F6);
  EXPECT_EQ(f6, 1);
  EXPECT_FALSE(w.Action("marker")->isEnabled());
  // What the start waits for, whole; and so is a notice shown meanwhile,
  // on its own line, and the wait beside it.
  ASSERT_TRUE(PumpUntil([&] { return !w.WaitLine()->text().isEmpty(); }, 10s));
  EXPECT_TRUE(ShownWhole(w.WaitLine()));
  // The status line: the five panels in their order, at their widths where
  // the line has the room (at 1280 px the empty ones give way to the wait).
  for (int i = 0; i < kStatusPanelCount; ++i) {
    QLabel* panel = test::StatusPanel(w, i);
    EXPECT_TRUE(panel->isVisible()) << i;
    if (w.width() >= 1600) {
      EXPECT_GE(panel->width(), kStatusPanelWidths[static_cast<std::size_t>(i)]) << i;
    }
    if (i > 0) {
      EXPECT_GT(panel->x(), test::StatusPanel(w, i - 1)->x()) << i;
    }
  }
  // A notice comes and goes over the window: no control moves.
  const QRect pages = w.Pages()->geometry();
  const QPoint start = w.findChild<QToolBar*>()->mapTo(&w, QPoint(0, 0));
  w.ShowNotice("ВНИМАНИЕ! Произошла ошибка.",
               "При обработке данных (запуске сервера СО) произошла ошибка.\rИнформация о ней занесена в "
               "протокол.\rСообщите об этом разработчикам.",
               true);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  w.grab();
  EXPECT_TRUE(WrappedWhole(w.NoticeLine()));
  EXPECT_TRUE(w.NoticeLine()->text().startsWith("ВНИМАНИЕ! Произошла ошибка: При обработке данных"));
  EXPECT_TRUE(w.rect().contains(w.NoticeLine()->geometry()));
  EXPECT_EQ(w.Pages()->geometry(), pages);
  EXPECT_EQ(w.findChild<QToolBar*>()->mapTo(&w, QPoint(0, 0)), start);
  EXPECT_TRUE(ShownWhole(w.WaitLine()));

  WaitReady();
  TTabALSView& als = *app->Tabs().Als();
  QCheckBox* autoScale[2] = {};
  int k = 0;
  for (QCheckBox* b : als.findChildren<QCheckBox*>())
    if (b->text() == "Автомасштаб" && k < 2) autoScale[k++] = b;
  ASSERT_EQ(k, 2);
  StartCapture();
  EXPECT_TRUE(w.Action("marker")->isEnabled());
  ShowPage(&als);
  EXPECT_TRUE(autoScale[0]->isChecked());
  EXPECT_TRUE(autoScale[1]->isChecked());
  EXPECT_TRUE(engine->Modes().AutoScaleALSN && engine->Modes().AutoScaleALS_EN);

  // F6 pressed in the window switches the graph (no ambiguous key).
  ASSERT_TRUE(PumpUntil([&] { return !app->Tabs().Tabs().Als().Processing().Graph().empty(); }));
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  const bool byTime = engine->Modes().DrawingByTimeALS;
  QTest::keyClick(&w, Qt::Key_F6);
  EXPECT_NE(engine->Modes().DrawingByTimeALS, byTime);

  // The messages of the status line, whole: the data state, a notice.
  engine->OnStatus(kPanelData, "Не подтвержд. получение упр. слова!", true);
  w.ShowNotice("Шлейф САУТ-Ц",
               "Частота несущей  19,622 кГц\rТок в шлейфе      1,00 А\rДлина шлейфа     15,00 м\r"
               "Ордината шлейфа  12,345 км",
               false);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // A notice longer than the line wraps on its own line: whole, its
  // ordinate too.
  ASSERT_FALSE(w.NoticeLine()->isHidden());
  w.grab();
  EXPECT_TRUE(w.NoticeLine()->text().endsWith("Ордината шлейфа 12,345 км")) << w.NoticeLine()->text().toStdString();
  EXPECT_TRUE(WrappedWhole(w.NoticeLine()));
  EXPECT_TRUE(ShownWhole(test::StatusPanel(w, kPanelData)));

  w.Action("start")->trigger();
  ASSERT_FALSE(engine->Capturing());
  EXPECT_FALSE(w.Action("marker")->isEnabled());
}

// The ALS tab: its graph's title by ALS-EN, the measured carrier cleared by
// a new carrier, the graph over ordinate (F6) around the car with its
// current points and kilometre marks numbered in km, the code grid's every
// column and the two oscillograms' plots at the screen's size.
TEST_P(WindowParts, ALSTab) {
  OpenAtSize("ALS_EN=1\r\n");
  WaitReady();
  StartCapture();
  TTabALSView& als = *app->Tabs().Als();
  TAlsTabModel& model = app->Tabs().Tabs().Als();
  ShowPage(&als);
  EXPECT_EQ(als.Graph().Model.Title, "Графики токов АЛС");

  // The measured frequency of the carrier; F5 to 75 Hz clears it (the
  // simulator's code is at 50 Hz: it stays empty).
  ASSERT_TRUE(PumpUntil([&] { return !model.FrequencyText().empty(); }));
  WhenOpen<TDlgFrequency>([](TDlgFrequency& d) { test::Named<QPushButton>(d, "btHz75")->click(); });
  Window().Action("frequency")->trigger();
  const std::int64_t now = engine->RecordedBlocks();
  ASSERT_TRUE(PumpUntil([&] { return engine->RecordedBlocks() > now + 3; }));
  EXPECT_EQ(model.FrequencyText(), "");
  WhenOpen<TDlgFrequency>([](TDlgFrequency& d) { test::Named<QPushButton>(d, "btHz50")->click(); });
  Window().Action("frequency")->trigger();
  ASSERT_TRUE(PumpUntil([&] { return !model.FrequencyText().empty(); }));

  // Over ordinate: the window is 1.5 km either side of the newest point; the
  // points are in it, the kilometre posts passed are marked.
  Window().Action("timeWay")->trigger();
  ASSERT_FALSE(model.Graph().Options().DrawingByTime);
  const TGraphCurrentArray& graph = model.Processing().Graph();
  const std::size_t from = graph.size();
  ASSERT_TRUE(PumpUntil([&] { return graph.size() > from + 20; }, 60s));
  EXPECT_TRUE(PumpUntil([&] { return !model.Graph().Km.Empty(); }, 60s));
  als.Refresh();
  TChartWidget* chart = ChartOf(&als, als.Graph());
  ASSERT_NE(chart, nullptr);
  chart->replot(QCustomPlot::rpImmediateRefresh);
  const QCPRange shown = chart->PlotAxis(axBottom)->range();
  const double last = static_cast<double>(graph.back().Samples);
  const double half = static_cast<double>(engine->Wagon().DistanceToSamples(1.5f, 0));
  EXPECT_LE(shown.lower, last);
  EXPECT_GE(shown.upper, last);
  EXPECT_NEAR(shown.upper - shown.lower, 2 * half, 0.5 * half);
  int inside = 0;
  const TChartSeries& alsn = als.Graph().Model.Series(als.Graph().Model.FindSeries("Ток АЛСН"));
  for (double x : alsn.X) inside += x >= shown.lower && x <= shown.upper;
  EXPECT_GT(inside, 10);
  // The axis is labelled by the marks: the kilometre posts and, between
  // them, the pickets.
  const std::optional<double> at = model.Graph().Trace.OrdinateAt(last);
  ASSERT_TRUE(at.has_value());
  EXPECT_NEAR(*at, graph.back().Ordinate, 0.01);
  std::set<std::string> marks;
  for (const TTabSeries* s : {&model.Graph().Km, &model.Graph().Pickets})
    for (std::size_t k = 0; k < s->X.size(); ++k)
      if (s->X[k] >= shown.lower && s->X[k] <= shown.upper) marks.insert(s->Labels[k]);
  const QStringList ticks = testing::TicksInRange(*chart, axBottom);
  ASSERT_GE(ticks.size(), 2);
  for (const QString& t : ticks) EXPECT_TRUE(marks.count(t.toStdString())) << t.toStdString();
  const TTabSeries& km = model.Graph().Km;
  EXPECT_GE(km.X.back(), shown.lower - 2 * half);

  // At the screen's size: every column of the code grid without a scroll
  // bar; each oscillogram's plot and the graph's high enough for their
  // labels to stand apart, the whole of each chart on the page (its time
  // axis and caption too).
  Window().Pages()->setCurrentWidget(als.parentWidget());
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  Window().grab();
  // The page holds all of it: nothing pushed off its bottom.
  EXPECT_LE(als.minimumSizeHint().height(), als.height());
  TChartWidget* graphWidget = ChartOf(&als, als.Graph());
  EXPECT_LE(graphWidget->mapTo(&als, QPoint(0, graphWidget->height())).y(), als.height());
  QTableWidget* grid = als.GridALSN();
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  for (int c = 0; c < grid->columnCount(); ++c)
    EXPECT_LE(grid->columnViewportPosition(c) + grid->columnWidth(c), grid->viewport()->width() + 1)
        << grid->horizontalHeaderItem(c)->text().toStdString();
  for (TTabChart* osc : {&als.OscALSN(), &als.OscALSEN(), &als.Graph()}) {
    TChartWidget* w = ChartOf(&als, *osc);
    ASSERT_NE(w, nullptr);
    w->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_GE(w->axisRect()->height(), osc == &als.Graph() ? 100 : 75) << osc->Model.Title;
    const QStringList left = testing::TicksInRange(*w, axLeft);
    EXPECT_LE(left.size() * (w->fontMetrics().height() + 4), w->axisRect()->height()) << osc->Model.Title;
    EXPECT_GE(w->height(), w->minimumHeight()) << osc->Model.Title;
    EXPECT_LE(w->mapTo(&als, QPoint(0, w->height())).y(), als.height()) << osc->Model.Title;
  }
  EXPECT_EQ(als.Graph().Model.Axis(axBottom).Title, "Ордината, км");
}

// The spectrum tab at the screen's size: every carrier of the measured
// signals named over the spectrum (the close ones 25, 50 and 75 Hz and 420
// and 480 Hz too), the oscillogram's plot high enough for its labels to
// stand apart, "мс" under it.
TEST_P(WindowParts, SpectrumTab) {
  OpenAtSize("Spectrum=1\r\nTRC=1\r\nALS_EN=1\r\n");
  WaitReady();
  StartCapture();
  TTabSpectrumView& spectrum = *app->Tabs().Spectrum();
  ShowPage(&spectrum);
  ASSERT_TRUE(PumpUntil([&] { return spectrum.Spectrum().Model.Series(0).Count() > 0; }));
  spectrum.Refresh();
  TChartWidget* chart = ChartOf(&spectrum, spectrum.Spectrum());
  ASSERT_NE(chart, nullptr);
  chart->replot(QCustomPlot::rpImmediateRefresh);
  std::set<std::string> named;
  for (const QString& t : testing::TicksInRange(*chart, axTop))
    for (const QString& part : t.split('\n'))
      if (!part.trimmed().isEmpty() && part != QString(QChar(0x00A0))) named.insert(part.toStdString());
  for (const char* hz : {"25", "50", "75", "175", "300", "420", "480", "580", "720", "780", "4545", "5000", "5555"})
    EXPECT_TRUE(named.count(hz)) << hz << " Гц";
  TChartWidget* osc = ChartOf(&spectrum, spectrum.Osc());
  ASSERT_NE(osc, nullptr);
  osc->replot(QCustomPlot::rpImmediateRefresh);
  EXPECT_GE(osc->axisRect()->height(), 100);
  const QStringList left = testing::TicksInRange(*osc, axLeft);
  EXPECT_LE(left.size() * osc->fontMetrics().height(), osc->axisRect()->height());
  // The time axis' caption within the chart.
  EXPECT_EQ(osc->PlotAxis(axBottom)->label().toStdString(), "мс");
  EXPECT_GE(osc->height(), osc->minimumHeight());
  EXPECT_LE(osc->mapTo(&spectrum, QPoint(0, osc->height())).y(), spectrum.height());
  // The spectrum below it takes the rest of the page: its plot at least as
  // high as the oscillogram's, its amplitude labels apart, its chart whole.
  EXPECT_GE(chart->axisRect()->height(), osc->axisRect()->height());
  EXPECT_GE(chart->axisRect()->height(), 150);
  const QStringList amplitude = testing::TicksInRange(*chart, axLeft);
  EXPECT_LE(amplitude.size() * chart->fontMetrics().height(), chart->axisRect()->height());
  EXPECT_LE(chart->mapTo(&spectrum, QPoint(0, chart->height())).y(), spectrum.height());
}

// The dialogs and tabs of a capture with ТРЦ and САУТ on: the calibration
// dialog's tonal feed (a carrier without a circuit shows nothing), its
// SAUT-from-ALSN group (the coefficients in use, the carrier's group); the
// SAUT tab's length track bar only by hand; the joints tab's double
// threshold by receiver type and its temperature by the settings; the
// magnetic field's indicator and its motion box once the car moves.
TEST_P(WindowParts, TabsAndCalibrationOfACapture) {
  OpenAtSize("TRC=1\r\nSAUT=1\r\nIzS=1\r\nDMP=1\r\nVisibleTermSOIS=0\r\n", "",
             "tonal from=-50 to=601000 hz=420 mod=8 current=1.0\n");
  WaitReady();
  StartCapture();
  const int ch = engine->Sets().Work_Ch;
  bool fed = false;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    fed = PumpUntil([&] { return !d.MeasuredTRC(0)->text().trimmed().isEmpty(); }, 60s);
    const std::int64_t now = engine->RecordedBlocks();
    PumpUntil([&] { return engine->RecordedBlocks() > now + 5; });
    for (int c = 1; c < kTonalCarriers; ++c) EXPECT_EQ(d.MeasuredTRC(c)->text(), "") << c;
    auto* carrier = d.findChild<QGroupBox*>("RadioGroup1");
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->title(), " Частота АЛСН ");
    for (int i = 0; i < kSAUTCarriers; ++i)
      EXPECT_EQ(test::Named<QLineEdit>(d, QString("Edit%1").arg(i == 0 ? 37 : 24 + i))->text().toStdString(),
                Format(CommaFormatSettings(), "  %5.2F", {engine->Sets().Koef_SAUT[ch][i]}))
          << i;
    d.reject();
  });
  Window().Action("calibration")->trigger();
  EXPECT_TRUE(fed);

  // САУТ: the length track bar with "Показать до…" only.
  auto* saut = app->Tabs().Saut();
  ShowPage(saut);
  QCheckBox* manual = nullptr;
  for (QCheckBox* b : saut->findChildren<QCheckBox*>())
    if (b->text().startsWith("Показать до")) manual = b;
  ASSERT_NE(manual, nullptr);
  QSlider* length = nullptr;
  for (QSlider* sl : saut->findChildren<QSlider*>())
    if (sl->orientation() == Qt::Horizontal) length = sl;
  ASSERT_NE(length, nullptr);
  for (bool on : {false, true, false}) {
    manual->setChecked(on);
    saut->Refresh();
    EXPECT_EQ(length->isVisible(), on) << on;
  }

  // Изо. стыки: "Двойной порог" for the receiver type 3 only; no temperature
  // caption without its value.
  auto* joints = app->Tabs().Joints();
  ShowPage(joints);
  QCheckBox* twice = nullptr;
  for (QCheckBox* b : joints->findChildren<QCheckBox*>())
    if (b->text() == "Двойной порог") twice = b;
  ASSERT_NE(twice, nullptr);
  for (std::uint32_t type : {2u, 3u, 1u}) {
    engine->Sets().StateUOR.ORB_JST_Type = type;
    joints->Refresh();
    EXPECT_EQ(twice->isVisible(), type == 3) << type;
  }
  for (QLabel* l : joints->findChildren<QLabel*>())
    EXPECT_FALSE(l->text() == "Температура приём.УОИС" && l->isVisible());

  // Магн. поле: the indicator has the button's face; "Без учёта движ." is
  // off and disabled while the car moves (recording).
  auto* magnet = app->Tabs().Magnet();
  ShowPage(magnet);
  ASSERT_TRUE(PumpUntil([&] { return !engine->RecordPaused(); }));
  magnet->Refresh();
  EXPECT_FALSE(magnet->DrawingByTimeBox()->isEnabled());
  EXPECT_FALSE(magnet->DrawingByTimeBox()->isChecked());
  for (QLabel* l : magnet->findChildren<QLabel*>())
    EXPECT_FALSE(l->styleSheet().contains("lime")) << l->styleSheet().toStdString();
}

// A tab torn off with the mouse as the operator does it: pressed on its tab
// and dragged onto the window, it becomes a window of its own the moment it
// gets there, whole on the screen, and closing that window puts it back. A
// click, a drag along the tab bar or let go outside the window, one that
// reaches the route scheme's strip (it ends there) and the main sheet's tab
// tear nothing off.
TEST_P(WindowParts, ATabIsTornOffByDraggingItOntoTheWindow) {
  OpenAtSize();
  WaitReady();
  StartCapture();
  TTermMainWindow& w = Window();
  QTabWidget* pages = w.Pages();
  QTabBar* bar = pages->tabBar();
  QWidget* strip = w.findChild<QWidget*>("Panel25");
  ASSERT_NE(strip, nullptr);
  QWindow* handle = w.windowHandle();
  ASSERT_NE(handle, nullptr);
  QWidget* als = app->Tabs().Als();
  QWidget* markers = app->Tabs().Markers();
  auto tabOf = [&](QWidget* View) { return pages->indexOf(View->parentWidget()); };
  auto docked = [&](QWidget* View) { return !View->isWindow() && pages->isTabVisible(tabOf(View)); };
  ASSERT_TRUE(docked(als) && docked(markers));
  auto onWindow = [&](QWidget* On, QPoint P) { return On->mapTo(&w, P); };
  const QPoint page = onWindow(pages, QPoint(pages->width() / 2, bar->height() + 60));
  // Pressed on a tab, moved through the points (window coordinates), let go
  // at the last unless Release is false.
  auto drag = [&](int Tab, const std::vector<QPoint>& Path, bool Release = true) {
    QTest::mousePress(handle, Qt::LeftButton, {}, onWindow(bar, bar->tabRect(Tab).center()));
    for (const QPoint& p : Path) QTest::mouseMove(handle, p);
    if (Release) QTest::mouseRelease(handle, Qt::LeftButton, {}, Path.back());
    QApplication::processEvents();
  };
  const int alsTab = tabOf(als);
  const QPoint alsCentre = onWindow(bar, bar->tabRect(alsTab).center());
  drag(alsTab, {alsCentre});                                    // a click
  drag(alsTab, {alsCentre + QPoint(TTabDocker::kDragStart + 3, 0)});  // along the bar
  drag(alsTab, {QPoint(w.width() + 40, alsCentre.y())});       // let go outside
  drag(alsTab, {onWindow(strip, strip->rect().center()), page});  // ends on the strip
  EXPECT_TRUE(docked(als));
  // Dragged straight up, pixel by pixel, through the few pixels between the
  // tab bar and the strip, and let go on the strip: nothing comes off.
  {
    std::vector<QPoint> up;
    const int stripBottom = onWindow(strip, QPoint(0, strip->height() - 1)).y();
    for (int y = alsCentre.y(); y >= stripBottom - 3; --y) up.push_back(QPoint(alsCentre.x(), y));
    drag(alsTab, up);
    EXPECT_TRUE(docked(als));
    EXPECT_FALSE(als->isWindow());
  }
  drag(0, {page});  // the main sheet
  EXPECT_TRUE(pages->isTabVisible(0));
  EXPECT_TRUE(docked(als));
  // The main sheet pressed on its free surface and dragged: nothing comes
  // off, and the next drag of a tab is not disturbed by it.
  pages->setCurrentIndex(0);
  QApplication::processEvents();
  QWidget* sheet = pages->widget(0);
  QPoint free(-1, -1);
  for (int y = sheet->height() - 4; y > 4 && free.x() < 0; y -= 7)
    for (int x = 4; x < sheet->width() - 4; x += 7)
      if (!sheet->childAt(x, y)) {
        free = QPoint(x, y);
        break;
      }
  ASSERT_GE(free.x(), 0) << "the main sheet has no free surface";
  QTest::mousePress(handle, Qt::LeftButton, {}, onWindow(sheet, free));
  QTest::mouseMove(handle, onWindow(sheet, free + QPoint(TTabDocker::kDragStart + 10, 0)));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, onWindow(sheet, free + QPoint(TTabDocker::kDragStart + 10, 0)));
  QApplication::processEvents();
  EXPECT_TRUE(pages->isTabVisible(0));
  EXPECT_FALSE(sheet->isWindow());
  EXPECT_TRUE(docked(als) && docked(markers));

  // Onto the page below the tab bar: torn off there, before it is let go.
  drag(tabOf(als), {page}, false);
  EXPECT_TRUE(als->isWindow());
  EXPECT_TRUE(als->isVisible());
  EXPECT_FALSE(pages->isTabVisible(alsTab));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, page);
  const QRect screen = als->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(als->frameGeometry()));
  // Closed, it goes back into its tab.
  als->close();
  QApplication::processEvents();
  EXPECT_TRUE(docked(als));

  // Let go at the window's far corner (the status line): whole on the screen.
  const QPoint corner(w.width() - 3, w.height() - 3);
  drag(tabOf(markers), {corner});
  ASSERT_TRUE(markers->isWindow());
  EXPECT_TRUE(markers->isVisible());
  EXPECT_TRUE(markers->screen()->availableGeometry().contains(markers->frameGeometry()));
  markers->close();
  QApplication::processEvents();
  EXPECT_TRUE(docked(markers));
}

// The chart of a view by its title.
TChartWidget* ChartTitled(QWidget* View, const std::string& Title) {
  for (TChartWidget* w : View->findChildren<TChartWidget*>())
    if (w->Model() && w->Model()->Title == Title) return w;
  return nullptr;
}

// The magnetic field at a stop over a magnetised spot: "Без учёта движ."
// may be ticked only while the car stands; ticked, the block sends its
// points by time, the charts grow over consecutive numbers and the bottom
// axis runs over them alone (the curve across the plot); points in error
// turn the round indicator red for their frames, else it has the button's
// face; once the car goes on the box is unticked and disabled, the graphs
// back over the ordinate.
TEST_P(WindowParts, MagneticFieldOverNumbersAtAStop) {
  // The run starts with the recording.
  hostsim::HostSimConfig config = hostsim::LoopbackConfig(signals::ParseScenario(R"(scenario name=stop duration=36000
car kind=wheel diameter=0.916 imp=42 base=7 coil=1
speed t=0 v=60
speed t=20 v=60
speed t=22 v=0
speed t=80 v=0
speed t=82 v=60
speed t=36000 v=60
magnet at=350 length=6 x=400 y=-300 z=200
fault kind=dmp_error from=50 to=51
)"),
                                                          3);
  config.Synth.HoldUntilRecording = true;
  // Paced, so that the stop lasts while the operator ticks the box.
  config.Realtime = true;
  config.FramePeriod = 150ms;
  StartSimulator(config);
  WriteSettings("DMP=1\r\n", "[ORB_ShCh]\r\nSelectRouteDef=0\r\n");
  MakeEngine(true);
  MakeApp().resize(GetParam());
  Window().show();
  WaitReady();
  StartCapture();
  QWidget* magnet = app->Tabs().Magnet();
  ShowPage(magnet);
  auto* box = magnet->findChild<QCheckBox*>("cbTimeWayDMP");
  auto* indicator = magnet->findChild<QLabel*>("Shape1");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(box->text(), "Без учёта движ.");
  const QString face = magnet->palette().color(QPalette::Button).name();
  auto indicatorIs = [&](const QString& Colour) { return indicator->styleSheet().contains("background: " + Colour); };
  EXPECT_TRUE(indicatorIs(face)) << indicator->styleSheet().toStdString();
  TChartWidget* right = ChartTitled(magnet, "Магнитограмма правого рельса");
  ASSERT_NE(right, nullptr);
  const TMagnetTabModel& model = app->Tabs().Tabs().Magnet();

  // Moving: the box cannot be ticked.
  EXPECT_FALSE(box->isEnabled());
  // Standing: the box is there; ticked, the points come by time.
  ASSERT_TRUE(PumpUntil([&] { return box->isEnabled(); }, 30s));
  ASSERT_TRUE(engine->RecordPaused());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  ASSERT_TRUE(box->isChecked());
  ASSERT_TRUE(engine->Modes().DrawingByTimeDMP);
  ASSERT_TRUE(PumpUntil([&] { return model.Charts[0].Values[0].Count() >= 60; }, 20s));
  ASSERT_TRUE(engine->RecordPaused());
  app->Tabs().Refresh();
  Window().grab();
  right->replot(QCustomPlot::rpImmediateRefresh);
  // The magnitude as the chart shows it: 0, 1, 2, ...
  const TChartSeries& values = right->Model()->Series(right->Model()->FindSeries("Модуль"));
  ASSERT_FALSE(values.X.empty());
  const double first = values.X.front(), last = values.X.back();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, static_cast<double>(values.X.size() - 1));
  const QCPRange shown = right->PlotAxis(axBottom)->range();
  EXPECT_LE(shown.lower, first);
  EXPECT_GE(shown.upper, last);
  EXPECT_GE(last - first, 0.8 * shown.size()) << shown.lower << " .. " << shown.upper;
  EXPECT_EQ(right->Model()->Axis(axBottom).Title, "Отcчёты, ед.");
  for (QString t : testing::TicksInRange(*right, axBottom))
    EXPECT_LE(t.remove(' ').remove(QChar(0xA0)).replace(',', '.').toDouble(), last + 1) << t.toStdString();
  // The spot under the car: the magnitude, within the left axis.
  const double peak = *std::max_element(values.Y.begin(), values.Y.end());
  EXPECT_GT(peak, 1.0);
  EXPECT_GE(right->PlotAxis(axLeft)->range().upper, peak);

  // Points in error while standing: red for their frames, then the face again.
  EXPECT_TRUE(PumpUntil([&] { return indicatorIs(QColor(Qt::red).name()); }, 30s)) << indicator->styleSheet().toStdString();
  EXPECT_TRUE(PumpUntil([&] { return indicatorIs(face); }, 10s));

  // Going on: unticked, disabled, over the ordinate again.
  ASSERT_TRUE(PumpUntil([&] { return !engine->RecordPaused(); }, 30s));
  ASSERT_TRUE(PumpUntil([&] { return !box->isChecked(); }, 5s));
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(engine->Modes().DrawingByTimeDMP);
  EXPECT_EQ(right->Model()->Axis(axBottom).Title, "Ордината, км.");
}

// The window on the car's two screens (1600×1000, 1280×800) under a window
// manager: its inside, below the title bar.
INSTANTIATE_TEST_SUITE_P(Screens, WindowParts, ::testing::Values(QSize(1600, 981), QSize(1280, 781)),
                         [](const ::testing::TestParamInfo<QSize>& i) {
                           return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height());
                         });


// The trip parameters by the terminal's kind, at the car's two screens: the
// ССПС car has no antenna heights; a Стенвар complex has the two heights,
// each with its caption and a track bar of its own height, 500 mm on top and
// 100 mm below; the magnetisation device keeps only the locomotive and the
// train, on top of the main sheet.
class KindWindow : public ::testing::TestWithParam<QSize> {};

TEST_P(KindWindow, TripParametersOfEachKind) {
  struct Case {
    int kind;
    bool preOptions, heights;
  };
  for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{100, false, false}}) {
    SCOPED_TRACE(c.kind);
    test::TerminalRig rig("orb-term-kinds");
    rig.WriteSettings("TypeWagon=" + std::to_string(c.kind) + "\r\n", "[ORB_ShCh]\r\nSelectRouteDef=0\r\n");
    rig.MakeEngine();
    rig.form->Wait = [](int) {};
    TTermMainWindow& w = rig.MakeApp();
    w.resize(GetParam());
    w.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    TTripParamsPanel& trip = *rig.app->Window().findChild<TTripParamsPanel*>();
    EXPECT_TRUE(trip.isVisible());
    EXPECT_EQ(trip.PreOptions()->isVisible(), c.preOptions);
    EXPECT_TRUE(trip.Locomotive()->isVisible());
    EXPECT_TRUE(trip.TrainNumber()->isVisible());
    // The locomotive and the train stand on top of the sheet's middle.
    EXPECT_LT(trip.Locomotive()->mapTo(&w, QPoint(0, 0)).y(), test::RouteSource(rig.app->Window(), 0)->mapTo(&w, QPoint(0, 0)).y());
    for (bool right : {true, false}) {
      auto* track = test::Named<QSlider>(trip, right ? "tbAltitudeRight" : "tbAltitudeLeft");
      EXPECT_EQ(track->isVisible(), c.heights);
      if (!c.heights) continue;
      EXPECT_GE(track->height(), TTripParamsPanel::kAntennaTrackHeight);
      EXPECT_GE(track->width(), 16);
    }
    if (c.heights) {
      QStringList texts;
      for (QLabel* l : trip.findChildren<QLabel*>())
        if (l->isVisible()) texts << l->text();
      for (const char* t : {"Над правым рельсом:", "Над левым рельсом:", "500", "100"})
        EXPECT_TRUE(texts.contains(t)) << t;
    }
    rig.Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, KindWindow, ::testing::Values(QSize(1600, 1000), QSize(1280, 800)),
                         [](const ::testing::TestParamInfo<QSize>& i) {
                           return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height());
                         });

}  // namespace
}  // namespace orb
