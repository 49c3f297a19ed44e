// The stations of a route as the SAUT track points are placed at them: each
// point near a station is named after it and gets its kind (pre-entry at the
// last block section before the station, entry at the station's begin, exit
// at its end, route point inside it) with the block-section lengths that go
// with the kind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/resources.h"
#include "model/rail_objects.h"

namespace orb::analysis {

// A station of the route with what the placing compares the points with
// (route distances, km).
struct TSAUTStation {
  std::string Name;
  double LastBlockBegin = -1;  // begin of the last block section of the haul before; -1 for the first station
  double Begin = -1;           // -1 for the first station
  double End = 0;
  const TBlock* BlockBefore = nullptr;  // that last block section
  const TBlock* BlockAfter = nullptr;   // the first block section of the haul after the station
};

// Half the width of the windows around the station's places, km.
inline constexpr double kSAUTStationWindow = 0.15;

// The stations of a branch in route order, the block sections taken from the
// selected way of each haul. Empty for a branch with fewer than two stations.
std::vector<TSAUTStation> SAUTStationsOfBranch(const TBranchLine& Branch);

// The block-section length from a point to the end of block section B, in
// metres (0 when it cannot be told).
using TSAUTBlockLength = std::function<std::int32_t(const TSAUT& Point, const TBlock& B)>;

// Sets Station, PointType, Lbu_bd, Lbu_real, Lbu_saut (entry and route
// points) and Lbu_saut2 (outer loop at 19 kHz, with Vogr cleared) of the
// points, which come ordered along the route. A point that was not placed
// on the route (RCIndex -1) keeps no station and no kind.
void PlaceSAUTPointsAtStations(std::vector<TSAUT>& Points, const std::vector<TSAUTStation>& Stations,
                               const TSAUTBlockLength& LengthToBlockEnd);

// The number of the first route item whose track circuit lies in block
// section B (or which stands on B itself); -1 when none does.
int RouteItemOfBlock(const TBranchLine& Branch, const TBlock& B);

}  // namespace orb::analysis
