#include "terminal/app/tab_als_view.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/format.h"
#include "terminal/core/code_eval.h"

namespace orb {
namespace {

constexpr int kScaleMax = 50;
// The plots at least this high, so that their labels stand apart: each
// oscillogram's under its title and above its time axis ("Время, мс"), and
// the current graph's (the chart, with its title, axis and legend, above
// its 170 px), all of it on the narrower screen's page.
constexpr int kOscPlotHeight = 75;
constexpr int kGraphPlotHeight = 100;
// The splitters' handles: thin, so that the page fits the narrower screen.
constexpr int kSplitterHandle = 3;

// A reading in a row: its caption, its value and its warning.
void AddReading(QHBoxLayout* Row, const char* Caption, QLabel*& Value, QLabel*& Warn) {
  Row->addWidget(new QLabel(Caption));
  Value = new QLabel;
  Warn = new QLabel;
  Row->addWidget(Value);
  Row->addWidget(Warn);
}

// The code grid's colour box and the frame of an interval out of its limit.
class TCodeGridDelegate : public TNoFocusDelegate {
 public:
  using TNoFocusDelegate::TNoFocusDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TNoFocusDelegate::paint(painter, option, index);
    const std::string text = index.data().toString().toStdString();
    if (index.column() == 0 && !text.empty()) {
      const QRect box(option.rect.right() - 40, option.rect.top() + 2, 38, option.rect.height() - 4);
      switch (CodeColorBox(text)) {
        case TCodeColorBox::Yellow: painter->fillRect(box, Qt::yellow); break;
        case TCodeColorBox::YellowRed:
          painter->fillRect(box, Qt::yellow);
          painter->fillRect(QRect(box.left(), box.center().y(), box.width(), box.height() / 2), Qt::red);
          break;
        case TCodeColorBox::Green: painter->fillRect(box, QColor(0, 213, 0)); break;
        default: painter->fillRect(box, Qt::white); break;
      }
      painter->setPen(Qt::black);
      painter->drawRect(box);
    }
    if (index.column() == 2 && IntervalOutOfLimit(text)) {
      painter->setPen(QPen(Qt::red, 3));
      painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    }
  }
};

void SetLabel(QLabel* l, const std::string& text, bool red) {
  l->setText(QText(text));
  l->setStyleSheet(red ? "color: red;" : "color: navy;");
}

}  // namespace

TTabALSView::TTabALSView(TAlsTabModel& Model, TSets& Sets, TModes& Modes, QWidget* parent)
    : TTabView(parent), fModel(Model), fSets(Sets), fModes(Modes) {
  setWindowTitle("Автоматическая локомотивная сигнализация");
  setAttribute(Qt::WA_DeleteOnClose, false);

  // --- The oscillograms (left) and the values (right).
  auto* oscs = new QSplitter(Qt::Vertical);
  oscs->setHandleWidth(kSplitterHandle);
  oscs->addWidget(MakeOsc(fOscALSN, fModel.OscALSN(), true));
  oscs->addWidget(MakeOsc(fOscALSEN, fModel.OscALSEN(), false));

  auto* values = new QWidget;
  auto* v = new QVBoxLayout(values);
  auto* freqRow = new QHBoxLayout;
  fFreqButton = MakeToolButton("", "Рабочая частота АЛСН (F5)", false, values);
  connect(fFreqButton, &QToolButton::clicked, this, [this] {
    if (OnFrequency) OnFrequency();
  });
  freqRow->addWidget(new QLabel("Частота АЛСН, Гц:"));
  freqRow->addWidget(fFreqButton);
  freqRow->addWidget(new QLabel("Измеренная:"));
  fFreq = new QLabel;
  freqRow->addWidget(fFreq);
  fTraction = new QLabel;
  freqRow->addWidget(fTraction);
  freqRow->addStretch();
  v->addLayout(freqRow);

  auto* currentRow = new QHBoxLayout;
  AddReading(currentRow, "АЛСН, А:", fCurrent, fWarn);
  AddReading(currentRow, "С/Ш, дБ:", fSNR, fSNRWarn);
  currentRow->addStretch();
  v->addLayout(currentRow);

  fTiming = new QLabel;
  v->addWidget(fTiming);
  std::vector<std::string> h;
  for (const std::string& t : ALSNGridHeaders()) h.push_back(t);
  fGridALSN = MakeGrid(1, 8, h, values);
  fGridALSN->setItemDelegate(new TCodeGridDelegate(fGridALSN));
  fGridALSN->setMaximumHeight(70);
  // Every column in view, "Инт.3" and "Цикл" too, at the narrower screen.
  fGridALSN->horizontalHeader()->setStretchLastSection(false);
  fGridALSN->horizontalHeader()->setMinimumSectionSize(40);
  fGridALSN->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  fGridALSN->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fGridALSN->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    // Wide enough for every header whole: the oscillograms beside it give way.
    int need = 2 * fGridALSN->frameWidth() +
               (fGridALSN->verticalHeader()->isHidden() ? 0 : fGridALSN->verticalHeader()->sizeHint().width());
    for (int c = 0; c < fGridALSN->columnCount(); ++c) need += fGridALSN->horizontalHeader()->sectionSizeHint(c);
    fGridALSN->setMinimumWidth(need);
  }
  v->addWidget(fGridALSN);

  fPartsEN = new QWidget(values);
  auto* en = Marginless<QVBoxLayout>(fPartsEN);
  auto* enRow = new QHBoxLayout;
  AddReading(enRow, "АЛС-ЕН, А:", fCurrentEN, fWarnEN);
  enRow->addStretch();
  en->addLayout(enRow);
  fHeaderEN = new QLabel;
  en->addWidget(fHeaderEN);
  fGridALSEN = MakeGrid(1, 5, {"", "", "", "", ""}, fPartsEN);
  fGridALSEN->setMaximumHeight(70);
  en->addWidget(fGridALSEN);
  v->addWidget(fPartsEN);
  v->addStretch();

  auto* top = new QSplitter(Qt::Horizontal);
  top->addWidget(oscs);
  top->addWidget(values);

  // --- The graph.
  TAlsGraphModel& g = fModel.Graph();
  TChartModel& m = fGraph.Model;
  m.Title = fModel.GraphTitle();
  m.Axis(axLeft).Title = "Ток, А";
  m.Axis(axLeft).MinTickSpacing = m.Axis(axRight).MinTickSpacing = kTabTickSpacing;
  const int bars = m.AddAxis(TAxisSide::Right, false);
  m.SetAxisRange(bars, 0, 100);
  const int alsn = fGraph.Bind(g.ALSN, ChartSeries("Ток АЛСН", TSeriesKind::Line, kColorALSN));
  const int alsen = fGraph.Bind(g.ALS_EN, ChartSeries("Ток АЛС-ЕН", TSeriesKind::Line, kColorALSEN, axRight));
  fCurrentSeries = {alsn, alsen};
  auto limit = [&](TTabSeries& s, const char* title, TChartColor c, int axis, bool legend) {
    TChartSeries cs = ChartSeries(title, TSeriesKind::FastLine, c, axis);
    cs.Width = 2;
    cs.ShowInLegend = legend;
    return fGraph.Bind(s, cs);
  };
  fLimitALSN = limit(g.LimitMin, "Допуск АЛСН", 0x0000FF, axLeft, true);
  limit(g.LimitMax, "Допуск АЛСН", 0x0000FF, axLeft, false);
  fLimitALSEN = limit(g.LimitMinEN, "Допуск АЛС-ЕН", 0x00FFFF, axRight, true);
  limit(g.LimitMaxEN, "Допуск АЛС-ЕН", 0x00FFFF, axRight, false);
  for (auto [s, title, colour] : {std::tuple{&g.Markers, "Метки", TChartColor(0xFF00FF)},
                                  std::tuple{&g.KPT, "Чередов. КПТ", TChartColor(0x008000)}}) {
    TChartSeries cs = ChartSeries(title, TSeriesKind::Bars, colour, bars);
    cs.BarWidthPercent = 2;
    cs.LabelsVisible = true;
    // The number (the КПТ pair) beside its bar, where the bar does not hide it.
    cs.LabelBesideBar = true;
    fGraph.Bind(*s, cs);
  }
  TChartSeries trc = ChartSeries("Ген. ТРЦ", TSeriesKind::Points, 0x800080);
  trc.Pointer = true;
  trc.LabelsVisible = true;
  fTRCSeries = fGraph.Bind(g.TRC, trc);
  fJointSeries = fGraph.Bind(g.Joints, ChartSeries("Изо. стыки", TSeriesKind::Points, 0x000080));
  TChartSeries km = ChartSeries("Километры", TSeriesKind::Points, 0);
  km.ShowInLegend = false;
  fKm = fGraph.Bind(g.Km, km);
  TChartSeries pk = km;
  pk.Title = "Пикеты";
  fPickets = fGraph.Bind(g.Pickets, pk);
  fGraph.OnActiveChanged = [this](TTabSeries& s, bool on) { GraphLegendChanged(s, on); };

  // The graph with its two controls in a column on its right.
  auto* graphBox = new QWidget;
  auto* gv = Marginless<QHBoxLayout>(graphBox);
  auto* gbar = new QVBoxLayout;
  fTimeWay = MakeToolButton("Ордината", "Отображать графики по ОРДИНАТЕ или по ВРЕМЕНИ (F6)", true, graphBox);
  // F6 is the main window's command (one key, one action): the program adds
  // that action to this tab too, so that it works in the tab's own window.
  connect(fTimeWay, &QToolButton::clicked, this, [this] { TimeWayChange(); });
  auto* points = new QCheckBox("Точки графика", graphBox);
  points->setChecked(true);
  ShowPointers(fGraph, fCurrentSeries, true);
  connect(points, &QCheckBox::toggled, this, [this](bool on) { ShowPointers(fGraph, fCurrentSeries, on); });
  gbar->addWidget(fTimeWay);
  gbar->addWidget(points);
  gbar->addStretch();
  auto* graph = MakeChart(fGraph, graphBox);
  graph->SetMinimumPlotHeight(kGraphPlotHeight);
  gv->addWidget(graph, 1);
  gv->addLayout(gbar);
  m.OnZoom = [this] { fModel.Graph().SetZoomed(true, fModel.Processing().Graph()); };
  m.OnUndoZoom = [this] { fModel.Graph().SetZoomed(false, fModel.Processing().Graph()); };

  auto* whole = new QSplitter(Qt::Vertical);
  whole->setHandleWidth(kSplitterHandle);
  whole->addWidget(top);
  whole->addWidget(graphBox);
  whole->setStretchFactor(1, 1);
  SetViewLayout(this, whole);

  for (int k = 0; k < 2; ++k) {
    SetCheckedQuietly(fAuto[k], k == 0 ? fModes.AutoScaleALSN : fModes.AutoScaleALS_EN);
    ApplyOscScale(k == 0);
  }
  Refresh();
}

