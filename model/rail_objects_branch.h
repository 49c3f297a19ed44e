// The branch line: root and owner of every tree of railway objects. It plays
// three roles (BranchType): a railway branch as stored in the database, a
// route that a measurement run follows, or a measurement session (a route
// with its block results). It keeps the stations and hauls in line order
// (station, haul, station, ..., station), the directions of movement, the
// block results, per-kind counters, the current objects and the route trace.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/rail_objects_base.h"

namespace orb {

struct TStationParams;
struct TNodesDirectionParams;
struct THaulParams;
struct TBlockResultsParams;
struct TBlob;
class TRouteIndex;

constexpr std::size_t kBranchNameCapacity = 63;
constexpr std::size_t kRoadNameCapacity = 30;
constexpr std::size_t kSessionNameCapacity = 85;
constexpr std::size_t kSessionTimeCapacity = 19;
constexpr std::size_t kSessionGUIDCapacity = 38;
constexpr std::size_t kSessionPathCapacity = 255;

// A database row of a branch.
struct TBranchParams {
  std::int32_t BranchKey = 0;
  std::int16_t RoadKey = 0;
  std::int16_t Division = 0;
  std::string Name;  // 63 characters
  std::int32_t Even = 0;
  std::int32_t DirKey = 0;
  std::string RoadName;  // 30 characters
};

// A database row of a route.
struct TRouteParams {
  std::int32_t RouteKey = 0;
  std::string Name;  // 63 characters
};

// A database row of a session.
struct TSessionParams {
  std::int32_t SnKey = 0;
  std::string Name;         // 85 characters
  std::string StartTime;    // 19 characters
  std::string FinishTime;   // 19 characters
  std::string SnGUID;       // 38 characters
  std::string SnFilesPath;  // 255 characters
  std::int16_t Closed = 0;
  std::int32_t BDVersion = 0;
  std::int32_t StructVersion = 0;
};

class TBranchLine : public TRailObject {
 public:
  explicit TBranchLine(TComponent* AOwner);
  ~TBranchLine() override;
  std::string ClassName() const override { return "TBranchLine"; }

  // --- records ---
  TBranchParams& BranchParams() { return fBranchParams; }
  const TBranchParams& BranchParams() const { return fBranchParams; }
  void SetBranchParams(const TBranchParams& v) { fBranchParams = v; }
  TRouteParams& RouteParams() { return fRouteParams; }
  const TRouteParams& RouteParams() const { return fRouteParams; }
  void SetRouteParams(const TRouteParams& v) { fRouteParams = v; }
  TSessionParams& SessionParams() { return fSessionParams; }
  const TSessionParams& SessionParams() const { return fSessionParams; }
  void SetSessionParams(const TSessionParams& v) { fSessionParams = v; }

  // --- lists ---
  ORB_RAIL_CHILD_LIST(BranchItems, fBranchItems)
  ORB_RAIL_CHILD_LIST(NodesDirections, fNodesDirections)

  // --- per-kind counters: objects of each kind added to the tree ---
  // The counter of a kind (stations, hauls, directions, ways, blocks,
  // translations, tonal circuits, circuits, SAUT points, other objects, the
  // eight measurement kinds, kilometres); 0 for kinds without a counter.
  int KindCount(TRailObjConst aKind) const;
  // Increments the counter of a kind and returns the new count (the adding
  // operations of every kind call it).
  int IncCount(TRailObjConst aKind);
  int ALSNResultsCount() const { return KindCount(rocALSNResults); }
  int ALSENResultsCount() const { return KindCount(rocALSENResults); }
  int JTCResultsCount() const { return KindCount(rocJTCResults); }
  int SautResultsCount() const { return KindCount(rocSAUTResults); }
  int JointsCount() const { return KindCount(rocJoint); }
  int KPTChangesCount() const { return KindCount(rocKPTChange); }
  int OrdinJumpsCount() const { return KindCount(rocOrdinJump); }
  int ALSNFallsCount() const { return KindCount(rocALSNFall); }
  int KMCount() const { return KindCount(rocKilometer); }

