// The live tab views over the engine, offscreen: a capture of the
// simulator's line is fed through the engine, every view is shown, pressed
// through its main controls and rendered to an image that is not blank.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "platform/dispatcher.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "terminal/app/tab_als_view.h"
#include "terminal/app/tab_joints_view.h"
#include "terminal/app/tab_magnet_view.h"
#include "terminal/app/tab_markers_view.h"
#include "terminal/app/tab_saut_view.h"
#include "terminal/app/tab_spectrum_view.h"
#include "terminal/app/tab_trc_view.h"
#include "terminal/app/tab_views.h"
#include "terminal/core/term_engine.h"
#include "widgets/tests/chart_ticks.h"
#include "terminal/app/tests/window_test_support.h"
#include "terminal/core/tests/tabs_saut_point.h"
#include "testing/temp_dir.h"
// Qt's keyword macro would take the synthesis' namespace name.
#undef signals
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"
#include "terminal/core/tests/engine_fixture.h"

namespace orb {
namespace {

using test::HasContent;

// Distinct colours of a chart's plot (blank axes give only a few).
int Colours(const QImage& img) {
  std::set<QRgb> seen;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) seen.insert(img.pixel(x, y));
  return static_cast<int>(seen.size());
}

struct TabViews : ::testing::Test, test::FedEngine {
  std::unique_ptr<TTabViews> views;

  TabViews() : FedEngine("orb-tab-views") {}

  void SetUp() override {
    saved = UserFormatSettings();
    UserFormatSettings().DecimalSeparator = ',';
    engine = test::MakeTabsEngine(root, dispatcher, prompts);
    views = std::make_unique<TTabViews>(*engine, prompts);
  }
  void TearDown() override {
    views.reset();
    engine.reset();
    UserFormatSettings() = saved;
  }
  void Feed(int n) {
    synth = std::make_unique<signals::FrameSynthesizer>(signals::LineScenario(2, 120));
    for (int i = 0; i < n; ++i) FeedOne();
    QApplication::processEvents();
  }
  QImage Render(TTabView& v, const std::string& name) {
    v.resize(1020, 487);
    v.show();
    QApplication::processEvents();
    v.Refresh();
    QImage img = v.grab().toImage();
    img.save(QString::fromStdString((root / (name + ".png")).string()));
    return img;
  }
  TFormatSettings saved;
};

TEST_F(TabViews, EveryViewOfAFedCaptureRendersWithItsTitle) {
  ASSERT_TRUE(engine->StartCapture());
  Feed(120);

  const std::vector<TTabViewEntry>& all = views->Views();
  ASSERT_EQ(all.size(), 7u);
  const char* titles[] = {" АЛС ", " ТРЦ ", " САУТ ", "Магн. поле", " Изо. стыки ", "Спектр", " Метки "};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].Title.toStdString(), titles[i]);
    const QImage img = Render(*all[i].View, "tab" + std::to_string(i));
    EXPECT_TRUE(HasContent(img)) << titles[i];
    EXPECT_TRUE(std::filesystem::exists(root / ("tab" + std::to_string(i) + ".png")));
  }

  // The charts of the fed tabs show their series.
  TTabALSView& als = *views->Als();
  EXPECT_GE(als.Graph().Model.Series(0).Count(), 10u);
  EXPECT_FALSE(als.OscALSN().Model.Series(0).X.empty());
  EXPECT_FALSE(als.GridALSN()->item(0, 0)->text().isEmpty());
  EXPECT_GT(Colours(RenderChart(als.Graph().Model, {800, 300})), 3);
  EXPECT_FALSE(views->Trc()->Osc().Model.Series(0).X.empty());
  EXPECT_EQ(views->Spectrum()->Spectrum().Model.Series(0).Count(), 8192u);
  EXPECT_FALSE(views->Joints()->Chart(0).Model.Series(0).X.empty());
  // The joint at the first kilometre: a bar on each rail's chart, its counter and indicator.
  for (int rail = 0; rail < 2; ++rail) {
    TTabJointsView& joints = *views->Joints();
    EXPECT_EQ(joints.Chart(rail).Model.Series(3).Count(), 1u) << rail;
  }
  const QList<QLabel*> labels = views->Joints()->findChildren<QLabel*>();
  EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "1"; }), 2);
  EXPECT_FALSE(views->Magnet()->Chart(1).Model.Series(0).X.empty());
  engine->StopCapture(kStopOperator);
}

