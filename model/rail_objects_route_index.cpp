/*
 * Turns a distance on a branch line into a list position: of a branch item, a block section, a
 * circuit or a block result. Each public search takes the lock, lets Follow drop what an earlier
 * state of the line left, builds the table it needs on first use and then searches it from its
 * last answer. Follow and Haul take no lock themselves and rely on the caller holding it.
 */
#include "model/rail_objects_route_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/rail_objects_block.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_results.h"
#include "model/rail_objects_tc.h"

namespace orb {

// --- TRangeRun ---

// A range whose Hi is not a number holds nothing and leaves the reach as it
// was; a reach that is not a number sends every search through the walk.
void TRangeRun::Add(double Lo, double Hi) {
  // Once false this stays false: Lo values 0, 5, 3 end it at the third, while equal neighbours
  // keep it.
  fSorted = fSorted && !std::isnan(Lo) && !std::isnan(Hi) && (fLo.empty() || fLo.back() <= Lo);
  fLo.push_back(Lo);
  fHi.push_back(Hi);
  // The argument order matters: std::max gives its first argument when the comparison fails, so a
  // Hi that is not a number does not replace the reach.
  fReach.push_back(fReach.empty() ? Hi : std::max(fReach.back(), Hi));
}

int TRangeRun::First(double x) {
  if (std::isnan(x)) return -1;
  const int n = Count();
  auto holds = [&](int i) { return fLo[static_cast<std::size_t>(i)] <= x && x <= fHi[static_cast<std::size_t>(i)]; };
  auto noneBefore = [&](int i) { return i == 0 || fReach[static_cast<std::size_t>(i) - 1] < x; };
  // Holding x is not enough, an earlier range may hold it too. With ranges 0..2 and 2..5 and x =
  // 2, range 1 is refused because the reach before it is 2, and the search below gives 0.
  for (int i : {fLast, fLast + 1}) {
    if (i < n && holds(i) && noneBefore(i)) {
      fLast = i;
      return i;
    }
  }
  if (fSorted) {
    // Ranges before the first reach of x end before it; ranges from the
    // first Lo beyond x begin after it.
    const auto reach = std::lower_bound(fReach.begin(), fReach.end(), x) - fReach.begin();
    const auto beyond = std::upper_bound(fLo.begin(), fLo.end(), x) - fLo.begin();
    // The first range whose reach gets to x has itself a Hi of at least x, so only its Lo is left
    // to check. For ranges 0..2 and 3..5, x = 4 gives reach 1 and beyond 2, so 1; x = 2.5 gives 1
    // and 1, so -1.
    if (reach >= beyond) return -1;
    fLast = static_cast<int>(reach);
    return fLast;
  }
  for (int i = 0; i < n; ++i) {
    if (holds(i)) {
      fLast = i;
      return i;
    }
  }
  return -1;
}

// --- TRouteIndex ---

void TRouteIndex::Follow(const TBranchLine& b) {
  // fFollowing tells the first call from a line whose count equals the initial 0. A change that
  // leaves ChangeCount alone leaves the old distances in use.
  if (fFollowing && fChangeCount == b.ChangeCount()) return;
  fFollowing = true;
  fChangeCount = b.ChangeCount();
  fItemBegins.reset();
  fItemReach.clear();
  fLastItem = 0;
  fHauls.clear();
  fResults.reset();
}

int TRouteIndex::BranchItemBefore(const TBranchLine& b, double x) {
  std::lock_guard lock(fLock);
  Follow(b);
  const int n = b.BranchItemsCount();
  const int last = n - 1;
  // An empty line gives -1, a single item gives 0 whatever x is.
  if (n <= 1) return last;
  if (!fItemBegins) {
    // Slot 0 stays 0.0 and is never compared, since the search begins with item 1.
    fItemBegins.emplace(static_cast<std::size_t>(n), 0.0);
    fItemReach.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      (*fItemBegins)[k] = b.BranchItemsList().Objects(i)->BeginDistance();
      // Item 1 starts the maximum afresh, so the filler in slot 0 cannot raise it when distances
      // are negative.
      fItemReach[k] = i == 1 ? (*fItemBegins)[k] : std::max(fItemReach[k - 1], (*fItemBegins)[k]);
    }
  }
  const std::vector<double>& begins = *fItemBegins;
  auto beyond = [&](int i) { return begins[static_cast<std::size_t>(i)] > x; };
  // No item 1..k begins beyond x (a begin that is not a number never does).
  auto noneUpTo = [&](int k) { return k == 0 || fItemReach[static_cast<std::size_t>(k)] <= x; };
  // With items 1 to 3 beginning at 10, 20 and 30 and x = 25, item 2 is taken: the highest begin up
  // to it is 20 and item 3 begins beyond x.
  for (int a : {fLastItem, fLastItem + 1}) {
    if (a > last) continue;
    if (noneUpTo(a) && (a == last || beyond(a + 1))) {
      fLastItem = a;
      return a;
    }
  }
  int answer = last;
  for (int i = 1; i < n; ++i) {
    if (beyond(i)) {
      answer = i - 1;
      break;
    }
  }
  fLastItem = answer;
  return answer;
}