QWidget* TTabALSView::MakeOsc(TTabChart& Chart, TTabSeries& Series, bool First) {
  const int k = First ? 0 : 1;
  BindOscillogram(Chart, Series, "Ток, А", "Время, мс");
  // The chart with its controls in a column on its right: "Автомасштаб",
  // the kind buttons and the hand scale, so that the chart has the height.
  auto* box = new QWidget;
  auto* row = Marginless<QHBoxLayout>(box);
  TChartWidget* chart = MakeChart(Chart, box);
  chart->SetMinimumPlotHeight(kOscPlotHeight);
  row->addWidget(chart, 1);
  auto* side = new QVBoxLayout;
  fAuto[k] = new QCheckBox("Автомасштаб", box);
  side->addWidget(fAuto[k]);
  auto* kinds = new QHBoxLayout;
  fKinds[k] = new QButtonGroup(box);
  const char* texts[] = {"Нф", "Ф", "Ог"};
  const char* hints[] = {"Без фильтрации", "После фильтрации", "Огибающая"};
  // "Нф", "Ф", "Ог" of the ALSN and of the second oscillogram.
  const char* names[2][3] = {{"SpeedButton3", "SpeedButton7", "SpeedButton6"},
                             {"SpeedButton8", "SpeedButton9", "SpeedButton10"}};
  for (int i = 0; i < 3; ++i) {
    QToolButton* b = MakeToolButton(texts[i], hints[i], true, box);
    b->setObjectName(names[k][i]);
    fKinds[k]->addButton(b, i);
    kinds->addWidget(b);
  }
  fKinds[k]->button(0)->setChecked(true);
  if (!First) fKinds[k]->button(2)->setEnabled(false);
  kinds->addStretch();
  side->addLayout(kinds);
  fScale[k] = MakeSlider(Qt::Vertical, 1, kScaleMax, 1, box);
  fScale[k]->setInvertedAppearance(true);
  side->addWidget(fScale[k], 1, Qt::AlignHCenter);
  row->addLayout(side);

  connect(fAuto[k], &QCheckBox::toggled, this, [this, First, k](bool on) {
    (First ? fModes.AutoScaleALSN : fModes.AutoScaleALS_EN) = on;
    const int i = TractionIndex(fSets);
    const bool en = !First && fModel.SecondOscIsALSEN() && fModes.FilterOnALS_EN == 1;
    const double hi = en ? fSets.MaxCurr_EN : fSets.MaxCurr[i];
    SetSliderQuietly(fScale[k], OscScalePosition(hi, fScale[k]->maximum()));
    ApplyOscScale(First);
  });
  connect(fScale[k], &QSlider::valueChanged, this, [this, First] { ApplyOscScale(First); });
  connect(fKinds[k], &QButtonGroup::idClicked, this, [this, First](int id) {
    if (First)
      SetOscKindALSN(fModes, static_cast<TOscKind>(id));
    else
      SetOscKindALSEN(fModes, static_cast<TOscKind>(id));
    ApplyOscScale(First);
    if (OnSendWords) OnSendWords();
  });
  return box;
}

