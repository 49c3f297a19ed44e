// The JSON text of a loaded trip (orbtrip-dump's output).
#pragma once

#include <string>

#include "analysis/load_from_orbbd.h"

namespace orb::tripdump {

std::string TripJson(const analysis::TInfoDB& Trip, const analysis::TStreamORBBD& Loader, bool Points);
// The JSON of a trip that could not be opened (its recording refused): where
// it is, no blocks, and why.
std::string UnloadedTripJson(const analysis::TInfoDB& Trip, const std::string& Error);

}  // namespace orb::tripdump
