/*
 * Keeps the measurements of a block section in eight lists, one for each kind, and manages the
 * block results of a branch line. New measurements, including copies, are made by NewResult, while
 * those read from a stream already exist and are entered by FillResults, called from RestoreLinks.
 * The kind code of an object decides its list, its class and its counter on the branch, so the
 * switches over kinds have to agree. The branch line's own methods find a result by distance and
 * number the results in runs, both of which depend on the order of its list.
 */
#include "model/rail_objects_results.h"

#include "model/prm_patterns.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_fields.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_route_index.h"
#include "model/rail_objects_station.h"
#include "platform/format.h"

namespace orb {

using kinds::BranchOf;
using kinds::ListItem;

namespace {

const char* const kNoResultsOnBranch =
    "Нельзя добавить результаты для ветки, если не установлено свойство \"EmptyRoute\"";

// The branch's highest number given to measurements of a kind.
std::int32_t* LastNumberOfKind(TBranchLine& b, TRailObjConst aKind) {
  // The counters belong to the branch line and are shared by its block results. A pointer is
  // returned so that FillResults can compare and raise the value in place; a kind without a
  // counter gives nullptr.
  switch (aKind) {
    case rocALSNResults: return &b.LastALSNNumber;
    case rocALSENResults: return &b.LastALSENNumber;
    case rocJTCResults: return &b.LastJTCResNumber;
    case rocSAUTResults: return &b.LastSautResNumber;
    case rocJoint: return &b.LastJointNumber;
    case rocKPTChange: return &b.LastKPTChangeNumber;
    case rocOrdinJump: return &b.LastOrdinJumpNumber;
    case rocALSNFall: return &b.LastALSNFallNumber;
    default: return nullptr;
  }
}

// True when the object is of the class its kind stands for, so that the
// typed item getters may rely on it.
bool OfKindClass(const TRailObject* o) {
  // FillResults asks this before it lists an object, because ListItem and CopyList later use
  // static_cast, which checks nothing. An object with the right kind code but another class would
  // otherwise be read as something it is not.
  switch (o->ObjType()) {
    case rocALSNResults: return dynamic_cast<const TALSNResults*>(o) != nullptr;
    case rocALSENResults: return dynamic_cast<const TALSENResults*>(o) != nullptr;
    case rocJTCResults: return dynamic_cast<const TJTCResults*>(o) != nullptr;
    case rocSAUTResults: return dynamic_cast<const TSAUTResults*>(o) != nullptr;
    case rocJoint: return dynamic_cast<const TJoint*>(o) != nullptr;
    case rocKPTChange: return dynamic_cast<const TKPTChange*>(o) != nullptr;
    case rocOrdinJump: return dynamic_cast<const TOrdinJump*>(o) != nullptr;
    case rocALSNFall: return dynamic_cast<const TALSNFall*>(o) != nullptr;
    default: return false;
  }
}

}  // namespace

// GetChildren walks the registered lists, so a list left out here would not have its measurements
// passed on. A new kind also needs a case in ListOfKind, LastNumberOfKind and OfKindClass.
TBlockResults::TBlockResults(TComponent* AOwner) : TTabledRecord(AOwner, rocBlockResults) {
  RegisterList(&fALSNResults);
  RegisterList(&fALSENResults);
  RegisterList(&fJTCResults);
  RegisterList(&fSautResults);
  RegisterList(&fJoints);
  RegisterList(&fKPTChanges);
  RegisterList(&fOrdinJumps);
  RegisterList(&fALSNFalls);
}

TBlockResults::~TBlockResults() = default;

// --- lists ---

TRailObjList* TBlockResults::ListOfKind(TRailObjConst aKind) {
  switch (aKind) {
    case rocALSNResults: return &fALSNResults;
    case rocALSENResults: return &fALSENResults;
    case rocJTCResults: return &fJTCResults;
    case rocSAUTResults: return &fSautResults;
    case rocJoint: return &fJoints;
    case rocKPTChange: return &fKPTChanges;
    case rocOrdinJump: return &fOrdinJumps;
    case rocALSNFall: return &fALSNFalls;
    default: return nullptr;
  }
}

// --- adding measurements ---

template <class K, class TSource>
K* TBlockResults::NewResult(TRailObjList& aList, const TSource& Source) {
  // The branch line is fetched first, so that without one the call throws before an object exists.
  // The count runs over the whole branch line but Number only over this list: the first joint of a
  // later block result may be counted as 7 and still have Number 0. The new object shares the
  // owner of this block result and has this block result as its parent.
  TBranchLine& branch = BranchOf(*this);
  K* o = kinds::NewChild<K>(Owner(), this, Source);
  int count = branch.IncCount(o->ObjType());
  o->SetNumber(aList.AddObject(kinds::CountedCaption(o->ObjType(), count), o));
  o->SetObjNameAndKey();
  return o;
}

// Each measurement kind K over its record P, in List: Get, the Index-th
// (List named Name in the error), and Add, from a record or a parameter list.
#define ORB_RESULT_KIND(K, P, List, Name, Get, Add)                                                 \
  K* TBlockResults::Get(int Index) const { return ListItem<K>(List, Index, Name); }                 \
  K* TBlockResults::Add(const P& aParams) { return NewResult<K>(List, aParams); }                   \
  K* TBlockResults::Add(const std::string& aParamsList) { return NewResult<K>(List, aParamsList); }

// Each row produces one getter and two Add methods. Class and list must belong together, since the
// getter casts without a check; the quoted name appears in the index error.
ORB_RESULT_KIND(TALSNResults, TALSNResultsParams, fALSNResults, "ALSNResults", GetALSNResult, AddALSNResults)
ORB_RESULT_KIND(TALSENResults, TALSENResultsParams, fALSENResults, "ALSENResults", GetALSENResult, AddALSENResults)
ORB_RESULT_KIND(TJTCResults, TJTCResultsParams, fJTCResults, "JTCResults", GetJTCResult, AddJTCResults)
ORB_RESULT_KIND(TSAUTResults, TSautResultsParams, fSautResults, "SautResults", GetSautResult, AddSautResults)
ORB_RESULT_KIND(TJoint, TJointsParams, fJoints, "Joints", GetJoint, AddJoint)
ORB_RESULT_KIND(TKPTChange, TKPTChangeParams, fKPTChanges, "KPTChanges", GetKPTChange, AddKPTChange)
ORB_RESULT_KIND(TOrdinJump, TOrdinJumpParams, fOrdinJumps, "OrdinJumps", GetOrdinJump, AddOrdinJump)
ORB_RESULT_KIND(TALSNFall, TALSNFallParams, fALSNFalls, "ALSNFalls", GetALSNFall, AddALSNFall)
#undef ORB_RESULT_KIND

// The count of each source list is taken when its turn begins, so copying a
// block result into itself doubles each list once.
void TBlockResults::CopyResults(const TBlockResults& SourceResults) {
  // The copies are appended to what the target already holds, as new objects with their own counts
  // and numbers. Nothing is cleared first.
  const TBlockResults& s = SourceResults;
  CopyList<TALSNResults>(s.fALSNResults, fALSNResults);
  CopyList<TALSENResults>(s.fALSENResults, fALSENResults);
  CopyList<TJTCResults>(s.fJTCResults, fJTCResults);
  CopyList<TSAUTResults>(s.fSautResults, fSautResults);
  CopyList<TJoint>(s.fJoints, fJoints);
  CopyList<TKPTChange>(s.fKPTChanges, fKPTChanges);
  CopyList<TOrdinJump>(s.fOrdinJumps, fOrdinJumps);
  CopyList<TALSNFall>(s.fALSNFalls, fALSNFalls);
}

template <class K>
void TBlockResults::CopyList(const TRailObjList& From, TRailObjList& To) {
  for (int i = 0, n = From.Count(); i < n; ++i) {
    // The record is copied out before NewResult extends the list, because From and To are the same
    // list when a block result is copied into itself. Only the record is taken over; the copy's
    // parameter list is written anew from it.
    typename K::ParamsType p = static_cast<K*>(From.Objects(i))->Params();
    NewResult<K>(To, p);
  }
}

// An object already in its list is not listed twice.
void TBlockResults::FillResults(TRailObject* aRailObject) {
  // Null, a foreign kind and a class that does not fit its kind are passed over silently, so
  // RestoreLinks can hand in any railway object among its children.
  if (!aRailObject || !OfKindClass(aRailObject)) return;
  TRailObjList* list = ListOfKind(aRailObject->ObjType());
  if (!list || list->IndexOfObject(aRailObject) >= 0) return;
  aRailObject->SetNumber(list->AddObject(aRailObject->ObjName(), aRailObject));
  TBranchLine* branch = RailOwner();
  // Without a branch line the object is still listed and numbered; only the counters are skipped.
  if (!branch) return;
  branch->IncCount(aRailObject->ObjType());
  std::int32_t number = static_cast<TMeasureResult*>(aRailObject)->ResultNumber();
  std::int32_t* last = LastNumberOfKind(*branch, aRailObject->ObjType());
  // The counter is only ever raised here, so the order of reading does not matter: with 12 stored,
  // a measurement numbered 9 changes nothing and one numbered 15 makes it 15.
  if (last && number > *last) *last = number;
}

// --- the kind's contract ---

// Structures before version 3 kept the end under the signal's keys; lists are
// always written with the newest keys.
const TParamTable<TBlockResultsParams>& BlockResultsFields() {
  using P = TBlockResultsParams;
  // Rows are written with member names where they skip a value in between, as "division" does to
  // reach its flags; those names must stay in the order of their declaration. The version given
  // for "full_measure" matches the test in ParamStrings, which shows that field from structure 4
  // on.
  static const TParamTable<P> t{
      {"block_res_key", &P::BlockResKey},
      {"sn_key", &P::SnKey},
      {"parent_key", &P::ParentKey},
      {"parent_type", &P::ParentType},
      {"block_number", &P::BlockNumber},
      {"rawfile_name", &P::RawFileName, 0, kResultFileNameCapacity},
      {"rawfile_block_beginsample", &P::RawFileBlockBeginSample, -1},
      {"rawfile_block_endsample", &P::RawFileBlockEndSample, -1},
      {"decodefile_name", &P::DecodeFileName, 0, kResultFileNameCapacity},
      {"decodefile_block_beginsample", &P::DecodeFileBlockBeginSample, -1},
      {"decodefile_block_endsample", &P::DecodeFileBlockEndSample, -1},
      {"magnfile_name", &P::MagnFileName, 0, kResultFileNameCapacity},
      {"magnfile_block_beginsample", &P::MagnFileBlockBeginSample, -1},
      {"magnfile_block_endsample", &P::MagnFileBlockEndSample, -1},
      {"begin_distance", &P::BeginDistance, -1, 3},
      {"begin_ordinate", &P::BeginOrdinate, -1, 3},
      {.Key = "end_distance", .Member = &P::EndDistance, .Default = -1, .Digits = 3, .OldKey = "signal_distance"},
      {.Key = "end_ordinate", .Member = &P::EndOrdinate, .Default = -1, .Digits = 3, .OldKey = "signal_ordinate"},
      {"distance_correction", &P::DistanceCorrection, 0, 3},
      {"measure_length", &P::MeasureLength, 0, 3},
      {"i_in_alsn", &P::IinALSN, 0, 3},
      {"i_out_alsn", &P::IoutALSN, 0, 3},
      {"i_in_alsen", &P::IinALSEN, 0, 3},
      {"i_out_alsen", &P::IoutALSEN, 0, 3},
      {"kpt", &P::KPT},
      {"bound_type", &P::BoundType},
      {"start_time", &P::StartTime, 0, kResultStartTimeCapacity},
      {"road_name", &P::RoadName, 0, kResultRoadNameCapacity, pfNoColumn},
      {.Key = "division", .Member = &P::Division, .Flags = pfNoColumn},
      {.Key = "full_measure", .Member = &P::FullMeasure, .Since = 4}};
  return t;
}

template class TTabledRecord<TRailObject, TBlockResultsParams, BlockResultsFields>;

// This name uses the stored block number. NumberBlockResults later replaces it with one based on
// the result's place in the list.
void TBlockResults::SetObjNameAndKey() {
  TakeNameAndKey(*this, "Ц" + IntToStr(fParams.BlockNumber), fParams.BlockResKey);
}

// On an empty route the route runs from the begin of its first block result
// to the end of the latest one read (not just over the latest one), so the
// earlier results keep their place on it. While the whole branch is being
// read, its trace waits for the end of the loading (building it here would
// add and remove the trace's own objects while the loading counts them).
void TBlockResults::RestoreLinks() {
  TRailObject::RestoreLinks();
  TBranchLine* branch = RailOwner();
  // A result that is already in the branch's list keeps its number and does not extend the route a
  // second time.
  if (branch && branch->EmptyRoute() && branch->BlockResultsList().IndexOfObject(this) < 0) {
    SetNumber(branch->BlockResultsList().AddObject(ObjName(), this));
    // The result has just been added, so a count of 1 means that it is the first. Results over
    // 10.0 to 12.5 and then 12.5 to 15.0 set the route to 10.0 to 12.5 and then to 10.0 to 15.0.
    float start = branch->BlockResultsCount() == 1 ? fParams.BeginOrdinate : branch->StartOrdin();
    bool branchLoading = Parent() == branch && !branch->LoadedFull();
    // The flag is remembered before it is switched off and put back after the change, so a
    // calculation that was due is still due when loading ends.
    bool needCalcLength = branch->NeedCalcLength();
    if (branchLoading) branch->SetNeedCalcLength(false);
    branch->ChangeEmptyRouteOrdins(start, fParams.EndOrdinate);
    branch->SetNeedCalcLength(needCalcLength);
  }
  // The children of the line come from its index of children by parent
  // while it is read; only they are looked at as railway objects.
  TComponent* owner = Owner();
  if (!owner) return;
  if (branch && owner == branch) {
    // The children come straight from the branch's index, which avoids a pass over all its
    // components for each block result. FillResults drops those that are already listed.
    for (TComponent* c : branch->ChildComponents(*this))
      if (auto* o = c != this ? dynamic_cast<TRailObject*>(c) : nullptr) FillResults(o);
    return;
  }
  // An owner other than the branch line has no such index, so its components are searched one by
  // one for those whose parent is this block result.
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* c = owner->Components(i);
    if (c == this || c->GetParentComponent() != this) continue;
    if (auto* o = dynamic_cast<TRailObject*>(c)) FillResults(o);
  }
}