void TTabALSView::ApplyOscScale(bool First) {
  const int k = First ? 0 : 1;
  TChartModel& m = (First ? fOscALSN : fOscALSEN).Model;
  const bool automatic = fAuto[k]->isChecked();
  fScale[k]->setVisible(!automatic);
  const TOscKind kind = static_cast<TOscKind>(std::max(0, fKinds[k]->checkedId()));
  m.Title = First ? OscTitleALSN(kind) : OscTitleALSEN(fModel.SecondOscIsALSEN(), kind);
  if (automatic) {
    m.SetAxisAutomatic(axLeft);
  } else {
    const TAxisRange r = OscManualRange(fScale[k]->maximum(), fScale[k]->value(), First && fModes.DetectALSN == 1);
    m.SetAxisRange(axLeft, r.Min, r.Max);
  }
  m.Changed(TChartChange::Structure);
}

void TTabALSView::GraphLegendChanged(TTabSeries& s, bool on) {
  TAlsGraphModel& g = fModel.Graph();
  if (&s == &g.TRC) fModes.ShowTRCInALS = on;
  if (&s == &g.Joints) fModes.ShowJointInALS = on;
  if (&s == &g.Markers) fModes.ShowMarkersInALS = on;
  if (&s == &g.KPT) fModes.ShowKPTInALS = on;
  // An upper limit follows its lower one.
  if (&s == &g.LimitMin) g.LimitMax.Active = on;
  if (&s == &g.LimitMinEN) g.LimitMaxEN.Active = on;
  if (OnModesChanged) OnModesChanged();
}

void TTabALSView::TimeWayChange() {
  TAlsGraphModel& g = fModel.Graph();
  g.TimeWayChange(fModel.Processing().Graph());
  fModes.DrawingByTimeALS = g.Options().DrawingByTime;
  Refresh();
}

