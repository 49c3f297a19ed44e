/*
 * Builds, restores and selects the tracks of a branch line: block sections hang under ways, ways
 * under hauls, and hauls take the odd positions in the branch's item list, between their stations.
 * Adding a block, way or haul also makes it the branch's current one. Parameter lists pass through
 * the field tables into the records, which then supply names, keys and display text. On restoring,
 * a haul first registers its ways and then selects one, because a selection is checked against the
 * registered ways. On a fully loaded branch a changed selection also recalculates the route trace,
 * and on routes and sessions it updates the nodes of the neighbouring stations first.
 */
#include "model/rail_objects_haul.h"

#include <cstdlib>

#include "model/prm_patterns.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_fields.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_results.h"
#include "model/rail_objects_saut.h"
#include "model/rail_objects_station.h"
#include "model/rail_objects_tc.h"
#include "platform/format.h"

namespace orb {

using kinds::AddNamedChild;
using kinds::BranchOf;
using kinds::ForEachChild;
using kinds::ListItem;
using kinds::OnBranchOnly;

namespace {

// Way numbers tried, in this order, when a branch's way number is not present.
constexpr int kMaxWayNumber = 12;

// A new block section becomes the branch's current one.
template <class TSource>
TBlock* AddBlockTo(TWay& Way, const TSource& Source) {
  // Source is either a parameter record or the text of a parameter list, so one template serves
  // both AddBlock overloads.
  auto* block = AddNamedChild<TBlock>(Way, Way.BlocksList(), Source);
  BranchOf(Way).SetCurrentBlockObject(block);
  return block;
}

// A new way becomes the branch's current way.
template <class TSource>
THaulWay* AddWayTo(THaul& Haul, const TSource& Source) {
  auto* way = AddNamedChild<THaulWay>(Haul, Haul.WaysList(), Source);
  BranchOf(Haul).SetCurrentWayObject(way);
  return way;
}

// A new haul becomes the branch's current haul; no station is current.
template <class TSource>
THaul* AddHaulTo(TBranchLine& Branch, const TSource& Source) {
  auto* haul = AddNamedChild<THaul>(Branch, Branch.BranchItemsList(), Source);
  Branch.SetCurrentHaulObject(haul);
  Branch.SetCurrentStation(nullptr);
  return haul;
}

}  // namespace

// --- TWay ---

TWay::TWay(TComponent* AOwner, TRailObjConst aObjType)
    : TRailObject(AOwner, aObjType), TOtherObjectsHolder(static_cast<TRailObject&>(*this)) {
  RegisterList(&fBlocks);
  RegisterList(&fOtherObjects);
  if (!OnBranchOnly(*this)) RegisterList(&BlockResultsList());
}

TWay::~TWay() = default;

TBlock* TWay::GetBlock(int Index) const { return ListItem<TBlock>(fBlocks, Index, "Blocks"); }

THaul* TWay::Haul() const { return dynamic_cast<THaul*>(RailParent()); }

TBlock* TWay::AddBlock(const TBlockParams& aBlockParams) { return AddBlockTo(*this, aBlockParams); }
TBlock* TWay::AddBlock(const std::string& aParamsList) { return AddBlockTo(*this, aParamsList); }

// A result on a haul way takes the way's railway name and division.
TBlockResults* TWay::AddBlockResults(const TBlockResultsParams& aBlockResultsParams) {
  // Only THaulWay has a record with RoadName and Division. For another kind of way the cast gives
  // nullptr and the parameters go on unchanged.
  auto* way = dynamic_cast<const THaulWay*>(this);
  return kinds::AddNewBlockResults(
      *this,
      way ? kinds::OnRoad(aBlockResultsParams, way->Params().RoadName, way->Params().Division) : aBlockResultsParams);
}

// Sorts the restored children by object type into other objects and results. Block sections are
// not picked up here; THaulWay::RestoreLinks registers them after calling this method.
void TWay::RestoreLinks() {
  TRailObject::RestoreLinks();
  ForEachChild(*this, [this](TRailObject* o) {
    if (o->ObjType() == rocOtherObject)
      kinds::AppendChild(fOtherObjects, o);
    else if (o->ObjType() == rocBlockResults)
      kinds::RegisterStreamResult(*this, o);
  });
}

double TWay::GetBeginDistance() const {
  TRailObject* haul = RailParent();
  // The parent's number is its position in the branch's item list, and the distance is looked up
  // by it. A way without a parent lies at 0.
  return haul ? ItemBeginDistance(haul->Number()) : 0;
}

double TWay::GetEndDistance() const {
  TRailObject* haul = RailParent();
  return haul ? ItemEndDistance(haul->Number()) : 0;
}

void TWay::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  kinds::ProcChildLists(*this, {&fBlocks, &fOtherObjects}, proc);
}

