/*
 * Builds a chart with its side controls for each rail and a common row of controls below them. The
 * constructor binds the model's series once and keeps the numbers of the mark series, so that the
 * bottom axis can later switch between time and ordinate. What the operator changes goes to the
 * model first, and Refresh then reads charts, texts and states back from it. The joint circle is
 * timed here: Refresh starts a one-shot timer, and its timeout has the model hide the shape.
 */
#include "terminal/app/tab_joints_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace orb {
namespace {

// This goes to the slider as its maximum and to SetLevelScale beside the position, so both must
// use the same number.
constexpr int kLevelMax = 100;
// How long a joint's circle stays lit.
constexpr int kBlinkMs = 1000;

}  // namespace

// The model, settings and modes are kept by reference, and the axis labels also hold the address
// of the model's Trace, so they must outlive the view's use of them. In the per-rail arrays index
// 0 is the right rail and 1 the left.
TTabJointsView::TTabJointsView(TJointsTabModel& Model, TSets& Sets, const TModes& Modes, QWidget* parent)
    : TTabView(parent), fModel(Model), fSets(Sets), fModes(Modes) {
  setWindowTitle("Система регистрации изолирующих стыков");

  auto* charts = new QSplitter(Qt::Vertical);
  const char* rails[2] = {"Ответ УОИС правого рельса", "Ответ УОИС левого рельса"};
  for (int r = 0; r < 2; ++r) {
    const auto k = static_cast<std::size_t>(r);
    TSoisChart& c = fModel.Charts[k];
    TTabChart& ch = fCharts[k];
    ch.Model.Title = rails[r];
    ch.Model.Axis(axLeft).Title = "Уровень сигнала УОИС, %";
    ch.Model.Axis(axBottom).Title = fModes.DrawingByTimeUOIS ? "Время, мин:сек" : "Ордината, км";
    ch.Bind(c.Signal, ChartSeries("", TSeriesKind::FastLine, 0x800000));
    ch.Bind(c.HoldLo, ChartSeries("", TSeriesKind::FastLine, 0x0000FF));
    ch.Bind(c.HoldHi, ChartSeries("", TSeriesKind::FastLine, 0x0080FF));
    TChartSeries bars = ChartSeries("", TSeriesKind::Bars, 0x800000);
    bars.BarWidthPercent = 0.5;
    ch.Bind(c.Joints, bars);
    // One template serves both mark series. Bind returns the number of the series in the chart,
    // which UseMarkLabels needs at each later switch of the axis.
    TChartSeries km = ChartSeries("", TSeriesKind::Points, 0);
    km.ShowInLegend = false;
    const int kmSeries = ch.Bind(c.Km, km);
    fKmSeries[k] = kmSeries;
    fPicketSeries[k] = ch.Bind(c.Pickets, km);
    // Over ordinate the axis is labelled by the kilometre and picket marks.
    if (fModes.DrawingByTimeUOIS) {
      ch.Model.Axis(axBottom).LabelStyle = TAxisLabelStyle::DateTime;
    } else {
      UseMarkLabels(ch.Model, kmSeries, fPicketSeries[k], &fModel.Trace);
    }

    auto* box = new QWidget;
    auto* row = Marginless<QHBoxLayout>(box);
    row->addWidget(MakeChart(ch, box), 1);
    auto* side = new QVBoxLayout;
    fLevel[k] = MakeSlider(Qt::Vertical, 0, kLevelMax, 0, box);
    // A vertical slider normally has its maximum at the top; inverted, position 0 is at the top
    // and 100 at the bottom.
    fLevel[k]->setInvertedAppearance(true);
    fLevel[k]->setToolTip(r == 0 ? "Масштаб правого графика СОИС" : "Масштаб левого графика СОИС");
    fLog[k] = new QCheckBox("Логарифмический", box);
    fCounts[k] = new QLabel(box);
    fShapes[k] = new QLabel(box);
    // Refresh draws the circle with a corner radius of 8 px, half of this size; change the two
    // together.
    fShapes[k]->setFixedSize(16, 16);
    side->addWidget(new QLabel(r == 0 ? "Правых СТЫКОВ" : "Левых СТЫКОВ", box));
    side->addWidget(fCounts[k]);
    side->addWidget(fShapes[k]);
    side->addWidget(fLevel[k], 1);
    side->addWidget(fLog[k]);
    // The filtered or the raw level of the rail.
    fFilter[k] = new QCheckBox("Фильтр.", box);
    // The state is set before the signal is connected. Otherwise a ticked box would run Refresh
    // here, while the threshold controls that Refresh writes to do not exist yet.
    fFilter[k]->setChecked(fModel.Filtering(r));
    side->addWidget(fFilter[k]);
    OnSignal(fFilter[k], &QCheckBox::toggled, [this, r](bool on) { fModel.SetFiltering(r, on); });
    // A joint's circle blinks for a moment.
    fBlink[k] = new QTimer(this);
    fBlink[k]->setSingleShot(true);
    fBlink[k]->setInterval(kBlinkMs);
    connect(fBlink[k], &QTimer::timeout, this, [this, r] {
      fModel.HideShape(r);
      Refresh();
    });
    row->addLayout(side);
    charts->addWidget(box);
    // The slider and the log box share this handler. It reads both controls itself, so it does not
    // matter which of them sent the signal. The range must be applied before the log switch, which
    // is accepted or refused by it.
    auto level = [this, r, k] {
      TSoisChart& c = fModel.Charts[k];
      c.Log = fLog[k]->isChecked();
      fModel.SetLevelScale(r, fLevel[k]->value(), kLevelMax);
      // A log axis needs a range above 0; it is refused otherwise.
      fCharts[k].SetRange(axLeft, c.Level);
      // The box is unticked quietly because its toggled signal would enter this same handler
      // again.
      if (!fCharts[k].Model.SetLogarithmic(axLeft, c.Log)) SetCheckedQuietly(fLog[k], false);
      Refresh();
    };
    connect(fLevel[k], &QSlider::valueChanged, this, level);
    connect(fLog[k], &QCheckBox::toggled, this, level);
  }

  auto* controls = new QHBoxLayout;
  fThreshold = MakeSlider(Qt::Horizontal, 0, 100, fModel.ThresholdPosition(), this);
  fThresholdText = new QLabel(this);
  fAuto = new QCheckBox("Автоподстройка", this);
  fAuto->setChecked(fSets.ModeUOR.AutoHold);
  fDouble = new QCheckBox("Двойной порог", this);
  fDouble->setChecked(fSets.ModeUOR.DoubleHold);
  fTerm = new QLabel(this);
  fByTime = new QCheckBox("Без учёта движ.", this);
  fByTime->setChecked(fModel.DrawingByTime());
  // The receiver's boost and frequency are kept, not shown.
  fBoost = new QLabel(this);
  fBoost->hide();
  fFrequency = new QLabel(this);
  fFrequency->hide();
  controls->addWidget(fByTime);
  controls->addWidget(fThresholdText);
  controls->addWidget(fThreshold, 1);
  controls->addWidget(fAuto);
  controls->addWidget(fDouble);
  fTermCaption = new QLabel("Температура приём.УОИС", this);
  controls->addWidget(fTermCaption);
  controls->addWidget(fTerm);
  controls->addWidget(fBoost);
  controls->addWidget(fFrequency);
  connect(fByTime, &QCheckBox::toggled, this, [this](bool on) {
    fModel.SetDrawingByTime(on);
    for (std::size_t k = 0; k < 2; ++k) {
      auto& bottom = fCharts[k].Model.Axis(axBottom);
      bottom.Title = on ? "Время, мин:сек" : "Ордината, км.";
      UseMarkLabels(fCharts[k].Model, fKmSeries[k], fPicketSeries[k], on ? nullptr : &fModel.Trace);
      // UseMarkLabels without a trace has just set the plain value style, so the time style has to
      // come after it.
      if (on) bottom.LabelStyle = TAxisLabelStyle::DateTime;
    }
    Refresh();
  });
  connect(fThreshold, &QSlider::valueChanged, this, [this](int p) {
    fModel.SetThresholdPosition(p);
    // A drag is written when the slider is let go; a key or a click at once.
    if (!fThreshold->isSliderDown() && fModel.SaveSettings) fModel.SaveSettings();
    Refresh();
  });
  // The moves of a drag have already reached the model, only the saving was put off. A drag from
  // 40 to 55 may report many positions but is written once, here.
  connect(fThreshold, &QSlider::sliderReleased, this, [this] {
    if (fModel.SaveSettings) fModel.SaveSettings();
  });
  OnSignal(fAuto, &QCheckBox::toggled, [this](bool on) { fModel.SetAutoHold(on); });
  OnSignal(fDouble, &QCheckBox::toggled, [this](bool on) { fModel.SetDoubleHold(on); });

  SetViewLayout(this, charts, controls);
  // By now all controls that Refresh touches exist. Called from a constructor, the virtual call
  // runs this class's own version.
  Refresh();
}