std::string TBlockResults::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TBlockResultsParams& p = fParams;
  auto fixed3 = [](double v) { return FloatToStrPoint(v, 3); };
  std::string text = DisplayHead(patterns.GetResultObjCaption(rocBlockResults), patterns.CommonPatterns(), ObjName());
  AddParamString(text, "Название файла orb", p.RawFileName);
  AddParamString(text, "№ нач. имп. ДП в файле orb", IntToStr(p.RawFileBlockBeginSample));
  AddParamString(text, "№ кон. имп. ДП в файле orb", IntToStr(p.RawFileBlockEndSample));
  // The sample numbers of the decoding file, and likewise those of the magnetisation file below,
  // mean nothing without the file, so they are shown only when its name is set.
  if (!p.DecodeFileName.empty()) {
    AddParamString(text, "Название файла декодирования", p.DecodeFileName);
    AddParamString(text, "№ нач. имп. ДП в файле декод.", IntToStr(p.DecodeFileBlockBeginSample));
    AddParamString(text, "№ кон. имп. ДП в файле декод.", IntToStr(p.DecodeFileBlockEndSample));
  }
  if (!p.MagnFileName.empty()) {
    AddParamString(text, "Название файла намагниченности", p.MagnFileName);
    AddParamString(text, "№ нач. имп. ДП в файле намагн.", IntToStr(p.MagnFileBlockBeginSample));
    AddParamString(text, "№ кон. имп. ДП в файле намагн.", IntToStr(p.MagnFileBlockEndSample));
  }
  AddParamString(text, "Расст. до начала изм., км", fixed3(p.BeginDistance));
  AddOrdinateString(text, "Ордината начала изм., км", p.BeginOrdinate);
  AddParamString(text, "Расст. до конца изм., км", fixed3(p.EndDistance));
  AddOrdinateString(text, "Ордината конца изм., км", p.EndOrdinate);
  AddParamString(text, "Величина корр. расст., км", fixed3(p.DistanceCorrection));
  AddParamString(text, "Измеренная длина, км", fixed3(p.MeasureLength));
  // A negative current is left out of the text, while a current of exactly 0 is shown.
  if (p.IinALSN >= 0) AddParamString(text, "Вх. ток АЛСН, А", fixed3(p.IinALSN));
  if (p.IoutALSN >= 0) AddParamString(text, "Вых. ток АЛСН, А", fixed3(p.IoutALSN));
  if (p.IinALSEN >= 0) AddParamString(text, "Вх. ток АЛСЕН, А", fixed3(p.IinALSEN));
  if (p.IoutALSEN >= 0) AddParamString(text, "Вых. ток АЛСЕН, А", fixed3(p.IoutALSEN));
  AddParamString(text, "КПТ", patterns.GetKPTCaption(TORBPrmPatterns::_057To012(p.KPT)));
  AddParamString(text, "Признак конца РЦ", patterns.GetBndTypeCaption(p.BoundType));
  AddParamString(text, "Время проезда начала РЦ", p.StartTime);
  AddParamString(text, "Ж. д.", TrimRight(p.RoadName));
  AddParamString(text, "ШЧ", IntToStr(p.Division));
  if (RailStructVersion() >= 4)
    AddParamString(text, "Полное измерение РЦ", patterns.GetFalseTrueCaption(p.FullMeasure));
  return text;
}