// --- THaulWay ---

THaulWay::THaulWay(TComponent* AOwner) : TTabledRecord(AOwner, rocHaulWay) {}

// Positional entries give key, member, default, then decimals or text capacity: even_ordinate
// reads as -1 when missing and is written with 3 decimals. Two fields depend on the version. In a
// version 2 list bound_type is read and WayNumber is left as it is; from version 3 on way_number
// is read and BoundType is left as it is.
const TParamTable<THaulWayParams>& HaulWayFields() {
  using P = THaulWayParams;
  // Built on the first call and shared by all objects, so the returned reference stays valid after
  // the call.
  static const TParamTable<P> t{
      {"haul_way_key", &P::HaulWayKey},
      {"haul_key", &P::HaulKey},
      {"name", &P::Name, 0, kWayNameCapacity},
      {"even", &P::Even},
      {"even_ordinate", &P::EvenOrdinate, -1, 3},
      {"even_latitude", &P::EvenLatitude, 0, 7},
      {"even_longitude", &P::EvenLongitude, 0, 7},
      {"odd_ordinate", &P::OddOrdinate, -1, 3},
      {"odd_latitude", &P::OddLatitude, 0, 7},
      {"odd_longitude", &P::OddLongitude, 0, 7},
      // Structures before version 3 bound the way where newer ones number it.
      {.Key = "bound_type", .Member = &P::BoundType, .Flags = pfNoColumn | pfOnlyOld},
      {"wrong_way", &P::WrongWay},
      {.Key = "way_number", .Member = &P::WayNumber, .Flags = pfKeepBefore, .Since = 3},
      {.Key = "division", .Member = &P::Division, .Flags = pfNoColumn},
      {"road_name", &P::RoadName, 0, kRoadNameCapacity, pfNoColumn | pfTrimmedRead},
      {.Key = "dir_key", .Member = &P::DirKey, .Flags = pfNoColumn}};
  return t;
}

// The member definitions of the template stand in the fields header. Instantiating them here lets
// code that includes only the haul header link against them.
template class TTabledRecord<TWay, THaulWayParams, HaulWayFields>;

void THaulWay::SetObjNameAndKey() { TakeNameAndKey(*this, fParams.Name, fParams.HaulWayKey); }

void THaulWay::RestoreLinks() {
  TWay::RestoreLinks();
  // Takes the last index of the haul's way list, which relies on this way being the one appended
  // last: the third way gets number 2.
  if (THaul* haul = Haul()) SetNumber(haul->WaysCount() - 1);
  ForEachChild(*this, [this](TRailObject* o) {
    if (o->ObjType() != rocBlock) return;
    auto* block = static_cast<TBlock*>(o);
    kinds::AppendChild(BlocksList(), block);
    // Both flags start from 0 so that the loop below derives them from the SAUT points alone. A
    // block without points ends with both at 0.
    block->SetBegSautField(0);
    block->SetEndSautField(0);
  });
  // The points of a block add up: one with StationsPoint 1 and another with 0 leave both flags
  // set, whatever their order.
  for (int i = 0; i < BlocksCount(); ++i) {
    TBlock* block = GetBlock(i);
    for (int j = 0; j < block->SautPaintsCount(); ++j) {
      if (block->GetSautPoint(j)->Params().StationsPoint == 1)
        block->SetEndSautField(1);
      else
        block->SetBegSautField(1);
    }
  }
}

