/*
 * Keeps a railway line as a tree of owned objects and handles its records, counters, searches,
 * deletions and streaming. One role value decides which of three records is parsed, written back,
 * shown and used for the name and key. Adding a station or a direction also makes it current, and
 * changes that touch objects or distances raise a counter by which cached distance answers are
 * known to be old. When the line is read from a stream, RestoreLinks sets up the load counts and
 * the child index that ChildComponents then extends. Saving renames the line while it is written,
 * and GetChildren picks the top objects to write, then recalculates the trace.
 */
#include "model/rail_objects_branch.h"

#include <algorithm>

#include "model/prm_patterns.h"
#include "model/rail_objects_fields.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_node.h"
#include "model/rail_objects_route_index.h"
#include "model/rail_objects_station.h"
#include "model/rail_objects_trace.h"
#include "platform/component_stream.h"
#include "platform/format.h"

namespace orb {
namespace {

constexpr const char* kFileBranchName = "FileBranch";
// Half a metre of tolerance: against a distance of 12.3, a result ending at 12.3004 stays and one
// ending at 12.301 goes.
constexpr double kResultsOverlap = 0.0005;  // km

}  // namespace

TBranchLine::TBranchLine(TComponent* AOwner)
    : TRailObject(AOwner, rocBranch),
      fSectors(std::make_unique<TRouteSectors>()),
      fRouteIndex(std::make_unique<TRouteIndex>()) {
  RegisterList(&fBranchItems);
  RegisterList(&fNodesDirections);
  // Only a line without an owner starts at the current structure version. An owned one keeps 0
  // until a stream or a setter gives it a version.
  if (!AOwner) fRailStructVersion = kRailStructVersion;
}

// Members of this class are destroyed before the base destructor runs, so children freed only
// there could reach back to lists and counters that no longer exist.
TBranchLine::~TBranchLine() {
  // The tree goes while the branch line is still whole.
  DestroyComponents();
}

// --- counters ---

int TBranchLine::CounterIndex(TRailObjConst aKind) {
  // The slots 0 to 18 fill the 19 elements of fCounts exactly. A new counted kind needs its own
  // slot and a larger array, or two kinds would share a count or the index would run past the end.
  switch (aKind) {
    case rocStation: return 0;
    case rocHaul: return 1;
    case rocNodesDirection: return 2;
    case rocHaulWay: return 3;
    case rocBlock: return 4;
    case rocTranslation: return 5;
    case rocJTC: return 6;
    case rocTC: return 7;
    case rocSAUT: return 8;
    case rocOtherObject: return 9;
    case rocALSNResults: return 10;
    case rocALSENResults: return 11;
    case rocJTCResults: return 12;
    case rocSAUTResults: return 13;
    case rocJoint: return 14;
    case rocKPTChange: return 15;
    case rocOrdinJump: return 16;
    case rocALSNFall: return 17;
    case rocKilometer: return 18;
    default: return -1;
  }
}

int TBranchLine::KindCount(TRailObjConst aKind) const {
  int i = CounterIndex(aKind);
  return i < 0 ? 0 : fCounts[static_cast<std::size_t>(i)];
}

int TBranchLine::IncCount(TRailObjConst aKind) {
  int i = CounterIndex(aKind);
  // A kind without a counter gives 0, while the first object of a counted kind gives 1, so 0 never
  // means a valid count here.
  if (i < 0) return 0;
  return ++fCounts[static_cast<std::size_t>(i)];
}

// --- current objects ---

TRailObject* TBranchLine::CurrentTraceObject() const {
  // Goes from the most detailed object to the widest, so the first pointer that is set wins. With
  // a current block and a current station but no circuit, the block is returned.
  if (fCurrentTC) return fCurrentTC;
  if (fCurrentBlock) return fCurrentBlock;
  if (fCurrentWay) return fCurrentWay;
  if (fCurrentStation) return fCurrentStation;
  if (fCurrentHaul) return fCurrentHaul;
  // The method is const but callers get a writable object, as they do from the other branches,
  // hence the cast.
  return const_cast<TBranchLine*>(this);
}

void TBranchLine::RefreshCurrents(TRailObject* aObject, int& PrevWayNumber, bool InWayListClick) {
  // Set before the null check, so the caller gets -1 even when there is no object. A null object
  // leaves the current pointers as they were.
  PrevWayNumber = -1;
  if (aObject) aObject->BecomeCurrent(*this, PrevWayNumber, InWayListClick);
}

// --- the kind's contract ---

const TParamTable<TBranchParams>& BranchFields() {
  using P = TBranchParams;
  // Built on the first call and kept for the whole run, which avoids depending on the
  // initialization order of other source files. Each text field carries the capacity constant that
  // belongs to its record member.
  static const TParamTable<P> t{{"branch_key", &P::BranchKey},
                                {"road_key", &P::RoadKey},
                                {"division", &P::Division},
                                {"name", &P::Name, 0, kBranchNameCapacity},
                                {"even", &P::Even},
                                {"dir_key", &P::DirKey},
                                {"road_name", &P::RoadName, 0, kRoadNameCapacity, pfNoColumn}};
  return t;
}

const TParamTable<TRouteParams>& RouteFields() {
  using P = TRouteParams;
  static const TParamTable<P> t{{"route_key", &P::RouteKey}, {"name", &P::Name, 0, kBranchNameCapacity}};
  return t;
}

// Sessions are read from their own statements: no table columns here.
const TParamTable<TSessionParams>& SessionFields() {
  using P = TSessionParams;
  static const TParamTable<P> t{{"sn_key", &P::SnKey},
                                {"name", &P::Name, 0, kSessionNameCapacity},
                                {"start_time", &P::StartTime, 0, kSessionTimeCapacity},
                                {"finish_time", &P::FinishTime, 0, kSessionTimeCapacity},
                                {"sn_guid", &P::SnGUID, 0, kSessionGUIDCapacity, pfKeepBlanks},
                                {"sn_files_path", &P::SnFilesPath, 0, kSessionPathCapacity},
                                {"closed", &P::Closed},
                                {"bd_version", &P::BDVersion},
                                {"struct_version", &P::StructVersion}};
  return t;
}

void TBranchLine::ParamsListToParams() {
  std::int32_t version = RailStructVersion();
  // Only the record of the present role is filled; the other two keep their old contents. The role
  // must therefore be set before the list is parsed.
  switch (fBranchType) {
    case brtpBranch: ReadParamFields(BranchFields(), ParamsList(), version, fBranchParams); break;
    case brtpRoute: ReadParamFields(RouteFields(), ParamsList(), version, fRouteParams); break;
    case brtpSession: ReadParamFields(SessionFields(), ParamsList(), version, fSessionParams); break;
  }
}

void TBranchLine::ParamsToParamsList() {
  std::int32_t version = RailStructVersion();
  // Mirrors ParamsListToParams with the same tables, so a field added to a table takes part in
  // both directions.
  switch (fBranchType) {
    case brtpBranch: SetParamsList(WriteParamFields(BranchFields(), version, fBranchParams)); break;
    case brtpRoute: SetParamsList(WriteParamFields(RouteFields(), version, fRouteParams)); break;
    case brtpSession: SetParamsList(WriteParamFields(SessionFields(), version, fSessionParams)); break;
  }
}

void TBranchLine::SetObjNameAndKey() {
  // Either a name or a positive key is enough to keep both as they are: an object with key 12 and
  // an empty name gets nothing from the record. A key of 0 or below counts as not set.
  if (!ObjName().empty() || ObjKey() > 0) return;
  switch (fBranchType) {
    case brtpBranch:
      SetObjName(fBranchParams.Name);
      SetObjKey(fBranchParams.BranchKey);
      break;
    case brtpRoute:
      SetObjName(fRouteParams.Name);
      SetObjKey(fRouteParams.RouteKey);
      break;
    case brtpSession:
      SetObjName(fSessionParams.Name);
      SetObjKey(fSessionParams.SnKey);
      break;
  }
}

// The branch line is loaded first of its stream. Objects it owned before the
// read count as loaded already, so the loading completes (trace, result
// numbers, station traction) once every object of the stream is loaded.
void TBranchLine::RestoreLinks() {
  TRailObject::RestoreLinks();
  NoteChange();
  // These are the two names SaveToFile can give. Adding the number, as in FileBranch3, frees the
  // plain name for the next line that is saved or loaded under it.
  if (Name() == kFileBranchName || Name() == std::string(kFileBranchName) + "_")
    SetName(kFileBranchName + IntToStr(Number()));
  int loading = 0;
  for (int i = 0; i < ComponentCount(); ++i)
    if (Components(i)->IsLoading()) ++loading;
  // With 10 components of which 8 are still loading, the count starts at 2. If none is loading
  // there is nothing to wait for, and it is 0.
  fLoadedCount = loading > 0 ? ComponentCount() - loading : 0;
  fLoadedFull = false;
  fStreamLoading = loading > 0;
  // An index left from an earlier load may hold pointers to other children, so the new load starts
  // with an empty one.
  fChildIndex.clear();
  fChildIndexed = 0;
}

std::vector<TComponent*> TBranchLine::ChildComponents(const TComponent& Parent) const {
  std::vector<TComponent*> children;
  const int n = ComponentCount();
  // Outside a stream load the parents are compared directly. Fewer components than were indexed
  // means that some have left, so the index may point to freed objects and is dropped before the
  // full walk.
  if (!fStreamLoading || fLoadedFull || n < fChildIndexed) {
    fChildIndex.clear();
    fChildIndexed = 0;
    for (int i = 0; i < n; ++i)
      if (Components(i)->GetParentComponent() == &Parent) children.push_back(Components(i));
    return children;
  }
  // Takes in only the components added since the last call: with 40 indexed and 43 present, it
  // reads 40, 41 and 42. Each parent's children stay in component order because they are appended
  // in that order.
  for (; fChildIndexed < n; ++fChildIndexed) {
    TComponent* c = Components(fChildIndexed);
    fChildIndex[c->GetParentComponent()].push_back(c);
  }
  auto it = fChildIndex.find(&Parent);
  if (it == fChildIndex.end()) return children;
  // A child moved elsewhere since it was indexed is not Parent's any more.
  for (TComponent* c : it->second)
    if (c->GetParentComponent() == &Parent) children.push_back(c);
  return children;
}

const TRailObject* TBranchLine::LastOfKindBefore(TRailObjConst aKind, int Before) const {
  // The zero check also covers the first call: fLastOfKind starts filled with 0, which would name
  // component 0 as the last of every kind instead of none. A changed removal count means that the
  // stored positions may have shifted.
  if (fKindsScanned == 0 || fKindsRemovals != ComponentRemovals()) {
    fLastOfKind.fill(-1);
    fKindsScanned = 0;
    fKindsRemovals = ComponentRemovals();
  }
  // The table describes the first fKindsScanned components and cannot answer for fewer. With 50
  // scanned, a last station at 45 would be wrong for Before = 30, so this case is searched
  // separately.
  if (Before < fKindsScanned) return LastComponentOfKind(*this, aKind, Before);
  for (const int end = std::min(Before, ComponentCount()); fKindsScanned < end; ++fKindsScanned) {
    auto* o = dynamic_cast<const TRailObject*>(Components(fKindsScanned));
    // Later positions overwrite earlier ones, which leaves the last one for each kind. Kinds
    // outside the array are skipped.
    if (o && o->ObjType() < kRailObjConstCount) fLastOfKind[o->ObjType()] = fKindsScanned;
  }
  const int last = aKind < kRailObjConstCount ? fLastOfKind[aKind] : -1;
  // The static cast holds because a position is stored only after the dynamic cast of that
  // component has succeeded.
  return last < 0 ? nullptr : static_cast<const TRailObject*>(Components(last));
}

// The file holds the branch under the name FileBranch. The branch's own name
// and its trace recalculation come back whatever happens while writing.
void TBranchLine::SaveToFile(const std::string& FileName) {
  // A local object does the restoring because its destructor runs on a normal return and on an
  // exception alike.
  struct Restore {
    TBranchLine& branch;
    std::string name;
    bool needCalcLength;
    ~Restore() {
      // An exception that left this destructor would end the program, so a failed renaming is
      // swallowed, and the flag below is still put back.
      try {
        branch.SetName(name);
      } catch (...) {
      }
      branch.fNeedCalcLength = needCalcLength;
    }
  } restore{*this, Name(), fNeedCalcLength};
  fNeedCalcLength = false;
  try {
    // If the name is refused, the variant with an underscore is tried, which RestoreLinks also
    // recognizes. If that one fails too, the exception reaches the caller after the old state is
    // restored.
    SetName(kFileBranchName);
  } catch (const EComponentError&) {
    SetName(std::string(kFileBranchName) + "_");
  }
  if (fBranchType == brtpSession) {
    // Stamps the session with the current structure version and rebuilds its params list to match
    // before writing. Unlike the name, the stamp stays in the record after the save.
    fSessionParams.StructVersion = kRailStructVersion;
    ParamsToParamsList();
  }
  TRailObject::SaveToFile(FileName);
}

double TBranchLine::GetEndDistance() const {
  // An empty route has no items to ask, so its end ordinate is converted to a distance through
  // sector 0.
  if (fEmptyRoute) return OrdinToDistance(0, EndOrdin());
  if (fBranchItems.Empty()) return 0;
  return GetBranchItem(BranchItemsCount() - 1)->EndDistance();
}

std::string TBranchLine::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  std::string text;
  switch (fBranchType) {
    case brtpBranch: {
      const TParamPatterns* set = patterns.BranchPrmPatterns();
      text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, fBranchParams.Name);
      AddParamString(text, PatternCaption(set, "RoadName"), fBranchParams.RoadName);
      AddParamString(text, PatternCaption(set, "Division"), IntToStr(fBranchParams.Division));
      AddParamString(text, PatternCaption(set, "Even"), patterns.GetOddEvenCaption(fBranchParams.Even));
      break;
    }
    case brtpRoute:
      text = DisplayHead("Маршрут", patterns.CommonPatterns(), fRouteParams.Name);
      break;
    case brtpSession: {
      const TParamPatterns* set = patterns.SessionPrmPatterns();
      text = DisplayHead("Сеанс", patterns.CommonPatterns(), fSessionParams.Name);
      AddParamString(text, PatternCaption(set, "StartTime"), fSessionParams.StartTime);
      AddParamString(text, PatternCaption(set, "FinishTime"), fSessionParams.FinishTime);
      AddParamString(text, PatternCaption(set, "SnFilesPath"), fSessionParams.SnFilesPath);
      AddParamString(text, PatternCaption(set, "Closed"), patterns.GetFalseTrueCaption(fSessionParams.Closed));
      AddParamString(text, PatternCaption(set, "BDVersion"), IntToStr(fSessionParams.BDVersion));
      AddParamString(text, PatternCaption(set, "StructVersion"), IntToStr(fSessionParams.StructVersion));
      break;
    }
  }
  return text;
}

