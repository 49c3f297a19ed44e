/*
 * Finds the extremes of value lists and signal points, and turns a single extreme into a rounded
 * axis limit that lies beyond it.
 */
#include "viewer/core/axis_helpers.h"

#include <cmath>

#include "platform/exception.h"

namespace orb {

namespace {

// Returns false for a string entry and leaves out untouched, so callers must test the result
// before reading out.
bool Numeric(const TAxisValue& v, long double& out) {
  if (auto* i = std::get_if<int>(&v)) out = *i;
  else if (auto* e = std::get_if<long double>(&v)) out = *e;
  else if (auto* l = std::get_if<std::int64_t>(&v)) out = static_cast<long double>(*l);
  else return false;
  return true;
}

}  // namespace

long double MaxOfValues(std::span<const TAxisValue> Values) {
  long double result = -kAxisValueLimit, v;
  for (const TAxisValue& e : Values)
    if (Numeric(e, v) && result <= v) result = v;
  return result;
}

long double MinOfValues(std::span<const TAxisValue> Values) {
  long double result = kAxisValueLimit, v;
  for (const TAxisValue& e : Values)
    if (Numeric(e, v) && !(result < v)) result = v;
  return result;
}

// The added step keeps the limit above a value already on a boundary: 70 gives 80, 5 gives 6.
double RoundUpForAxis(double X) {
  long double a = std::fabs(static_cast<long double>(X));
  if (a > 60) return static_cast<double>((std::trunc(a / 10) + 1) * 10);
  if (a > 1) return static_cast<double>(std::trunc(a) + 1);
  return static_cast<double>((std::trunc(a * 10) + 1) / 10);
}

// Truncation goes toward zero before the step is subtracted, so 75 gives 60 and -75 gives -80.
double RoundDownForAxis(double X) {
  long double x = X;
  long double a = std::fabs(x);
  if (a > 60) return static_cast<double>((std::trunc(x / 10) - 1) * 10);
  if (a > 1) return static_cast<double>(std::trunc(x) - 1);
  return static_cast<double>((std::trunc(x * 10) - 1) / 10);
}

void MinMaxOfSingles(const TSignalArr& Points, float& Min, float& Max) {
  if (Points.empty()) throw ERangeError("Range check error");
  // Starting both from the first point makes the else below sufficient: a new minimum cannot also
  // be a new maximum.
  Min = Max = Points[0].Ampl;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    float v = Points[i].Ampl;
    if (v < Min) Min = v;
    else if (v > Max) Max = v;
  }
}

}  // namespace orb