void TTabJointsView::Refresh() {
  for (std::size_t k = 0; k < 2; ++k) {
    const TSoisChart& c = fModel.Charts[k];
    fCounts[k]->setText(QText(fModel.Counts()[k]));
    fShapes[k]->setStyleSheet(fModel.Shapes()[k] ? "background: red; border-radius: 8px;"
                                                  : "background: transparent;");
    // The timer is started only when idle, so further refreshes do not prolong the light: with
    // refreshes at 0, 200 and 700 ms it still ends at about 1000 ms.
    if (fModel.Shapes()[k] && !fBlink[k]->isActive()) fBlink[k]->start();
    TTabChart& ch = fCharts[k];
    // New points and the left range go in as one bracketed update, with the range applied after
    // Sync.
    ch.Model.BeginUpdate();
    ch.Sync();
    ch.SetRange(axLeft, c.Level);
    ch.Model.EndUpdate();
  }
  // This must stay quiet: the slider's own handler would store the position again, save the
  // settings and call Refresh from within Refresh.
  SetSliderQuietly(fThreshold, fModel.ThresholdPosition());
  fThresholdText->setText(QText(fModel.ThresholdText()));
  fTerm->setText(QText(fModel.TermText()));
  fTermCaption->setVisible(fModel.TermVisible());
  fTerm->setVisible(fModel.TermVisible());
  fDouble->setVisible(fModel.DoubleHoldOffered());
  // The tick follows the model only while the double threshold is offered; a hidden box keeps its
  // last state.
  if (fDouble->isChecked() != fModel.DoubleHoldShown() && fModel.DoubleHoldOffered())
    SetCheckedQuietly(fDouble, fModel.DoubleHoldShown());
  // These two labels are hidden but still filled, because the view hands them out through
  // BoostLabel and FrequencyLabel.
  fBoost->setText(QText(fModel.BoostText()));
  fFrequency->setText(QText(fModel.FrequencyText()));
}

}  // namespace orb
