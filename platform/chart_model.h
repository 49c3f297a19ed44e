// Charts as data: what a chart shows, filled by core code (tab and view
// models, report builders) and shown by the chart widget of widgets/
// (TChartWidget) or rendered to an image (RenderChart). No Qt here.
//
// Usage:
//   TChartModel chart;
//   chart.Axis(axLeft).Title = "Ток, А";
//   chart.Axis(axBottom).LabelStyle = TAxisLabelStyle::DateTime;      // "hh:mm:ss"
//   int layer = chart.AddAxis(TAxisSide::Left, /*visible=*/false);     // hidden 0..100
//   chart.SetAxisRange(layer, 0, 100);
//   int alsn = chart.AddSeries({.Title = "Ток АЛСН", .Kind = TSeriesKind::Line, .Color = 6363156});
//   int marks = chart.AddSeries({.Title = "Метки", .Kind = TSeriesKind::Bars, .YAxis = layer,
//                                .Color = 0xFF00FF, .LabelsVisible = true, .BarWidthPercent = 2});
//   (designated initialisers follow the order of the fields in TChartSeries)
//   int km = chart.AddSeries({.Title = "Километры", .Kind = TSeriesKind::Points, .ShowInLegend = false});
//   chart.Axis(axBottom).LabelSeries = km;          // km texts become the bottom axis labels
//   chart.BeginUpdate();
//   chart.Add(alsn, x, y, /*color=*/198);           // a point in its own colour
//   chart.Add(alsn, x2, NAN);                       // a gap
//   chart.Assign(spectrum, std::move(xs), std::move(ys));   // wholesale replace
//   chart.EndUpdate();                              // one repaint for the batch
//   chart.SetOverlayX(0, navX);                     // moves the navigation bar only
//
// Colours are TColor values of the original programs: 0x00BBGGRR (red is the
// low byte). Y values are floats; NaN makes a gap in a line. X values are
// doubles (samples, km, ms, or TDateTime days for a date-time axis).
//
// Axis ranges: a zoomed axis shows its zoom range; else a fixed axis
// (Automatic false) shows Min..Max; else an automatic axis spans the visible
// series on it (Min..Max when there is nothing to span). EffectiveRange gives
// the result, so tests can check it without a widget.
//
// Events (the widget calls them; unset ones are skipped): OnClick, OnDoubleClick,
// OnWheel, OnLegendCheck (after the series' Visible changed), OnZoom and
// OnUndoZoom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orb {

using TChartColor = std::uint32_t;  // 0x00BBGGRR
// "No own colour": a point drawn in its series' colour.
inline constexpr TChartColor clChartDefault = 0xFF000000u;

// Well-known axes; AddAxis makes more (index 4 on).
inline constexpr int axLeft = 0;
inline constexpr int axRight = 1;
inline constexpr int axBottom = 2;
inline constexpr int axTop = 3;

enum class TAxisSide { Left, Right, Bottom, Top };
enum class TAxisLabelStyle {
  Value,         // numbers
  DateTime,      // X as TDateTime days, labelled by DateTimeFormat
  SeriesLabels,  // the labels of LabelSeries' points, at their positions
  Provider,      // LabelProvider(value) at the usual ticks
  None,          // no labels
};

struct TChartAxis {
  TAxisSide Side = TAxisSide::Left;
  bool Visible = true;
  std::string Title;
  bool Automatic = true;
  double Min = 0;
  double Max = 1;
  bool Logarithmic = false;
  bool Grid = true;
  TAxisLabelStyle LabelStyle = TAxisLabelStyle::Value;
  std::string DateTimeFormat = "hh:mm:ss";
  int LabelSeries = -1;   // for SeriesLabels
  // For SeriesLabels: a second mark series (pickets) whose labels fill the
  // room left between LabelSeries' ones.
  int MinorLabelSeries = -1;
  // For SeriesLabels on a top or bottom axis: rows of labels. A label that
  // would touch one already placed in a row goes into the next row, away
  // from the plot, so that close marks are all named; one that finds no
  // room in any row is left out. 1: one row.
  int LabelRows = 1;
  // For Value labels: the ticks stand at least this many pixels apart on
  // the axis as it is laid out (fewer ticks on a short axis); 0: the usual
  // number of ticks.
  int MinTickSpacing = 0;
  int LabelFontSize = 0;  // 0: the chart's font size
  bool LabelBold = false;
  std::function<std::string(double)> LabelProvider;
  // Set by a rubber-band zoom; cleared by UndoZoom.
  std::optional<std::pair<double, double>> ZoomRange;
};

enum class TSeriesKind {
  Line,            // a line through the points; per-point colours colour the segment ending at the point
  FastLine,        // the same, usually replaced wholesale (Assign); never has pointers or labels
  Bars,            // vertical bars from BarBase to y at x
  Points,          // pointers (when Pointer) and labels, no line
  HorizontalLine,  // a line across the whole width at LineY
};

enum class TChartPenStyle { Solid, Dash, Dot };

struct TChartSeries {
  std::string Title{};
  TSeriesKind Kind = TSeriesKind::Line;
  int XAxis = axBottom;
  int YAxis = axLeft;
  TChartColor Color = 0x000000;
  int Width = 1;
  TChartPenStyle Style = TChartPenStyle::Solid;
  bool Pointer = false;  // a square at each point (Line, Points)
  int PointerSize = 2;
  bool Visible = true;  // the legend check box
  bool ShowInLegend = true;
  bool LabelsVisible = false;  // the point labels drawn beside the points
  // Bars: each label stands beside its bar (right of it, at its top), where
  // the bar does not cover it; else over the bar's top.
  bool LabelBesideBar = false;
  bool LabelBold = false;
  int LabelFontSize = 0;
  double BarWidthPercent = 0;  // Bars: width in % of the plot area's width; 0: BarWidth
  double BarWidth = 0;         // Bars: width in X units; 0: one pixel
  double BarBase = 0;
  double LineY = 0;  // HorizontalLine

