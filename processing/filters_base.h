// Basic types of the spectrum transform.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/cikl_buffer.h"

namespace orb {

// Window functions of the transform, in this order.
enum TBPFWinFunction : std::uint8_t { wf_rectangle, wf_hemming, wf_blackman, wf_henning, wf_harris };

// A complex value of the transform. The transform runs in double precision:
// its results agree with extended-precision arithmetic to rounding, at a
// fraction of the cost of 80-bit arithmetic.
struct TComplex {
  double Re = 0;
  double Im = 0;
};
using TComplArr = std::vector<TComplex>;

}  // namespace orb
