/*
 * Holds a chart's axes, series and overlay lines, and works out the range each axis shows. The
 * mutators pass through Notify, which raises version counters and either calls the single view
 * listener or, inside a batch, leaves a pending flag for EndUpdate. Extents and monotonicity are
 * computed on demand into cache_, which runs parallel to series_, so code that changes columns
 * must also drop the matching cache entry.
 */
#include "platform/chart_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/exception.h"

namespace orb {

bool TChartSeries::XMonotonic() const { return std::is_sorted(X.begin(), X.end()); }

TChartModel::TChartModel() {
  // The four fixed slots match axLeft to axTop, so the first axis from AddAxis gets index 4.
  axes_.resize(4);
  axes_[axLeft].Side = TAxisSide::Left;
  axes_[axRight].Side = TAxisSide::Right;
  axes_[axRight].Visible = false;
  axes_[axBottom].Side = TAxisSide::Bottom;
  axes_[axTop].Side = TAxisSide::Top;
  axes_[axTop].Visible = false;
}

TChartAxis& TChartModel::Axis(int index) {
  if (index < 0 || index >= AxisCount()) throw Exception("Chart axis " + std::to_string(index) + " does not exist");
  return axes_[index];
}

// The cast only reuses the range check; the non-const overload modifies nothing.
const TChartAxis& TChartModel::Axis(int index) const { return const_cast<TChartModel*>(this)->Axis(index); }

int TChartModel::AddAxis(TAxisSide side, bool visible) {
  TChartAxis axis;
  axis.Side = side;
  axis.Visible = visible;
  // Growing the vector can move the axes, so references obtained earlier from Axis must not be
  // kept across this call.
  axes_.push_back(std::move(axis));
  Notify(TChartChange::Structure);
  return AxisCount() - 1;
}

// A zoom range on the axis stays in force; the fixed range shows once UndoZoom clears it.
void TChartModel::SetAxisRange(int axis, double min, double max) {
  TChartAxis& a = Axis(axis);
  a.Automatic = false;
  a.Min = min;
  a.Max = max;
  Notify(TChartChange::Data);
}

void TChartModel::SetAxisAutomatic(int axis) {
  Axis(axis).Automatic = true;
  Notify(TChartChange::Data);
}

bool TChartModel::SetLogarithmic(int axis, bool value) {
  TChartAxis& a = Axis(axis);
  // An automatic axis is accepted whatever its data, because EffectiveRange leaves out values at
  // or below zero on a logarithmic axis.
  if (value && !a.Automatic && !(a.Min > 0 && a.Max > a.Min)) return false;
  a.Logarithmic = value;
  Notify(TChartChange::Data);
  return true;
}

std::pair<double, double> TChartModel::EffectiveRange(int axis) const {
  const TChartAxis& a = Axis(axis);
  if (a.ZoomRange) return *a.ZoomRange;
  if (!a.Automatic) return {a.Min, a.Max};
  const bool vertical = a.Side == TAxisSide::Left || a.Side == TAxisSide::Right;
  // Starting from inverted infinities means lo > hi still holds at the end if no value was taken.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  auto take = [&](double v) {
    if (!std::isfinite(v) || (a.Logarithmic && v <= 0)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  for (const TChartSeries& s : series_) {
    if (!s.Visible) continue;
    if ((vertical ? s.YAxis : s.XAxis) != axis) continue;
    // Such a line has no points to span; its LineY counts towards the vertical axis and it adds
    // nothing to the horizontal one.
    if (s.Kind == TSeriesKind::HorizontalLine) {
      if (vertical) take(s.LineY);
      continue;
    }
    TChartExtents e = Extents(int(&s - series_.data()));
    if (e.Empty) continue;
    if (vertical) {
      // The cached minimum may be zero or negative and would be dropped, losing the smallest
      // positive value. For Y of -1, 2 and 50 the extents would yield only 50, while the scan
      // yields 2..50.
      if (a.Logarithmic) {
        for (float y : s.Y) take(y);
      } else {
        take(e.MinY);
        take(e.MaxY);
      }
      // The base belongs to the range, so that bars are shown from their foot.
      if (s.Kind == TSeriesKind::Bars) take(s.BarBase);
    } else {
      take(e.MinX);
      take(e.MaxX);
    }
  }
  if (lo > hi) return {a.Min, a.Max};
  // A single value needs some width around it: 5 becomes 4..6, or 2.5..10 on a logarithmic axis.
  if (lo == hi) {
    if (a.Logarithmic) return {lo / 2, hi * 2};
    return {lo - 1, hi + 1};
  }
  return {lo, hi};
}

void TChartModel::CheckSeries(int index) const {
  if (index < 0 || index >= SeriesCount()) throw Exception("Chart series " + std::to_string(index) + " does not exist");
}

int TChartModel::AddSeries(TChartSeries series) {
  if (series.XAxis < 0 || series.XAxis >= AxisCount() || series.YAxis < 0 || series.YAxis >= AxisCount())
    throw Exception("Chart series \"" + series.Title + "\" refers to an axis that does not exist");
  series_.push_back(std::move(series));
  // Keeps cache_ the same length as series_, since both are indexed by the same number.
  cache_.emplace_back();
  Notify(TChartChange::Structure);
  return SeriesCount() - 1;
}

const TChartSeries& TChartModel::Series(int index) const {
  CheckSeries(index);
  return series_[index];
}

// The cache is dropped and the view told before the caller has edited anything. Inside BeginUpdate
// and EndUpdate the listener call waits until the edits are done.
TChartSeries& TChartModel::EditSeries(int index) {
  CheckSeries(index);
  SeriesChanged(index);
  Notify(TChartChange::Data);
  return series_[index];
}

int TChartModel::FindSeries(const std::string& title) const {
  for (int i = 0; i < SeriesCount(); ++i)
    if (series_[i].Title == title) return i;
  return -1;
}

void TChartModel::Add(int series, double x, float y, TChartColor color, const std::string& label) {
  CheckSeries(series);
  TChartSeries& s = series_[series];
  const std::size_t n = s.X.size();
  s.X.push_back(x);
  s.Y.push_back(y);
  // Colours are stored only once some point has its own. If the third point is the first coloured
  // one, with 198, the two before it are filled with clChartDefault; later points then always add
  // an entry, keeping the column as long as X. Labels below work the same way.
  if (color != clChartDefault || !s.Colors.empty()) {
    s.Colors.resize(n, clChartDefault);
    s.Colors.push_back(color);
  }
  if (!label.empty() || !s.Labels.empty()) {
    s.Labels.resize(n);
    s.Labels.push_back(label);
  }
  SeriesChanged(series);
  Notify(TChartChange::Data);
}

void TChartModel::Assign(int series, std::vector<double> x, std::vector<float> y) {
  CheckSeries(series);
  // Checked before anything is moved, so a mismatch leaves the old columns intact.
  if (x.size() != y.size()) throw Exception("Chart series \"" + series_[series].Title + "\": X and Y differ in length");
  TChartSeries& s = series_[series];
  s.X = std::move(x);
  s.Y = std::move(y);
  s.Colors.clear();
  s.Labels.clear();
  SeriesChanged(series);
  Notify(TChartChange::Data);
}

void TChartModel::Clear(int series) {
  CheckSeries(series);
  TChartSeries& s = series_[series];
  s.X.clear();
  s.Y.clear();
  s.Colors.clear();
  s.Labels.clear();
  SeriesChanged(series);
  Notify(TChartChange::Data);
}

void TChartModel::SetVisible(int series, bool visible) {
  CheckSeries(series);
  // The cache stays valid, as extents do not depend on visibility.
  series_[series].Visible = visible;
  Notify(TChartChange::Data);
}

void TChartModel::SeriesChanged(int index) { cache_[index] = TSeriesCache{}; }

// Scans the column once and answers from the cache until it is dropped; an empty series counts as
// monotonic.
bool TChartModel::XMonotonic(int series) const {
  CheckSeries(series);
  TSeriesCache& c = cache_[series];
  if (!c.monotonicValid) {
    c.monotonic = series_[series].XMonotonic();
    c.monotonicValid = true;
  }
  return c.monotonic;
}

TChartExtents TChartModel::Extents(int series) const {
  CheckSeries(series);
  TSeriesCache& c = cache_[series];
  if (c.extentsValid) return c.extents;
  const TChartSeries& s = series_[series];
  // A reference into the cache, so the loop fills the stored result directly.
  TChartExtents& e = c.extents;
  e = TChartExtents{};
  c.extentsValid = true;
  for (std::size_t i = 0; i < s.X.size(); ++i) {
    const double x = s.X[i], y = s.Y[i];
    // A point counts only if both coordinates are finite, so a NaN gap does not widen the X range
    // either.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (e.Empty) {
      e = TChartExtents{false, x, x, y, y};
      continue;
    }
    e.MinX = std::min(e.MinX, x);
    e.MaxX = std::max(e.MaxX, x);
    e.MinY = std::min(e.MinY, y);
    e.MaxY = std::max(e.MaxY, y);
  }
  return e;
}

int TChartModel::AddOverlayLine(TChartOverlayLine line) {
  overlay_.push_back(line);
  Notify(TChartChange::Overlay);
  return OverlayCount() - 1;
}

const TChartOverlayLine& TChartModel::Overlay(int index) const {
  if (index < 0 || index >= OverlayCount())
    throw Exception("Chart overlay line " + std::to_string(index) + " does not exist");
  return overlay_[index];
}

void TChartModel::SetOverlayX(int index, double value) {
  // Called only for its range check, which throws on a bad index.
  Overlay(index);
  overlay_[index].Value = value;
  Notify(TChartChange::Overlay);
}

void TChartModel::Zoom(const std::vector<std::pair<int, std::pair<double, double>>>& ranges) {
  bool any = false;
  for (const auto& [axis, range] : ranges) {
    // Written as a negation so that a NaN bound is skipped too.
    if (!(range.first < range.second)) continue;
    Axis(axis).ZoomRange = range;
    any = true;
  }
  if (!any) return;
  zoomed_ = true;
  Notify(TChartChange::Data);
  // Fires at once even inside a batch, unlike the view listener.
  if (OnZoom) OnZoom();
}

void TChartModel::UndoZoom() {
  for (TChartAxis& a : axes_) a.ZoomRange.reset();
  zoomed_ = false;
  Notify(TChartChange::Data);
  if (OnUndoZoom) OnUndoZoom();
}

void TChartModel::BeginUpdate() { ++updateDepth_; }

void TChartModel::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, keeping the depth from going negative.
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  // The flags are copied and cleared before the listener runs, so changes it makes itself start
  // from a clean state. A structure change covers a data change and is reported alone; an overlay
  // change is reported in addition.
  const bool structure = pendingStructure_, data = pendingData_, overlay = pendingOverlay_;
  pendingStructure_ = pendingData_ = pendingOverlay_ = false;
  if (!listener_) return;
  if (structure)
    listener_(TChartChange::Structure);
  else if (data)
    listener_(TChartChange::Data);
  if (overlay) listener_(TChartChange::Overlay);
}

// The caller does not say which series was edited, so every cache entry goes.
void TChartModel::Changed(TChartChange change) {
  // Columns may have been edited in place.
  if (change != TChartChange::Overlay)
    for (TSeriesCache& c : cache_) c = TSeriesCache{};
  Notify(change);
}

void TChartModel::Notify(TChartChange change) {
  // Versions rise even inside a batch; only the listener call is postponed. A structure change
  // raises the data version as well.
  switch (change) {
    case TChartChange::Structure:
      ++structureVersion_;
      ++dataVersion_;
      pendingStructure_ = true;
      break;
    case TChartChange::Data:
      ++dataVersion_;
      pendingData_ = true;
      break;
    case TChartChange::Overlay:
      ++overlayVersion_;
      pendingOverlay_ = true;
      break;
  }
  if (updateDepth_ > 0) return;
  // Outside a batch the change is delivered right away, so nothing may stay pending for a later
  // EndUpdate.
  pendingStructure_ = pendingData_ = pendingOverlay_ = false;
  if (listener_) listener_(change);
}

}  // namespace orb
