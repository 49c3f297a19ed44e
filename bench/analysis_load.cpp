// The trip loader: loading a recorded trip in this process (blocks per
// second), the viewer's own load path (orbview-summary, which loads a trip as
// orbview does) and orbtrip-dump as programs on the same trip, each run taken
// in turn with `cat` of the trip's files (blocks per second, the run against
// `cat`, the program's peak resident memory per block), and the fault search
// alone.
//   build/bench/bench_analysis_load [--benchmark_filter=…]
//   ORB_BENCH_TRIP=TRIP_FOLDER build/bench/bench_analysis_load --benchmark_filter=Recorded
// (the second loads a trip recorded elsewhere, BM_ViewerLoadRecorded and
// BM_TripDumpRecorded: the long line's four hours, README).
// Targets: at least 2000 blocks per second on one core; the viewer's load of
// the four-hour trip at 25 000 blocks per second and within 1.5 x `cat`, in at
// most 1.0 s of processor time (user and system, about 31 us a block), at
// most 2 500 bytes of peak resident memory per block; orbtrip-dump alike; the
// fault search alone within 0.5 s for a 4-hour trip
// (about 32 000 blocks, extrapolated from the trip measured here).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The reference of the load: every file of the trip's folder read through
// once, as `cat` reads them.
void CatFiles(const std::string& Folder) {
  std::vector<char> buf(1 << 20);
  for (const auto& e : std::filesystem::recursive_directory_iterator(Folder)) {
    if (!e.is_regular_file()) continue;
    const int fd = ::open(e.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
  }
}

// Its median time, warm cache.
double CatSeconds(const std::string& Folder) {
  CatFiles(Folder);
  return bench::MedianSeconds([&] { CatFiles(Folder); });
}

void BM_LoadTrip(benchmark::State& state) {
  RecordedLine& line = Line();
  const double cat = CatSeconds(line.dir.Str("trip"));
  const bench::TLoopClock loop;
  for (auto _ : state) {
    TInfoDB trip;
    OpenTripFolder(trip, line.dir.Str("trip"));
    TStreamORBBD loader(trip, TLoaderSettings{}, nullptr);
    loader.Execute(false);
    benchmark::DoNotOptimize(trip.DataPoint.data());
  }
  state.counters["blocks_per_s"] =
      benchmark::Counter(static_cast<double>(line.blocks) * state.iterations(), benchmark::Counter::kIsRate);
  bench::PutReference(state, "cat of the trip's files", cat, loop);
}
BENCHMARK(BM_LoadTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

#if defined(ORBTRIP_DUMP_PATH) && defined(ORBVIEW_SUMMARY_PATH)
// One run of a program, its output written to Output: its processor time
// (user and system), its wall time, both in seconds, and its peak resident
// memory in bytes; Cpu < 0 when it could not run or failed.
struct TProgramRun {
  double Cpu = -1, Wall = 0;
  double PeakBytes = 0;
};

TProgramRun RunProgram(std::vector<std::string> Args, const char* Output = "/dev/null") {
  TProgramRun run;
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, Output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int failed = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  if (failed) return run;
  int status = 0;
  rusage use{};
  const bool ok = wait4(pid, &status, 0, &use) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) return run;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  run.Cpu = seconds(use.ru_utime) + seconds(use.ru_stime);
  run.PeakBytes = static_cast<double>(use.ru_maxrss) * 1024.0;
  return run;
}

// A trip loaded by a program (orbtrip-dump, or orbview-summary: the viewer's
// own load path), each run in turn with `cat` of the trip's files: blocks per
// second of the median run's wall and processor time, the median run against
// the median `cat`, and the program's peak resident memory per block.
void ProgramOnTrip(benchmark::State& state, const std::vector<std::string>& Args, const std::string& Folder,
                   std::int64_t Blocks) {
  std::vector<double> cpu, wall, peak, cat;
  CatFiles(Folder);  // the files into the cache
  for (auto _ : state) {
    cat.push_back(bench::MedianSeconds([&] { CatFiles(Folder); }, 1));
    const TProgramRun run = RunProgram(Args);
    if (run.Cpu < 0) {
      state.SkipWithError((Args[0] + " failed").c_str());
      return;
    }
    cpu.push_back(run.Cpu);
    wall.push_back(run.Wall);
    peak.push_back(run.PeakBytes);
    state.SetIterationTime(run.Wall);
  }
  const double blocks = static_cast<double>(Blocks);
  state.counters["blocks"] = blocks;
  const double wallMedian = bench::Median(wall), cpuMedian = bench::Median(cpu);
  state.counters["blocks_per_s"] = wallMedian > 0 ? blocks / wallMedian : 0;
  state.counters["blocks_per_cpu_s"] = cpuMedian > 0 ? blocks / cpuMedian : 0;
  // The program's time on the clock and on the processors (user and system)
  // side by side: a load spread over more threads shows here, not in the wall.
  state.counters["wall_s"] = wallMedian;
  state.counters["cpu_s"] = cpuMedian;
  state.counters["cpu_us_per_block"] = cpuMedian * 1e6 / blocks;
  state.counters["peak_rss_per_block"] = bench::Median(peak) / blocks;
  bench::PutReference(state, "cat of the trip's files, in turn", bench::Median(cat), wallMedian);
}

std::vector<std::string> DumpArgs(const std::string& Folder) { return {ORBTRIP_DUMP_PATH, Folder}; }

// The viewer's path: its settings in a folder of the benchmark's own.
struct ViewerArgs {
  testing::TempDir dir{"orb-bench-viewer"};
  std::vector<std::string> Of(const std::string& Folder) {
    return {ORBVIEW_SUMMARY_PATH, Folder, "--settings", dir.Str("orbview.ini")};
  }
};

void BM_TripDumpProgram(benchmark::State& state) {
  RecordedLine& line = Line();
  ProgramOnTrip(state, DumpArgs(line.dir.Str("trip")), line.dir.Str("trip"), line.blocks);
}
BENCHMARK(BM_TripDumpProgram)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_ViewerLoadProgram(benchmark::State& state) {
  RecordedLine& line = Line();
  ViewerArgs viewer;
  ProgramOnTrip(state, viewer.Of(line.dir.Str("trip")), line.dir.Str("trip"), line.blocks);
}
BENCHMARK(BM_ViewerLoadProgram)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

// The same on a trip recorded elsewhere, when ORB_BENCH_TRIP names its folder
// (the long line's four hours: tools/demo/orblongline and record-trip): its
// blocks are those the dump reports.
std::int64_t DumpedBlocks(const std::string& Folder) {
  testing::TempDir out("orb-bench-dump");
  const std::string json = out.Str("dump.json");
  if (RunProgram(DumpArgs(Folder), json.c_str()).Cpu < 0) return 0;
  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("\"blocks\": ");
  return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + 10);
}

// orbtrip-dump, or the viewer's path, on that trip.
void BM_ProgramOnRecorded(benchmark::State& state, const std::string& Folder, bool Viewer) {
  // Counted once for both programs: a run has the one folder.
  static const std::int64_t blocks = DumpedBlocks(Folder);
  if (blocks <= 0) {
    state.SkipWithError("orbtrip-dump read no blocks of ORB_BENCH_TRIP");
    return;
  }
  ViewerArgs viewer;
  ProgramOnTrip(state, Viewer ? viewer.Of(Folder) : DumpArgs(Folder), Folder, blocks);
}

const bool kRecordedTrip = [] {
  if (const char* folder = std::getenv("ORB_BENCH_TRIP")) {
    for (auto [name, viewer] : {std::pair{"BM_TripDumpRecorded", false}, std::pair{"BM_ViewerLoadRecorded", true}}) {
      benchmark::RegisterBenchmark(name, BM_ProgramOnRecorded, std::string(folder), viewer)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(5)
          ->UseManualTime();
    }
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
