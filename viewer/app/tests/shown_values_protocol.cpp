// The protocol's "не норма" of a rail circuit as the viewer's protocol builds
// it (kept apart from the window's headers: the protocol's colour type is not
// the trip chart's).
#include "viewer/app/tests/shown_values_protocol.h"

#include "reports/protocol_tables.h"
#include "viewer/core/protocol_run.h"

namespace orb::testing {

bool ProtocolMarksCircuit(const analysis::TInfoDB& Trip, const TViewerSettings& Settings, int NumObjIndex) {
  const analysis::TNumObj& n = Trip.NumObj.at(static_cast<std::size_t>(NumObjIndex));
  const analysis::TData& d = Trip.Data.at(static_cast<std::size_t>(n.RCIndex));
  const auto [A, E] = FreshCheck(n, d, ProtocolSettingsOf(Settings), Settings.SelectedSignals.ALSEN);
  return !A.Empty() || !E.Empty();
}

}  // namespace orb::testing
