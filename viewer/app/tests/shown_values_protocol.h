// Whether the viewer's protocol marks a rail circuit "не норма" (its fresh
// check of currents and intervals, with the protocol options' defaults).
#pragma once

#include "analysis/resources_bd.h"
#include "viewer/core/viewer_settings.h"

namespace orb::testing {

bool ProtocolMarksCircuit(const analysis::TInfoDB& Trip, const TViewerSettings& Settings, int NumObjIndex);

}  // namespace orb::testing
