// The progress the viewer shows while it opens and archives a big trip: the
// trip folder ORB_BENCH_TRIP names (a long recorded trip: tools/demo/
// orblongline and record-trip, README) is loaded through the trip-open
// model with the viewer's loader, and archived with and without its
// oscillograms, and every move of the progress bar and of the status text
// is written to stderr with the time since the start ("ms bar text"). A
// step's time against its share of the bar tells whether the bar follows
// the work.
//   ORB_BENCH_TRIP=TRIP_FOLDER build/bench/bench_viewer_progress
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/orb_archive.h"
#include "platform/dispatcher.h"
#include "platform/prompts.h"
#include "testing/temp_dir.h"
#include "viewer/core/trip_loader.h"
#include "viewer/core/trip_open.h"
#include "viewer/core/viewer_settings.h"

namespace {

using namespace orb;
using Clock = std::chrono::steady_clock;

struct Trace {
  Clock::time_point start = Clock::now();
  int bar = -1;
  void Line(const char* What, int Bar, const std::string& Text) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::fprintf(stderr, "%s %8lld %3d %s\n", What, static_cast<long long>(ms), Bar, Text.c_str());
  }
};

void BM_TripLoadProgress(benchmark::State& state, const std::string& Folder) {
  for (auto _ : state) {
    TUnattendedPrompts prompts;
    TViewerSettings settings;
    analysis::TInfoDB loaded;
    TTripOpenModel model(settings, prompts, loaded);
    model.LoaderFactory = MakeTripLoaderFactory(settings);
    Trace t;
    model.ShowProgress = [&](int p) {
      t.bar = p;
      t.Line("load", p, "");
    };
    model.ShowInfo = [&](const std::string& s) { t.Line("load", t.bar, s); };
    const std::filesystem::path trip(Folder);
    model.OpenDataDirectory(trip.parent_path().string());
    for (int i = 0; i < static_cast<int>(model.Lines().size()); ++i)
      if (model.Lines()[i].Name == trip.filename().string()) model.SelectLine(i);
    t.start = Clock::now();
    if (model.Open() != TOpenResult::Loaded) state.SkipWithError("the trip did not load");
    t.Line("load", t.bar, "(end)");
  }
}

void BM_ArchiveProgress(benchmark::State& state, const std::string& Folder, bool CutOsc) {
  for (auto _ : state) {
    testing::TempDir out("orb-bench-archive");
    ManualDispatcher dispatcher;
    TORBArchiver archiver(dispatcher);
    archiver.SetCutOsc(CutOsc);
    Trace t;
    archiver.OnProgress = [&](int p) {
      if (p == t.bar) return;
      t.bar = p;
      t.Line("archive", p, "");
    };
    archiver.OnOperation = [&](const std::string& s, const std::string&) { t.Line("archive", t.bar, s); };
    t.start = Clock::now();
    archiver.Archive(Folder, out.Str("trip.zip"));
    t.Line("archive", t.bar, archiver.ArchiveCreated() ? "(end)" : "(no archive)");
  }
}

const bool kRegistered = [] {
  if (const char* folder = std::getenv("ORB_BENCH_TRIP")) {
    benchmark::RegisterBenchmark("BM_TripLoadProgress", BM_TripLoadProgress, std::string(folder))
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ArchiveProgress/cut", BM_ArchiveProgress, std::string(folder), true)
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ArchiveProgress/whole", BM_ArchiveProgress, std::string(folder), false)
        ->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  return true;
}();

}  // namespace
