// A trip recorded from the signal simulator into a temporary folder and
// loaded by the trip loader, with the viewer's signals over it: a run at
// 60 km/h under a 50 Hz green ALSN code with ALS-EN, a 420 Hz and a 4545 Hz
// tonal circuit, two magnetised spots and the joint detector.
#pragma once

#include <memory>

#include "analysis/load_from_orbbd.h"
#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"
#include "viewer/core/trip_signals.h"

namespace orb::testing {

inline signals::Scenario ViewerPagesScenario(double Duration = 40) {
  signals::Scenario sc;
  sc.Name = "viewer-pages";
  sc.Duration = Duration;
  sc.Speed = {{0, 60}};
  signals::ALSNSection a;
  a.From = -100;
  a.To = 1000;
  a.CarrierHz = 50;
  a.Code = signals::kCodeZ;
  a.Current = 3.0;
  sc.ALSN.push_back(a);
  signals::ALSENSection e;
  e.From = -100;
  e.To = 1000;
  e.Code = 0x2A;
  e.Current = 1.0;
  sc.ALSEN.push_back(e);
  signals::TonalCircuit t;
  t.From = -100;
  t.To = 300;
  t.CarrierHz = 420;
  t.ModulationHz = 8;
  t.Current = 1.5;
  sc.Tonal.push_back(t);
  t.From = 300;
  t.To = 1000;
  t.CarrierHz = 4545;
  t.ModulationHz = 12;
  t.Current = 2.0;
  sc.Tonal.push_back(t);
  sc.Magnets.push_back({200, 0.5, true, true, 400, -300, 200});
  sc.Magnets.push_back({450, 0.5, true, false, 600, 0, 0});
  sc.Joints.push_back({250, 0.2, true, true});
  sc.UOIS.Present = true;
  return sc;
}

struct RecordedViewerTrip {
  TempDir dir{"viewer-pages"};
  ScopedEnv root{"ORB_ROOT", dir.Str("root")};
  analysis::TInfoDB trip;
  std::unique_ptr<analysis::TStreamORBBD> loader;
  std::unique_ptr<TStreamTripSignals> Signals;
  RecordedTrip rec;

  // Duration: seconds of the run (the signals lie in its first kilometre).
  explicit RecordedViewerTrip(double Duration = 40) {
    rec = RecordSyntheticTrip(ViewerPagesScenario(Duration), dir.Str("data/2025.01.15 10-00"));
    analysis::OpenTripFolder(trip, dir.Str("data/2025.01.15 10-00"));
    loader = std::make_unique<analysis::TStreamORBBD>(trip, analysis::TLoaderSettings{});
    loader->Execute(false);
    Signals = std::make_unique<TStreamTripSignals>(trip, *loader);
  }
  // The data point nearest a route distance (km).
  int PointAt(double km) const {
    int best = 0;
    for (int j = 0; j < static_cast<int>(trip.DataPoint.size()); ++j)
      if (std::abs(trip.DataPoint[j].KPIDist - km) < std::abs(trip.DataPoint[best].KPIDist - km)) best = j;
    return best;
  }
};

}  // namespace orb::testing