TEST_F(TabViews, ControlsReachTheModels) {
  InitialALSModes(engine->Modes());  // as the program starts
  ASSERT_TRUE(engine->StartCapture());
  Feed(30);
  TLiveTabs& tabs = views->Tabs();

  // F6 switches the ALS graph to the ordinate with the kilometre labels.
  TTabALSView& als = *views->Als();
  Render(als, "als");
  const bool byTime = tabs.Als().Graph().Options().DrawingByTime;
  als.TimeWayChange();
  EXPECT_NE(tabs.Als().Graph().Options().DrawingByTime, byTime);
  EXPECT_EQ(engine->Modes().DrawingByTimeALS, tabs.Als().Graph().Options().DrawingByTime);
  EXPECT_EQ(als.Graph().Model.Axis(axBottom).Title, tabs.Als().Graph().BottomCaption());

  // The start ticks both "Автомасштаб" boxes; unticked, the oscillogram's
  // hand scale starts from the signal's own range, not from the scale's end
  // where a few amperes are a flat line.
  QCheckBox* autoScale = nullptr;
  int ticked = 0;
  for (QCheckBox* b : als.findChildren<QCheckBox*>())
    if (b->text() == "Автомасштаб") {
      if (!autoScale) autoScale = b;
      ticked += b->isChecked();
    }
  ASSERT_NE(autoScale, nullptr);
  EXPECT_EQ(ticked, 2);
  for (QCheckBox* b : als.findChildren<QCheckBox*>())
    if (b->text() == "Автомасштаб") b->click();
  EXPECT_FALSE(engine->Modes().AutoScaleALSN);
  EXPECT_FALSE(engine->Modes().AutoScaleALS_EN);
  als.Refresh();
  const TTabSeries& osc = tabs.Als().OscALSN();
  const double peak = std::max(std::abs(osc.MaxY()), std::abs(osc.MinY()));
  ASSERT_GT(peak, 0);
  const auto range = als.OscALSN().Model.EffectiveRange(axLeft);
  EXPECT_GE(range.second, peak);
  EXPECT_LE(range.second, std::ceil(peak * 1.1));
  EXPECT_DOUBLE_EQ(range.first, -range.second);
  EXPECT_FALSE(engine->Modes().ResetScaleALSN);

  // An oscillogram kind button sets the modes.
  int sent = 0;
  als.OnSendWords = [&] { ++sent; };
  test::Named<QAbstractButton>(als, "SpeedButton7")->click();
  EXPECT_EQ(engine->Modes().FilterOnALSN, 1);
  EXPECT_EQ(als.OscALSN().Model.Title, OscTitleALSN(TOscKind::Filtered));
  test::Named<QAbstractButton>(als, "SpeedButton6")->click();
  EXPECT_EQ(engine->Modes().DetectALSN, 1);
  EXPECT_EQ(engine->Modes().FilterOnALSN, 0);
  EXPECT_EQ(sent, 2);

  // A legend check box of the graph stores the series' visibility.
  const int trcSeries = als.Graph().Model.FindSeries("Ген. ТРЦ");
  ASSERT_GE(trcSeries, 0);
  als.Graph().Model.SetVisible(trcSeries, false);
  als.Graph().Model.OnLegendCheck(trcSeries, false);
  EXPECT_FALSE(engine->Modes().ShowTRCInALS);

  // The spectrum's amplitude track bar never reaches its end.
  TTabSpectrumView& spec = *views->Spectrum();
  Render(spec, "spectrum");
  const QList<QSlider*> sliders = spec.findChildren<QSlider*>();
  const auto ampl = std::find_if(sliders.begin(), sliders.end(), [](QSlider* s) {
    return s->orientation() == Qt::Vertical && s->maximum() == 1000;
  });
  ASSERT_NE(ampl, sliders.end());
  (*ampl)->setValue(1000);
  EXPECT_EQ(tabs.Spectrum().AmplitudePosition(), 999);
  EXPECT_EQ((*ampl)->value(), 999);
  // The other controls reach the model too: both logarithmic scales and the
  // oscillogram's time span.
  const bool amplLog = tabs.Spectrum().AmplitudeLog(), frqLog = tabs.Spectrum().FrequencyLog();
  const QList<QCheckBox*> logs = spec.findChildren<QCheckBox*>();
  ASSERT_EQ(logs.size(), 2);
  for (QCheckBox* log : logs) log->click();
  EXPECT_NE(tabs.Spectrum().AmplitudeLog(), amplLog);
  EXPECT_NE(tabs.Spectrum().FrequencyLog(), frqLog);
  const auto span = std::find_if(sliders.begin(), sliders.end(), [](QSlider* s) { return s->maximum() == 5000; });
  ASSERT_NE(span, sliders.end());
  const int shown = (*span)->value();
  (*span)->setValue(1234);
  EXPECT_EQ(tabs.Spectrum().DisplayTime(), 1234);
  (*span)->setValue(shown);
  // The SAUT codes as the oscillogram's source: 5 s of code words.
  QComboBox* source = spec.findChild<QComboBox*>();
  ASSERT_NE(source, nullptr);
  source->setCurrentIndex(1);
  EXPECT_EQ(tabs.Spectrum().Source(), 1);
  Feed(2);
  spec.Refresh();
  EXPECT_EQ(spec.Osc().Model.Series(0).Count(), static_cast<std::size_t>(std::lround(5 * signals::kSautCodeRate)));
  EXPECT_NEAR(spec.Osc().Model.Series(0).X.back(), 5000, 0.1);

  // SAUT: no points, no paging.
  TTabSAUTView& saut = *views->Saut();
  Render(saut, "saut");
  for (const char* b : {"sbBeginSAUT", "sbPrevSAUT", "sbNextSAUT", "sbEndSAUT"})
    EXPECT_FALSE(test::Named<QAbstractButton>(saut, b)->isEnabled()) << b;
  // A point handed to the tab shows in its table, its labels and its chart.
  const TSautPoint p = test::OneLoopSautPoint(12.5f);
  tabs.Saut().NewPoint(p);
  saut.Refresh();
  EXPECT_FALSE(saut.Grid()->item(1, 2)->text().isEmpty());
  EXPECT_GT(saut.Chart().Model.Series(1).Count(), 0u);
  EXPECT_TRUE(HasContent(Render(saut, "saut-point")));

  // The trip's markers: none yet; a new one is listed and chosen.
  TTabMarkersView& markers = *views->Markers();
  Render(markers, "markers");
  EXPECT_EQ(markers.List()->count(), 0);
  auto* add = markers.findChild<QPushButton*>("sbtNewMarkerUser");
  ASSERT_NE(add, nullptr);
  add->click();
  ASSERT_EQ(markers.List()->count(), 1);
  EXPECT_EQ(markers.List()->currentRow(), 0);
  // Its line whole in the list's part (257 px, wider for a longer line).
  Render(markers, "markers-one");
  const QString line = markers.List()->item(0)->text();
  EXPECT_LE(markers.List()->fontMetrics().horizontalAdvance(line), markers.List()->viewport()->width())
      << line.toStdString();
  engine->StopCapture(kStopOperator);
}