  // Last numbers given to results of each kind.
  std::int32_t LastALSNNumber = 0;
  std::int32_t LastALSENNumber = 0;
  std::int32_t LastSautResNumber = 0;
  std::int32_t LastJTCResNumber = 0;
  std::int32_t LastJointNumber = 0;
  std::int32_t LastKPTChangeNumber = 0;
  std::int32_t LastOrdinJumpNumber = 0;
  std::int32_t LastALSNFallNumber = 0;

  // --- role and state ---
  TBranchType BranchType() const { return fBranchType; }
  void SetBranchType(TBranchType v) {
    fBranchType = v;
    NoteChange();
  }
  std::int32_t RailStructVersion() const { return fRailStructVersion; }
  void SetRailStructVersion(std::int32_t v) { fRailStructVersion = v; }
  bool DisplayGPS() const { return fDisplayGPS; }
  const std::string& ShortPath() const { return fShortPath; }
  void SetShortPath(const std::string& v) { fShortPath = v; }
  bool Correct() const { return fCorrect; }
  void SetCorrect(bool v) { fCorrect = v; }
  bool LoadedFull() const { return fLoadedFull; }
  int LoadedCount() const { return fLoadedCount; }
  // The components of the line whose parent is Parent, in component order.
  // While the line is read from a stream they come from an index of children
  // by parent made in one pass (and extended as components join), so that
  // restoring the links of every object takes time linear in the objects.
  std::vector<TComponent*> ChildComponents(const TComponent& Parent) const;
  // The last of the line's first Before components that is an object of kind
  // aKind (nullptr if there is none). Each component's kind is looked at once
  // while no component leaves the line, so that naming every new object after
  // the last of its kind does not walk the line back each time.
  const TRailObject* LastOfKindBefore(TRailObjConst aKind, int Before) const;
  int ContinuesResultsCount() const { return fContinuesResultsCount; }
  bool NeedCalcLength() const { return fNeedCalcLength; }
  void SetNeedCalcLength(bool v) { fNeedCalcLength = v; }
  bool TraceCalculated() const { return fTraceCalculated; }
  void SetTraceCalculated(bool v) {
    fTraceCalculated = v;
    NoteChange();
  }
  // The writable trace counts as a change (NoteChange).
  TRouteSectors& Sectors() {
    NoteChange();
    return *fSectors;
  }
  const TRouteSectors& Sectors() const { return *fSectors; }

  // --- changes ---
  // Grows whenever the line's objects or their distances may have changed:
  // objects made, removed, moved to another parent or renumbered, a record
  // or a child list reached for writing, a way selected, the trace
  // recalculated or reached for writing. The searches by distance keep what
  // they worked out (and their last answers) only while it stays the same.
  std::uint64_t ChangeCount() const { return fChangeCount; }
  void NoteChange() { ++fChangeCount; }
  // Progress of a stream load.
  TRailObjectLoading OnLoading;

