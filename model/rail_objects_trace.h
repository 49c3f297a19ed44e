// The route trace of a branch line: a single distance scale in kilometres
// from the start of the route, made of sectors (stretches on which the
// ordinate runs monotonically) and route kilometres (each with its real
// length and its begin and end distance). The branch line owns one
// TRouteSectors (TBranchLine::Sectors).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/rail_objects_types.h"

namespace orb {

struct TRouteSector {
  std::int32_t SectorIndex = 0;
  std::int32_t Direct = 1;  // +1 when the ordinate grows along the route, -1 when it falls
  std::int32_t BeginNumber = 0;  // branch-item indices of the first and last station
  std::int32_t EndNumber = 0;
  double SectorBegOrdin = 0;
  double SectorEndOrdin = 0;
  double SectorBegDistance = 0;
  double SectorEndDistance = 0;
  double LeftOrdinLimit = 0;
  double RightOrdinLimit = 0;
  bool Enabled = false;
  std::int32_t BeginKMIndex = 0;
  std::int32_t EndKMIndex = 0;
};

// The kilometres a route passes, in route order (referenced; each belongs to
// a direction of the tree).
class TRouteKilometres {
 public:
  TRouteKilometres();
  ~TRouteKilometres();

  int KMCount() const;
  TKilometer* KM(int Index) const;
  // Whole metres of the route so far.
  std::int32_t Length() const { return fLength; }
  float FullDistance() const { return static_cast<float>(fLength / 1000.0); }

  void AddKM(TKilometer* aKM);
  void AddKMs(double StartOrdinate, double EndOrdinate, TNodesDirection* NodeDir);
  void Clear();
  // Index of the kilometre at a distance, -1 when none.
  int DefineKMIndex(double Distance) const;
  TKilometer* KMByDistance(double Distance) const;

 private:
  std::vector<std::pair<std::string, TKilometer*>> fKMList;
  std::int32_t fLength = 0;
};

class TRouteSectors {
 public:
  TRouteSectors();
  ~TRouteSectors();
  TRouteSectors(const TRouteSectors&) = delete;
  TRouteSectors& operator=(const TRouteSectors&) = delete;

  int Count() const;
  int EnabledCount() const;
  TRouteKilometres& Kilometres() { return fKilometres; }
  const TRouteKilometres& Kilometres() const { return fKilometres; }

  void AddSector(const TRouteSector& aSector);
  void AddKM(TKilometer* aKM) { fKilometres.AddKM(aKM); }
  void Clear();
  int FindEnabledIndex(int SectorIndex) const;
  TRouteSector GetSector(int Index) const;
  void SetSector(int Index, const TRouteSector& aSector);
  // The route kilometre of an ordinate within a sector, nullptr when none.
  TKilometer* KMByOrdin(int SectorIndex, double aOrdinate) const;

 private:
  std::vector<std::pair<std::string, TRouteSector>> fSectors;
  TRouteKilometres fKilometres;
};

}  // namespace orb
