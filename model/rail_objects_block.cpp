/*
 * Builds block sections and their translation points, turns their records into fields and display
 * text, and answers the branch line's searches for the block at a distance or ordinate. Children
 * arrive by two paths: the Add methods create them from parameters or a parameter string, while
 * RestoreLinks sorts children that are already owned back into the typed lists. The exit ordinate
 * is derived rather than kept as a record field, so RestoreLinks has to run before distances or
 * ordinate searches on a restored block mean anything. Selecting a block or translation passes its
 * way, block and circuit on to the branch line, which holds the current selection.
 */
#include "model/rail_objects_block.h"

#include <algorithm>
#include <cmath>

#include "model/prm_patterns.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_fields.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_route_index.h"
#include "model/rail_objects_results.h"
#include "model/rail_objects_saut.h"
#include "model/rail_objects_tc.h"
#include "platform/format.h"

namespace orb {

using kinds::AddNamedChild;
using kinds::BranchOf;
using kinds::ListItem;
using kinds::OnBranchOnly;

namespace {

// A translation is listed under its "signal/number" name.
template <class TSource>
TTranslation* AddTranslation(TBlock& Block, TRailObjList& List, const TSource& Source) {
  // The name is built from the finished child's own parameters, so a parameter record and a
  // parameter string give the same result. SetObjNameAndKey uses the same TranslName, which keeps
  // both names in one format.
  return kinds::AddChild<TTranslation>(
      Block, List, Source, [](const TTranslation& child, int) { return TTranslation::TranslName(child.Params()); });
}

// A track circuit or tonal track circuit becomes the branch's current circuit.
template <class TChild, class TSource>
TChild* AddCircuit(TBlock& Block, TRailObjList& List, const TSource& Source) {
  // Both circuit kinds share the branch's single current circuit, so whichever was added last,
  // tonal or not, is the current one.
  auto* circuit = AddNamedChild<TChild>(Block, List, Source);
  BranchOf(Block).SetCurrentTC(circuit);
  return circuit;
}


}  // namespace

// --- TBlock ---

TBlock::TBlock(TComponent* AOwner)
    : TTabledRecord(AOwner, rocBlock), TOtherObjectsHolder(static_cast<TRailObject&>(*this)) {
  // The holder base receives this object as a TRailObject; that part already exists because
  // TTabledRecord comes first in the class's base list, an order that must stay. The other objects
  // list is inherited from the holder but registered here with the block's own lists.
  RegisterList(&fTranslations);
  RegisterList(&fJTCs);
  RegisterList(&fTCs);
  RegisterList(&fSautPaints);
  RegisterList(&fOtherObjects);
  // The results list is registered only when the block is not of the branch-only sort, so code
  // that walks the registered lists can't count on finding it.
  if (!OnBranchOnly(*this)) RegisterList(&BlockResultsList());
}

TBlock::~TBlock() = default;

int TBlock::ObjectsCount() const {
  return TranslationsCount() + JTCsCount() + SautPaintsCount() + OtherObjectsCount() + BlockResultsCount();
}

TTranslation* TBlock::GetTranslation(int Index) const {
  return ListItem<TTranslation>(fTranslations, Index, "Translations");
}
TJTC* TBlock::GetJTC(int Index) const { return ListItem<TJTC>(fJTCs, Index, "JTCs"); }
TTC* TBlock::GetTC(int Index) const { return ListItem<TTC>(fTCs, Index, "TCs"); }
TSaut* TBlock::GetSautPoint(int Index) const { return ListItem<TSaut>(fSautPaints, Index, "SautPaints"); }

TTranslation* TBlock::AddTransl(const TTranslationParams& aTranslParams) {
  return AddTranslation(*this, fTranslations, aTranslParams);
}
TTranslation* TBlock::AddTransl(const std::string& aParamsList) {
  return AddTranslation(*this, fTranslations, aParamsList);
}
TTC* TBlock::AddTC(const TTCParams& aTCParams) { return AddCircuit<TTC>(*this, fTCs, aTCParams); }
TTC* TBlock::AddTC(const std::string& aParamsList) { return AddCircuit<TTC>(*this, fTCs, aParamsList); }
TJTC* TBlock::AddJTC(const TJTCParams& aJTCParams) { return AddCircuit<TJTC>(*this, fJTCs, aJTCParams); }
TJTC* TBlock::AddJTC(const std::string& aParamsList) { return AddCircuit<TJTC>(*this, fJTCs, aParamsList); }
TSaut* TBlock::AddSaut(const TSautParams& aSautParams) { return AddNamedChild<TSaut>(*this, fSautPaints, aSautParams); }
TSaut* TBlock::AddSaut(const std::string& aParamsList) { return AddNamedChild<TSaut>(*this, fSautPaints, aParamsList); }

TBlockResults* TBlock::AddBlockResults(const TBlockResultsParams& aBlockResultsParams) {
  return kinds::AddNewBlockResults(*this, kinds::OnRoad(aBlockResultsParams, fParams.RoadName, fParams.Division));
}

// Gives nullptr both for a block without a parent and for one whose parent is not a way, so
// callers test the result.
TWay* TBlock::Way() const { return dynamic_cast<TWay*>(RailParent()); }

float TBlock::DeriveEndOrdinate(const TBlockParams& p) {
  // The sign follows the direction in which ordinates run through the block, and equal ordinates
  // count as rising. The offset is in metres and ordinates are in kilometres: begin 10, signal
  // 12.5 and offset 50 give 12.55, while begin 12.5, signal 10 and offset 50 give 9.95. The sum is
  // done in double and narrowed to float once, at the end.
  double s = p.SignalOrdinate >= p.BeginOrdinate ? 1 : -1;
  return static_cast<float>(static_cast<double>(p.SignalOrdinate) + s * p.SignalOffset / 1000.0);
}

TRailObject* TBlock::FirstCircuit() const {
  // Track circuits win over tonal ones even if a tonal circuit was added earlier.
  if (TCsCount() > 0) return GetTC(0);
  if (JTCsCount() > 0) return GetJTC(0);
  return nullptr;
}

const TParamTable<TBlockParams>& BlockFields() {
  using P = TBlockParams;
  // Built once, on the first call, and shared by all blocks. EndOrdinate has no entry because it
  // is derived in RestoreLinks. The Since versions of tonal, signal_offset and jump_ordin_value
  // match the version tests in ParamStrings, so a change to one belongs in the other too.
  static const TParamTable<P> t{
      {"block_key", &P::BlockKey},
      {"block_type", &P::BlockType},
      {"way_key", &P::WayKey},
      {"even_block_key", &P::EvenBlockKey},
      {"odd_block_key", &P::OddBlockKey},
      {"name", &P::Name, 0, kBlockNameCapacity},
      {"signal", &P::Signal},
      {"signal_ordinate", &P::SignalOrdinate, -1, 3},
      {"signal_latitude", &P::SignalLatitude, 0, 7},
      {"signal_longitude", &P::SignalLongitude, 0, 7},
      {"begin_ordinate", &P::BeginOrdinate, -1, 3},
      {"block_length", &P::BlockLength},
      {"supply_freq", &P::SupplyFreq},
      {"kpt", &P::KPT},
      {.Key = "tonal", .Member = &P::Tonal, .Since = 5},
      {"dielectric_joint", &P::DielectricJoint},
      {"road_key", &P::RoadKey},
      {"division", &P::Division},
      {.Key = "even", .Member = &P::Even, .Flags = pfNoColumn},
      {"road_name", &P::RoadName, 0, kRoadNameCapacity, pfNoColumn},
      // Structures before version 3 hold the block bound type here.
      {.Key = "auto_correction", .Member = &P::AutoCorrection, .OldKey = "bound_type"},
      {.Key = "signal_offset", .Member = &P::SignalOffset, .Since = 3},
      {"jump_ordin_value", &P::JumpOrdinValue, 0, 3, pfNoColumn, nullptr, 8},
      {.Key = "begin_saut", .Member = &P::BeginSaut, .Flags = pfNoColumn, .Since = 8},
      {.Key = "end_saut", .Member = &P::EndSaut, .Flags = pfNoColumn, .Since = 8}};
  return t;
}

// Explicit instantiation emits the shared record code for blocks in this source file, with
// BlockFields as the source of its field table.
template class TTabledRecord<TRailObject, TBlockParams, BlockFields>;

void TBlock::SetObjNameAndKey() { TakeNameAndKey(*this, fParams.Name, fParams.BlockKey); }

void TBlock::RestoreLinks() {
  TRailObject::RestoreLinks();
  // The exit ordinate is not among the record's fields, so it is worked out again from the signal,
  // its offset and the begin ordinate. GetEndDistance and FindBlockByOtherObj both read it.
  fParams.EndOrdinate = DeriveEndOrdinate(fParams);
  // Numbers start at zero and come from the size of the way's list, so this is right only while
  // this block is the last one listed: as the third block it gets 2.
  if (TWay* way = Way()) SetNumber(way->BlocksCount() - 1);
  // Each child goes to the list of its own kind, and kinds without a case are left out of the
  // lists. A new child kind needs a case here, a registration in the constructor and, if it is to
  // be enumerated, an entry in GetChildren.
  kinds::ForEachChild(*this, [this](TRailObject* o) {
    switch (o->ObjType()) {
      case rocTC: kinds::AppendChild(fTCs, o); break;
      case rocJTC: kinds::AppendChild(fJTCs, o); break;
      case rocTranslation: kinds::AppendChild(fTranslations, o); break;
      case rocSAUT: kinds::AppendChild(fSautPaints, o); break;
      case rocOtherObject: kinds::AppendChild(fOtherObjects, o); break;
      case rocBlockResults: kinds::RegisterStreamResult(*this, o); break;
      default: break;
    }
  });
}

double TBlock::GetBeginDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.BeginOrdinate); }