std::string THaulWay::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.HaulWayPrmPatterns();
  // Before version 3 the list gives no way number, and from version 3 on no way-end kind, so each
  // is displayed only for the versions that carry it.
  bool old = RailStructVersion() < 3;
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, fParams.Name);
  if (!old) AddParamString(text, PatternCaption(set, "WayNumber"), IntToStr(fParams.WayNumber));
  AddParamString(text, PatternCaption(set, "Even"), patterns.GetFalseTrueCaption(fParams.Even));
  AddOrdinateString(text, PatternCaption(set, "EvenOrdinate"), fParams.EvenOrdinate);
  AddLatitudeString(text, PatternCaption(set, "EvenLatitude"), fParams.EvenLatitude);
  AddLongitudeString(text, PatternCaption(set, "EvenLongitude"), fParams.EvenLongitude);
  AddOrdinateString(text, PatternCaption(set, "OddOrdinate"), fParams.OddOrdinate);
  AddLatitudeString(text, PatternCaption(set, "OddLatitude"), fParams.OddLatitude);
  AddLongitudeString(text, PatternCaption(set, "OddLongitude"), fParams.OddLongitude);
  AddParamString(text, PatternCaption(set, "WrongWay"), patterns.GetFalseTrueCaption(fParams.WrongWay));
  if (old) AddParamString(text, "Признак конца пути", patterns.GetWayBndTypeCaption(fParams.BoundType));
  return text;
}

// Moves the branch's current way, haul and block to this way and clears the current station. The
// current circuit follows the chosen block; when the way has no blocks, the current block is
// cleared and the circuit is not set here.
void THaulWay::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  THaul* haul = Haul();
  Branch.SetCurrentWayObject(this);
  Branch.SetCurrentStation(nullptr);
  Branch.SetCurrentHaulObject(haul);
  kinds::SelectWayForCurrents(haul, this, PrevWayNumber);
  if (BlocksCount() == 0) {
    Branch.SetCurrentBlockObject(nullptr);
    return;
  }
  TBlock* block = GetBlock(0);
  // On a plain branch a click in the way list looks for the block at the way's begin distance
  // instead of taking the first one.
  if (Branch.BranchType() == brtpBranch && InWayListClick && haul) {
    // Starting from -1 makes an index that was not filled in fail the test below. The result
    // counts only when it lies in this haul and within this way's own blocks; otherwise block 0
    // stays chosen.
    int item = -1, blockIndex = -1;
    Branch.FindBlockIndex(BeginDistance(), item, blockIndex);
    if (item == haul->Number() && blockIndex >= 0 && blockIndex < BlocksCount()) block = GetBlock(blockIndex);
  }
  Branch.SetCurrentBlockObject(block);
  Branch.SetCurrentTC(block->FirstCircuit());
}

// --- THaul ---

THaul::THaul(TComponent* AOwner) : TTabledRecord(AOwner, rocHaul) { RegisterList(&fWays); }

THaul::~THaul() = default;

THaulWay* THaul::GetWay(int Index) const { return ListItem<THaulWay>(fWays, Index, "Ways"); }

THaulWay* THaul::AddWay(const THaulWayParams& aWayParams) { return AddWayTo(*this, aWayParams); }
THaulWay* THaul::AddWay(const std::string& aParamsList) { return AddWayTo(*this, aParamsList); }

// A change of the selected way (also clearing it, or selecting again a way
// whose selection was cleared) changes where the haul lies along the route,
// so the trace of a loaded branch is recalculated whenever the selected way
// changes; the number of a cleared selection is kept.
void THaul::SetSelWayNumber(std::int32_t Value) {
  THaulWay* oldWay = fSelectedWay;
  if (Value < 0 || Value >= WaysCount()) {
    fSelectedWay = nullptr;
  } else {
    fSelWayNumber = Value;
    fSelectedWay = GetWay(Value);
  }
  // Reported for every change of selection, even before the branch is fully loaded. The node and
  // trace updates below wait for LoadedFull.
  if (fSelectedWay != oldWay) RailChanged();
  TBranchLine* branch = RailOwner();
  if (!branch || !branch->LoadedFull() || fSelectedWay == oldWay) return;
  // A cleared selection has no direction key, so the stations' nodes stay as they are, while the
  // trace is still recalculated.
  if (branch->BranchType() != brtpBranch && fSelectedWay) {
    std::int32_t dir = fSelectedWay->Params().DirKey;
    int item = Number();
    // The haul at item 5 has its neighbours at items 4 and 6. The station before it meets the haul
    // with its end node, the station after it with its begin node.
    if (item - 1 >= 0 && item - 1 < branch->BranchItemsCount())
      if (auto* before = dynamic_cast<TStation*>(branch->GetBranchItem(item - 1))) before->UpdateEndNode(dir);
    if (item + 1 >= 0 && item + 1 < branch->BranchItemsCount())
      if (auto* after = dynamic_cast<TStation*>(branch->GetBranchItem(item + 1))) after->UpdateBeginNode(dir);
  }
  branch->CalculateRouteTrace(false);
}

