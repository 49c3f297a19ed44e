// Records shared by the viewer's oscillogram display, charts and grids: those
// of the trip analysis.
#pragma once

#include "analysis/resources.h"

namespace orb {

using analysis::TAlsnOscPoint;
using analysis::TNumberRecord;
using analysis::TSignalArr;

}  // namespace orb