// Relies on EndOrdinate being derived already; until then it holds the record's initial 0.
double TBlock::GetEndDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.EndOrdinate); }

std::string TBlock::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.BlockPrmPatterns();
  int version = RailStructVersion();
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, fParams.Name);
  AddParamString(text, PatternCaption(set, "Signal"), IntToStr(fParams.Signal));
  AddOrdinateString(text, PatternCaption(set, "BeginOrdinate"), fParams.BeginOrdinate);
  AddOrdinateString(text, PatternCaption(set, "EndOrdinate"), fParams.EndOrdinate);
  AddOrdinateString(text, PatternCaption(set, "SignalOrdinate"), fParams.SignalOrdinate);
  AddLatitudeString(text, PatternCaption(set, "SignalLatitude"), fParams.SignalLatitude);
  AddLongitudeString(text, PatternCaption(set, "SignalLongitude"), fParams.SignalLongitude);
  // The length shown is computed from the object, not taken from the stored BlockLength field.
  AddParamString(text, PatternCaption(set, "BlockLength"), IntToStr(ObjectLengthInMeters()));
  // The deviation compares the length along the route with the ordinate span.
  double deviation = ObjectLength() - std::fabs(static_cast<double>(fParams.EndOrdinate) - fParams.BeginOrdinate);
  // Positive when the route length exceeds the ordinate span, and the absolute value makes the
  // direction of the ordinates irrelevant. A length of 2.53 between ordinates 10 and 12.5 gives
  // 0.03.
  AddParamString(text, PatternCaption(set, "LengthDeviation"), FloatToStrPoint(deviation, 3));
  AddParamString(text, PatternCaption(set, "SupplyFreq"), IntToStr(fParams.SupplyFreq));
  // The captions are looked up by the converted code, not by the stored 0, 5 or 7.
  AddParamString(text, PatternCaption(set, "KPT"), patterns.GetKPTCaption(TORBPrmPatterns::_057To012(fParams.KPT)));
  if (version >= 5) AddParamString(text, PatternCaption(set, "Tonal"), patterns.GetFalseTrueCaption(fParams.Tonal));
  AddParamString(text, PatternCaption(set, "DielectricJoint"), patterns.GetFalseTrueCaption(fParams.DielectricJoint));
  // One member serves both meanings, so the structure version decides which set of captions its
  // value is read with.
  AddParamString(text, PatternCaption(set, "AutoCorrection"),
                 version < 3 ? patterns.GetBlockBndTypeCaption(fParams.AutoCorrection)
                             : patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  AddParamString(text, PatternCaption(set, "RoadName"), fParams.RoadName);
  AddParamString(text, PatternCaption(set, "Division"), IntToStr(fParams.Division));
  if (version >= 3) AddParamString(text, PatternCaption(set, "SignalOffset"), IntToStr(fParams.SignalOffset));
  if (version >= 8)
    AddParamString(text, PatternCaption(set, "JumpOrdinValue"), FloatToStrPoint(fParams.JumpOrdinValue, 3));
  return text;
}

