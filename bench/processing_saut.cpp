// Decoding of SAUT points: the frames of a run over a coded single loop and
// an uncoded double loop (the simulator's synthesis, made once beforehand) go
// through the position model and the SAUT processing, whose worker decodes
// each point the car passes. Reported per point; the target is at most 20 ms
// of one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "processing/saut_process.h"
#include "processing/saut_process_files.h"
#include "testing/saut_on_car.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/saut_telegram.h"

namespace orb {
namespace {

constexpr double kKmh = 60;

// The frames of the run, made once.
const std::vector<std::unique_ptr<t_host2term>>& Frames() {
  static const auto frames = [] {
    signals::Scenario sc;
    sc.Speed = {{0, kKmh}};
    sc.Saut = {{30.0, {{19, 0.0, 0.5, 1.0, 19630}}, signals::SautCWords(42)},
               {120.0, {{19, 0.0, 3.0, 1.2, 0}, {23, 1.0, 1.0, 0.9, 0}}, {}}};
    signals::FrameSynthesizer synth(sc);
    std::vector<std::unique_ptr<t_host2term>> out;
    const int n = static_cast<int>(160.0 / (kKmh / 3.6) / 0.448) + 2;
    for (int i = 0; i < n; ++i) {
      out.push_back(std::make_unique<t_host2term>());
      synth.Next(*out.back());
    }
    return out;
  }();
  return frames;
}

void BM_SAUTPointDecoding(benchmark::State& state) {
  const auto& frames = Frames();
  const std::string dir = (std::filesystem::temp_directory_path() / "orb-bench-saut").string();
  std::filesystem::create_directories(dir);
  std::int64_t points = 0;
  for (auto _ : state) {
    TSetsView sets;
    TModesView modes;
    testing::SautOnCar run(sets, modes, dir);
    run.Start([&](TSAUTMsg m) {
      if (m == WMSAUT_MSG) ++points;
    });
    for (const auto& f : frames) run.Frame(*f);
    run.Finish();
  }
  std::filesystem::remove_all(dir);
  state.counters["points"] = static_cast<double>(points);
  state.counters["per point"] =
      benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SAUTPointDecoding)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orb

