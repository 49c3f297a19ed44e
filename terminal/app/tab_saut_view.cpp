/*
 * Builds the SAUT page and keeps it in step with its model. The constructor lays out the loop
 * table, parameters, paging buttons and memo on the left and the oscillogram with its scales on
 * the right, then lets Refresh fill them. Paging and the length controls write to the model first
 * and call Refresh after, so the widgets show what the model made of the input.
 */
#include "terminal/app/tab_saut_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/table_headers.h"

namespace orb {
namespace {

// Taken by carrier index when the series are bound. If kSAUTCarriers grew without new entries
// here, the added ones would silently be 0.
constexpr TChartColor kCarrierColors[kSAUTCarriers] = {0x0000C0, 0x008000, 0xC00000, 0x008080, 0x800080};

}  // namespace

// Model and Modes are kept by reference and used by the signal handlers, so both must outlive the
// view.
TTabSAUTView::TTabSAUTView(TSautTabModel& Model, TModes& Modes, QWidget* parent)
    : TTabView(parent), fModel(Model), fModes(Modes) {
  setWindowTitle("Система автоматического управления торможением");

  // --- The point: table, parameters, navigation, decoded data.
  auto* data = new QWidget;
  auto* dv = Marginless<QVBoxLayout>(data);
  fGrid = MakeGrid(kSAUTCarriers, 5,
                   {"Частота, кГц", "Шлейф", "Измеренная\n частота\n несущей, кГц", "Ток,  А", "Длина\nшлейфа, м"},
                   data);
  fGrid->verticalHeader()->setDefaultSectionSize(22);
  for (int c = 0; c < 5; ++c) fGrid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
  KeepHeaderTextsWhole(fGrid);
  dv->addWidget(fGrid);
  auto* params = new QGridLayout;
  // Caption i belongs to entry i of the model's Labels(), which Refresh copies by index. A new
  // parameter needs a caption, a higher loop bound and a larger fLabels together.
  const char* captions[] = {"Время проследования:", "Ордината шлейфа, км:", "Скорость проследования, км/ч:",
                            "Расстояние между началами шлейфов, м:", "Длина блок-участка, м:",
                            "Огранич. скорости, км/ч:", "Спрямлённый уклон, %:"};
  for (int i = 0; i < 7; ++i) {
    params->addWidget(new QLabel(captions[i]), i, 0);
    fLabels[static_cast<std::size_t>(i)] = new QLabel;
    params->addWidget(fLabels[static_cast<std::size_t>(i)], i, 1);
  }
  dv->addLayout(params);
  auto* nav = new QHBoxLayout;
  const char* glyphs[] = {"|<", "<", ">", ">|"};
  const char* hints[] = {"Первый шлейф САУТ", "К предыдущему шлейфу САУТ", "К следующему шлейфу САУТ",
                         "Последний шлейф САУТ"};
  const char* names[] = {"sbBeginSAUT", "sbPrevSAUT", "sbNextSAUT", "sbEndSAUT"};
  for (int i = 0; i < 4; ++i) {
    fNav[static_cast<std::size_t>(i)] = MakeToolButton(glyphs[i], hints[i], false, data);
    fNav[static_cast<std::size_t>(i)]->setObjectName(names[i]);
    nav->addWidget(fNav[static_cast<std::size_t>(i)]);
    // The index is the command: button 2, ">", sends the TSautNavigation of value 2. The three
    // arrays, that enum and the setEnabled calls in Refresh must share one order.
    connect(fNav[static_cast<std::size_t>(i)], &QToolButton::clicked, this, [this, i] {
      fModel.Navigate(static_cast<TSautNavigation>(i));
      Refresh();
    });
  }
  fNavLabel = new QLabel;
  nav->addWidget(fNavLabel);
  nav->addStretch();
  dv->addLayout(nav);
  fMemo = new QPlainTextEdit(data);
  fMemo->setReadOnly(true);
  dv->addWidget(fMemo, 1);

  // --- The oscillogram.
  TChartModel& m = fChart.Model;
  m.Title = "Осциллограмма токов в шлейфах САУТ";
  m.Axis(axBottom).Title = "Длина, м";
  m.Axis(axLeft).Title = "Ток, А";
  for (int k = 0; k < kSAUTCarriers; ++k)
    fChart.Bind(fModel.Series[static_cast<std::size_t>(k)], ChartSeries("", TSeriesKind::FastLine, kCarrierColors[k]));
  auto* graph = new QWidget;
  auto* gv = Marginless<QVBoxLayout>(graph);
  auto* row = new QHBoxLayout;
  row->addWidget(MakeChart(fChart, graph), 1);
  fScale = MakeSlider(Qt::Vertical, 0, 10, fModel.ScalePosition(), graph);
  fScale->setInvertedAppearance(true);
  fScale->setToolTip("Масштаб тока");
  row->addWidget(fScale);
  gv->addLayout(row, 1);
  auto* lengthRow = new QHBoxLayout;
  fManual = new QCheckBox(graph);
  fManual->setChecked(fModes.SAUTGraphBottomAxisManual);
  fLength = MakeSlider(Qt::Horizontal, 2, fModel.ManualLengthMax(), fModes.SAUTGraphBottomAxisMax, graph);
  fLength->setTickInterval(5);
  fLength->setTickPosition(QSlider::TicksBelow);
  lengthRow->addWidget(fManual);
  lengthRow->addWidget(fLength, 1);
  gv->addLayout(lengthRow);
  OnSignal(fScale, &QSlider::valueChanged, [this](int p) { fModel.SetCurrentScalePosition(p); });
  // Either control sends both values: ticking the box with the bar at 12 passes (true, 12).
  // Connected after the initial state is set, so building the controls does not call it.
  auto length = [this] {
    fModel.SetManualLength(fManual->isChecked(), fLength->value());
    Refresh();
  };
  connect(fManual, &QCheckBox::toggled, this, length);
  connect(fLength, &QSlider::valueChanged, this, length);

  auto* whole = new QSplitter(Qt::Horizontal);
  whole->addWidget(data);
  whole->addWidget(graph);
  whole->setStretchFactor(1, 1);
  SetViewLayout(this, whole);
  // Comes last because Refresh uses the widgets made above without null checks.
  Refresh();
}

void TTabSAUTView::Refresh() {
  const TSautTabModel::TGrid& g = fModel.Grid();
  for (int r = 0; r < kSAUTCarriers; ++r) SetGridRow(fGrid, r, g[static_cast<std::size_t>(r)]);
  for (std::size_t i = 0; i < fLabels.size(); ++i) fLabels[i]->setText(QText(fModel.Labels()[i]));
  QString memo;
  for (const std::string& l : fModel.Memo()) memo += QText(l) + '\n';
  // Setting the text again would reset the cursor and scroll position, so an unchanged memo is
  // left alone.
  if (fMemo->toPlainText() != memo) fMemo->setPlainText(memo);
  fNavLabel->setText(QText(fModel.NavigationLabel()));
  const TSautButtons b = fModel.Buttons();
  fNav[0]->setEnabled(b.Begin);
  fNav[1]->setEnabled(b.Prev);
  fNav[2]->setEnabled(b.Next);
  fNav[3]->setEnabled(b.End);
  fManual->setText(QText(fModel.ManualLengthCaption()));
  // The length track bar only for the hand-set length, up to the longest
  // detection interval of the settings.
  if (fLength->maximum() != fModel.ManualLengthMax()) {
    // Lowering the maximum can move the bar: from 40 it goes to 30 when the maximum becomes 30.
    // Unblocked, that would emit valueChanged, and the length handler would call Refresh from
    // within Refresh.
    const QSignalBlocker block(fLength);
    fLength->setMaximum(fModel.ManualLengthMax());
  }
  fLength->setVisible(fModes.SAUTGraphBottomAxisManual);
  fChart.Model.BeginUpdate();
  fChart.Sync();
  fChart.SetRange(axBottom, fModel.Bottom());
  fChart.SetRange(axLeft, fModel.Left());
  fChart.Model.EndUpdate();
}

}  // namespace orb