  // --- current objects ---
  TStation* CurrentStation() const { return fCurrentStation; }
  void SetCurrentStation(TStation* v) { fCurrentStation = v; }
  TNodesDirection* CurrentDirection() const { return fCurrentDirection; }
  void SetCurrentDirection(TNodesDirection* v) { fCurrentDirection = v; }
  TKilometer* CurrentKilometer() const { return fCurrentKilometer; }
  void SetCurrentKilometer(TKilometer* v) { fCurrentKilometer = v; }
  // The current track circuit or tonal track circuit.
  TRailObject* CurrentTC() const { return fCurrentTC; }
  void SetCurrentTC(TRailObject* v) { fCurrentTC = v; }
  // The current haul, way, block section and block result, as railway
  // objects; the typed forms are declared below with their kinds.
  TRailObject* CurrentHaulObject() const { return fCurrentHaul; }
  void SetCurrentHaulObject(TRailObject* v) { fCurrentHaul = v; }
  TRailObject* CurrentWayObject() const { return fCurrentWay; }
  void SetCurrentWayObject(TRailObject* v) { fCurrentWay = v; }
  TRailObject* CurrentBlockObject() const { return fCurrentBlock; }
  void SetCurrentBlockObject(TRailObject* v) { fCurrentBlock = v; }
  void SetCurrentResultsObject(TRailObject* v) { fCurrentResults = v; }
  // Typed forms (defined with the hauls, ways, block sections and results).
  THaul* CurrentHaul() const;
  TWay* CurrentWay() const;
  TBlock* CurrentBlock() const;
  TBlockResults* CurrentResults() const;
  // CurrentTC, else CurrentBlock, else CurrentWay, else CurrentStation, else
  // CurrentHaul, else the branch itself.
  TRailObject* CurrentTraceObject() const;
  // Makes aObject and its containers the current objects (each kind's
  // BecomeCurrent); PrevWayNumber starts at -1 and gets the previously
  // selected way of the haul when a way is selected.
  void RefreshCurrents(TRailObject* aObject, int& PrevWayNumber, bool InWayListClick);

  // --- the kind's contract ---
  void ParamsListToParams() override;
  void ParamsToParamsList() override;
  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  void RestoreLinks() override;
  void SaveToFile(const std::string& FileName) override;
  // Writes the branch in the binary stream form into the blob, in segments of
  // at most kBlobSegmentSize bytes (defined with the streams).
  void SaveToBlob(TBlob& Blob);
  double GetBeginDistance() const override { return 0; }
  double GetEndDistance() const override;
  void DefineProperties(TFiler& Filer) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

  // --- adding objects ---
  TStation* AddStation(const TStationParams& aStationParams);
  TStation* AddStation(const std::string& aParamsList);
  TNodesDirection* AddDirection(const TNodesDirectionParams& aDirParams);
  // Only when no direction with the list's "dir_key" exists; true when added.
  bool AddDirection(const std::string& aParamsList);
  // Defined with the hauls.
  THaul* AddHaul(const THaulParams& aHaulParams);
  THaul* AddHaul(const std::string& aParamsList);
  // On an empty route only; defined with the block results.
  TBlockResults* AddBlockResults(const TBlockResultsParams& aBlockResultsParams);
  using TRailObject::AddBlockResults;

  // --- indexed access ---
  TRailObject* GetBranchItem(int i) const;
  int StationsCount() const;
  TStation* GetStation(int i) const;
  int HaulsCount() const { return BranchItemsCount() / 2; }
  THaul* GetHaul(int i) const;  // defined with the hauls
  TNodesDirection* GetNodesDirection(int i) const;
  int BlockResultsCount() const { return BlockResultsList().Count(); }
  TBlockResults* GetBlockResult(int i) const;  // defined with the block results
  // BlockNumber of the last block result, 0 without results (defined with the block results).
  std::int32_t LastBlockResNumber() const;
  // Start and end ordinate: an empty route's own, else the AxisOrdinate of
  // the first and the last item; -1 without items.
  float StartOrdin() const;
  float EndOrdin() const;
  // Length of the route kilometres, whole metres.
  double MainLen() const;

  // --- searches ---
  TRailObject* FindObjectByKey(std::int32_t aKey, TRailObjConst aType) const;
  TNodesDirection* FindDirection(std::int32_t aDirKey) const;
  // The searches by distance answer from the distances they worked out
  // while the line stays unchanged (ChangeCount), starting from their last
  // answer: the samples of a trip come in the order of travel. The answer is
  // always the one a search from the start gives (the first match).
  int FindBranchItemIndex(double aDistance) const;
  // Defined with the hauls and block sections.
  void FindBlockIndex(double aDistance, int& BranchItemIndex, int& BlockIndex) const;
  void FindTCIndex(double aDistance, int& BranchItemIndex, int& BlockIndex, int& TCIndex) const;
  TBlock* FindBlockByOtherObj(TOtherObject* aObj) const;
  // Defined with the block results.
  int FindResultsIndex(double aDistance) const;