// Selecting a block result selects the objects it was measured on.
void TBlockResults::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)PrevWayNumber;
  (void)InWayListClick;
  // With no results on the branch line the current objects stay as they are. Otherwise the parent
  // type decides how far the block section, way and haul lie above this result.
  if (Branch.BlockResultsCount() == 0) return;
  Branch.SetCurrentResultsObject(this);
  TRailObject* parent = RailParent();
  auto railParent = [](TRailObject* o) { return o ? o->RailParent() : nullptr; };
  TRailObject* block = nullptr;
  switch (fParams.ParentType) {
    case kResultParentStation:
      Branch.SetCurrentBlockObject(nullptr);
      Branch.SetCurrentWayObject(nullptr);
      Branch.SetCurrentHaulObject(nullptr);
      Branch.SetCurrentStation(dynamic_cast<TStation*>(parent));
      // A station result ends here, because the lines after the switch clear the current station
      // again.
      return;
    case kResultParentWay:
      Branch.SetCurrentBlockObject(nullptr);
      Branch.SetCurrentWayObject(parent);
      Branch.SetCurrentHaulObject(railParent(parent));
      break;
    // The result lies directly on the block section, so its way is one step further up and its
    // haul two.
    case kResultParentBlock: block = parent; break;
    case kResultParentTC:
    case kResultParentNumberedTC:
    // The parent is a circuit here, and the block section is the circuit's parent, two levels
    // above the result.
    case kResultParentJTC: block = GetRailParentByLevel(2); break;
    // Any other parent type changes only the current results object; the station, haul, way and
    // block section stay selected as before.
    default: return;
  }
  // A way result has already set its three objects. Running this for it would overwrite the way
  // and haul with null, since block is still null in that case.
  if (fParams.ParentType != kResultParentWay) {
    Branch.SetCurrentBlockObject(block);
    Branch.SetCurrentWayObject(railParent(block));
    Branch.SetCurrentHaulObject(railParent(railParent(block)));
  }
  Branch.SetCurrentStation(nullptr);
}