  // Columns; Colors and Labels are empty or as long as X.
  std::vector<double> X{};
  std::vector<float> Y{};
  std::vector<TChartColor> Colors{};
  std::vector<std::string> Labels{};

  std::size_t Count() const { return X.size(); }
  TChartColor ColorAt(std::size_t i) const { return Colors.empty() || Colors[i] == clChartDefault ? Color : Colors[i]; }
  // True when X never decreases (checked when asked).
  bool XMonotonic() const;
};

// Extents of the finite points of a series; empty when it has none.
struct TChartExtents {
  bool Empty = true;
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};

// A line drawn over the series (navigation bar, cursor); moving it repaints
// only the overlay. Vertical lines stand at X on the bottom axis, horizontal
// ones at Y on the left axis.
struct TChartOverlayLine {
  bool Vertical = true;
  double Value = 0;
  TChartColor Color = 0x0000FF;
  int Width = 1;
  bool Visible = true;
  int Axis = -1;  // -1: the bottom (vertical) or left (horizontal) axis
};

// What changed, for the view.
enum class TChartChange { Structure, Data, Overlay };

class TChartModel {
 public:
  TChartModel();

  std::string Title;
  bool LegendVisible = true;
  TChartColor BackColor = 0xFFFFFF;

  // --- axes ---
  int AxisCount() const { return int(axes_.size()); }
  // Raises Exception for an index out of range.
  TChartAxis& Axis(int index);
  const TChartAxis& Axis(int index) const;
  int AddAxis(TAxisSide side, bool visible = true);
  // A fixed range (Automatic := false).
  void SetAxisRange(int axis, double min, double max);
  void SetAxisAutomatic(int axis);
  // Log scale; refused (false, unchanged) for a fixed range that is not
  // wholly above 0.
  bool SetLogarithmic(int axis, bool value);
  // The range the axis shows now (see the top of the file).
  std::pair<double, double> EffectiveRange(int axis) const;

  // --- series ---
  int SeriesCount() const { return int(series_.size()); }
  int AddSeries(TChartSeries series);
  const TChartSeries& Series(int index) const;
  // For changes of a series' settings or columns; the view is told. Edits
  // made later through the same reference need Changed().
  TChartSeries& EditSeries(int index);
  // -1 when no series has the title.
  int FindSeries(const std::string& title) const;

  void Add(int series, double x, float y, TChartColor color = clChartDefault, const std::string& label = {});
  // Replaces the columns (colours and labels go).
  void Assign(int series, std::vector<double> x, std::vector<float> y);
  void Clear(int series);
  void SetVisible(int series, bool visible);

  // Cached until the series' columns change.
  TChartExtents Extents(int series) const;
  bool XMonotonic(int series) const;

  // --- overlay ---
  int AddOverlayLine(TChartOverlayLine line);
  int OverlayCount() const { return int(overlay_.size()); }
  const TChartOverlayLine& Overlay(int index) const;
  void SetOverlayX(int index, double value);

  // --- zoom ---
  bool Zoomed() const { return zoomed_; }
  // Sets the zoom range of axes (pairs of axis index and range) and fires
  // OnZoom. Ranges with min >= max are ignored.
  void Zoom(const std::vector<std::pair<int, std::pair<double, double>>>& ranges);
  // Back to the normal ranges; fires OnUndoZoom (also when not zoomed).
  void UndoZoom();

  // --- batching and the view ---
  // Nested; the view is told once, at the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return updateDepth_ > 0; }
  // Counters the view compares to know what to rebuild.
  std::uint64_t StructureVersion() const { return structureVersion_; }
  std::uint64_t DataVersion() const { return dataVersion_; }
  std::uint64_t OverlayVersion() const { return overlayVersion_; }
  // The view's listener (one). Called after each change outside a batch.
  void SetViewListener(std::function<void(TChartChange)> listener) { listener_ = std::move(listener); }
  // Tells the view about a change made in place (through EditSeries or Axis).
  void Changed(TChartChange change = TChartChange::Data);

  // --- events ---
  std::function<void(double x, double y)> OnClick;  // bottom and left axis values
  std::function<void(double x, double y)> OnDoubleClick;
  std::function<void(int delta)> OnWheel;
  std::function<void(int series, bool visible)> OnLegendCheck;
  std::function<void()> OnZoom;
  std::function<void()> OnUndoZoom;

 private:
  void CheckSeries(int index) const;
  void Notify(TChartChange change);
  // The columns of a series changed: its cached facts go.
  void SeriesChanged(int index);

  struct TSeriesCache {
    bool extentsValid = false;
    TChartExtents extents;
    bool monotonicValid = false;
    bool monotonic = false;
  };
  mutable std::vector<TSeriesCache> cache_;

  std::vector<TChartAxis> axes_;
  std::vector<TChartSeries> series_;
  std::vector<TChartOverlayLine> overlay_;
  bool zoomed_ = false;
  int updateDepth_ = 0;
  bool pendingStructure_ = false, pendingData_ = false, pendingOverlay_ = false;
  std::uint64_t structureVersion_ = 1, dataVersion_ = 1, overlayVersion_ = 1;
  std::function<void(TChartChange)> listener_;
};

// Converts a TColor (0x00BBGGRR) to red, green and blue.
inline void ChartColorToRgb(TChartColor c, int& r, int& g, int& b) {
  r = int(c & 0xFF);
  g = int((c >> 8) & 0xFF);
  b = int((c >> 16) & 0xFF);
}

}  // namespace orb