void TBranchLine::DefineProperties(TFiler& Filer) {
  Filer.DefineProperty(
      "MainParams",
      [this](TReader& r) {
        // The value is a list holding one string. The writer below must keep the same shape, or
        // the reader loses its place in the stream.
        r.ReadListBegin();
        TParamsReader values(r.ReadString());
        r.ReadListEnd();
        fDisplayGPS = values.Str("DisplayGPS") == "1";
        int type = StrToIntDef(values.Str("BranchType"), brtpBranch);
        // A missing, unreadable or out-of-range type falls back to brtpBranch, so the switches
        // over the role meet only known values. The test relies on the three roles being
        // consecutive, with brtpBranch first and brtpSession last.
        fBranchType = type >= brtpBranch && type <= brtpSession ? static_cast<TBranchType>(type) : brtpBranch;
        fRailStructVersion = StrToIntDef(values.Str("RailStructVersion"), 0);
        fEmptyRoute = values.Str("EmptyRoute") == "1";
        NoteChange();
      },
      [this](TWriter& w) {
        TParamsWriter values;
        values.AddStr("DisplayGPS", "1")
            .AddInt("BranchType", fBranchType)
            .AddInt("RailStructVersion", fRailStructVersion)
            .AddInt("EmptyRoute", fEmptyRoute ? 1 : 0);
        w.WriteListBegin();
        w.WriteString(TrimRight(values.Text()));
        w.WriteListEnd();
      },
      true);
  TRailObject::DefineProperties(Filer);
}