// Each tab names its parts in the system's own words: its caption, charts,
// axes, boxes, buttons and hints, read from the shown view.
TEST_F(TabViews, EachTabShowsItsOwnTexts) {
  struct Case {
    TTabView* view;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {views->Als(),
       {"Автоматическая локомотивная сигнализация", "Осциллограмма тока АЛСН", "Время, мс", "Ток, А", "Автомасштаб",
        "Нф", "Ф", "Ог", engine->Modes().ALS_EN ? "Графики токов АЛС" : "График тока АЛС", "Точки графика", "Отображать графики по ОРДИНАТЕ или по ВРЕМЕНИ (F6)",
        "Ток АЛСН", "Ток АЛС-ЕН", "Допуск АЛСН", "Допуск АЛС-ЕН", "Метки", "Чередов. КПТ", "Ген. ТРЦ", "Изо. стыки",
        "Километры", "Пикеты"}},
      {views->Joints(),
       {"Система регистрации изолирующих стыков", "Ответ УОИС правого рельса", "Ответ УОИС левого рельса",
        "Ордината, км", "Уровень сигнала УОИС, %", "Масштаб правого графика СОИС", "Масштаб левого графика СОИС",
        "Логарифмический", "Фильтр.", "Без учёта движ.", "Автоподстройка", "Правых СТЫКОВ",
        "Левых СТЫКОВ", "Температура приём.УОИС", "Порог / сигнал: 0,74", "Км", "Пикеты"}},
      {views->Spectrum(),
       {"Спектр сигнала с приёмных катушек", "Осциллограмма сигнала с приёмных катушек", "Отсчёты", "мс",
        "Спектрограмма сигнала с приёмных катушек", "Амплитуда, отсчёты", "Частота, Гц", "Логарифмический", "Спектр"}},
      {views->Markers(),
       {" Метки оператора", "Список меток оператора", "Текстовое сообщение", "Звуковое сообщение",
        " Установить новую метку оператора", " Удалить выбранную метку оператора ", " Записать звуковое сообщение ",
        " Прослушать звуковое сообщение ", " Удалить звуковое сообщение ", "Текущее время: 00 мин 00 сек"}},
      {views->Magnet(),
       {"Магнитограммы", "Магнитограмма правого рельса", "Магнитограмма левого рельса", "Ордината, км",
        "Магнитная  индукция,  мТл", "Магнитная  индукция,  Гс", "Без учёта движ.", "Отображать на графике:",
        "Расстояние, отображаемое на графике", "1500 м.", "Очистить", "Модуль", "Коорд. X", "Коорд. Y", "Коорд. Z",
        "Порог", "Км", "Пикеты"}},
  };
  for (const Case& c : cases) {
    Render(*c.view, "texts");
    const std::set<std::string> shown = test::WindowTexts(*c.view);
    for (const std::string& t : c.texts) EXPECT_TRUE(shown.count(t)) << c.view->windowTitle().toStdString() << ": " << t;
  }
  // What the joints tab keeps without showing: the receiver's boost and frequency.
  EXPECT_FALSE(views->Joints()->BoostLabel()->isVisibleTo(views->Joints()));
  EXPECT_FALSE(views->Joints()->FrequencyLabel()->isVisibleTo(views->Joints()));

  // "Без учёта движ." of the magnetic field only while the recording pauses
  // (a capture starts paused until the car moves); a switch resends the
  // synchroniser's word.
  QCheckBox* byTime = views->Magnet()->DrawingByTimeBox();
  views->Magnet()->Refresh();
  EXPECT_TRUE(byTime->isEnabled());  // no capture: no recording either
  ASSERT_TRUE(engine->StartCapture());
  Feed(60);
  views->Magnet()->Refresh();
  EXPECT_EQ(byTime->isEnabled(), engine->AutoPause() != engine->ManualPause());
  EXPECT_FALSE(byTime->isEnabled());  // the fed car moves: recording
  engine->StopCapture(kStopOperator);
}

