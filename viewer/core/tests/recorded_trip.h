// A trip recorded from the signal simulator into a temporary folder and
// loaded by the trip loader, with the viewer's signals over it: a run at
// 60 km/h under a 50 Hz green ALSN code with ALS-EN, a 420 Hz and a 4545 Hz
// tonal circuit, two magnetised spots and the joint detector.
#pragma once

#include <memory>

#include "testing/temp_dir.h"
#include "testing/trips/loaded_trip.h"
#include "viewer/core/trip_signals.h"

namespace orb::testing {

inline signals::Scenario ViewerPagesScenario(double Duration = 40) {
  signals::Scenario sc = signals::SteadyRun("viewer-pages", Duration);
  sc.ALSN.push_back({.From = -100, .To = 1000, .CarrierHz = 50, .Code = signals::kCodeZ, .Current = 3.0});
  sc.ALSEN.push_back({.From = -100, .To = 1000, .Code = 0x2A, .Current = 1.0});
  sc.Tonal.push_back({.From = -100, .To = 300, .CarrierHz = 420, .ModulationHz = 8, .Current = 1.5});
  sc.Tonal.push_back({.From = 300, .To = 1000, .CarrierHz = 4545, .ModulationHz = 12, .Current = 2.0});
  sc.Magnets.push_back({200, 0.5, true, true, 400, -300, 200});
  sc.Magnets.push_back({450, 0.5, true, false, 600, 0, 0});
  sc.Joints.push_back({250, 0.2, true, true});
  sc.UOIS.Present = true;
  return sc;
}

struct RecordedViewerTrip : LoadedTrip {
  ScopedEnv root{"ORB_ROOT", dir.Str("root")};
  std::unique_ptr<TStreamTripSignals> Signals;

  // Duration: seconds of the run (the signals lie in its first kilometre).
  explicit RecordedViewerTrip(double Duration = 40)
      : LoadedTrip(ViewerPagesScenario(Duration), "viewer-pages", "data/2025.01.15 10-00") {
    Load();
    Signals = std::make_unique<TStreamTripSignals>(trip, *loader);
  }
};

}  // namespace orb::testing
