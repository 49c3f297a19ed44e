// The measurement protocol of a trip with 300 rail circuits on the recording
// office (no suite): the parts built from the trip (ALSN and magnetisation
// tables per block section, a chart picture per section) and written out
// through the writer wrapper. Target: under 1 s per protocol.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>

#include "bench/protocol_trip.h"
#include "testing/office_recorder.h"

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

// The parts with pictures of the size the viewer's charts have (800 x 500,
// 1,6 MB of pixels each as drawn): first_ms, the first build in the process
// (the memory it takes is new to the process), and peak_mb, the process's
// peak memory (run alone with --benchmark_filter for the parts' own).
void BM_ProtocolPartsChartSize300Circuits(benchmark::State& state) {
  bench::TProtocol300 p;
  double first = -1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto report = p.Build(800, 500);
    if (first < 0) first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(report);
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["first_ms"] = first * 1e3;
  state.counters["peak_mb"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ProtocolPartsChartSize300Circuits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb
