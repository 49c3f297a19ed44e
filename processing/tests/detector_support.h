// Test support of the detector tests: a straight route that records the
// bound events queued on it, and recorded blocks of a car running at a
// constant count per sub-sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "processing/frame_records.h"
#include "processing/rail_wagon.h"
#include "processing/route_drawer.h"

namespace orb::test {

// ordinate = 100 + distance; recorded blocks set the distance.
class RecordingDrawer : public IRouteDrawer {
 public:
  double distance = 0;
  std::vector<TBoundEvent> events;

  double Distance() const override { return distance; }
  void SetDistance(double v) override { distance = v; }
  double Ordin() const override { return DistanceToOrdin(distance); }
  double DistanceToOrdin(double d) const override { return 100.0 + d; }
  std::int32_t DirectOfMotion() const override { return 1; }
  void SetTravelDistanceAndSamples(double, std::int64_t, std::int64_t, std::int32_t) override {}
  std::string OrdinString(std::uint8_t) const override { return {}; }
  void AddBoundEvent(const TBoundEvent& e) override { events.push_back(e); }
};

// The wheel-pulse period of a speed (m/s) for the default car.
inline std::uint32_t SpeedPeriod(double mps) {
  return static_cast<std::uint32_t>(std::lround(std::numbers::pi * static_cast<double>(0.916f) / (mps * 8e-6)));
}

// Recorded blocks: the path count grows by `step` per sub-sample.
struct BlockRun {
  std::unique_ptr<t_dsp2term_save> dsp = std::make_unique<t_dsp2term_save>();
  t_syn2host syn{};
  t_geoparams geo{};
  std::uint32_t count = 100000;
  std::uint32_t step = 5;

  explicit BlockRun(double speedMps = 10.0, std::uint32_t countStep = 5) : step(countStep) {
    syn.Speed = speedMps > 0 ? SpeedPeriod(speedMps) : 0;
    syn.State = 1;
  }
  // Fills the path counts of the next block (the caller fills the rest of
  // *dsp first or after).
  void Advance() {
    for (int i = 0; i < kSubSamples; ++i) {
      count += step;
      dsp->Imp_DP[i] = count;
    }
  }
};

// A position model on a RecordingDrawer, ready for recorded blocks.
struct Car {
  RecordingDrawer drawer;
  TRailWagon wagon;
  explicit Car(double startKm = 1.0) {
    drawer.distance = startKm;
    wagon.SetRoute(&drawer);
    wagon.SetWagonBase(0.007f);
    wagon.CalculateDistanceKoeff();
    wagon.Reset();
  }
};

}  // namespace orb::test