// The base method is not called, unlike in TNodesDirection: the children passed on are the
// measurements, list by list in the order of registration.
void TBlockResults::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  (void)root;
  for (const TRailObjList* list : RailObjLists())
    for (int i = 0; i < list->Count(); ++i) proc(list->Objects(i));
}

// --- the branch line's and the station's results ---

TBlockResults* TBranchLine::CurrentResults() const { return dynamic_cast<TBlockResults*>(fCurrentResults); }

TBlockResults* TBranchLine::AddBlockResults(const TBlockResultsParams& aBlockResultsParams) {
  // The test comes before anything is created, so a refusal leaves the branch line unchanged. The
  // station's version below makes no such test of its own.
  if (!fEmptyRoute) throw ERailObjError(kNoResultsOnBranch);
  return kinds::AddNewBlockResults(*this, aBlockResultsParams);
}

TBlockResults* TStation::AddBlockResults(const TBlockResultsParams& aBlockResultsParams) {
  return kinds::AddNewBlockResults(*this, aBlockResultsParams);
}

TBlockResults* TBranchLine::GetBlockResult(int i) const {
  if (i < 0 || i >= BlockResultsCount()) ThrowIndexError<ERailObjError>("BlockResults", i);
  auto* results = dynamic_cast<TBlockResults*>(BlockResultsList().Objects(i));
  // An entry of another class is reported like a bad index, so callers get a valid pointer or an
  // exception and need no null test.
  if (!results) ThrowIndexError<ERailObjError>("BlockResults", i);
  return results;
}

