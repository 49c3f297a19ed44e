// Records shared by the viewer's oscillogram display, charts and grids.
#pragma once

#include <vector>

namespace orb {

// One displayed oscillogram sample: amplitude, time in ms, and whether it
// lies in the window of the decoded ALSN code.
struct TAlsnOscPoint {
  float Ampl = 0;
  float Time = 0;
  bool CurrentCode = false;
};
using TSignalArr = std::vector<TAlsnOscPoint>;

// A position in the loaded trip: rail-circuit record and data point.
struct TNumberRecord {
  int NData = -1;
  int NDataPoint = -1;
  bool operator==(const TNumberRecord&) const = default;
};

}  // namespace orb
