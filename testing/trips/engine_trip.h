// Records a trip the way the car does: the measuring computer's simulator
// sends a scenario's frames on loopback and the terminal engine, headless,
// records them along a route file into a trip directory of a private install
// root (with the session's result files of the objects passed).
#pragma once

#include <cstdint>
#include <string>

#include "testing/signals/scenario.h"

namespace orb::testing {

struct EngineTripOptions {
  std::string RouteFile;         // empty: no route
  std::int64_t MaxFrames = 100000;
  double MaxSeconds = 120;       // longest recording (the route's end stops it first)
  std::uint64_t Seed = 7;
  // The simulator breaks each connection after this many frames (0: never),
  // halfway through the next frame when BreakMidFrame.
  std::int64_t BreakAfter = 0;
  bool BreakMidFrame = false;
};

struct EngineTrip {
  int ExitCode = -1;             // of the headless terminal
  std::string TripDir;           // empty when nothing was recorded
  std::string Output;            // the terminal's summary lines
};

// Root: the install root to record into (made when missing); the trip lands
// in Root/DataFiles.
EngineTrip RecordEngineTrip(const signals::Scenario& Scenario, const std::string& Root,
                            const EngineTripOptions& Options = {});

}  // namespace orb::testing