void TBranchLine::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  // Children are passed only when the line itself is the root of the writing; for another root
  // neither the children nor the trace is touched.
  if (root != this) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* o = dynamic_cast<TRailObject*>(Components(i));
    if (!o) continue;
    TRailObjConst kind = o->ObjType();
    // An empty route has only block results at the top. Otherwise stations, hauls and directions
    // are passed, and objects of other kinds owned by the line are not passed from here.
    bool written = fEmptyRoute ? kind == rocBlockResults
                               : (kind == rocStation || kind == rocHaul || kind == rocNodesDirection);
    if (written) proc(o);
  }
  CalculateRouteTrace(false);
}

// --- adding objects ---

namespace {

// A new station becomes the branch's current station; no haul is current.
template <class TSource>
TStation* AddStationTo(TBranchLine& Branch, const TSource& Source) {
  // TSource is either a station record or the text of a params list, so both AddStation overloads
  // share this path.
  auto* station = kinds::AddNamedChild<TStation>(Branch, Branch.BranchItemsList(), Source);
  Branch.SetCurrentHaulObject(nullptr);
  Branch.SetCurrentStation(station);
  return station;
}

// A new direction becomes the branch's current direction.
template <class TSource>
TNodesDirection* AddDirectionTo(TBranchLine& Branch, const TSource& Source) {
  // The child is named by its DirName; the index given to the lambda is not used.
  auto* dir =
      kinds::AddChild<TNodesDirection>(Branch, Branch.NodesDirectionsList(), Source,
                                       [](const TNodesDirection& child, int) { return child.Params().DirName; });
  Branch.SetCurrentDirection(dir);
  return dir;
}

}  // namespace