void TBlock::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)InWayListClick;
  kinds::SetBlockCurrents(Branch, this, PrevWayNumber);
  // A block is selected as a whole, so its first circuit stands for it; nullptr is passed on when
  // the block has none.
  Branch.SetCurrentTC(FirstCircuit());
}

void TBlock::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  kinds::ProcChildLists(*this, {&fTranslations, &fJTCs, &fTCs, &fSautPaints, &fOtherObjects}, proc);
}

// --- TTranslation ---

TTranslation::TTranslation(TComponent* AOwner) : TTabledRecord(AOwner, rocTranslation) {}

std::string TTranslation::TranslName(const TTranslationParams& p) {
  return IntToStr(p.SignalNumber) + "/" + IntToStr(p.TranslNumber);
}

const TParamTable<TTranslationParams>& TranslationFields() {
  using P = TTranslationParams;
  // SignalNumber has to be carried in the record although the block has its own signal number,
  // because TranslName builds the translation's name from it.
  static const TParamTable<P> t{{"transl_key", &P::TranslKey},
                                {"block_key", &P::BlockKey},
                                {.Key = "signal_number", .Member = &P::SignalNumber, .Flags = pfNoColumn},
                                {"transl_number", &P::TranslNumber},
                                {"transl_ordinate", &P::TranslOrdinate, -1, 3},
                                {"transl_latitude", &P::TranslLatitude, 0, 7},
                                {"transl_longitude", &P::TranslLongitude, 0, 7},
                                {"enabled", &P::Enabled}};
  return t;
}

