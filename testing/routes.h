// Records of railway objects for tests that build branch lines and routes in
// memory (model, catalogue, travel, collection tests), and a route over a
// junction that several of them use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "model/rail_objects.h"

namespace orb::test {

inline TStationParams StationAt(const std::string& name, float axis, std::int32_t key = 0, std::int16_t nodal = 0) {
  return {.StnKey = key, .Name = name, .Nodal = nodal, .AxisOrdinate = axis, .RoadName = {}};
}

inline TBranchNodeParams NodeOf(std::int32_t key, std::int32_t dir, float axis) {
  return {.NodeKey = key, .AxisOrdinate = axis, .DirKey = dir};
}

inline THaulParams HaulOf(const std::string& name, std::int16_t even, std::int16_t traction = 0) {
  return {.Traction = traction, .Name = name, .Even = even};
}

inline THaulWayParams WayOf(const std::string& name, std::int16_t even, std::int16_t number, float evenOrdinate,
                            float oddOrdinate, std::int32_t dir = 0) {
  return {.Name = name,
          .Even = even,
          .EvenOrdinate = evenOrdinate,
          .OddOrdinate = oddOrdinate,
          .WayNumber = number,
          .RoadName = {},
          .DirKey = dir};
}

inline TBlockParams BlockOf(const std::string& name, float begin, float signal, std::int16_t offset = 0,
                            float jump = 0) {
  TBlockParams p{.Name = name,
                 .SignalOrdinate = signal,
                 .BeginOrdinate = begin,
                 .SignalOffset = offset,
                 .JumpOrdinValue = jump,
                 .RoadName = {}};
  p.EndOrdinate = TBlock::DeriveEndOrdinate(p);
  return p;
}

inline TTCParams TCOf(const std::string& name, float begin, float end, std::int16_t number = 0) {
  return {.TCNumber = number, .Name = name, .BeginOrdinate = begin, .EndOrdinate = end};
}

// Kilometres (value, length in metres) of direction dirKey, in this order.
inline void AddKilometres(TNodesDirection* d, std::int32_t dirKey,
                          std::initializer_list<std::pair<std::int16_t, float>> kms) {
  for (auto [v, l] : kms) d->AddKilometer(TKilometerParams{0, v, l, dirKey});
}

// What differs between the tests' versions of the junction route below.
struct TJunctionShape {
  std::int16_t StationAutoCorrection = 0;
  std::int16_t Traction1 = 0;  // of H1
  std::int16_t Traction2 = 0;  // of H2
  bool OddWay = false;         // H1 also has an odd way 1 "1н" (10.25 -> 12.45)
};

// Fills a line with a route of three stations over two directions of the
// network (the ordinate jumps at the junction B):
//
//   A 10.2 --H1 (way 1 even: 10.3 -> 12.4)--> B 12.5 | 6.4 --H2 (way 1 odd: 6.3 -> 4.7)--> C 4.6
//
// Direction 1 (kilometres 11, 12, 13 of 1000, 1100 and 1000 m) rises from A
// to B; at B (nodal) the route turns onto direction 2 (kilometres 5, 6, 7 of
// 1000, 900 and 1000 m), on which the ordinate falls to C. Each haul's first
// way is selected and the route trace calculated.
inline void FillJunctionLine(TBranchLine& b, const TJunctionShape& shape = {}) {
  auto station = [&](const std::string& name, float axis, std::int16_t nodal) {
    TStationParams p = StationAt(name, axis, 0, nodal);
    p.AutoCorrection = shape.StationAutoCorrection;
    return b.AddStation(p);
  };
  b.SetRailStructVersion(kRailStructVersion);
  b.SetBranchType(brtpRoute);
  b.SetRouteParams(TRouteParams{1, "A - C"});
  b.ParamsToParamsList();
  station("A", 10.2f, 0)->AddNode(NodeOf(1, 1, 10.2f));
  THaul* h1 = b.AddHaul(HaulOf("A - B", 1, shape.Traction1));
  h1->AddWay(WayOf("1", 1, 1, 12.4f, 10.3f, 1));
  if (shape.OddWay) h1->AddWay(WayOf("1н", 0, 1, 12.45f, 10.25f, 1));
  TStation* junction = station("B", 12.5f, 1);
  junction->AddNode(NodeOf(2, 1, 12.5f));
  junction->AddNode(NodeOf(3, 2, 6.4f));
  THaul* h2 = b.AddHaul(HaulOf("B - C", 0, shape.Traction2));
  h2->AddWay(WayOf("1", 0, 1, 6.3f, 4.7f, 2));
  station("C", 4.6f, 0)->AddNode(NodeOf(4, 2, 4.6f));
  AddKilometres(b.AddDirection(TNodesDirectionParams{1, 1, 2, "A - B"}), 1, {{11, 1000}, {12, 1100}, {13, 1000}});
  AddKilometres(b.AddDirection(TNodesDirectionParams{2, 3, 4, "B - C"}), 2, {{5, 1000}, {6, 900}, {7, 1000}});
  h1->SetSelWayNumber(0);
  h2->SetSelWayNumber(0);
  b.CalculateRouteTrace(false);
}

}  // namespace orb::test