// Call after Follow: the pointer returned leads into fHauls, which Follow clears.
TRouteIndex::THaulRuns* TRouteIndex::Haul(const TBranchLine& b, int Item) {
  if (Item < 0 || Item >= b.BranchItemsCount()) return nullptr;
  const TRailObject* item = b.BranchItemsList().Objects(Item);
  if (!item || item->ObjType() != rocHaul) return nullptr;
  const THaulWay* way = static_cast<const THaul*>(item)->SelectedWay();
  if (!way) return nullptr;
  if (fHauls.size() < static_cast<std::size_t>(b.BranchItemsCount()))
    fHauls.resize(static_cast<std::size_t>(b.BranchItemsCount()));
  std::optional<THaulRuns>& runs = fHauls[static_cast<std::size_t>(Item)];
  if (!runs) {
    runs.emplace();
    for (int j = 0; j < way->BlocksCount(); ++j) {
      const TBlock* block = way->GetBlock(j);
      const double begin = block->BeginDistance();
      const double end = block->EndDistance();
      // TRangeRun needs Lo <= Hi, so a section from 12.0 to 10.5 is stored as 10.5..12.0; unturned
      // it would hold nothing.
      runs->Blocks.Add(std::min(begin, end), std::max(begin, end));
    }
    // One empty slot per block section, in the order of Blocks; CircuitAt fills a slot when first
    // asked.
    runs->Circuits.resize(static_cast<std::size_t>(way->BlocksCount()));
  }
  return &*runs;
}

int TRouteIndex::BlockAt(const TBranchLine& b, int Item, double aDistance) {
  std::lock_guard lock(fLock);
  Follow(b);
  THaulRuns* runs = Haul(b, Item);
  return runs ? runs->Blocks.First(aDistance) : -1;
}

int TRouteIndex::CircuitAt(const TBranchLine& b, int Item, int Block, double aDistance) {
  std::lock_guard lock(fLock);
  Follow(b);
  THaulRuns* runs = Haul(b, Item);
  if (!runs || Block < 0 || Block >= runs->Blocks.Count()) return -1;
  std::optional<TRangeRun>& circuits = runs->Circuits[static_cast<std::size_t>(Block)];
  if (!circuits) {
    circuits.emplace();
    // A result from Haul means that the item is a haul with a selected way, so neither is checked
    // again.
    const auto* haul = static_cast<const THaul*>(b.BranchItemsList().Objects(Item));
    const TBlock* block = haul->SelectedWay()->GetBlock(Block);
    // The index returned counts in the TC list when the block section has TCs, otherwise in the
    // JTC list; a caller must choose the list in the same way.
    const bool tcs = block->TCsCount() > 0;
    const int count = tcs ? block->TCsCount() : block->JTCsCount();
    for (int k = 0; k < count; ++k) {
      const TRailObject* circuit = tcs ? static_cast<const TRailObject*>(block->GetTC(k)) : block->GetJTC(k);
      const double begin = circuit->BeginDistance();
      const double end = circuit->EndDistance();
      circuits->Add(std::min(begin, end), std::max(begin, end));
    }
  }
  return circuits->First(aDistance);
}

// Entries of the list that are no block results hold nothing.
int TRouteIndex::ResultsAt(const TBranchLine& b, double aDistance) {
  std::lock_guard lock(fLock);
  Follow(b);
  if (!fResults) {
    fResults.emplace();
    const TRailObjList& list = b.BlockResultsList();
    for (int i = 0; i < list.Count(); ++i) {
      const TRailObject* o = list.Objects(i);
      if (o && o->ObjType() == rocBlockResults) {
        const TBlockResultsParams& p = static_cast<const TBlockResults*>(o)->Params();
        fResults->Add(p.BeginDistance, p.EndDistance);
      } else {
        // The filler keeps positions equal to those in the list. Its infinite Lo ends the sorted
        // order once a finite Lo follows, and its Hi never raises the reach.
        fResults->Add(std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity());
      }
    }
  }
  return fResults->First(aDistance);
}

}  // namespace orb