void THaul::SelectFirstEvenWay() {
  // Without an even way FindWayByEven returns 0, so the first way is selected whatever its
  // direction. The count test leaves an empty haul alone, where index 0 would be out of range and
  // clear the selection.
  if (WaysCount() > 0) SetSelWayNumber(FindWayByEven(1));
}

void THaul::SelectFirstOddWay() {
  if (WaysCount() > 0) SetSelWayNumber(FindWayByEven(0));
}

// Splits the signed number into direction and track: -2 looks for WayNumber 2 with Even 0, while 2
// looks for the same number with Even 1. The first match in list order wins. The -1 for no match
// lies outside the ways, so SetSelWayNumber clears the selection on it.
int THaul::FindWayByNumber(std::int32_t WayNumber) const {
  std::int16_t even = WayNumber >= 0 ? 1 : 0;
  long number = std::labs(static_cast<long>(WayNumber));
  for (int i = 0; i < WaysCount(); ++i) {
    const THaulWayParams& p = GetWay(i)->Params();
    if (p.WayNumber == number && p.Even == even) return i;
  }
  return -1;
}

// Selecting the matching way directly (rather than clearing first) leaves a
// way that stays selected, and its trace, alone.
void THaul::SelectWayByNumber(std::int32_t WayNumber) { SetSelWayNumber(FindWayByNumber(WayNumber)); }

bool THaul::WayNumberIsPresent(std::int32_t WayNumber) const { return FindWayByNumber(WayNumber) >= 0; }

int THaul::FindWayByEven(std::int16_t Even) const {
  for (int i = 0; i < WaysCount(); ++i)
    if (GetWay(i)->Params().Even == Even) return i;
  // Returning 0 instead of -1 gives callers a valid index whenever the haul has ways, but they
  // cannot tell a match on the first way from no match.
  return 0;
}

int THaul::LastWayWithResults(int Start) const {
  int result = Start;
  for (int i = 0; i < WaysCount(); ++i) {
    THaulWay* way = GetWay(i);
    for (int j = 0; j < way->BlocksCount(); ++j) {
      TBlock* block = way->GetBlock(j);
      // A block's circuits come from its TCs or, only when it has none, from its JTCs; the two
      // lists are never searched together.
      bool tcs = block->TCsCount() > 0;
      int count = tcs ? block->TCsCount() : block->JTCsCount();
      for (int k = 0; k < count; ++k) {
        TCircuit* circuit = tcs ? static_cast<TCircuit*>(block->GetTC(k)) : block->GetJTC(k);
        if (circuit->BlockResultsCount() > 0) {
          result = i;
          // Ends only the search through this block's circuits. Later ways are still examined and
          // overwrite the result, so with results on ways 0 and 2 the answer is 2.
          break;
        }
      }
    }
  }
  return result;
}

// The name and even items travel in the parameter list but are no columns of the haul's table.
// RestoreLinks uses Even to choose the way on routes and sessions.
const TParamTable<THaulParams>& HaulFields() {
  using P = THaulParams;
  static const TParamTable<P> t{{"haul_key", &P::HaulKey},
                                {"branch_key", &P::BranchKey},
                                {"even_node_key", &P::EvenNodeKey},
                                {"odd_node_key", &P::OddNodeKey},
                                {"traction", &P::Traction},
                                {"singleway", &P::SingleWay},
                                {"name", &P::Name, 0, kHaulNameCapacity, pfNoColumn},
                                {.Key = "even", .Member = &P::Even, .Flags = pfNoColumn}};
  return t;
}

template class TTabledRecord<TRailObject, THaulParams, HaulFields>;

void THaul::SetObjNameAndKey() { TakeNameAndKey(*this, fParams.Name, fParams.HaulKey); }

