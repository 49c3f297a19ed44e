// The measurement protocol of a trip with 300 rail circuits on the recording
// office (no suite): the parts built from the trip (ALSN and magnetisation
// tables per block section, a chart picture per section) and written out
// through the writer wrapper. Target: under 1 s per protocol.
#include <benchmark/benchmark.h>

#include "bench/protocol_trip.h"
#include "platform/office/office_recorder.h"

namespace orb {
namespace {

void BM_Protocol300Circuits(benchmark::State& state) {
  bench::TProtocol300 p;
  long long calls = 0;
  int parts = 0;
  for (auto _ : state) {
    TRecordingOffice office;
    auto report = p.Build(200, 125);
    parts = report->PartsCount();
    report->InsertToOODoc({.Bridge = &office}, p.Dir.Str("p.doc"), opoLandscape);
    calls = static_cast<long long>(office.Calls().size());
  }
  state.counters["parts"] = parts;
  state.counters["suite_calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_Protocol300Circuits)->Unit(benchmark::kMillisecond);

// The parts alone (tables filled, charts built and drawn by a stand-in).
void BM_ProtocolParts300Circuits(benchmark::State& state) {
  bench::TProtocol300 p;
  for (auto _ : state) benchmark::DoNotOptimize(p.Build(200, 125));
}
BENCHMARK(BM_ProtocolParts300Circuits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb
