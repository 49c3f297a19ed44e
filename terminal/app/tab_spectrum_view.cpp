#include "terminal/app/tab_spectrum_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace orb {

namespace {
// Rows of the carriers' labels over the spectrum.
constexpr int kNominalLabelRows = 5;
// The oscillogram's plot at least this high, so that its labels stand apart.
constexpr int kOscPlotHeight = 100;
// The upper panel (oscillogram) opens this high; the spectrum takes the rest.
constexpr int kOscPanelHeight = 193;
// The spectrum's plot never less high than this (its title, its axis caption
// and its labels readable at 1280 x 800).
constexpr int kSpectrumPlotHeight = 150;

// The upper panel: it asks for its designed height; the splitter gives the
// rest to the spectrum.
class TOscPanel : public QWidget {
 public:
  QSize sizeHint() const override { return {QWidget::sizeHint().width(), kOscPanelHeight}; }
};
}  // namespace

TTabSpectrumView::TTabSpectrumView(TSpectrumTabModel& Model, QWidget* parent)
    : TOscillogramTabView(Model.Osc, "Отсчёты", "мс", parent), fModel(Model) {
  setWindowTitle("Спектр сигнала с приёмных катушек");

  auto* oscBox = new TOscPanel;
  auto* ov = Marginless<QVBoxLayout>(oscBox);
  auto* oscBar = new QHBoxLayout;
  fTime = MakeSlider(Qt::Horizontal, 1, 5000, fModel.DisplayTime(), oscBox);
  fSource = new QComboBox(oscBox);
  fSource->addItems({"АЛС и ТРЦ", "Коды САУТ-Ц (ЦМ)"});
  fSource->setCurrentIndex(fModel.Source());
  oscBar->addWidget(fTime, 1);
  oscBar->addWidget(fSource);
  TChartWidget* osc = MakeChart(fOsc, oscBox);
  osc->SetMinimumPlotHeight(kOscPlotHeight);
  ov->addWidget(osc, 1);
  ov->addLayout(oscBar);

  TChartModel& s = fSpectrum.Model;
  s.LegendVisible = false;
  s.Title = "Спектрограмма сигнала с приёмных катушек";
  s.Axis(axLeft).Title = "Амплитуда, отсчёты";
  s.Axis(axBottom).Title = "Частота, Гц";
  TChartSeries bars = ChartSeries("Спектр", TSeriesKind::Bars, 0x800000);
  fSpectrum.Bind(fModel.Bars, bars);
  // The nominal carriers label the top axis.
  TChartSeries nominal = ChartSeries("", TSeriesKind::Points, 0x0000FF);
  nominal.XAxis = axTop;
  nominal.ShowInLegend = false;
  const int marks = fSpectrum.Bind(fModel.Nominal, nominal);
  TChartAxis& top = s.Axis(axTop);
  top.LabelStyle = TAxisLabelStyle::SeriesLabels;
  top.LabelSeries = marks;
  top.LabelBold = true;
  // The carriers lie close on the frequency axis (25, 50 and 75 Hz; 420 and
  // 480 Hz): each is named, in rows above the plot where they crowd.
  top.LabelRows = kNominalLabelRows;
  top.Visible = true;
  top.Grid = false;

  auto* specBox = new QWidget;
  auto* grid = Marginless<QGridLayout>(specBox);
  fAmpl = MakeSlider(Qt::Vertical, 1, 1000, fModel.AmplitudePosition(), specBox);
  fAmpl->setInvertedAppearance(true);
  fAmplLog = new QCheckBox("Логарифмический", specBox);
  fAmplLog->setChecked(fModel.AmplitudeLog());
  fFrqMin = MakeSlider(Qt::Horizontal, 0, 1000, fModel.FrequencyMinPosition(), specBox);
  fFrqMax = MakeSlider(Qt::Horizontal, 0, 1000, fModel.FrequencyMaxPosition(), specBox);
  fFrqLog = new QCheckBox("Логарифмический", specBox);
  fFrqLog->setChecked(fModel.FrequencyLog());
  grid->addWidget(fAmpl, 0, 0);
  TChartWidget* spectrum = MakeChart(fSpectrum, specBox);
  spectrum->SetMinimumPlotHeight(kSpectrumPlotHeight);
  grid->addWidget(spectrum, 0, 1, 1, 3);
  grid->addWidget(fAmplLog, 1, 0);
  grid->addWidget(fFrqMin, 1, 1);
  grid->addWidget(fFrqMax, 1, 2);
  grid->addWidget(fFrqLog, 1, 3);
  grid->setRowStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);

  // Each control sets its value in the model and the tab draws again.
  auto redraw = [this](auto Set) {
    return [this, Set](auto Value) {
      (fModel.*Set)(Value);
      Refresh();
    };
  };
  using M = TSpectrumTabModel;
  connect(fAmpl, &QSlider::valueChanged, this, redraw(&M::SetAmplitudePosition));
  connect(fFrqMin, &QSlider::valueChanged, this, redraw(&M::SetFrequencyMinPosition));
  connect(fFrqMax, &QSlider::valueChanged, this, redraw(&M::SetFrequencyMaxPosition));
  connect(fTime, &QSlider::valueChanged, this, redraw(&M::SetDisplayTime));
  connect(fAmplLog, &QCheckBox::toggled, this, redraw(&M::SetAmplitudeLog));
  connect(fFrqLog, &QCheckBox::toggled, this, redraw(&M::SetFrequencyLog));
  connect(fSource, &QComboBox::currentIndexChanged, this, [this](int i) { fModel.SetSource(i); });

  auto* whole = new QSplitter(Qt::Vertical);
  whole->addWidget(oscBox);
  whole->addWidget(specBox);
  // The oscillogram keeps its height when the window grows; the spectrum
  // takes what is left.
  whole->setStretchFactor(0, 0);
  whole->setStretchFactor(1, 1);
  whole->setChildrenCollapsible(false);
  SetViewLayout(this, whole);
  Refresh();
}

void TTabSpectrumView::Refresh() {
  SetSliderQuietly(fAmpl, fModel.AmplitudePosition());
  SetSliderQuietly(fFrqMin, fModel.FrequencyMinPosition());
  SetSliderQuietly(fFrqMax, fModel.FrequencyMaxPosition());
  SetSliderQuietly(fTime, fModel.DisplayTime());
  SetCheckedQuietly(fAmplLog, fModel.AmplitudeLog());
  SetCheckedQuietly(fFrqLog, fModel.FrequencyLog());
  if (fSource->currentIndex() != fModel.Source()) {
    const QSignalBlocker block(fSource);
    fSource->setCurrentIndex(fModel.Source());
  }
  fAmpl->setToolTip(QText(fModel.AmplitudeHint()));
  fFrqMin->setToolTip(QText(fModel.FrequencyMinHint()));
  fFrqMax->setToolTip(QText(fModel.FrequencyMaxHint()));
  fTime->setToolTip(QText(fModel.TimeHint()));
  fOsc.Sync();
  TChartModel& s = fSpectrum.Model;
  s.BeginUpdate();
  fSpectrum.Sync();
  // The log axes are set once their ranges lie above 0.
  auto log = [&s](int axis, bool on) {
    if (s.Axis(axis).Logarithmic != on) s.SetLogarithmic(axis, on);
  };
  fSpectrum.SetRange(axLeft, fModel.Amplitude());
  log(axLeft, fModel.AmplitudeLog());
  for (int axis : {axBottom, axTop}) {
    fSpectrum.SetRange(axis, fModel.Frequency());
    log(axis, fModel.FrequencyLog());
  }
  s.EndUpdate();
}

}  // namespace orb
