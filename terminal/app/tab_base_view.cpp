/*
 * Supplies the parts the tab views are put together from and the helpers that carry model state
 * into their controls. The views write to the same sliders and boxes whose signals change the
 * model, so the quiet setters compare first and then block signals; without that a refresh would
 * come back as an operator's change. The chart helpers edit a chart's model in place, and those
 * that alter marks or pointers announce one structural change after their edits.
 */
#include "terminal/app/tab_base_view.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace orb {

void TTabView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
}

// The option is const, so the flags are cleared on a copy. Only the drawing changes: the selection
// itself stays and is painted again once the grid has the focus. An option without a widget is
// painted as it came.
void TNoFocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o(option);
  const QWidget* view = option.widget;
  if (view && !view->hasFocus() && (o.state & QStyle::State_Selected)) {
    o.state &= ~QStyle::State_Selected;
    o.state &= ~QStyle::State_HasFocus;
  }
  QStyledItemDelegate::paint(painter, o, index);
}

QTableWidget* MakeGrid(int Rows, int Columns, const std::vector<std::string>& Headers, QWidget* parent) {
  auto* g = new QTableWidget(Rows, Columns, parent);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A view does not own its delegate, so the grid is made its parent and deletes it.
  g->setItemDelegate(new TNoFocusDelegate(g));
  g->verticalHeader()->setVisible(false);
  if (Headers.empty()) {
    g->horizontalHeader()->setVisible(false);
  } else {
    QStringList h;
    for (const std::string& t : Headers) h << QText(t);
    g->setHorizontalHeaderLabels(h);
  }
  g->horizontalHeader()->setStretchLastSection(true);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Columns; ++c) g->setItem(r, c, new QTableWidgetItem);
  return g;
}

void SetCell(QTableWidget* Grid, int Row, int Column, const std::string& Text) {
  // Texts beyond the grid are dropped, so SetGridRow may be given a longer row: with 3 columns,
  // five texts fill cells 0 to 2.
  if (Row >= Grid->rowCount() || Column >= Grid->columnCount()) return;
  QTableWidgetItem* item = Grid->item(Row, Column);
  if (!item) {
    item = new QTableWidgetItem;
    Grid->setItem(Row, Column, item);
  }
  const QString t = QText(Text);
  if (item->text() != t) item->setText(t);
}

QSlider* MakeSlider(Qt::Orientation Orientation, int Min, int Max, int Value, QWidget* parent) {
  auto* s = new QSlider(Orientation, parent);
  // The range goes first because setValue clamps to the range in force: 300 against Qt's default
  // of 0 to 99 would end as 99.
  s->setRange(Min, Max);
  s->setValue(Value);
  return s;
}

QToolButton* MakeToolButton(const QString& Text, const QString& Hint, bool Checkable, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(Text);
  b->setToolTip(Hint);
  b->setCheckable(Checkable);
  return b;
}

void SetSliderQuietly(QSlider* Slider, int Value) {
  if (Slider->value() == Value) return;
  const QSignalBlocker block(Slider);
  Slider->setValue(Value);
}

void SetCheckedQuietly(QCheckBox* Box, bool Checked) {
  if (Box->isChecked() == Checked) return;
  const QSignalBlocker block(Box);
  Box->setChecked(Checked);
}

TChartWidget* MakeChart(TTabChart& Chart, QWidget* parent) {
  auto* w = new TChartWidget(parent);
  // The widget gets the address of the model, not a copy, so the TTabChart must not move while the
  // widget shows it.
  w->SetModel(&Chart.Model);
  w->setMinimumSize(200, 120);
  return w;
}

void BindOscillogram(TTabChart& Chart, TTabSeries& Series, const char* Left, const char* Bottom) {
  Chart.Model.Title = Series.Title;
  Chart.Model.LegendVisible = false;
  Chart.Model.Axis(axLeft).Title = Left;
  Chart.Model.Axis(axLeft).MinTickSpacing = kTabTickSpacing;
  Chart.Model.Axis(axBottom).Title = Bottom;
  Chart.Bind(Series, ChartSeries("", TSeriesKind::FastLine, 0x800000));
}

void SetViewLayout(QWidget* View, QWidget* Main, QLayout* Controls) {
  auto* layout = new QVBoxLayout(View);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(Main, 1);
  if (Controls) layout->addLayout(Controls);
}

void ShowPointers(TTabChart& Chart, const std::vector<int>& Series, bool On) {
  for (int s : Series) Chart.Model.EditSeries(s).Pointer = On;
  Chart.Model.Changed(TChartChange::Structure);
}

// Both modes write each label field, so repeated calls can switch back and forth with nothing left
// over. A caller that wants another label style must set it after this call.
void UseMarkLabels(TChartModel& Model, int KmSeries, int PicketSeries, const TOrdinateTrace* Trace) {
  TChartAxis& a = Model.Axis(axBottom);
  a.LabelStyle = Trace ? TAxisLabelStyle::SeriesLabels : TAxisLabelStyle::Value;
  a.LabelSeries = Trace ? KmSeries : -1;
  a.MinorLabelSeries = Trace ? PicketSeries : -1;
  a.LabelProvider = nullptr;
  // The provider keeps the pointer and follows it later, so the trace must live until a call with
  // a null Trace drops it.
  if (Trace) a.LabelProvider = [Trace](double x) { return Trace->Label(x); };
  // The marks' own texts are the axis labels: none of them in the plot.
  for (int s : {KmSeries, PicketSeries}) Model.EditSeries(s).LabelsVisible = false;
  Model.Changed(TChartChange::Structure);
}

}  // namespace orb