// The graphs over ordinate take their bottom labels from their kilometre
// and picket marks, as the ALS graph does, at every size of the car's
// screens (where no mark is in view, a tick names the marks it lies beyond,
// as "5км,4пк+14м"): the ТРЦ graph, both joints charts and both
// magnetic-field charts.
TEST_F(TabViews, OrdinateGraphsAreLabelledByTheirKilometreAndPicketMarks) {
  ASSERT_TRUE(engine->StartCapture());
  Feed(120);
  struct Case {
    TTabView* view;
    TTabChart* chart;
    const TOrdinateTrace* trace;
    const TTabSeries* km;
    const TTabSeries* pickets;
  };
  TLiveTabs& t = views->Tabs();
  const std::vector<Case> cases = {
      {views->Trc(), &views->Trc()->Graph(), &t.Trc().Trace, &t.Trc().Km, &t.Trc().Pickets},
      {views->Joints(), &views->Joints()->Chart(0), &t.Joints().Trace, &t.Joints().Charts[0].Km,
       &t.Joints().Charts[0].Pickets},
      {views->Joints(), &views->Joints()->Chart(1), &t.Joints().Trace, &t.Joints().Charts[1].Km,
       &t.Joints().Charts[1].Pickets},
      {views->Magnet(), &views->Magnet()->Chart(0), &t.Magnet().Trace, &t.Magnet().Charts[0].Km,
       &t.Magnet().Charts[0].Pickets},
      {views->Magnet(), &views->Magnet()->Chart(1), &t.Magnet().Trace, &t.Magnet().Charts[1].Km,
       &t.Magnet().Charts[1].Pickets},
  };
  const QRegularExpression km("^-?\\d+км,\\dпк\\+\\d{1,2}м$");
  int markLabels = 0;
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    for (const Case& c : cases) {
      const std::string name = c.view->windowTitle().toStdString() + " " + std::to_string(size.width());
      c.view->resize(size);
      c.view->show();
      QApplication::processEvents();
      c.view->Refresh();
      TChartWidget* widget = nullptr;
      for (TChartWidget* w : c.view->findChildren<TChartWidget*>())
        if (w->Model() == &c.chart->Model) widget = w;
      ASSERT_NE(widget, nullptr) << name;
      widget->replot(QCustomPlot::rpImmediateRefresh);
      ASSERT_GE(c.trace->Count(), 2u) << name;
      EXPECT_GE(testing::TicksInRange(*widget, axLeft).size(), 2) << name;
      const QCPRange shown = widget->PlotAxis(axBottom)->range();
      std::set<std::string> kms, marks;
      for (const TTabSeries* s : {c.km, c.pickets})
        for (std::size_t k = 0; k < s->X.size(); ++k)
          if (shown.contains(s->X[k])) (s == c.km ? kms : marks).insert(s->Labels[k]);
      const QStringList ticks = testing::TicksInRange(*widget, axBottom);
      ASSERT_GE(ticks.size(), 2) << name;
      for (const QString& tick : ticks) {
        const std::string label = tick.toStdString();
        const bool mark = kms.count(label) || marks.count(label);
        markLabels += mark;
        EXPECT_TRUE(mark || km.match(tick).hasMatch()) << name << ": " << label;
      }
      // Every kilometre post in view is named.
      for (const std::string& k : kms) EXPECT_TRUE(ticks.contains(QString::fromStdString(k))) << name << ": " << k;
      // The magnetic field shows the chosen length behind the car.
      if (c.view == views->Magnet()) {
        const double from = *c.trace->OrdinateAt(shown.lower), to = *c.trace->OrdinateAt(shown.upper);
        EXPECT_NEAR(to - from, engine->Sets().DMPScreenKm, 0.1) << name;
      }
    }
  }
  // The marks label the axes wherever they are in view.
  EXPECT_GT(markLabels, 0);
  engine->StopCapture(kStopOperator);
}

