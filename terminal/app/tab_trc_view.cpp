/*
 * Builds the tonal track circuit page and fills it from its model. The oscillogram and the carrier
 * table share the upper half, and the graph of currents over ordinate lies below. The constructor
 * binds the model's series to the charts once; after that each Refresh rewrites the table rows and
 * syncs both charts. The point markers are the view's own setting and do not pass through the
 * model.
 */
#include "terminal/app/tab_trc_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

namespace orb {
namespace {

// The carriers' colours on the graph.
constexpr TChartColor kCarrierColors[kTonalCarriers] = {0x0000C0, 0x008000, 0xC00000, 0x008080,
                                                         0x800080, 0x808000, 0x404040, 0x0080FF};

// The oscillogram never narrower than this (a carrier's periods stay apart).
constexpr int kOscMinWidth = 560;

}  // namespace

// The model is kept by reference, and the address of its Trace goes to the axis labels, so it must
// outlive the view.
TTabTRCView::TTabTRCView(TTrcTabModel& Model, QWidget* parent)
    : TOscillogramTabView(Model.Osc, "Ток, А", "Время, мс", parent), fModel(Model) {
  setWindowTitle("Тональные рельсовые цепи");

  auto* gridBox = new QWidget;
  auto* gv = Marginless<QVBoxLayout>(gridBox);
  auto* captions = new QHBoxLayout;
  for (const char* c : {"Несущая\nчастота, Гц", "Измер. несущая\nчастота, Гц", "Модулирующая \nчастота, Гц",
                        "Ток тонального\nгенератора, А"})
    captions->addWidget(new QLabel(c));
  gv->addLayout(captions);
  // No header texts are passed, as the row of labels above the grid names the four columns.
  fGrid = MakeGrid(kTonalCarriers, 4, {}, gridBox);
  fGrid->verticalHeader()->setDefaultSectionSize(24);
  for (int c = 0; c < 4; ++c) fGrid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
  gv->addWidget(fGrid);

  // The oscillogram takes the larger share of the width, the table the rest.
  auto* top = new QSplitter(Qt::Horizontal);
  QWidget* oscChart = MakeChart(fOsc, top);
  oscChart->setMinimumWidth(kOscMinWidth);
  top->addWidget(oscChart);
  top->addWidget(gridBox);
  top->setStretchFactor(0, 3);
  top->setStretchFactor(1, 2);

  TChartModel& g = fGraph.Model;
  g.Title = "Графики распределения токов ТРЦ";
  g.Axis(axBottom).Title = "Ордината, км";
  g.Axis(axLeft).Title = "Ток, А";
  // The indices Bind returns are kept so that the points check box reaches the carrier curves
  // only, not the kilometre and picket marks bound below.
  for (int f = 0; f < kTonalCarriers; ++f)
    fCarrierSeries.push_back(
        fGraph.Bind(fModel.Carriers[static_cast<std::size_t>(f)], ChartSeries("", TSeriesKind::Line, kCarrierColors[f])));
  TChartSeries km = ChartSeries("", TSeriesKind::Points, 0);
  km.ShowInLegend = false;
  const int kmSeries = fGraph.Bind(fModel.Km, km);
  const int picketSeries = fGraph.Bind(fModel.Pickets, km);
  // The ordinate axis is labelled by the kilometre and picket marks.
  UseMarkLabels(g, kmSeries, picketSeries, &fModel.Trace);

  auto* graphBox = new QWidget;
  auto* bv = Marginless<QVBoxLayout>(graphBox);
  fPoints = new QCheckBox("Точки графиков", graphBox);
  connect(fPoints, &QCheckBox::toggled, this, [this](bool on) { ShowPointers(fGraph, fCarrierSeries, on); });
  bv->addWidget(fPoints);
  bv->addWidget(MakeChart(fGraph, graphBox), 1);

  auto* whole = new QSplitter(Qt::Vertical);
  whole->addWidget(top);
  whole->addWidget(graphBox);
  SetViewLayout(this, whole);
  // Needs the grid and the bound series, so it stays at the end.
  Refresh();
}

void TTabTRCView::Refresh() {
  const TTRCGrid& grid = fModel.Grid();
  for (int r = 0; r < kTonalCarriers; ++r) SetGridRow(fGrid, r, grid[static_cast<std::size_t>(r)]);
  fOsc.Model.BeginUpdate();
  fOsc.Sync();
  if (fModel.AutoScale())
    fOsc.Model.SetAxisAutomatic(axLeft);
  fOsc.Model.EndUpdate();
  fGraph.Model.BeginUpdate();
  fGraph.Sync();
  // The current range comes from the model after the series are synced; the ordinate range is not
  // set here.
  fGraph.SetRange(axLeft, fModel.Left());
  fGraph.Model.EndUpdate();
}

}  // namespace orb
