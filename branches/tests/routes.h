// Routes built in memory for the catalogue and travel tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/rail_objects.h"
#include "testing/routes.h"

namespace orb::test {

// A station that corrects the car's ordinate at its axis.
inline TStationParams CorrectingStation(const std::string& name, float axis) {
  TStationParams p = StationAt(name, axis);
  p.AutoCorrection = 1;
  return p;
}

// Fills a line with the junction route of testing/routes.h (stations that
// correct the ordinate) and its block sections. Route distances (km):
//   A 0.0-0.1 | 1-1П 0.1-0.5 | 1П 0.5-0.8 | 3П 0.8-2.3 | B 2.3-2.5 (axis 2.4)
//   | 2П 2.5-3.25 | 4П 3.25-4.0 | C 4.0-4.1
// Hauls have traction 1 (H1) and 2 (H2).
inline void FillJunctionRoute(TBranchLine& b) {
  FillJunctionLine(b, TJunctionShape{.StationAutoCorrection = 1, .Traction1 = 1, .Traction2 = 2});
  THaul* h1 = b.GetHaul(0);
  THaul* h2 = b.GetHaul(1);
  THaulWay* w1 = h1->GetWay(0);
  TBlock* b1 = w1->AddBlock(BlockOf("1", 10.3f, 11.0f));
  b1->AddTC(TCOf("1-1П", 10.3f, 10.7f, 1));
  b1->AddTC(TCOf("1П", 10.7f, 11.0f));
  w1->AddBlock(BlockOf("3", 11.0f, 12.4f))->AddTC(TCOf("3П", 11.0f, 12.4f));
  THaulWay* w2 = h2->GetWay(0);
  w2->AddBlock(BlockOf("2", 6.3f, 5.5f))->AddTC(TCOf("2П", 6.3f, 5.5f));
  w2->AddBlock(BlockOf("4", 5.5f, 4.7f))->AddTC(TCOf("4П", 5.5f, 4.7f));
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
  b.AddStation(CorrectingStation("A", 0.0f))->AddNode(NodeOf(1, 1, 0.0f));
  THaul* h1 = b.AddHaul(HaulOf("A - B", 1));
  h1->AddWay(WayOf("1", 1, 1, h1End, 0.1f, 1));
  b.AddStation(CorrectingStation("B", bAxis))->AddNode(NodeOf(2, 1, bAxis));
  THaul* h2 = b.AddHaul(HaulOf("B - C", 1));
  h2->AddWay(WayOf("1", 1, 1, h2End, h2Begin, 1));
  b.AddStation(CorrectingStation("C", cAxis))->AddNode(NodeOf(3, 1, cAxis));
  AddKilometres(b.AddDirection(TNodesDirectionParams{1, 1, 3, "A - C"}), 1,
                {{1, 1000}, {2, 1000}, {3, 1000}, {4, 1000}, {5, 1000}});
  h1->SetSelWayNumber(0);
  h2->SetSelWayNumber(0);
  b.CalculateRouteTrace(false);

  float begin = 0.1f;
  for (std::size_t i = 0; i < Bounds.size(); ++i) {
    std::string n = std::to_string(i + 1);
    h1->GetWay(0)->AddBlock(BlockOf(n, begin, Bounds[i]))->AddTC(TCOf(n + "П", begin, Bounds[i]));
    begin = Bounds[i];
  }
  h2->GetWay(0)->AddBlock(BlockOf("9", h2Begin, h2End))->AddTC(TCOf("9П", h2Begin, h2End));
}

}  // namespace orb::test
