// The route trace of a branch line: a single distance scale in kilometres
// from the start of the route, made of sectors (stretches on which the
// ordinate runs monotonically) and route kilometres (each with its real
// length and its begin and end distance). The branch line owns one
// TRouteSectors (TBranchLine::Sectors).
//
// Conversions between ordinate and distance run per data block in the
// terminal and per drawn point in the viewer: the searches bisect the
// sectors and the kilometres and allocate nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/rail_objects_types.h"
#include "platform/not_copyable.h"
#include "platform/string_list.h"

namespace orb {

struct TKilometerParams;

struct TRouteSector {
  std::int32_t SectorIndex = 0;
  std::int32_t Direct = 1;  // +1 when the ordinate grows along the route, -1 when it falls
  std::int32_t BeginNumber = 0;  // branch-item indices of the first and last station
  std::int32_t EndNumber = 0;
  double SectorBegOrdin = 0;
  double SectorEndOrdin = 0;
  double SectorBegDistance = 0;
  double SectorEndDistance = 0;
  double LeftOrdinLimit = 0;   // Direct x -10000
  double RightOrdinLimit = 0;  // Direct x 10000
  bool Enabled = false;
  std::int32_t BeginKMIndex = 0;  // the sector's kilometres in the route kilometres
  std::int32_t EndKMIndex = -1;
};

// The length a kilometre counts with along a route, metres: its own, or
// 1000 m when its length is unknown (negative).
double RouteKMLength(const TKilometerParams& aKM);

// The kilometres a route passes, in route order (referenced; each belongs to
// a direction of the tree).
class TRouteKilometres {
 public:
  TRouteKilometres();
  ~TRouteKilometres();

  int KMCount() const;
  TKilometer* KM(int Index) const;
  // Entry text of kilometre Index: its number.
  const std::string& KMText(int Index) const;
  // Whole metres of the route so far.
  std::int32_t Length() const { return fLength; }
  float FullDistance() const { return static_cast<float>(fLength / 1000.0); }

  // Appends a kilometre: its route distances from the length so far, then
  // the length grows by its part inside the route (whole metres).
  void AddKM(TKilometer* aKM);
  // Appends the kilometres of NodeDir that the stretch StartOrdinate ..
  // EndOrdinate passes, in the order of travel, with the part of each inside
  // the stretch. ERangeError for a kilometre number beyond 16 bits.
  void AddKMs(double StartOrdinate, double EndOrdinate, TNodesDirection* NodeDir);
  void Clear();
  // Index of the kilometre at a distance (0.002 km accepted before the first
  // and after the last one), -1 when none. Distances asked in the order of
  // travel are answered from the kilometre of the last answer or its
  // neighbour; others by bisection (the same answer).
  int DefineKMIndex(double Distance) const;
  TKilometer* KMByDistance(double Distance) const;

 private:
  int BisectKMIndex(double Distance) const;
  // Whether the kilometres' distances follow each other (each begins where
  // or after the one before ends, none ends before it begins): then at most
  // one holds a distance strictly inside it. Worked out on the first search
  // after the list changed.
  bool Ordered() const;

  std::vector<std::pair<std::string, TKilometer*>> fKMList;
  std::int32_t fLength = 0;
  enum : int { kOrderUnknown, kOrdered, kUnordered };
  mutable std::atomic<int> fOrder{kOrderUnknown};
  // The last answer (searches may run on several threads: a hint only).
  mutable std::atomic<int> fLastKM{0};
};

// A list of sectors with their texts, sharing the trace's records.
using TRouteSectorList = TStringListOf<const TRouteSector>;

class TRouteSectors : TNotCopyable {
 public:
  TRouteSectors();
  ~TRouteSectors();

  int Count() const;
  int EnabledCount() const;
  TRouteKilometres& Kilometres() { return fKilometres; }
  const TRouteKilometres& Kilometres() const { return fKilometres; }
  // The sectors, and the enabled ones, with their texts ("от <begin> до
  // <end> км" in the user's notation). The records are the trace's own:
  // valid until the trace changes.
  TRouteSectorList SectorsList() const;
  TRouteSectorList EnabledSectorsList() const;

  void AddSector(const TRouteSector& aSector);
  void AddKM(TKilometer* aKM) { fKilometres.AddKM(aKM); }
  // Empties the sectors and the kilometres and forgets the directions the
  // trace made (the branch line's content is being removed).
  void Clear();
  // Empties the sectors and the kilometres only.
  void ClearTrace();
  // Position of a sector among the enabled ones, -1 when absent.
  int FindEnabledIndex(int SectorIndex) const;
  TRouteSector GetSector(int Index) const;
  // The record of sector Index without a copy; ERailObjError for a bad index.
  const TRouteSector& Sector(int Index) const;
  void SetSector(int Index, const TRouteSector& aSector);
  // The route kilometre of an ordinate within a sector, nullptr when none:
  // the sector's first (last) kilometre for an ordinate before (beyond) its
  // kilometres, else the first of its kilometres with the ordinate's number.
  TKilometer* KMByOrdin(int SectorIndex, double aOrdinate) const;
  // Index of the sector holding a distance (whole metres); the first or the
  // last sector before or beyond them; -1 without sectors; Exception in a
  // gap between sectors.
  int SectorOfDistance(double Distance) const;
  // Index of the sector whose kilometres include route kilometre KMIndex, -1
  // when none.
  int SectorOfKM(int KMIndex) const;

  // Directions the trace made itself (empty routes, rebuilt directions),
  // with their component names; a later calculation replaces them.
  struct TMadeDirection {
    TNodesDirection* Direction;
    std::string ComponentName;
  };
  void RememberDirection(TNodesDirection* aDirection);
  std::vector<TMadeDirection> TakeMadeDirections();

 private:
  void Examine(int Index);

  std::vector<std::pair<std::string, TRouteSector>> fSectors;
  // Per sector: its kilometre numbers run monotonically in its direction.
  std::vector<bool> fKMSorted;
  // Sector distances never fall from one sector to the next.
  bool fDistancesSorted = true;
  TRouteKilometres fKilometres;
  std::vector<TMadeDirection> fMadeDirections;
};

}  // namespace orb