void TTabALSView::Refresh() {
  TAlsGraphModel& g = fModel.Graph();
  // A start ticks both "Автомасштаб" boxes.
  for (int k = 0; k < 2; ++k) {
    const bool automatic = k == 0 ? fModes.AutoScaleALSN : fModes.AutoScaleALS_EN;
    if (fAuto[k]->isChecked() == automatic) continue;
    SetCheckedQuietly(fAuto[k], automatic);
    ApplyOscScale(k == 0);
  }
  fFreqButton->setText(QString::number(fSets.SelectHz));
  fFreq->setText(QText(fModel.FrequencyText()));
  fTraction->setText(QText(TractionText(fSets.TractionLocomotive)));
  SetLabel(fCurrent, fModel.CurrentLabel().Text, fModel.CurrentLabel().Red);
  SetLabel(fWarn, fModel.CurrentLabel().Warn, true);
  SetLabel(fCurrentEN, fModel.CurrentLabelEN().Text, fModel.CurrentLabelEN().Red);
  SetLabel(fWarnEN, fModel.CurrentLabelEN().Warn, true);
  SetLabel(fSNR, fModel.SNRLabel().Text, fModel.SNRLabel().Red);
  fSNRWarn->setText(fModel.SNRLabel().WarnVisible ? QText(SNRWarningText(fSets.MinSNR_ALSN)) : QString());
  fSNRWarn->setStyleSheet("color: red;");
  fTiming->setText(QText(fModel.TimingCaption()));
  SetGridRow(fGridALSN, 0, fModel.ALSNRow());
  fPartsEN->setVisible(g.Options().ALS_EN);
  fHeaderEN->setText(QText(fModel.ALSENCaption()));
  QStringList h;
  for (const std::string& t : fModel.ALSENHeaders()) h << QText(t);
  fGridALSEN->setHorizontalHeaderLabels(h);
  SetGridRow(fGridALSEN, 0, fModel.ALSENRow());
  fKinds[1]->button(1)->setEnabled(true);
  fKinds[1]->button(0)->setEnabled(fModes.ALS_EN);
  // Without ALS-EN the second oscillogram is the filtered ALSN ("Ф" down),
  // titled so; the first one is the raw ALSN.
  if (!fModes.ALS_EN && fKinds[1]->checkedId() != static_cast<int>(TOscKind::Filtered)) {
    fKinds[1]->button(static_cast<int>(TOscKind::Filtered))->setChecked(true);
    SetOscKindALSEN(fModes, TOscKind::Filtered);
    ApplyOscScale(false);
    if (OnSendWords) OnSendWords();
  }
  // The second oscillogram is titled by the measurement it holds (the one
  // of the last start), whatever the switches did since.
  const TOscKind secondKind = static_cast<TOscKind>(std::max(0, fKinds[1]->checkedId()));
  if (fOscALSEN.Model.Title != OscTitleALSEN(fModel.SecondOscIsALSEN(), secondKind)) ApplyOscScale(false);

  TChartModel& m = fGraph.Model;
  m.BeginUpdate();
  m.Title = fModel.GraphTitle();
  fGraph.Sync();
  m.Axis(axBottom).Title = g.BottomCaption();
  m.Axis(axRight).Visible = g.Options().ALS_EN;
  // The legend names the limits, the TRC generators and the joints of the
  // measurements chosen.
  for (auto [series, shown] : {std::pair{fLimitALSN, g.Options().ALSN}, std::pair{fLimitALSEN, g.Options().ALS_EN},
                               std::pair{fTRCSeries, g.Options().TRC}, std::pair{fJointSeries, g.Options().IzS}})
    if (m.Series(series).ShowInLegend != shown) {
      m.EditSeries(series).ShowInLegend = shown;
      m.Changed(TChartChange::Structure);
    }
  const bool byTime = g.Options().DrawingByTime;
  if ((m.Axis(axBottom).LabelStyle == TAxisLabelStyle::SeriesLabels) == byTime)
    UseMarkLabels(m, fKm, fPickets, byTime ? nullptr : &g.Trace);
  fTimeWay->setChecked(!byTime);
  fGraph.SetRange(axLeft, g.Left());
  fGraph.SetRange(axRight, g.Right());
  if (!fGraph.SetRange(axBottom, g.Bottom())) m.SetAxisAutomatic(axBottom);
  m.EndUpdate();
  fOscALSN.Sync();
  fOscALSEN.Sync();
  RescaleOscOnRequest(true);
  RescaleOscOnRequest(false);
}

void TTabALSView::RescaleOscOnRequest(bool First) {
  const int k = First ? 0 : 1;
  bool& request = First ? fModes.ResetScaleALSN : fModes.ResetScaleALS_EN;
  const TTabSeries& s = First ? fModel.OscALSN() : fModel.OscALSEN();
  if (!request || fAuto[k]->isChecked() || s.Empty()) return;
  const double peak = std::max(std::abs(s.MaxY()), std::abs(s.MinY()));
  if (!(peak > 0)) return;  // nothing to scale by yet
  request = false;
  // A tenth above the peak, in whole amperes of the scale.
  SetSliderQuietly(fScale[k], OscScalePosition(peak * 1.1, fScale[k]->maximum()));
  ApplyOscScale(First);
}

}  // namespace orb