TStation* TBranchLine::AddStation(const TStationParams& aStationParams) { return AddStationTo(*this, aStationParams); }
TStation* TBranchLine::AddStation(const std::string& aParamsList) { return AddStationTo(*this, aParamsList); }
TNodesDirection* TBranchLine::AddDirection(const TNodesDirectionParams& aDirParams) {
  return AddDirectionTo(*this, aDirParams);
}

bool TBranchLine::AddDirection(const std::string& aParamsList) {
  // A list without a readable dir_key is looked up as key 0, so it is refused once a direction
  // with key 0 exists. The overload that takes a record makes no such check.
  if (FindDirection(StrToIntDef(GetParamValue(aParamsList, "dir_key"), 0))) return false;
  AddDirectionTo(*this, aParamsList);
  return true;
}

// --- indexed access ---

TRailObject* TBranchLine::GetBranchItem(int i) const { return kinds::ListItem(fBranchItems, i, "BranchItems"); }

// Stations and hauls alternate and a station stands at both ends: 5 items give 5 / 2 + 1 = 3
// stations. Without the test for an empty list the formula would give 1.
int TBranchLine::StationsCount() const { return fBranchItems.Empty() ? 0 : BranchItemsCount() / 2 + 1; }

TStation* TBranchLine::GetStation(int i) const {
  // Stations stand at the even positions, so station 2 is item 4. An error therefore reports the
  // position in BranchItems and not the station number.
  TRailObject* item = GetBranchItem(2 * i);
  auto* station = dynamic_cast<TStation*>(item);
  if (!station) ThrowIndexError<ERailObjError>("BranchItems", 2 * i);
  return station;
}