// This is the number of the last entry in the list, not the highest one: if the list ends with
// blocks 7 and 4, the answer is 4. An empty list, or a last entry of another class, gives 0.
std::int32_t TBranchLine::LastBlockResNumber() const {
  if (BlockResultsList().Empty()) return 0;
  auto* last = dynamic_cast<TBlockResults*>(BlockResultsList().Objects(BlockResultsCount() - 1));
  return last ? last->Params().BlockNumber : 0;
}

int TBranchLine::FindResultsIndex(double aDistance) const {
  const TRailObjList& list = BlockResultsList();
  if (list.Empty()) return -1;
  // Only block results carry that kind: the kind stands in for a cast.
  auto results = [&](int i) -> const TBlockResults* {
    const TRailObject* o = list.Objects(i);
    return o && o->ObjType() == rocBlockResults ? static_cast<const TBlockResults*>(o) : nullptr;
  };
  const TBlockResults* first = results(0);
  const TBlockResults* last = results(list.Count() - 1);
  if (!first || !last) return -1;
  // Rejects distances outside the whole measured range before the index is asked. This takes the
  // first entry as the nearest and the last as the farthest, so the list has to be in route order.
  // Both limits are included: for results from 0 to 5.2, the distance 5.2 goes on to the search
  // and 5.3 gives -1.
  if (aDistance < first->Params().BeginDistance || aDistance > last->Params().EndDistance) return -1;
  return fRouteIndex->ResultsAt(*this, aDistance);
}