void THaul::RestoreLinks() {
  TRailObject::RestoreLinks();
  TBranchLine* branch = kinds::JoinBranchItems(*this, fParams.Name);
  // Without a branch the haul ends here with no ways registered and its selection untouched.
  if (!branch) return;
  // The ways have to be in the list before any selection below, since SetSelWayNumber checks its
  // value against WaysCount.
  ForEachChild(*this, [this](TRailObject* o) {
    if (o->ObjType() == rocHaulWay) kinds::AppendChild(fWays, o);
  });
  if (WaysCount() == 0) return;
  if (branch->BranchType() != brtpBranch) {
    // Selects the first way in the haul's own direction of travel, or way 0 when none runs that
    // way.
    SetSelWayNumber(FindWayByEven(fParams.Even));
    // A session prefers the highest way that has results. The number just selected is passed as
    // the start value, so without results the selection stays.
    if (branch->BranchType() == brtpSession) SetSelWayNumber(LastWayWithResults(fSelWayNumber));
  } else {
    // On a plain branch all hauls follow the branch's common way number; a haul without that way
    // is left with none selected.
    SelectWayByNumber(branch->BranchWayNumber());
  }
}

double THaul::GetBeginDistance() const { return ItemBeginDistance(Number()); }

double THaul::GetEndDistance() const { return ItemEndDistance(Number()); }

std::string THaul::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.HaulPrmPatterns();
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, fParams.Name);
  AddParamString(text, PatternCaption(set, "Traction"), patterns.GetHaulTractionCaption(fParams.Traction));
  AddParamString(text, PatternCaption(set, "SingleWay"), patterns.GetFalseTrueCaption(fParams.SingleWay));
  return text;
}

void THaul::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)PrevWayNumber;
  (void)InWayListClick;
  Branch.SetCurrentStation(nullptr);
  Branch.SetCurrentHaulObject(this);
  // Stays false both when no way is selected and when the selected way has no blocks, so in either
  // case the branch does not keep a block of the haul that was current before.
  bool blockChosen = false;
  if (WaysCount() > 0 && fSelectedWay) {
    Branch.SetCurrentWayObject(fSelectedWay);
    if (fSelectedWay->BlocksCount() > 0) {
      TBlock* block = fSelectedWay->GetBlock(0);
      Branch.SetCurrentBlockObject(block);
      Branch.SetCurrentTC(block->FirstCircuit());
      blockChosen = true;
    }
  } else {
    Branch.SetCurrentWayObject(nullptr);
  }
  if (!blockChosen) Branch.SetCurrentBlockObject(nullptr);
}

void THaul::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  for (int i = 0; i < fWays.Count(); ++i) proc(fWays.Objects(i));
}

// --- the branch line's hauls and ways ---

THaul* TBranchLine::AddHaul(const THaulParams& aHaulParams) { return AddHaulTo(*this, aHaulParams); }
THaul* TBranchLine::AddHaul(const std::string& aParamsList) { return AddHaulTo(*this, aParamsList); }

THaul* TBranchLine::GetHaul(int i) const {
  // Haul i lies between stations i and i + 1, at item 2 * i + 1: haul 1 is item 3. When that item
  // is no haul, the error names the item index, not the haul index.
  auto* haul = dynamic_cast<THaul*>(GetBranchItem(2 * i + 1));
  if (!haul) ThrowIndexError<ERailObjError>("BranchItems", 2 * i + 1);
  return haul;
}

THaul* TBranchLine::CurrentHaul() const { return dynamic_cast<THaul*>(CurrentHaulObject()); }

TWay* TBranchLine::CurrentWay() const { return dynamic_cast<TWay*>(CurrentWayObject()); }

void TBranchLine::SelectAllEvenWays() {
  // Hauls stand at the odd items. On a fully loaded branch each haul whose selected way changes
  // recalculates the route trace itself.
  for (int i = 1; i < BranchItemsCount(); i += 2)
    if (auto* haul = dynamic_cast<THaul*>(GetBranchItem(i))) haul->SelectFirstEvenWay();
}

void TBranchLine::SelectAllOddWays() {
  for (int i = 1; i < BranchItemsCount(); i += 2)
    if (auto* haul = dynamic_cast<THaul*>(GetBranchItem(i))) haul->SelectFirstOddWay();
}

