/*
 * Holds the point storage of the tab charts and the trace that turns a sample count into a route
 * ordinate. A series keeps four parallel columns that are edited together, and its Epoch tells a
 * view whether the points it copied are still valid. The trace is filled by TraceFrame, trimmed by
 * DropBelow and read through Label, which interpolates and then formats.
 */
#include "terminal/core/tab_common.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "processing/rail_wagon.h"

namespace orb {

void TTabSeries::Clear() {
  ++Epoch;
  X.clear();
  Y.clear();
  Colors.clear();
  Labels.clear();
}

// Leaves Epoch alone, which is what lets a view append just the new points.
void TTabSeries::Add(double x, double y, TTabColor color, std::string label) {
  X.push_back(x);
  Y.push_back(y);
  Colors.push_back(color);
  Labels.push_back(std::move(label));
}

void TTabSeries::DropFront(std::size_t First) {
  First = std::min(First, X.size());
  if (First == 0) return;
  // Indices shift from here on, so copies held by views are out of date; a call that drops nothing
  // returns earlier and costs them no full copy.
  ++Epoch;
  X.erase(X.begin(), X.begin() + static_cast<std::ptrdiff_t>(First));
  Y.erase(Y.begin(), Y.begin() + static_cast<std::ptrdiff_t>(First));
  Colors.erase(Colors.begin(), Colors.begin() + static_cast<std::ptrdiff_t>(First));
  Labels.erase(Labels.begin(), Labels.begin() + static_cast<std::ptrdiff_t>(First));
}

namespace {
// A trace longer than this loses its older half (a graph that is not trimmed
// still names its newest stretch).
constexpr std::size_t kTraceMaxPlaces = 65536;
}  // namespace

void TOrdinateTrace::Clear() {
  fX.clear();
  fOrdinate.clear();
}

void TOrdinateTrace::Add(double X, double Ordinate) {
  if (!std::isfinite(X) || !std::isfinite(Ordinate)) return;
  // Both checks keep x strictly growing, which the binary searches need and which keeps the
  // divisor in OrdinateAt from being zero.
  if (!fX.empty() && X < fX.back()) Clear();
  if (!fX.empty() && X == fX.back()) return;
  if (fX.size() >= kTraceMaxPlaces) {
    fX.erase(fX.begin(), fX.begin() + kTraceMaxPlaces / 2);
    fOrdinate.erase(fOrdinate.begin(), fOrdinate.begin() + kTraceMaxPlaces / 2);
  }
  fX.push_back(X);
  fOrdinate.push_back(Ordinate);
}

void TOrdinateTrace::DropBelow(double Min) {
  const auto first = std::lower_bound(fX.begin(), fX.end(), Min);
  // One place before Min is kept as the left end of its segment. For x of 10, 20, 30, 40 and Min
  // 25 the search stops at index 2, so one place goes and 20 stays. An empty trace gives -1 and
  // returns.
  const auto drop = first - fX.begin() - 1;
  if (drop <= 0) return;
  fX.erase(fX.begin(), fX.begin() + drop);
  fOrdinate.erase(fOrdinate.begin(), fOrdinate.begin() + drop);
}

std::optional<double> TOrdinateTrace::OrdinateAt(double X) const {
  if (fX.empty()) return std::nullopt;
  if (fX.size() == 1) return fOrdinate.front();
  // The segment around X, or the first or the last one beyond the ends.
  const auto upper = std::upper_bound(fX.begin() + 1, fX.end() - 1, X);
  const auto b = static_cast<std::size_t>(upper - fX.begin()), a = b - 1;
  return fOrdinate[a] + (fOrdinate[b] - fOrdinate[a]) * (X - fX[a]) / (fX[b] - fX[a]);
}

std::string OrdinateMarkText(double Ordinate) {
  // Whole metres, counted away from zero as the axis' marks count their
  // pickets.
  const long long metres = std::llround(std::fabs(Ordinate) * 1000);
  const long long km = metres / 1000, picket = metres % 1000 / 100, beyond = metres % 100;
  const std::string sign = Ordinate < 0 && metres > 0 ? "-" : "";
  return Format(PointFormatSettings(), "%S%Dкм,%Dпк+%Dм", {sign, km, picket, beyond});
}

std::string TOrdinateTrace::Label(double X) const {
  const std::optional<double> ordinate = OrdinateAt(X);
  return ordinate ? OrdinateMarkText(*ordinate) : std::string();
}

void TraceFrame(TOrdinateTrace& Trace, const TRailWagon& Wagon, std::int64_t Offset,
                double (TRailWagon::*Ordinate)(int) const) {
  try {
    for (const int i : {0, kSubSamples - 1})
      Trace.Add(static_cast<double>(Wagon.GetDSPSample(i) + Offset), (Wagon.*Ordinate)(i));
  } catch (const std::exception&) {
    // No route: no ordinates to name.
  }
}

// Compacts the columns in place and keeps the order; x need not be sorted. With x 1, 5, 2, 6 and
// Min 3, the points 5 and 6 remain.
void TTabSeries::DropBelow(double Min) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < X.size(); ++i) {
    if (X[i] < Min) continue;
    // A point that stays where it is keeps its label (a string moved onto
    // itself may be left empty).
    if (keep != i) {
      X[keep] = X[i];
      Y[keep] = Y[i];
      Colors[keep] = Colors[i];
      Labels[keep] = std::move(Labels[i]);
    }
    ++keep;
  }
  if (keep != X.size()) ++Epoch;
  X.resize(keep);
  Y.resize(keep);
  Colors.resize(keep);
  Labels.resize(keep);
}

double TTabSeries::MaxY() const { return Y.empty() ? 0 : *std::max_element(Y.begin(), Y.end()); }
double TTabSeries::MinY() const { return Y.empty() ? 0 : *std::min_element(Y.begin(), Y.end()); }

// The step is added even to an exact value: 5 gives 6, 75 gives 80, 0.25 gives 0.3 and 0 gives
// 0.001. Negative values move toward zero, so -75 gives -60.
double RoundUpScale(double X) {
  const double a = std::fabs(X);
  if (a > 60) return static_cast<double>(Trunc(X / 10) + 1) * 10;
  if (a > 1) return static_cast<double>(Trunc(X) + 1);
  if (a > 0.1) return static_cast<double>(Trunc(10 * X) + 1) / 10;
  if (a > 0.01) return static_cast<double>(Trunc(100 * X) + 1) / 100;
  return static_cast<double>(Trunc(1000 * X) + 1) / 1000;
}

}  // namespace orb
