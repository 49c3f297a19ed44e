// The terminal's tabs during a capture, through the whole window offscreen
// over the measuring-computer simulator: " АЛС ", "Спектр", the tabs a
// capture with ТРЦ, САУТ, joints and the magnetic field fills, the
// operator's markers.
#include "terminal/app/tests/operator_window.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;
using test::WhenOpen;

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

// The second oscillogram holds what the last start measured: the ALS-EN
// current (its points 0,299 ms apart) with "  АЛС-ЕН" ticked, else the
// filtered ALSN (0,896 ms apart). Its title, its points and its span, and
// the graph's legend, follow that measurement over every change of the box
// between captures (on, off, on again, unchanged), with its "Автомасштаб"
// ticked or not; a change of the box after a stop retitles nothing until
// the next start.
TEST_F(OperatorWindow, TheSecondOscillogramFollowsTheMeasurementOfEachCapture) {
  Open("ALS_EN=1\r\n");
  QCheckBox* alsEN = nullptr;
  for (QCheckBox* b : Window().findChildren<QCheckBox*>())
    if (b->text() == "  АЛС-ЕН") alsEN = b;
  ASSERT_NE(alsEN, nullptr);
  TTabALSView& view = *app->Tabs().Als();
  TAlsTabModel& als = app->Tabs().Tabs().Als();
  QCheckBox* autoScale = nullptr;
  int k = 0;
  for (QCheckBox* b : view.findChildren<QCheckBox*>())
    if (b->text() == "Автомасштаб" && k++ == 1) autoScale = b;
  ASSERT_NE(autoScale, nullptr);
  const TChartModel& osc = view.OscALSEN().Model;
  const TChartModel& graph = view.Graph().Model;
  auto expectShows = [&](bool EN, const char* When) {
    SCOPED_TRACE(When);
    EXPECT_EQ(osc.Title.find("АЛС-ЕН") != std::string::npos, EN) << osc.Title;
    EXPECT_EQ(osc.Title.find("АЛСН") != std::string::npos, !EN) << osc.Title;
    const std::vector<double>& x = als.OscALSEN().X;
    ASSERT_GE(x.size(), 2u);
    EXPECT_NEAR(x[1] - x[0], EN ? 0.29866666 : 0.896, 1e-6);
    EXPECT_NEAR(x.back(), 2240, 2);
    EXPECT_EQ(graph.Series(graph.FindSeries("Допуск АЛС-ЕН")).ShowInLegend, EN);
  };
  WaitReady();
  struct Step {
    bool EN, Auto;
  };
  bool first = true;
  for (const Step& s : {Step{true, false}, Step{false, false}, Step{true, false}, Step{true, true}, Step{false, true},
                        Step{true, true}, Step{false, false}, Step{false, true}, Step{true, false}}) {
    SCOPED_TRACE(std::string("АЛС-ЕН ") + (s.EN ? "on" : "off") + (s.Auto ? ", Автомасштаб" : ""));
    const bool held = als.SecondOscIsALSEN();
    alsEN->setChecked(s.EN);
    view.Refresh();
    if (!first) expectShows(held, "stopped, before the start");
    // After the first stop a kind-1 terminal asks for the channel.
    if (!first) WhenOpen<TDlgChannel>([](TDlgChannel& d) { d.Item(0)->click(); });
    first = false;
    StartCapture();
    autoScale->setChecked(s.Auto);
    ASSERT_TRUE(PumpUntil([&] { return als.OscALSEN().X.size() == (s.EN ? 7500u : 2500u); }));
    view.Refresh();
    expectShows(s.EN, "capturing");
    Window().Action("start")->trigger();
    ASSERT_FALSE(engine->Capturing());
    view.Refresh();
    expectShows(s.EN, "stopped");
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

}  // namespace
}  // namespace orb
