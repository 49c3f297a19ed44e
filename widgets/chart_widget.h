// The chart facade: TChartWidget shows a TChartModel (platform/chart_model.h),
// which core code fills. Every chart of the programs goes through here.
//
//   TChartModel& model = tab.Chart();           // owned by the core, filled by it
//   auto* chart = new TChartWidget(parent);
//   chart->SetModel(&model);                    // follows the model from now on
//   model.OnClick = [&](double x, double y) { tab.GoTo(x); };
//   model.OnZoom / OnUndoZoom                   // rubber band: drag right-down zooms,
//                                               // drag left (or up-left) undoes the zoom
//   QImage img = RenderChart(model, {1200, 400});   // protocols and captures
//
// Changes of the model repaint the chart once per batch (queued, so many
// changes in one event cost one repaint); overlay changes (SetOverlayX) repaint
// only the overlay layer over the cached series. The model's Title is drawn
// over the plot. The legend, in rows under the plot (never over a series),
// shows a check box per series (ShowInLegend); a click toggles the series'
// Visible and calls OnLegendCheck. Labels taken from a mark series are
// thinned where neighbours would overlap (or, with LabelRows, put into rows
// away from the plot). The mouse wheel calls OnWheel, a click OnClick with the bottom
// and left axis values, a double click OnDoubleClick.
//
// Lines are drawn straight from the model's columns: in each pixel column a
// run of points of one colour becomes one vertical stroke from its lowest to
// its highest point, joined to the next run, so a million points cost about a
// plot width's worth of strokes and every extreme stays visible; where points
// are sparse this is the exact polyline. A NaN breaks the line. Where runs of
// several colours share a column, each run keeps its own stroke (no colour is
// lost to another).
#pragma once

#include <qcustomplot.h>

#include <QImage>
#include <QRect>
#include <QSet>
#include <QSize>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/chart_model.h"

class QRubberBand;

namespace orb {

class TSeriesPlottable;

// The QColor of a TColor (0x00BBGGRR).
QColor ChartColorToQColor(TChartColor color);

class TChartWidget : public QCustomPlot {
  Q_OBJECT
 public:
  explicit TChartWidget(QWidget* parent = nullptr);
  ~TChartWidget() override;

  // The model shown (not owned; it must outlive the widget or be replaced
  // first; null shows nothing). With follow, the widget is the model's view
  // listener (a model has one) until another model is set or the widget
  // goes; without, it shows the model as it is when painted.
  void SetModel(TChartModel* model, bool follow = true);
  TChartModel* Model() const { return model_; }

  // Brings axes, series and overlay up to the model now (a repaint does it
  // by itself).
  void SyncNow();
  // Repaints only the overlay layer.
  void ReplotOverlay();

  // The chart as an image of the given size.
  QImage RenderImage(const QSize& size);

  // Print mode, for pictures in documents: the legend, without its box,
  // shows the shown series only, each by its sample without a check box, in
  // as many rows as the chart's width needs; every axis gets at least three
  // ticks (an axis
  // labelled by marks with fewer than three in view gets value ticks, named by
  // its LabelProvider when it has one); a value axis whose range ends where a
  // series' drawing reaches is widened by a twentieth on that side, so no line
  // lies on the frame.
  void SetPrintMode(bool on);

  // The pan mode (the trip chart): a left press is a click at once (OnClick,
  // no rubber band); a drag with the right button moves the bottom axis
  // along: OnPan with the range now shown while it moves, OnPanEnd when the
  // button is let go.
  void SetPanMode(bool on) { panMode_ = on; }
  std::function<void(double min, double max)> OnPan;
  std::function<void()> OnPanEnd;

  // The axis of QCustomPlot that shows a model axis (tests, special drawing).
  QCPAxis* PlotAxis(int modelAxis) const;

  // From now on the widget is never laid out shorter than a plot of this
  // height needs with its title, axes and legend around it (its minimum
  // height follows what stands around the plot at the widget's width).
  void SetMinimumPlotHeight(int pixels);
  // A horizontal model axis labelled by marks (SeriesLabels) whose labels
  // that would overlap stand in further rows away from the plot instead of
  // being left out: every mark named.
  void SetStackedLabels(int modelAxis) { stackedAxes_.insert(modelAxis); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void ModelChanged(TChartChange change);
  void RebuildStructure();
  void SyncAxes();
  void SyncOverlay();
  void SyncLegendAndTitle();
  void SyncPrintLegend();
  // Print mode: widens a value axis' range where a shown series reaches its end.
  void PadValueRange(int modelAxis, double& lo, double& hi) const;
  void LegendClicked(QCPAbstractLegendItem* item);
  bool OverLegend(const QPointF& pos) const;
  void KeepPlotHeight();
  // Fewer ticks on an axis too short for its MinTickSpacing.
  // Each returns whether a tick count changed.
  bool SpaceTicks();
  bool SpaceTicksOf(int modelAxis);
  // A vertical axis' title as the plot's height holds it: longer than the
  // plot, it is broken into two lines at the blank nearest its middle.
  QString FittedLabel(int modelAxis) const;
  // After a layout: each title fitted to the plot's new height; true when
  // one changed.
  bool FitLabels();
  static constexpr int kUsualTickCount = 5;

  TChartModel* model_ = nullptr;
  bool follow_ = false;
  std::uint64_t structureVersion_ = 0;
  std::uint64_t dataVersion_ = 0;
  std::uint64_t overlayVersion_ = 0;
  std::vector<QCPAxis*> axes_;  // by model axis index
  std::vector<TSeriesPlottable*> plottables_;
  QCPLayer* labelLayer_ = nullptr;  // the series' labels, over their lines
  // The places of the labels drawn in the current drawing of the chart, of
  // every series: a label is never put where it would touch one of them.
  std::vector<QRectF> placedLabels_;
  std::vector<QCPItemStraightLine*> overlayItems_;
  QCPLayer* overlayLayer_ = nullptr;
  QCPTextElement* title_ = nullptr;  // the model's Title over the plot
  bool legendPlaced_ = false;         // the legend's row is in the layout
  bool print_ = false;
  QPen screenLegendPen_;
  int minPlot_ = 0;
  QSize tickedSize_;  // the plot's size its ticks were last placed for
  QSet<int> stackedAxes_;
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressPos_;
  QRubberBand* band_ = nullptr;
  bool panMode_ = false;
  bool panning_ = false;
  QPoint panLast_;
};

// Renders a model into an image of the given size without showing anything
// (protocols, report images), in print mode when asked. Main thread only.
QImage RenderChart(TChartModel& model, const QSize& size, bool print = false);

}  // namespace orb