// Accepts a way number when at least one haul has it and otherwise looks for a substitute. Only a
// plain branch passes the number on to its hauls; for other kinds it is just stored.
void TBranchLine::SetBranchWayNumber(std::int32_t Value) {
  auto present = [this](std::int32_t n) {
    for (int i = 1; i < BranchItemsCount(); i += 2)
      if (auto* haul = dynamic_cast<THaul*>(GetBranchItem(i)); haul && haul->WayNumberIsPresent(n)) return true;
    return false;
  };
  if (present(Value)) {
    fBranchWayNumber = Value;
  } else {
    fBranchWayNumber = 0;
    // Counting up from -12 tries odd ways before even ones, and among odd ways the highest number
    // first: with ways -3, -1 and 1 present it takes -3. 0 is skipped because it stands for no
    // number found.
    for (int n = -kMaxWayNumber; n <= kMaxWayNumber; ++n) {
      if (n != 0 && present(n)) {
        fBranchWayNumber = n;
        break;
      }
    }
  }
  // With number 0 the hauls keep the ways they have selected.
  if (fBranchWayNumber == 0 || fBranchType != brtpBranch) return;
  // A haul that lacks the chosen number loses its selection here, since the number needs to be
  // present in only one haul.
  for (int i = 1; i < BranchItemsCount(); i += 2)
    if (auto* haul = dynamic_cast<THaul*>(GetBranchItem(i))) haul->SelectWayByNumber(fBranchWayNumber);
}

void TBranchLine::UpdateNodes(int BeginStn, int EndStn) {
  int count = kinds::StationSlots(*this);
  // One negative bound is enough to make the update cover the whole line, even if the other is
  // valid.
  if (BeginStn < 0 || EndStn < 0) {
    BeginStn = 0;
    EndStn = count - 1;
  }
  if (EndStn >= count) EndStn = count - 1;
  // The first pass gives the stations their first node as a starting value. Over stations 0 to 2,
  // station 0 gets only an end node, station 1 both, and station 2 only a begin node, as the outer
  // sides have no haul in the range.
  for (int j = BeginStn; j <= EndStn; ++j) {
    TStation* st = kinds::StationAt(*this, j);
    if (!st || st->BranchNodesCount() == 0) continue;
    TBranchNode* first = st->GetBranchNode(0);
    if (j != 0) st->SetBeginNode(first);
    if (j != EndStn) st->SetEndNode(first);
  }
  // The second pass replaces those starting values by the direction of each haul's selected way,
  // so it has to run after the first. Where a haul has no selected way, the first node stays.
  for (int j = BeginStn; j < EndStn; ++j) {
    auto* haul = dynamic_cast<THaul*>(GetBranchItem(2 * j + 1));
    TStation* before = kinds::StationAt(*this, j);
    TStation* after = kinds::StationAt(*this, j + 1);
    if (!haul || !haul->SelectedWay() || haul->Number() <= 0 || !before || !after) continue;
    std::int32_t dir = haul->SelectedWay()->Params().DirKey;
    before->UpdateEndNode(dir);
    after->UpdateBeginNode(dir);
  }
}

// A station between two hauls of the same traction takes it; between hauls
// of different traction (and a lone station) it changes traction (3).
void TBranchLine::DeriveStationTraction() {
  constexpr std::int16_t kChangingTraction = 3;
  int count = kinds::StationSlots(*this);
  auto tractionOf = [this](int item, std::int16_t& traction) {
    if (item < 0 || item >= BranchItemsCount()) return false;
    auto* haul = dynamic_cast<THaul*>(GetBranchItem(item));
    if (!haul) return false;
    traction = haul->Params().Traction;
    return true;
  };
  for (int i = 0; i < count; ++i) {
    TStation* st = kinds::StationAt(*this, i);
    if (!st) continue;
    std::int16_t before = 0, after = 0;
    // Station i has its hauls at items 2 * i - 1 and 2 * i + 1. For station 0 the first is -1,
    // which tractionOf rejects, as it does an item that is no haul.
    bool hasBefore = tractionOf(2 * i - 1, before);
    bool hasAfter = tractionOf(2 * i + 1, after);
    if (count == 1) {
      st->Params().Traction = kChangingTraction;
    } else if (i == 0) {
      // The first and last stations have a haul on one side only and take its traction. Without
      // that haul the stored value stays.
      if (hasAfter) st->Params().Traction = after;
    } else if (i == count - 1) {
      if (hasBefore) st->Params().Traction = before;
    } else if (hasBefore && hasAfter) {
      // Tractions 1 and 1 give 1, while 1 and 2 give 3. If either neighbour is missing, this
      // branch is not entered and the station keeps its value.
      st->Params().Traction = before == after ? before : kChangingTraction;
    }
  }
}

}  // namespace orb