TNodesDirection* TBranchLine::GetNodesDirection(int i) const {
  return kinds::ListItem<TNodesDirection>(fNodesDirections, i, "NodesDirections");
}

float TBranchLine::StartOrdin() const {
  if (fEmptyRoute) return fStartOrdin;
  if (fBranchItems.Empty()) return -1;
  auto* station = dynamic_cast<TStation*>(fBranchItems.Objects(0));
  // A first item that is not a station also gives -1, the same answer as for a line without items.
  return station ? station->Params().AxisOrdinate : -1;
}

float TBranchLine::EndOrdin() const {
  if (fEmptyRoute) return fEndOrdin;
  if (fBranchItems.Empty()) return -1;
  auto* station = dynamic_cast<TStation*>(fBranchItems.Objects(BranchItemsCount() - 1));
  return station ? station->Params().AxisOrdinate : -1;
}

double TBranchLine::MainLen() const { return fSectors->Kilometres().Length(); }

// --- searches ---

TRailObject* TBranchLine::FindObjectByKey(std::int32_t aKey, TRailObjConst aType) const {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* o = dynamic_cast<TRailObject*>(Components(i));
    // The kind is compared along with the key, so equal keys of different kinds are not mixed up.
    // The first match in component order is returned.
    if (o && o->ObjType() == aType && o->ObjKey() == aKey) return o;
  }
  return nullptr;
}

