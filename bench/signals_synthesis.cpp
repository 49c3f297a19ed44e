// Frame synthesis speed: ten minutes of a line at 60 km/h (1340 frames) must
// be made faster than 50 times real time (under 12 s in all). The counter
// "x_realtime" tells how many times faster than the run itself it is.
#include <benchmark/benchmark.h>

#include "testing/signals/frame_synth.h"

namespace {

void BM_TenMinutesAt60(benchmark::State& state) {
  const orb::signals::Scenario sc = orb::signals::LineScenario(10.0, 60.0);
  const std::int64_t frames = sc.FrameCount();
  auto frame = std::make_unique<orb::t_host2term>();
  for (auto _ : state) {
    orb::signals::FrameSynthesizer syn(sc);
    for (std::int64_t n = 0; n < frames; ++n) {
      syn.Next(*frame);
      benchmark::DoNotOptimize(frame->dsp_data.dsp_save.Imp_DP[24]);
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(frames) * 0.448, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TenMinutesAt60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One frame of the same run (steady state, all kinds of objects along the way).
void BM_OneFrame(benchmark::State& state) {
  orb::signals::FrameSynthesizer syn(orb::signals::LineScenario(10.0, 60.0));
  auto frame = std::make_unique<orb::t_host2term>();
  for (auto _ : state) {
    syn.Next(*frame);
    benchmark::DoNotOptimize(frame->dsp_data.dsp_save.Imp_DP[24]);
  }
}
BENCHMARK(BM_OneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
