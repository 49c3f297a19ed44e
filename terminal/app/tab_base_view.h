// What the terminal's live tab views share: a view brings itself up to its
// model on Refresh (after the engine's frames, and whenever it is shown);
// grids never show their selection while they have no focus; texts of the
// models become Qt texts; charts are the chart facade over a TTabChart.
#pragma once

#include <QLabel>
#include <QSlider>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QWidget>
#include <string>
#include <vector>

#include "terminal/core/tab_chart.h"
#include "widgets/chart_widget.h"
#include "widgets/layouts.h"

class QCheckBox;
class QLayout;
class QToolButton;

namespace orb {

class TTabView : public QWidget {
 public:
  explicit TTabView(QWidget* parent = nullptr) : QWidget(parent) {}
  // Shows the model as it is now.
  virtual void Refresh() = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  // Sender's Signal hands its values to Set (the model's change), and the
  // view shows the model then (slots run in the order they were connected).
  template <class Sender, class Signal, class Fn>
  void OnSignal(Sender* From, Signal Sig, Fn Set) {
    connect(From, Sig, this, Set);
    connect(From, Sig, this, &TTabView::Refresh);
  }
};

// A grid's selected cells are drawn as plain cells while the grid has no focus.
class TNoFocusDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

inline QString QText(const std::string& s) { return QString::fromStdString(s); }

// A read-only grid of rows x columns with the column captions (none: no
// header) and the no-focus selection painting.
QTableWidget* MakeGrid(int Rows, int Columns, const std::vector<std::string>& Headers, QWidget* parent);
// Sets a cell's text (a missing item is made).
void SetCell(QTableWidget* Grid, int Row, int Column, const std::string& Text);
template <class Row>
void SetGridRow(QTableWidget* Grid, int RowIndex, const Row& Texts) {
  int c = 0;
  for (const auto& t : Texts) SetCell(Grid, RowIndex, c++, t);
}

QSlider* MakeSlider(Qt::Orientation Orientation, int Min, int Max, int Value, QWidget* parent);
QToolButton* MakeToolButton(const QString& Text, const QString& Hint, bool Checkable, QWidget* parent);
// Sets a control's state without running its handlers.
void SetSliderQuietly(QSlider* Slider, int Value);
void SetCheckedQuietly(QCheckBox* Box, bool Checked);

// A chart widget showing the tab chart's model.
TChartWidget* MakeChart(TTabChart& Chart, QWidget* parent);
// An oscillogram on the chart: the series' title as the chart's, no legend,
// the axes' titles, Series drawn as a dark red line.
void BindOscillogram(TTabChart& Chart, TTabSeries& Series, const char* Left, const char* Bottom);

// A tab view led by the oscillogram of its model's Series (the axes titled
// Left and Bottom).
class TOscillogramTabView : public TTabView {
 public:
  TTabChart& Osc() { return fOsc; }

 protected:
  TOscillogramTabView(TTabSeries& Series, const char* Left, const char* Bottom, QWidget* parent)
      : TTabView(parent) {
    BindOscillogram(fOsc, Series, Left, Bottom);
  }
  TTabChart fOsc;
};
// The value ticks of a tab's short plots stand at least this far apart.
inline constexpr int kTabTickSpacing = 30;
// The view's layout within thin margins: Main taking the height, Controls
// (if any) under it.
void SetViewLayout(QWidget* View, QWidget* Main, QLayout* Controls = nullptr);
// Pointers (squares) on the points of the given series, or not.
void ShowPointers(TTabChart& Chart, const std::vector<int>& Series, bool On);
// Over ordinate (a Trace): the bottom axis takes its labels from the marks,
// the kilometre posts of KmSeries and between them the pickets of
// PicketSeries (in a smaller font); where no mark is in view its ticks name
// the ordinate there in km. Without a Trace: plain numbers.
void UseMarkLabels(TChartModel& Model, int KmSeries, int PicketSeries, const TOrdinateTrace* Trace);

}  // namespace orb