template class TTabledRecord<TRailObject, TTranslationParams, TranslationFields>;

void TTranslation::SetObjNameAndKey() { TakeNameAndKey(*this, TranslName(fParams), fParams.TranslKey); }

void TTranslation::RestoreLinks() {
  TRailObject::RestoreLinks();
  // As with blocks, the zero-based number is the list size less one and assumes this translation
  // is the last one listed. Without a block as parent the number is left alone.
  if (auto* block = dynamic_cast<TBlock*>(RailParent())) SetNumber(block->TranslationsCount() - 1);
}

double TTranslation::GetEndDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.TranslOrdinate); }

std::string TTranslation::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.TranslPrmPatterns();
  // The record has no name field, so the heading uses the object name that SetObjNameAndKey
  // composed.
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, ObjName());
  AddParamString(text, PatternCaption(set, "TranslNumber"), IntToStr(fParams.TranslNumber));
  AddOrdinateString(text, PatternCaption(set, "TranslOrdinate"), fParams.TranslOrdinate);
  AddLatitudeString(text, PatternCaption(set, "TranslLatitude"), fParams.TranslLatitude);
  AddLongitudeString(text, PatternCaption(set, "TranslLongitude"), fParams.TranslLongitude);
  AddParamString(text, PatternCaption(set, "Enabled"), patterns.GetFalseTrueCaption(fParams.Enabled));
  return text;
}

// The way is selected by its number first, so the previous way number ends
// as the way's own.
void TTranslation::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)InWayListClick;
  // Each step up to the block, way and haul may yield nullptr. Without a haul the way selection is
  // skipped, but the calls below still run, with a null block if the parent is not one.
  auto* block = dynamic_cast<TBlock*>(RailParent());
  TWay* way = block ? block->Way() : nullptr;
  THaul* haul = way ? way->Haul() : nullptr;
  if (haul && way) haul->SetSelWayNumber(way->Number());
  kinds::SetBlockCurrents(Branch, block, PrevWayNumber);
  // Unlike a block, which takes its first circuit, a point looks for its circuit by distance,
  // since it may lie in a later circuit of the same block.
  kinds::SetPointCircuit(Branch, EndDistance());
}

// --- the branch line's searches of block sections ---

TBlock* TBranchLine::CurrentBlock() const { return dynamic_cast<TBlock*>(CurrentBlockObject()); }

void TBranchLine::FindBlockIndex(double aDistance, int& BranchItemIndex, int& BlockIndex) const {
  // The branch item has to be found first because the block search runs within that item. Both
  // output arguments are overwritten on each call.
  BranchItemIndex = FindBranchItemIndex(aDistance);
  BlockIndex = fRouteIndex->BlockAt(*this, BranchItemIndex, aDistance);
}

void TBranchLine::FindTCIndex(double aDistance, int& BranchItemIndex, int& BlockIndex, int& TCIndex) const {
  FindBlockIndex(aDistance, BranchItemIndex, BlockIndex);
  // A negative block index means no block was found; the circuit search is then skipped and the
  // circuit index becomes -1.
  TCIndex = BlockIndex < 0 ? -1 : fRouteIndex->CircuitAt(*this, BranchItemIndex, BlockIndex, aDistance);
}

TBlock* TBranchLine::FindBlockByOtherObj(TOtherObject* aObj) const {
  if (!aObj) return nullptr;
  // Only objects hanging directly on a way are searched for; one whose parent is a block or
  // anything else gives nullptr.
  auto* way = dynamic_cast<TWay*>(aObj->RailParent());
  if (!way) return nullptr;
  double x = aObj->Params().ObjOrdinate;
  for (int j = 0; j < way->BlocksCount(); ++j) {
    TBlock* block = way->GetBlock(j);
    // Ordinates may fall from begin to end, so the bounds are sorted before the comparison.
    double lo = std::min(block->Params().BeginOrdinate, block->Params().EndOrdinate);
    double hi = std::max(block->Params().BeginOrdinate, block->Params().EndOrdinate);
    // The range includes its lower bound and excludes its upper one, so a shared border belongs to
    // one block only: with blocks 10 to 12.5 and 12.5 to 15, an object at 12.5 falls in the
    // second. An object exactly at the highest ordinate of the way's blocks matches none, and
    // neither does a block of zero span. If ranges overlap, the first block in the way's order
    // wins.
    if (lo <= x && x < hi) return block;
  }
  return nullptr;
}

}  // namespace orb
