// Interim bodies of operations that belong to the route trace, the hauls and
// the block results, so that branches of stations, nodes and directions work
// before those parts exist. Each body here gives the answer of a branch
// without a calculated trace, hauls or results; it is deleted when the real
// operation is written in its own file (rail_objects_trace.cpp,
// rail_objects_haul.cpp, rail_objects_results.cpp ...).
#include "model/rail_objects_branch.h"
#include "model/rail_objects_node.h"
#include "model/rail_objects_station.h"
#include "model/rail_objects_trace.h"

namespace orb {

// --- route kilometres and sectors ---

TRouteKilometres::TRouteKilometres() = default;
TRouteKilometres::~TRouteKilometres() = default;

int TRouteKilometres::KMCount() const { return static_cast<int>(fKMList.size()); }

TKilometer* TRouteKilometres::KM(int Index) const {
  if (Index < 0 || Index >= KMCount()) ThrowIndexError<ERailObjError>("KMList", Index);
  return fKMList[static_cast<std::size_t>(Index)].second;
}

void TRouteKilometres::AddKM(TKilometer* aKM) { fKMList.emplace_back(std::string(), aKM); }

void TRouteKilometres::AddKMs(double StartOrdinate, double EndOrdinate, TNodesDirection* NodeDir) {
  (void)StartOrdinate;
  (void)EndOrdinate;
  (void)NodeDir;
}

void TRouteKilometres::Clear() {
  fKMList.clear();
  fLength = 0;
}

int TRouteKilometres::DefineKMIndex(double Distance) const {
  (void)Distance;
  return -1;
}

TKilometer* TRouteKilometres::KMByDistance(double Distance) const {
  int i = DefineKMIndex(Distance);
  return i < 0 ? nullptr : KM(i);
}

TRouteSectors::TRouteSectors() = default;
TRouteSectors::~TRouteSectors() = default;

int TRouteSectors::Count() const { return static_cast<int>(fSectors.size()); }

int TRouteSectors::EnabledCount() const {
  int n = 0;
  for (const auto& s : fSectors)
    if (s.second.Enabled) ++n;
  return n;
}

void TRouteSectors::AddSector(const TRouteSector& aSector) { fSectors.emplace_back(std::string(), aSector); }

void TRouteSectors::Clear() {
  fSectors.clear();
  fKilometres.Clear();
}

int TRouteSectors::FindEnabledIndex(int SectorIndex) const {
  (void)SectorIndex;
  return -1;
}

TRouteSector TRouteSectors::GetSector(int Index) const {
  if (Index < 0 || Index >= Count()) ThrowIndexError<ERailObjError>("Sectors", Index);
  return fSectors[static_cast<std::size_t>(Index)].second;
}

void TRouteSectors::SetSector(int Index, const TRouteSector& aSector) {
  if (Index < 0 || Index >= Count()) ThrowIndexError<ERailObjError>("Sectors", Index);
  fSectors[static_cast<std::size_t>(Index)].second = aSector;
}

TKilometer* TRouteSectors::KMByOrdin(int SectorIndex, double aOrdinate) const {
  (void)SectorIndex;
  (void)aOrdinate;
  return nullptr;
}

// --- route trace of the branch line ---

void TBranchLine::CalculateRouteTrace(bool CreateDirection) {
  (void)CreateDirection;
  if (!NeedCalcLength()) return;
  Sectors().Clear();
}

double TBranchLine::OrdinToDistance(int SectorNumber, double aOrdinate) const {
  (void)SectorNumber;
  (void)aOrdinate;
  return 0;
}

double TBranchLine::DistanceToOrdin(double aDistance) const {
  (void)aDistance;
  return 0;
}

int TBranchLine::FindSector(double Distance) const {
  (void)Distance;
  return Sectors().Count() == 0 ? -1 : 0;
}

int TBranchLine::FindSector(int ItemIndex, bool SelectRight) const {
  (void)ItemIndex;
  (void)SelectRight;
  return 0;
}

void TBranchLine::FindKMByDistance(double aDistance) {
  SetCurrentKilometer(Sectors().Kilometres().KMByDistance(aDistance));
}

double TRailObject::ItemBeginDistance(int i) const {
  (void)i;
  return 0;
}

double TRailObject::ItemEndDistance(int i) const {
  (void)i;
  return 0;
}

// --- hauls ---

// A line of stations only: a lone station gets the changing traction.
void TBranchLine::DeriveStationTraction() {
  if (BranchItemsCount() == 1) GetStation(0)->Params().Traction = 3;
}

}  // namespace orb