TNodesDirection* TBranchLine::FindDirection(std::int32_t aDirKey) const {
  for (int i = 0; i < fNodesDirections.Count(); ++i) {
    TRailObject* o = fNodesDirections.Objects(i);
    // The static cast relies on fNodesDirections holding nothing but directions.
    if (o->ObjKey() == aDirKey) return static_cast<TNodesDirection*>(o);
  }
  return nullptr;
}

// MainLen is in whole metres, distances in kilometres; a route without
// kilometres has no length to compare with.
int TBranchLine::FindBranchItemIndex(double aDistance) const {
  if (aDistance < 0) return 0;
  int last = BranchItemsCount() - 1;
  double routeLength = MainLen() / 1000;
  // For a route of 12000 m the length is 12 km: a distance of 12.001 gives the last item at once,
  // while 11.9 goes on to the index.
  if (routeLength > 0 && aDistance - routeLength >= 0.0005) return last;
  // The lookup is made half a metre back, so a distance of 3.2 is searched as 3.1995.
  return fRouteIndex->BranchItemBefore(*this, aDistance - 0.0005);
}

// --- results ---

void TBranchLine::DeleteOverlapResults(double aDistance) {
  // Relies on results being in order of distance, as it stops at the first one from the end that
  // fits. For a distance of 5.0 and ends at 4.2, 4.9, 5.3 and 5.6, it deletes 5.6 and 5.3 and
  // stops at 4.9. Each pass shortens the list, so the loop ends.
  while (!BlockResultsList().Empty() &&
         BlockResultsList().Objects(BlockResultsCount() - 1)->EndDistance() - aDistance > kResultsOverlap)
    DelLastBlockRes();
}

