// Reading a branch line of about 10 000 objects with their parameters from an
// embedded database into the branch catalogue: the editor does it each time
// the user picks a line and should stay under a second. The database's part
// (queries and the content stream) and the catalogue's part (the objects made
// from the stream) are measured apart as well.
//
// Run from the build tree (build/bench/bench_database_content): the database
// is made from ../ORBBD/SQL/create_empty_orbbd.sql with the command-line tool
// in a temporary install root, which is removed afterwards.
#include <benchmark/benchmark.h>
#include <vector>

#include "bench/big_branch_fixture.h"
#include "bench/reference.h"
#include "branches/branch_lines_catalogue.h"
#include "database/content_reader.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"

namespace orb {
namespace {

using bench::Fixture;
using bench::TheFixture;

// The editor's path to a stored line: the branch list, the line chosen by
// its key, its content loaded; the objects loaded.
int LoadBranchIntoCatalogue(Fixture& f, int key) {
  TORBBranches cat;
  cat.OnLoadBranchData = [&](TBranchLine&) { f.Module().GetBranchContent(cat); };
  f.Module().GetBranches(cat);
  cat.SelectBranchByKey(key);
  return cat.CurrentBranch() ? cat.CurrentBranch()->ComponentCount() : 0;
}

// Times that path.
void TimeBranchIntoCatalogue(benchmark::State& state, Fixture& f, int key, int objectsInFile) {
  int loaded = 0;
  for (auto _ : state) {
    loaded = LoadBranchIntoCatalogue(f, key);
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["objects"] = loaded;
  state.counters["objects in file"] = objectsInFile;
}

void BM_BranchIntoCatalogue(benchmark::State& state) {
  Fixture& f = TheFixture();
  TimeBranchIntoCatalogue(state, f, f.Key(), f.Objects());
}
BENCHMARK(BM_BranchIntoCatalogue)->Unit(benchmark::kMillisecond);

// A line of about 1 000 objects (3 block sections a way) loaded from the
// database once it also holds a line of about 50 000 (140 a way): nothing
// should read what the small line does not need, so the load stays within
// 1.2 times the same load before the big line was stored (the reference,
// measured first in the same run).
void BM_SmallBranchBesideBigLine(benchmark::State& state) {
  Fixture& f = TheFixture();
  const int key = f.Key(3);
  auto load = [&] { benchmark::DoNotOptimize(LoadBranchIntoCatalogue(f, key)); };
  load();
  // Measured once, before the big line is stored (the benchmark runs the
  // function more than once).
  static double reference = 0;
  if (!f.HasLine(140)) reference = bench::MedianSeconds(load, 7);
  f.Key(140);
  load();
  const bench::TLoopClock loop;
  for (auto _ : state) load();
  if (reference > 0) bench::PutReference(state, "the same load before the big line was stored", reference, loop);
}
BENCHMARK(BM_SmallBranchBesideBigLine)->Unit(benchmark::kMillisecond);

// The same over lines of about 1 000, 10 000 and 50 000 objects read back (3,
// 28 and 140 block sections a way), each stored once on its first run: it
// should grow in step with the line, and 50 000 objects stay within 2.5 s.
void BM_BranchIntoCatalogueBySize(benchmark::State& state) {
  Fixture& f = TheFixture();
  const int blocks = static_cast<int>(state.range(0));
  const int key = f.Key(blocks);
  TimeBranchIntoCatalogue(state, f, key, f.Objects(blocks));
}
BENCHMARK(BM_BranchIntoCatalogueBySize)->Arg(3)->Arg(28)->Arg(140)->Unit(benchmark::kMillisecond);

// The 50 000-object line against the 10 000-object one (140 and 28 block
// sections a way), loaded in turn in one process as the editor loads them,
// medians of both: the catalogue should grow linearly (x_ref within 5 times
// the objects' ratio over 4.9, that is x_ref <= 5).
void BM_BigBranchAgainstTenThousandInTurn(benchmark::State& state) {
  Fixture& f = TheFixture();
  const int small = f.Key(28), big = f.Key(140);
  // The objects counted are those the catalogue holds once the line is read
  // back (with the ways' translations and kilometres), not those built.
  int smallObjects = 0, bigObjects = 0;
  auto load = [&](int key, int& objects) {
    objects = LoadBranchIntoCatalogue(f, key);
    benchmark::DoNotOptimize(objects);
  };
  load(small, smallObjects);
  load(big, bigObjects);
  std::vector<double> smallTimes, bigTimes;
  for (auto _ : state) {
    smallTimes.push_back(bench::MedianSeconds([&] { load(small, smallObjects); }, 1));
    bigTimes.push_back(bench::MedianSeconds([&] { load(big, bigObjects); }, 1));
    state.SetIterationTime(bigTimes.back());
  }
  state.counters["objects"] = bigObjects;
  state.counters["ref_objects"] = smallObjects;
  bench::PutReference(state, "the 10 000-object line, in turn", bench::Median(smallTimes), bench::Median(bigTimes));
}
BENCHMARK(BM_BigBranchAgainstTenThousandInTurn)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The database's part: the content stream assembled from the tables.
void BM_BranchContentFromTables(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> stream = content::BranchStream(f.Module(), f.Key());
    bytes = stream.size();
    benchmark::DoNotOptimize(stream.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BranchContentFromTables)->Unit(benchmark::kMillisecond);

// The catalogue's own part: reading the content's stream into the line.
// Times reading a line's component stream into a fresh catalogue.
void TimeStreamIntoCatalogue(benchmark::State& state, const std::vector<std::uint8_t>& binary, int objects) {
  for (auto _ : state) {
    TORBBranches cat;
    cat.AddBranch(TBranchParams{});
    cat.ActivateLine(blkBranches, 0);
    cat.LoadBranchFromBlob(binary);
    benchmark::DoNotOptimize(cat.CurrentBranch());
  }
  state.counters["objects"] = objects;
}

void BM_ContentStreamIntoCatalogue(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::vector<std::uint8_t> binary = content::BranchStream(f.Module(), f.Key());
  RegisterRailObjectClasses();
  TBranchLine line(nullptr);
  ReadComponentFromBinary(binary, &line);
  TimeStreamIntoCatalogue(state, binary, line.ComponentCount());
}
BENCHMARK(BM_ContentStreamIntoCatalogue)->Unit(benchmark::kMillisecond);

// The catalogue's part over lines of about 1 000, 10 000 and 50 000 objects
// (3, 28 and 140 block sections a way): it should grow in step with the line.
void BM_ContentStreamIntoCatalogueBySize(benchmark::State& state) {
  RegisterRailObjectClasses();
  auto line = bench::BigBranch(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> binary = WriteComponentToBinary(line.get());
  TimeStreamIntoCatalogue(state, binary, line->ComponentCount());
}
BENCHMARK(BM_ContentStreamIntoCatalogueBySize)->Arg(3)->Arg(28)->Arg(140)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb
