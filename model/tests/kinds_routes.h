// Small hand-worked routes for the tests of hauls, ways, block sections and
// the route trace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/rail_objects.h"
#include "platform/component_stream.h"

namespace orb::test {

inline TStationParams StationAt(const std::string& name, float axis, std::int16_t nodal = 0) {
  TStationParams p;
  p.Name = name;
  p.AxisOrdinate = axis;
  p.Nodal = nodal;
  return p;
}

inline TBranchNodeParams NodeOf(std::int32_t key, std::int32_t dir, float axis) {
  TBranchNodeParams p;
  p.NodeKey = key;
  p.DirKey = dir;
  p.AxisOrdinate = axis;
  return p;
}

inline THaulParams HaulOf(const std::string& name, std::int16_t even, std::int16_t traction = 0) {
  THaulParams p;
  p.Name = name;
  p.Even = even;
  p.Traction = traction;
  return p;
}

inline THaulWayParams WayOf(const std::string& name, std::int16_t even, std::int16_t number, float evenOrdinate,
                            float oddOrdinate, std::int32_t dir = 0) {
  THaulWayParams p;
  p.Name = name;
  p.Even = even;
  p.WayNumber = number;
  p.EvenOrdinate = evenOrdinate;
  p.OddOrdinate = oddOrdinate;
  p.DirKey = dir;
  return p;
}

inline TBlockParams BlockOf(const std::string& name, float begin, float signal, std::int16_t offset = 0,
                            float jump = 0) {
  TBlockParams p;
  p.Name = name;
  p.BeginOrdinate = begin;
  p.SignalOrdinate = signal;
  p.SignalOffset = offset;
  p.JumpOrdinValue = jump;
  p.EndOrdinate = TBlock::DeriveEndOrdinate(p);
  return p;
}

inline TTCParams TCOf(const std::string& name, float begin, float end, std::int16_t number = 0) {
  TTCParams p;
  p.Name = name;
  p.BeginOrdinate = begin;
  p.EndOrdinate = end;
  p.TCNumber = number;
  return p;
}

// Every class of the railway-object streams.
inline void RegisterKindClasses() { RegisterRailObjectClasses(); }

// The branch written to a stream and read back into a new branch line.
inline std::unique_ptr<TBranchLine> Reread(TBranchLine& source) {
  std::vector<std::uint8_t> binary = WriteComponentToBinary(&source);
  auto read = std::make_unique<TBranchLine>(nullptr);
  ReadComponentFromBinary(binary, read.get());
  return read;
}

// A route of three stations over two directions of the network:
//
//   A 10.2 --H1 (way 1 even: 10.3 -> 12.4)--> B 12.5 | 6.4 --H2 (way 1 odd: 6.3 -> 4.7)--> C 4.6
//
// Direction 1 (kilometres 11, 12, 13 of 1000, 1100 and 1000 m) rises from A
// to B; at the junction B the route turns onto direction 2 (kilometres 5, 6,
// 7 of 1000, 900 and 1000 m), on which the ordinate falls to C. H1 also has
// an odd way 1 (10.25 -> 12.45). Worked out by hand:
//   route kilometres  11: 0.2..1 of 1000 m -> 0.000..0.800
//                     12: whole, 1100 m     -> 0.800..1.900
//                     13: 0..0.5            -> 1.900..2.400
//                      7: from 6.4 down     -> 2.400..2.800
//                      6: whole, 900 m      -> 2.800..3.700
//                      5: down to 4.6       -> 3.700..4.100
//   sectors  0: items 0..2, 10.2 -> 12.5, +1, 0.0 .. 2.4
//            1: items 2..4,  6.4 ->  4.6, -1, 2.4 .. 4.1
struct TJunctionRoute {
  std::unique_ptr<TBranchLine> Branch = std::make_unique<TBranchLine>(nullptr);
  TStation *A = nullptr, *B = nullptr, *C = nullptr;
  THaul *H1 = nullptr, *H2 = nullptr;

  TJunctionRoute() {
    TBranchLine& b = *Branch;
    b.SetBranchType(brtpRoute);
    b.SetRouteParams(TRouteParams{1, "A - C"});
    b.ParamsToParamsList();
    A = b.AddStation(StationAt("A", 10.2f));
    A->AddNode(NodeOf(1, 1, 10.2f));
    H1 = b.AddHaul(HaulOf("A - B", 1));
    H1->AddWay(WayOf("1", 1, 1, 12.4f, 10.3f, 1));
    H1->AddWay(WayOf("1н", 0, 1, 12.45f, 10.25f, 1));
    B = b.AddStation(StationAt("B", 12.5f, 1));
    B->AddNode(NodeOf(2, 1, 12.5f));
    B->AddNode(NodeOf(3, 2, 6.4f));
    H2 = b.AddHaul(HaulOf("B - C", 0));
    H2->AddWay(WayOf("1", 0, 1, 6.3f, 4.7f, 2));
    C = b.AddStation(StationAt("C", 4.6f));
    C->AddNode(NodeOf(4, 2, 4.6f));
    TNodesDirection* d1 = b.AddDirection(TNodesDirectionParams{1, 1, 2, "A - B"});
    for (auto [v, l] : {std::pair<std::int16_t, float>{11, 1000}, {12, 1100}, {13, 1000}})
      d1->AddKilometer(TKilometerParams{0, v, l, 1});
    TNodesDirection* d2 = b.AddDirection(TNodesDirectionParams{2, 3, 4, "B - C"});
    for (auto [v, l] : {std::pair<std::int16_t, float>{5, 1000}, {6, 900}, {7, 1000}})
      d2->AddKilometer(TKilometerParams{0, v, l, 2});
    H1->SetSelWayNumber(0);
    H2->SetSelWayNumber(0);
    b.CalculateRouteTrace(false);
  }
};

}  // namespace orb::test
