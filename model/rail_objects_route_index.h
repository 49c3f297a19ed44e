// What the branch line's searches by distance work out once per change of
// the line (TBranchLine::ChangeCount): the distances of the branch items, of
// the block sections of each haul's selected way, of the circuits of each
// block section and of the block results. Each search starts from its last
// answer and still gives the first match a search from the start gives.
// Internal to the model.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "model/rail_objects_types.h"

namespace orb {

// Ranges Lo..Hi in list order; First gives the first one holding a distance.
class TRangeRun {
 public:
  void Add(double Lo, double Hi);
  int Count() const { return static_cast<int>(fLo.size()); }
  // The first range with Lo <= x <= Hi, -1 when none. The last answer and
  // the one after it are taken when they hold x and no range before them
  // reaches x; otherwise the ranges are walked from the first.
  int First(double x);

 private:
  std::vector<double> fLo;
  std::vector<double> fHi;
  std::vector<double> fReach;  // the highest Hi of the ranges up to each one
  // Every Lo and Hi a number and the Lo never falling: then the first range
  // holding x is the first whose reach gets to x, if it begins by x.
  bool fSorted = true;
  int fLast = 0;
};

class TRouteIndex {
 public:
  // The first item i >= 1 beginning beyond x, as i - 1; the last item when
  // none does.
  int BranchItemBefore(const TBranchLine& b, double x);
  // The first block section of the selected way of haul Item holding a
  // distance; -1 when none (or no haul with a selected way).
  int BlockAt(const TBranchLine& b, int Item, double aDistance);
  // The first circuit of block section Block of haul Item holding a distance.
  int CircuitAt(const TBranchLine& b, int Item, int Block, double aDistance);
  // The first block result holding a distance, -1 when none.
  int ResultsAt(const TBranchLine& b, double aDistance);

 private:
  struct THaulRuns {
    TRangeRun Blocks;
    std::vector<std::optional<TRangeRun>> Circuits;
  };
  // Forgets everything worked out before a change of the line.
  void Follow(const TBranchLine& b);
  THaulRuns* Haul(const TBranchLine& b, int Item);

  std::mutex fLock;
  std::uint64_t fChangeCount = 0;
  bool fFollowing = false;
  // Begin distances of the items and the highest of them up to each item.
  std::optional<std::vector<double>> fItemBegins;
  std::vector<double> fItemReach;
  int fLastItem = 0;
  std::vector<std::optional<THaulRuns>> fHauls;
  std::optional<TRangeRun> fResults;
};

}  // namespace orb