// Station results and the results between stations form runs; each is
// numbered within its run and by its place in the branch's list.
void TBranchLine::NumberBlockResults() {
  // The starting value -1 equals neither 0 nor 1, so the first result always opens a run. For two
  // haul results, a station result and another haul result, numbered 0 to 3 in the list, the names
  // are "Ц1 (1)", "Ц2 (2)", "Ц1 (3)" and "Ц1 (4)".
  TRailObjList& list = BlockResultsList();
  int counter = 0;
  int runOfStations = -1;
  for (int i = 0; i < list.Count(); ++i) {
    auto* r = dynamic_cast<TBlockResults*>(list.Objects(i));
    // An entry of another class is skipped without ending the current run.
    if (!r) continue;
    int atStation = r->Params().ParentType == kResultParentStation ? 1 : 0;
    if (atStation != runOfStations) counter = 0;
    runOfStations = atStation;
    r->SetInnerNumber(counter);
    // The second figure comes from Number, so the results must already carry their index in the
    // branch's list. Both figures count from 1, while the stored inner number counts from 0.
    std::string name = Format(PointFormatSettings(), "Ц%D (%D)", {counter + 1, r->Number() + 1});
    r->SetObjName(name);
    // The list holds its own text for each entry, so it is set together with the object's name to
    // keep the two equal.
    list.SetStrings(i, name);
    ++counter;
  }
}

}  // namespace orb
