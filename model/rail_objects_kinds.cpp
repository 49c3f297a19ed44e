/*
 * Finds where an object stands on its branch line, enters objects into lists and switches the
 * branch's current objects on behalf of the separate kinds. Most of it starts from RailOwner, and
 * an object without a branch line is handled case by case: BranchOf throws, distances become 0 and
 * registrations do nothing. Where an object joins a list here, its Number comes from the index
 * AddObject returns. SetPointCircuit reads the current block section, so that has to be selected
 * before it runs.
 */
#include "model/rail_objects_kinds.h"

#include "model/prm_patterns.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_station.h"
#include "model/rail_objects_tc.h"
#include "platform/format.h"

namespace orb::kinds {
namespace {

// Deepest ancestor chain followed; a longer one is a broken tree.
constexpr int kMaxChainLength = 64;

}  // namespace

TBranchLine& BranchOf(const TRailObject& o) {
  TBranchLine* b = o.RailOwner();
  if (!b) throw ERailObjError("Объект \"" + o.Name() + "\" не принадлежит ветке");
  return *b;
}

bool OnBranchOnly(const TRailObject& o) {
  TBranchLine* b = o.RailOwner();
  return !b || b->BranchType() == brtpBranch;
}

int HoldingItemIndex(const TRailObject& o) {
  int guard = 0;
  // The walk starts at the object itself and relies on the Number that JoinBranchItems gives a
  // station or haul. The guard stops a chain of parents that loops back on itself after 64 steps,
  // and the answer is then -1.
  for (const TRailObject* p = &o; p && p->ObjType() != rocBranch && guard < kMaxChainLength;
       p = p->RailParent(), ++guard)
    if (p->ObjType() == rocStation || p->ObjType() == rocHaul) return p->Number();
  return -1;
}

double BeginOf(const TRailObject* Spanned) { return Spanned ? Spanned->BeginDistance() : 0; }

double EndOf(const TRailObject* Spanned) { return Spanned ? Spanned->EndDistance() : 0; }

double ObjectOrdinToDistance(const TRailObject& o, double aOrdinate) {
  TBranchLine* b = o.RailOwner();
  if (!b) return 0;
  return b->OrdinToDistance(b->FindSector(HoldingItemIndex(o), false), aOrdinate);
}

// Rounds up, since an alternating line begins with a station: 5 items give 3 stations, and 4 items
// give 2 because item 3 is a haul.
int StationSlots(const TBranchLine& b) { return (b.BranchItemsCount() + 1) / 2; }

TStation* StationAt(const TBranchLine& b, int j) {
  if (j < 0 || 2 * j >= b.BranchItemsCount()) return nullptr;
  return dynamic_cast<TStation*>(b.GetBranchItem(2 * j));
}

std::string CountedCaption(TRailObjConst aKind, int Count) {
  return ORBPrmPatterns().GetObjTypeCaption(aKind) + IntToStr(Count);
}

TBlockResults* AddNewBlockResults(TRailObject& Holder, const TBlockResultsParams& aParams) {
  TBranchLine& branch = BranchOf(Holder);
  // Without a branch line BranchOf has already thrown, so nothing needs freeing in that case. From
  // here on both the filling and the joining can throw, and the new object must not outlive either
  // failure.
  auto* results = new TBlockResults(&branch);
  try {
    Fill(*results, aParams);
    Holder.AddBlockResults(results);
  } catch (...) {
    delete results;
    throw;
  }
  return results;
}

TBlockResultsParams OnRoad(TBlockResultsParams aParams, const std::string& RoadName, std::int16_t Division) {
  aParams.RoadName = FixedText(RoadName, kResultRoadNameCapacity);
  aParams.Division = Division;
  return aParams;
}

void ProcChildLists(const TRailObject& o, std::initializer_list<const TRailObjList*> Lists,
                    const std::function<void(TComponent*)>& proc) {
  for (const TRailObjList* list : Lists)
    for (int i = 0; i < list->Count(); ++i) proc(list->Objects(i));
  if (!OnBranchOnly(o))
    for (int i = 0; i < o.BlockResultsList().Count(); ++i) proc(o.BlockResultsList().Objects(i));
}

void AppendChild(TRailObjList& List, TRailObject* Child) { Child->SetNumber(List.AddObject(Child->ObjName(), Child)); }

TBranchLine* JoinBranchItems(TRailObject& Item, const std::string& Name) {
  TBranchLine* branch = Item.RailOwner();
  if (branch) Item.SetNumber(branch->BranchItemsList().AddObject(Name, &Item));
  return branch;
}

void RegisterStreamResult(TRailObject& Parent, TRailObject* aResult) {
  TBranchLine* b = Parent.RailOwner();
  if (!b || b->BranchType() == brtpBranch) return;
  Parent.BlockResultsList().AddObject(aResult->ObjName(), aResult);
  aResult->SetNumber(b->BlockResultsList().AddObject(aResult->ObjName(), aResult));
}

void SelectWayForCurrents(THaul* aHaul, TWay* aWay, int& PrevWayNumber) {
  if (!aHaul || !aWay) return;
  // The old selection has to be read before it is overwritten. When either pointer is null,
  // PrevWayNumber keeps its former value.
  PrevWayNumber = aHaul->SelWayNumber();
  aHaul->SetSelWayNumber(aWay->Number());
}

void SetBlockCurrents(TBranchLine& Branch, TBlock* aBlock, int& PrevWayNumber) {
  TWay* way = aBlock ? aBlock->Way() : nullptr;
  THaul* haul = way ? way->Haul() : nullptr;
  Branch.SetCurrentBlockObject(aBlock);
  Branch.SetCurrentWayObject(way);
  Branch.SetCurrentStation(nullptr);
  Branch.SetCurrentHaulObject(haul);
  SelectWayForCurrents(haul, way, PrevWayNumber);
}

void SetPointCircuit(TBranchLine& Branch, double aDistance) {
  Branch.SetCurrentTC(nullptr);
  TBlock* block = Branch.CurrentBlock();
  if (!block) return;
  int item = -1, blockIndex = -1, tcIndex = -1;
  Branch.FindTCIndex(aDistance, item, blockIndex, tcIndex);
  if (tcIndex < 0) tcIndex = 0;
  // Tonal circuits are tried only when the section has no track circuits at all. An index past the
  // end selects nothing: with 2 track circuits, index 2 leaves the current circuit null.
  if (block->TCsCount() > 0) {
    if (tcIndex < block->TCsCount()) Branch.SetCurrentTC(block->GetTC(tcIndex));
  } else if (block->JTCsCount() > 0) {
    if (tcIndex < block->JTCsCount()) Branch.SetCurrentTC(block->GetJTC(tcIndex));
  }
}

}  // namespace orb::kinds
