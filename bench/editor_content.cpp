// The editor's content view over a branch line of about 10 000 objects in an
// embedded database: the catalogue filled and its first line opened as the
// main window does it (≤ 1 s), and an object selected again by its key after
// a reload (≤ 50 ms).
//
// Run from the build tree (build/bench/bench_editor_content).
#include <benchmark/benchmark.h>

#include "bench/big_branch_fixture.h"
#include "branches/branch_lines_catalogue.h"
#include "editor/core/catalogue_view.h"
#include "model/rail_objects.h"
#include "platform/prompts.h"

namespace orb {
namespace {

using bench::Fixture;
using bench::TheFixture;

struct Editor {
  TUnattendedPrompts prompts;
  TORBBranches branches;
  TCatalogueController catalogue;
  explicit Editor(TdtmdlORB& dm) : catalogue(branches, &dm, prompts) {
    catalogue.BDLoaded = [] { return true; };
    branches.OnLoadBranchData = [this](TBranchLine& line) { catalogue.LoadBranchData(line); };
  }
};

void BM_EditorOpensBranch(benchmark::State& state) {
  Fixture& f = TheFixture();
  int loaded = 0;
  for (auto _ : state) {
    Editor e(f.Module());
    e.catalogue.RefreshDisplay(false, true);
    loaded = e.branches.CurrentBranch() ? e.branches.CurrentBranch()->ComponentCount() : 0;
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["objects"] = loaded;
}
BENCHMARK(BM_EditorOpensBranch)->Unit(benchmark::kMillisecond);

// The last block section of the last haul's odd way, remembered and selected
// again in the reloaded line (the way number follows it).
void BM_EditorReselectsAfterReload(benchmark::State& state) {
  Fixture& f = TheFixture();
  Editor e(f.Module());
  e.catalogue.RefreshDisplay(false, true);
  TBranchLine* line = e.branches.CurrentBranch();
  auto* haul = dynamic_cast<THaul*>(line->GetBranchItem(line->BranchItemsCount() - 2));
  THaulWay* way = haul->GetWay(haul->WaysCount() - 1);
  TBlock* block = way->GetBlock(way->BlocksCount() - 1);
  const int key = block->ObjKey();
  for (auto _ : state) {
    e.branches.SetBranchWayNumber(1);
    e.branches.SelectObjectByKey(line->ObjKey(), rocBranch, true);
    e.catalogue.SaveObject(rocBlock, key, line->ObjKey());
    e.branches.SelectObjectByKey(key, rocBlock, true);
    if (auto* w = dynamic_cast<THaulWay*>(e.branches.CurrentWay())) {
      int number = SignedWayNumber(w->Params().WayNumber, w->Params().Even);
      if (number != e.branches.BranchWayNumber()) {
        e.branches.SetBranchWayNumber(number);
        e.branches.SelectObjectByKey(key, rocBlock, true);
      }
    }
    benchmark::DoNotOptimize(e.branches.CurrentObject());
  }
  if (!e.branches.CurrentObject() || e.branches.CurrentObject()->ObjKey() != key)
    state.SkipWithError("the block section was not selected again");
}
BENCHMARK(BM_EditorReselectsAfterReload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb
