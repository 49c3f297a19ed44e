// Numeric helpers that choose the vertical ranges of the viewer's charts:
// extremes of mixed values and of an oscillogram, and readable axis limits.
// The limits are computed in extended precision (long double), so that a
// value such as 0.3 rounds the way the program always rounded it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "viewer/core/display_types.h"

namespace orb {

// One entry of a mixed list; only the three numeric kinds take part.
using TAxisValue = std::variant<int, long double, std::int64_t, std::string>;

constexpr long double kAxisValueLimit = 1.1e4932L;

// The largest numeric entry; -1.1e4932 when there is none.
long double MaxOfValues(std::span<const TAxisValue> Values);
// The smallest numeric entry (an equal entry replaces it as well); +1.1e4932
// when there is none.
long double MinOfValues(std::span<const TAxisValue> Values);

// A positive axis maximum above |X|: >60 the next ten, >1 the next integer,
// else the next tenth.
double RoundUpForAxis(double X);
// An axis minimum below X; the step is chosen by |X|, the value computed from
// the signed X.
double RoundDownForAxis(double X);

// Least and greatest Ampl of the points; ERangeError for no points.
void MinMaxOfSingles(const TSignalArr& Points, float& Min, float& Max);

}  // namespace orb