// The result leaves the list of whatever object it hangs on (station, way,
// block section, circuit or the branch itself) and takes its measurements
// with it, so no list or current object keeps a freed object.
void TBranchLine::DelLastBlockRes() {
  if (BlockResultsList().Empty()) return;
  int last = BlockResultsCount() - 1;
  TRailObject* result = BlockResultsList().Objects(last);
  TRailObject* parent = result->RailParent();
  // When the branch itself is the parent, its list is the one handled further down. Deleting here
  // as well would remove two entries for one result.
  if (parent && parent != this) {
    TRailObjList& list = parent->BlockResultsList();
    for (int i = list.Count() - 1; i >= 0; --i) {
      if (list.Objects(i) == result) {
        list.Delete(i);
        break;
      }
    }
  }
  BlockResultsList().Delete(last);
  // Runs backwards because a freed component leaves the line's components and shifts those after
  // it, while lower positions stay valid. The result itself is skipped, as it is freed last.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    auto* o = dynamic_cast<TRailObject*>(Components(i));
    if (o && o != result && o->Parent() == result) delete o;
  }
  // Cleared before the result is freed, so the current result never points to a freed object.
  if (fCurrentResults == result) fCurrentResults = nullptr;
  delete result;
}

void TBranchLine::RefreshResultsNames() {
  TRailObjList& list = BlockResultsList();
  for (int i = 0; i < list.Count(); ++i) {
    TRailObject* result = list.Objects(i);
    // The stored text is a copy of the names at this moment, so the method must be called again
    // after a parent or a result is renamed.
    list.SetStrings(i, result->RailParentsNames() + " " + result->ObjName());
  }
}

// --- empty routes ---

void TBranchLine::SetEmptyRoute(bool Value) {
  NoteChange();
  fEmptyRoute = Value;
  // The structure version becomes the current one whichever value is set, also when the line stops
  // being an empty route.
  fRailStructVersion = kRailStructVersion;
}

void TBranchLine::ChangeEmptyRouteOrdins(float aStartOrdin, float aEndOrdin) {
  if (!fEmptyRoute) return;
  NoteChange();
  // The ordinates are stored first because the new name, and the end distance, are worked out from
  // them.
  fStartOrdin = aStartOrdin;
  fEndOrdin = aEndOrdin;
  CalculateRouteTrace(false);
  UpdateEmptyRouteName();
}

void TBranchLine::UpdateEmptyRouteName() {
  if (!fEmptyRoute) return;
  TFormatSettings fs = PointFormatSettings();
  // The comma is set explicitly, so the name does not depend on the system's settings: 12.5 and
  // 14.25 give "12,500 - 14,250".
  fs.DecimalSeparator = ',';
  SetObjName(Format(fs, "%.3f - %.3f", {StartOrdin(), EndOrdin()}));
}

// --- maintenance ---

void TBranchLine::ClearContent() {
  NoteChange();
  // The objects go first; the lists and current pointers cleared below would otherwise keep
  // addresses of freed objects. A new pointer or list of children added to the class must be
  // cleared here too. The records, the role and the empty route's ordinates stay.
  DestroyComponents();
  fBranchItems.Clear();
  fNodesDirections.Clear();
  BlockResultsList().Clear();
  fSectors->Clear();
  fCounts.fill(0);
  fCurrentStation = nullptr;
  fCurrentDirection = nullptr;
  fCurrentHaul = nullptr;
  fCurrentWay = nullptr;
  fCurrentBlock = nullptr;
  fCurrentResults = nullptr;
  fCurrentTC = nullptr;
  fCurrentKilometer = nullptr;
  fContinuesResultsCount = 0;
  // With the sectors cleared, the trace no longer counts as calculated.
  fTraceCalculated = false;
}

void TBranchLine::UpdateParamsLists() {
  // The line's own list is written separately because the loop visits only the components it owns.
  // Components that are not railway objects are passed over.
  ParamsToParamsList();
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* o = dynamic_cast<TRailObject*>(Components(i))) o->ParamsToParamsList();
}

}  // namespace orb
