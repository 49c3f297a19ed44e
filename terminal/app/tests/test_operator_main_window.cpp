// What the operator does on orbrecorder's main window during a trip,
// offscreen over a real engine and the measuring-computer simulator on
// loopback: the commands and keys, the link to the block, the status line
// and the notices, the measurements' start, a tab torn off; checked on the
// settings file, the control words the simulator received and the journal.
#include "terminal/app/tests/operator_window.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;
using test::WhenOpen;

// The notice over the window hides none of its controls in view: no
// button, edit, box, slider, list, tab bar, chart or label meets it.
::testing::AssertionResult NoticeHidesNoControl(TTermMainWindow& W) {
  const QRect notice = W.NoticeLine()->geometry();
  if (!W.NoticeLine()->isVisible()) return ::testing::AssertionFailure() << "no notice shown";
  for (QWidget* c : W.findChildren<QWidget*>()) {
    if (!c->isVisible() || c == W.NoticeLine()) continue;
    const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                         qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSlider*>(c) ||
                         qobject_cast<QAbstractItemView*>(c) || qobject_cast<QTabBar*>(c) ||
                         dynamic_cast<TChartWidget*>(c) || qobject_cast<QLabel*>(c);
    if (!control) continue;
    const QRect r(c->mapTo(&W, QPoint(0, 0)), c->size());
    if (r.intersects(notice)) {
      const QLabel* l = qobject_cast<QLabel*>(c);
      return ::testing::AssertionFailure() << "the notice hides " << c->metaObject()->className() << " '"
                                           << c->objectName().toStdString() << "' "
                                           << (l ? l->text().toStdString() : std::string());
    }
  }
  return ::testing::AssertionSuccess();
}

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
  // (a refusing peer): one journal line, one modal warning while the
  // capture goes on; the speed is not the last one measured.
  for (TConnState s : {stConnBreak, stConnect, stWaitConn, stConnBreak, stConnect, stWaitConn, stConnBreak})
    engine->OnHostConnectionState(s);
  EXPECT_EQ(lines(broken), 1);
  ASSERT_NE(Window().LinkWarning(), nullptr);
  EXPECT_TRUE(Window().LinkWarning()->isVisible());
  EXPECT_TRUE(Window().LinkWarning()->isModal());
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

// The measuring computer ends during a capture: the break is told once, as
// a state of the link; the data time-outs that follow while no link stands
// are no fault of the program (no journal line, no notice asking to tell
// the developers). After the stop "Старт" is not offered while the link is
// down, and the close asks nothing about switching off a block that is gone.
TEST_F(OperatorWindow, ALinkLostDuringACaptureIsAStateOfTheLineNotAFaultOfTheProgram) {
  Open();
  WaitReady();
  StartCapture();
  ASSERT_TRUE(PumpUntil([&] { return engine->GraphPointCount() > 0; }));
  std::vector<std::string> notices;
  auto shown = engine->Journal().OnBalloon;
  engine->Journal().OnBalloon = [&notices, shown](const TBalloon& b) {
    notices.push_back(b.Title + " " + b.Text);
    if (shown) shown(b);
  };
  const char* broken = "ВНИМАНИЕ! Сетевое соединение Терминала c БИВм разорвано!";
  sim->Stop();
  ASSERT_TRUE(PumpUntil([&] { return JournalHas(broken); }, 60s));
  // Three data time-outs and more pass without a frame.
  const auto quiet = std::chrono::steady_clock::now() + 10s;
  PumpUntil([&] { return std::chrono::steady_clock::now() > quiet; }, 30s);
  EXPECT_EQ(JournalCount(broken), 1);
  EXPECT_FALSE(JournalHas("ожидании данных"));
  for (const std::string& n : notices) EXPECT_EQ(n.find("Сообщите"), std::string::npos) << n;
  EXPECT_EQ(test::StatusPanel(Window(), kPanelData)->text(), "Данные не приняты!");
  EXPECT_TRUE(engine->Capturing());
  // The operator reads the warning and stops.
  if (QMessageBox* warning = Window().LinkWarning()) warning->button(QMessageBox::Ok)->click();
  Window().Action("start")->trigger();
  ASSERT_FALSE(engine->Capturing());
  ASSERT_TRUE(PumpUntil([&] { return !Window().Action("start")->isEnabled(); }, 10s));
  EXPECT_FALSE(form->StartEnabled());
  EXPECT_NE(Window().WaitLine()->text().indexOf("Старт недоступен"), -1);
  engine->Journal().OnBalloon = shown;
  prompts.Clear();
  Window().close();
  EXPECT_FALSE(Window().isVisible());
  for (const auto& r : prompts.Records()) EXPECT_EQ(r.text.find("Выключить"), std::string::npos) << r.text;
}

// The window activated again outside a capture initialises the block again
// (its memo tells it), and "Старт" stays offered meanwhile, but for the
// countdown to the start of the block's program: a block that answered
// keeps it until a ping goes unanswered; a capture starts at once.
TEST_F(OperatorWindow, AnActivationInitialisesTheBlockAgainWithoutTakingTheStartAway) {
  Open();
  WaitReady();
  auto started = [&] {
    int n = 0;
    for (const std::string& l : form->InfoLines()) n += l.find("БИВм стартовал.") != std::string::npos;
    return n;
  };
  const int before = started();
  ASSERT_GE(before, 1);
  for (int again = 0; again < 2; ++again) {
    QApplication::setActiveWindow(nullptr);
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    const TBlockController* b = engine->BlockController();
    ASSERT_TRUE(b->Pinging() || b->Busy());
    bool offered = true;
    ASSERT_TRUE(PumpUntil(
        [&] {
          // (but for the countdown to the start of the block's program)
          offered = offered && (engine->BlockController()->CountingDown() ||
                                (Window().Action("start")->isEnabled() && form->WaitText().empty()));
          return started() > before + again;
        },
        60s));
    EXPECT_TRUE(offered);
  }
  StartCapture();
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
  EXPECT_TRUE(NoticeHidesNoControl(w));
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
  EXPECT_TRUE(NoticeHidesNoControl(w));
  EXPECT_TRUE(ShownWhole(test::StatusPanel(w, kPanelData)));

  w.Action("start")->trigger();
  ASSERT_FALSE(engine->Capturing());
  EXPECT_FALSE(w.Action("marker")->isEnabled());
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

// The window on the car's two screens (1600×1000, 1280×800) under a window
// manager: its inside, below the title bar.
INSTANTIATE_TEST_SUITE_P(Screens, WindowParts, ::testing::Values(QSize(1600, 981), QSize(1280, 781)),
                         [](const ::testing::TestParamInfo<QSize>& i) {
                           return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height());
                         });

}  // namespace
}  // namespace orb
