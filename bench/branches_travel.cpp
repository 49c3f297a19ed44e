// The route drawer's per-frame costs: the ordinates of every sub-sample and
// sensor point of a frame (about a thousand conversions) and one travel step.
#include <benchmark/benchmark.h>

#include "branches/branch_lines.h"
#include "branches/tests/routes.h"
#include "processing/branch_drawer_route.h"

namespace {

using namespace orb;

struct Scene {
  TORBBranches branches;
  TORBBranchDrawer drawer;
  TBranchDrawerRoute route{drawer};
  Scene() {
    branches.OnLoadBranchData = test::FillJunctionRoute;
    branches.AddRoute(TRouteParams{1, "A - C"});
    drawer.SetBranches(&branches);
    branches.SelectRoute(0);
  }
};

// A frame's worth of conversions spread over the whole route (both sectors).
void BM_FrameOfDistanceToOrdin(benchmark::State& state) {
  Scene s;
  const IRouteDrawer& route = s.route;
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < 1000; ++i) sum += route.DistanceToOrdin(0.0041 * i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOfDistanceToOrdin);

// One live frame: the travelled way fed, one sign queued, the travel run.
void BM_TravelFrame(benchmark::State& state) {
  Scene s;
  s.drawer.StartTravel();
  std::int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    s.drawer.SetTravelDistanceAndSamples(0.02 * frame, frame * 600, frame, 0);
    TBoundEvent e;
    e.Distance = static_cast<float>(s.drawer.Distance());
    e.EvntType = bndtpALSNFall;
    s.route.AddBoundEvent(e);
    benchmark::DoNotOptimize(s.drawer.TravelProc());
    if (!s.drawer.Travel()) {
      state.PauseTiming();
      frame = 0;
      s.drawer.SetDistance(0);
      s.drawer.StartTravel();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_TravelFrame);

}  // namespace
