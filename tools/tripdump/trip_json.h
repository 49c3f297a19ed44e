// The JSON text of a loaded trip (orbtrip-dump's output).
#pragma once

#include <string>

#include "analysis/load_from_orbbd.h"

namespace orb::tripdump {

std::string TripJson(const analysis::TInfoDB& Trip, const analysis::TStreamORBBD& Loader, bool Points);

}  // namespace orb::tripdump