  // --- route trace ---
  void CalculateRouteTrace(bool CreateDirection);
  double OrdinToDistance(int SectorNumber, double aOrdinate) const;
  double DistanceToOrdin(double aDistance) const;
  int FindSector(double Distance) const;
  int FindSector(int ItemIndex, bool SelectRight) const;
  void FindKMByDistance(double aDistance);

  // --- results ---
  // Deletes the last block results while they end more than 0.0005 km beyond aDistance.
  void DeleteOverlapResults(double aDistance);
  // Removes the last block result from its parent's and the branch's lists
  // and frees it with its measurements.
  void DelLastBlockRes();
  void RefreshResultsNames();
  void NumberBlockResults();
  void DeriveStationTraction();

  // --- ways (defined with the hauls) ---
  void SelectAllEvenWays();
  void SelectAllOddWays();
  std::int32_t BranchWayNumber() const { return fBranchWayNumber; }
  void SetBranchWayNumber(std::int32_t Value);
  void UpdateNodes(int BeginStn, int EndStn);

  // --- empty routes ---
  bool EmptyRoute() const { return fEmptyRoute; }
  void SetEmptyRoute(bool Value);
  void ChangeEmptyRouteOrdins(float aStartOrdin, float aEndOrdin);
  void UpdateEmptyRouteName();

  // --- maintenance ---
  void ClearContent();
  void UpdateParamsList() { ParamsToParamsList(); }
  void UpdateParamsLists();

 protected:
  friend class TRailObject;  // the loading protocol counts loaded objects

 private:
  static int CounterIndex(TRailObjConst aKind);

  TBranchParams fBranchParams;
  TRouteParams fRouteParams;
  TSessionParams fSessionParams;
  TRailObjList fBranchItems;
  TRailObjList fNodesDirections;
  std::array<int, 19> fCounts{};
  TBranchType fBranchType = brtpBranch;
  TStation* fCurrentStation = nullptr;
  TNodesDirection* fCurrentDirection = nullptr;
  TRailObject* fCurrentHaul = nullptr;
  TRailObject* fCurrentWay = nullptr;
  TRailObject* fCurrentBlock = nullptr;
  bool fDisplayGPS = false;
  TRailObject* fCurrentResults = nullptr;
  std::int32_t fRailStructVersion = 0;
  std::string fShortPath;
  TRailObject* fCurrentTC = nullptr;
  std::int32_t fBranchWayNumber = 0;
  bool fEmptyRoute = false;
  float fStartOrdin = 0;
  float fEndOrdin = 0;
  bool fCorrect = true;
  std::unique_ptr<TRouteSectors> fSectors;
  bool fLoadedFull = false;
  // The children by parent while the line is read from a stream; fChildIndexed
  // components are in it.
  bool fStreamLoading = false;
  mutable std::unordered_map<const TComponent*, std::vector<TComponent*>> fChildIndex;
  mutable int fChildIndexed = 0;
  // For LastOfKindBefore: the index of the last object of each kind among the
  // first fKindsScanned components (-1: none), while the line's count of
  // removed components stays fKindsRemovals.
  mutable std::array<int, kRailObjConstCount> fLastOfKind{};
  mutable int fKindsScanned = 0;
  mutable unsigned fKindsRemovals = 0;
  int fContinuesResultsCount = 0;
  int fLoadedCount = 0;
  bool fNeedCalcLength = true;
  TKilometer* fCurrentKilometer = nullptr;
  bool fTraceCalculated = false;
  std::uint64_t fChangeCount = 0;
  // What the searches by distance worked out, and their last answers.
  std::unique_ptr<TRouteIndex> fRouteIndex;
};

}  // namespace orb
