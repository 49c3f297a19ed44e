// Routes built in memory for the catalogue and travel tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/rail_objects.h"

namespace orb::test {

inline TStationParams Station(const std::string& name, float axis, std::int16_t nodal = 0) {
  TStationParams p;
  p.Name = name;
  p.AxisOrdinate = axis;
  p.Nodal = nodal;
  p.AutoCorrection = 1;
  return p;
}

inline TBranchNodeParams Node(std::int32_t key, std::int32_t dir, float axis) {
  TBranchNodeParams p;
  p.NodeKey = key;
  p.DirKey = dir;
  p.AxisOrdinate = axis;
  return p;
}

inline THaulParams Haul(const std::string& name, std::int16_t even, std::int16_t traction = 0) {
  THaulParams p;
  p.Name = name;
  p.Even = even;
  p.Traction = traction;
  return p;
}

inline THaulWayParams Way(const std::string& name, std::int16_t even, float evenOrdinate, float oddOrdinate,
                          std::int32_t dir) {
  THaulWayParams p;
  p.Name = name;
  p.Even = even;
  p.WayNumber = 1;
  p.EvenOrdinate = evenOrdinate;
  p.OddOrdinate = oddOrdinate;
  p.DirKey = dir;
  return p;
}

inline TBlockParams Block(const std::string& name, float begin, float signal, std::int16_t offset = 0) {
  TBlockParams p;
  p.Name = name;
  p.BeginOrdinate = begin;
  p.SignalOrdinate = signal;
  p.SignalOffset = offset;
  p.EndOrdinate = TBlock::DeriveEndOrdinate(p);
  return p;
}

inline TTCParams Circuit(const std::string& name, float begin, float end, std::int16_t number = 0) {
  TTCParams p;
  p.Name = name;
  p.BeginOrdinate = begin;
  p.EndOrdinate = end;
  p.TCNumber = number;
  return p;
}

inline void AddKilometres(TNodesDirection* d, std::int32_t dir,
                          std::initializer_list<std::pair<std::int16_t, float>> kms) {
  for (auto [v, l] : kms) d->AddKilometer(TKilometerParams{0, v, l, dir});
}

// Fills a line with a route over a junction (the ordinate jumps at B):
//
//   A 10.2 --H1 (10.3 -> 12.4)--> B 12.5 | 6.4 --H2 (6.3 -> 4.7)--> C 4.6
//
// Direction 1 rises over kilometres 11, 12 (1100 m) and 13; direction 2 falls
// over kilometres 7, 6 (900 m) and 5. Route distances (km):
//   A 0.0-0.1 | 1-1П 0.1-0.5 | 1П 0.5-0.8 | 3П 0.8-2.3 | B 2.3-2.5 (axis 2.4)
//   | 2П 2.5-3.25 | 4П 3.25-4.0 | C 4.0-4.1
// Hauls have traction 1 (H1) and 2 (H2).
inline void FillJunctionRoute(TBranchLine& b) {
  b.SetRailStructVersion(kRailStructVersion);
  b.SetBranchType(brtpRoute);
  b.SetRouteParams(TRouteParams{1, "A - C"});
  b.ParamsToParamsList();
  TStation* a = b.AddStation(Station("A", 10.2f));
  a->AddNode(Node(1, 1, 10.2f));
  THaul* h1 = b.AddHaul(Haul("A - B", 1, 1));
  h1->AddWay(Way("1", 1, 12.4f, 10.3f, 1));
  TStation* bs = b.AddStation(Station("B", 12.5f, 1));
  bs->AddNode(Node(2, 1, 12.5f));
  bs->AddNode(Node(3, 2, 6.4f));
  THaul* h2 = b.AddHaul(Haul("B - C", 0, 2));
  h2->AddWay(Way("1", 0, 6.3f, 4.7f, 2));
  TStation* c = b.AddStation(Station("C", 4.6f));
  c->AddNode(Node(4, 2, 4.6f));
  AddKilometres(b.AddDirection(TNodesDirectionParams{1, 1, 2, "A - B"}), 1, {{11, 1000}, {12, 1100}, {13, 1000}});
  AddKilometres(b.AddDirection(TNodesDirectionParams{2, 3, 4, "B - C"}), 2, {{5, 1000}, {6, 900}, {7, 1000}});
  h1->SetSelWayNumber(0);
  h2->SetSelWayNumber(0);
  b.CalculateRouteTrace(false);

  THaulWay* w1 = h1->GetWay(0);
  TBlock* b1 = w1->AddBlock(Block("1", 10.3f, 11.0f));
  b1->AddTC(Circuit("1-1П", 10.3f, 10.7f, 1));
  b1->AddTC(Circuit("1П", 10.7f, 11.0f));
  w1->AddBlock(Block("3", 11.0f, 12.4f))->AddTC(Circuit("3П", 11.0f, 12.4f));
  THaulWay* w2 = h2->GetWay(0);
  w2->AddBlock(Block("2", 6.3f, 5.5f))->AddTC(Circuit("2П", 6.3f, 5.5f));
  w2->AddBlock(Block("4", 5.5f, 4.7f))->AddTC(Circuit("4П", 5.5f, 4.7f));
}

// Fills a line with a straight route on one direction whose ordinate equals
// its distance (kilometres 1..4 of 1000 m): A (axis 0.0), H1 from 0.1 to
// Bounds.back(), B (axis Bounds.back() + 0.1), H2 a further 0.5 km with one
// circuit "9П", C (0.1 km after H2). H1 holds one block section per circuit:
// circuit i (named "<i>П", block "<i>") runs from Bounds[i-1] (0.1 for the
// first) to Bounds[i].
inline void FillStraightRoute(TBranchLine& b, const std::vector<float>& Bounds) {
  const float h1End = Bounds.back();
  const float bAxis = h1End + 0.1f, h2Begin = h1End + 0.2f, h2End = h2Begin + 0.5f, cAxis = h2End + 0.1f;
  b.SetRailStructVersion(kRailStructVersion);
  b.SetBranchType(brtpRoute);
  b.SetRouteParams(TRouteParams{2, "A - C"});
  b.ParamsToParamsList();
  b.AddStation(Station("A", 0.0f))->AddNode(Node(1, 1, 0.0f));
  THaul* h1 = b.AddHaul(Haul("A - B", 1));
  h1->AddWay(Way("1", 1, h1End, 0.1f, 1));
  b.AddStation(Station("B", bAxis))->AddNode(Node(2, 1, bAxis));
  THaul* h2 = b.AddHaul(Haul("B - C", 1));
  h2->AddWay(Way("1", 1, h2End, h2Begin, 1));
  b.AddStation(Station("C", cAxis))->AddNode(Node(3, 1, cAxis));
  AddKilometres(b.AddDirection(TNodesDirectionParams{1, 1, 3, "A - C"}), 1,
                {{1, 1000}, {2, 1000}, {3, 1000}, {4, 1000}, {5, 1000}});
  h1->SetSelWayNumber(0);
  h2->SetSelWayNumber(0);
  b.CalculateRouteTrace(false);

  float begin = 0.1f;
  for (std::size_t i = 0; i < Bounds.size(); ++i) {
    std::string n = std::to_string(i + 1);
    h1->GetWay(0)->AddBlock(Block(n, begin, Bounds[i]))->AddTC(Circuit(n + "П", begin, Bounds[i]));
    begin = Bounds[i];
  }
  h2->GetWay(0)->AddBlock(Block("9", h2Begin, h2End))->AddTC(Circuit("9П", h2Begin, h2End));
}

}  // namespace orb::test
