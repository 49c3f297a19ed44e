// Rendering one rail-circuit picture of the protocol off-screen (both
// charts, 800 x 500) from a trip recorded from the simulator.
// The recorded trip first: its scenario's namespace is Qt's "signals".
#include "viewer/core/tests/recorded_trip.h"

#include <benchmark/benchmark.h>

#include "bench/qt_bench_main.h"
#include "viewer/app/captures.h"

namespace {

using namespace orb;

void BM_RailCircuitImage(benchmark::State& state) {
  static testing::RecordedViewerTrip t;
  TViewerSettings s;
  ITripSignals* sig = t.Signals.get();
  TRCImageCharts charts(t.trip, s, sig);
  TRCImageRenderer renderer(charts);
  for (auto _ : state) {
    const QImage img = renderer.Render(0, true, true);
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_RailCircuitImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return orb::RunQtBenchmarks(argc, argv); }
