// The trip loader: loading a recorded trip (blocks per second, bytes held per
// recorded block without the magnetic series, the tonal frames' share), the
// orbtrip-dump program on the same trip (its run against `cat` of the trip's
// files, and the blocks per second of its processor time) and the fault
// search alone.
//   build/bench/bench_analysis_load [--benchmark_filter=…]
//   ORB_BENCH_TRIP=TRIP_FOLDER build/bench/bench_analysis_load --benchmark_filter=TripDump
// (the second also dumps a trip recorded elsewhere, BM_TripDumpRecorded).
// Targets: at least 2000 blocks per second on one core; at most 4 KB held
// per block; orbtrip-dump within 6 x `cat` and at 20 000 blocks per second of
// one core; the fault search alone within 0.5 s for a 4-hour trip (about
// 32 000 blocks, extrapolated from the trip measured here).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/load_from_orbbd.h"
#include "bench/reference.h"
#include "testing/signals/scenario.h"
#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"

namespace {

using namespace orb;
using namespace orb::analysis;

constexpr double kMinutes = 10;  // 1340 blocks

struct RecordedLine {
  testing::TempDir dir{"orb-bench-trip"};
  std::int64_t blocks = 0;
  RecordedLine() {
    signals::Scenario sc = signals::LineScenario(kMinutes, 60);
    blocks = testing::RecordSyntheticTrip(sc, dir.Str("trip")).Blocks;
  }
};

RecordedLine& Line() {
  static RecordedLine line;
  return line;
}

template <class T>
std::size_t Bytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

std::size_t HeldBytes(const TInfoDB& t) {
  std::size_t n = Bytes(t.ArrObj) + Bytes(t.NumObj) + Bytes(t.Data) + Bytes(t.DataPoint) + Bytes(t.ALSEN) +
                  Bytes(t.XAxis) + Bytes(t.TG) + Bytes(t.AllSAUT);
  n += t.TRCArr.HeldBytes();
  auto str = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
  for (const TDataPoint& p : t.DataPoint) n += str(p.OrdP) + str(p.KPIOrdP);
  for (const TALSEN& e : t.ALSEN) {
    n += str(e.KPIOrdP) + str(e.DeCode.Code) + str(e.DeCode.K1) + str(e.DeCode.K2) + str(e.DeCode.Dv) +
         str(e.DeCode.BU) + str(e.DeCode.Km);
  }
  return n;
}

// The reference of the load: every file of the trip's folder read through
// once, as `cat` reads them (warm cache).
double CatSeconds(const std::string& Folder) {
  std::vector<char> buf(1 << 20);
  auto cat = [&] {
    for (const auto& e : std::filesystem::recursive_directory_iterator(Folder)) {
      if (!e.is_regular_file()) continue;
      const int fd = ::open(e.path().c_str(), O_RDONLY);
      if (fd < 0) continue;
      while (::read(fd, buf.data(), buf.size()) > 0) {
      }
      ::close(fd);
    }
  };
  cat();
  return bench::MedianSeconds(cat);
}

void BM_LoadTrip(benchmark::State& state) {
  RecordedLine& line = Line();
  std::size_t held = 0, tonal = 0;
  const double cat = CatSeconds(line.dir.Str("trip"));
  const bench::TLoopClock loop;
  for (auto _ : state) {
    TInfoDB trip;
    OpenTripFolder(trip, line.dir.Str("trip"));
    TStreamORBBD loader(trip, TLoaderSettings{}, nullptr);
    loader.Execute(false);
    held = HeldBytes(trip);
    tonal = trip.TRCArr.HeldBytes();
    benchmark::DoNotOptimize(trip.DataPoint.data());
  }
  state.counters["blocks_per_s"] =
      benchmark::Counter(static_cast<double>(line.blocks) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes_per_block"] = static_cast<double>(held) / static_cast<double>(line.blocks);
  state.counters["tonal_bytes_per_block"] = static_cast<double>(tonal) / static_cast<double>(line.blocks);
  bench::PutReference(state, "cat of the trip's files", cat, loop);
}
BENCHMARK(BM_LoadTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef ORBTRIP_DUMP_PATH
// One run of orbtrip-dump on the trip, its output written to Output; its
// processor time (user and system) in seconds.
double RunDump(const std::string& Folder, const char* Output = "/dev/null") {
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, Output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = ORBTRIP_DUMP_PATH, folder = Folder;
  char* argv[] = {program.data(), folder.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &io, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&io);
  if (failed) return -1;
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// orbtrip-dump's runs on a trip: blocks per second of the median run's
// processor time, and the median run's wall time against `cat`.
void DumpTrip(benchmark::State& state, const std::string& Folder, std::int64_t Blocks) {
  const double cat = CatSeconds(Folder);
  std::vector<double> cpu, wall;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double c = RunDump(Folder);
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (c < 0) {
      state.SkipWithError("orbtrip-dump failed");
      return;
    }
    cpu.push_back(c);
  }
  const double median = Median(cpu);
  state.counters["blocks_per_cpu_s"] = median > 0 ? static_cast<double>(Blocks) / median : 0;
  state.counters["blocks"] = static_cast<double>(Blocks);
  bench::PutReference(state, "cat of the trip's files", cat, Median(wall));
}

void BM_TripDumpProgram(benchmark::State& state) {
  RecordedLine& line = Line();
  DumpTrip(state, line.dir.Str("trip"), line.blocks);
}
BENCHMARK(BM_TripDumpProgram)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

// The same on a trip recorded elsewhere, when ORB_BENCH_TRIP names its folder
// (a long trip recorded by orbrecorder --headless from the simulator's line):
// its blocks are those the dump reports.
void BM_TripDumpRecorded(benchmark::State& state, const std::string& Folder) {
  testing::TempDir out("orb-bench-dump");
  const std::string json = out.Str("dump.json");
  std::int64_t blocks = 0;
  if (RunDump(Folder, json.c_str()) >= 0) {
    std::ifstream in(json);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("\"blocks\": ");
    if (at != std::string::npos) blocks = std::atoll(text.c_str() + at + 10);
  }
  if (blocks <= 0) {
    state.SkipWithError("orbtrip-dump read no blocks of ORB_BENCH_TRIP");
    return;
  }
  DumpTrip(state, Folder, blocks);
}
const bool kRecordedTrip = [] {
  if (const char* folder = std::getenv("ORB_BENCH_TRIP")) {
    benchmark::RegisterBenchmark("BM_TripDumpRecorded", BM_TripDumpRecorded, std::string(folder))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(9)
        ->UseRealTime();
  }
  return true;
}();
#endif

void BM_FaultSearchAgain(benchmark::State& state) {
  RecordedLine& line = Line();
  TInfoDB trip;
  OpenTripFolder(trip, line.dir.Str("trip"));
  TStreamORBBD loader(trip, TLoaderSettings{}, nullptr);
  loader.Execute(false);
  for (auto _ : state) loader.UpdateRCFailAndAVG();
  state.counters["blocks"] = static_cast<double>(line.blocks);
}
BENCHMARK(BM_FaultSearchAgain)->Unit(benchmark::kMillisecond);

}  // namespace