// The ALS graph over ordinate takes its bottom labels from the marks of
// the kilometre posts and, between them, of the pickets.
TEST_F(TabViews, TheALSGraphOverOrdinateIsLabelledByItsKilometreAndPicketMarks) {
  ASSERT_TRUE(engine->StartCapture());
  TTabALSView& als = *views->Als();
  TAlsGraphModel& graph = views->Tabs().Als().Graph();
  auto shown = [&](const QSize& Size) {
    als.resize(Size);
    als.show();
    QApplication::processEvents();
    als.Refresh();
    TChartWidget* widget = nullptr;
    for (TChartWidget* w : als.findChildren<TChartWidget*>())
      if (w->Model() == &als.Graph().Model) widget = w;
    EXPECT_NE(widget, nullptr);
    if (widget) widget->replot(QCustomPlot::rpImmediateRefresh);
    return widget;
  };
  Feed(4);
  if (graph.Options().DrawingByTime) als.TimeWayChange();
  ASSERT_FALSE(graph.Options().DrawingByTime);
  for (int i = 0; i < 150; ++i) FeedOne();
  ASSERT_FALSE(graph.Km.Empty());
  ASSERT_FALSE(graph.Pickets.Empty());
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    TChartWidget* widget = shown(size);
    ASSERT_NE(widget, nullptr);
    const QCPRange range = widget->PlotAxis(axBottom)->range();
    std::set<std::string> kms, pickets;
    for (std::size_t k = 0; k < graph.Km.X.size(); ++k)
      if (range.contains(graph.Km.X[k])) kms.insert(graph.Km.Labels[k]);
    for (std::size_t k = 0; k < graph.Pickets.X.size(); ++k)
      if (range.contains(graph.Pickets.X[k])) pickets.insert(graph.Pickets.Labels[k]);
    ASSERT_FALSE(kms.empty());
    const QStringList ticks = testing::TicksInRange(*widget, axBottom);
    ASSERT_GE(ticks.size(), 3);
    for (const QString& t : ticks) {
      const std::string label = t.toStdString();
      EXPECT_TRUE(kms.count(label) || pickets.count(label)) << label;
    }
    // Every kilometre post in view is named.
    for (const std::string& k : kms) EXPECT_TRUE(ticks.contains(QString::fromStdString(k))) << k;
  }
  engine->StopCapture(kStopOperator);
}

}  // namespace
}  // namespace orb
