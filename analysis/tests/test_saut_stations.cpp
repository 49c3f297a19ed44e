// SAUT points placed at the stations of a route: the kind of each point by
// its windows around the station's places, the lengths that go with the
// kind, and the stations read from a branch line.
#include <gtest/gtest.h>

#include "analysis/saut_stations.h"
#include "testing/routes.h"

namespace orb::analysis {
namespace {

TEST(SAUTStations, KindsByTheWindowsAroundEachStation) {
  TBlock before(nullptr), after(nullptr);
  before.Params().BlockLength = 1200;
  after.Params().BlockLength = 900;
  const double w = kSAUTStationWindow;
  // A first station, a middle one with its block sections, the last one.
  std::vector<TSAUTStation> st(3);
  st[0].Name = "A";
  st[0].End = 1.0;
  st[0].BlockAfter = &after;
  st[1].Name = "B";
  st[1].LastBlockBegin = 4.0;
  st[1].Begin = 4.5;
  st[1].End = 5.0;
  st[1].BlockBefore = &before;
  st[1].BlockAfter = &after;
  st[2].Name = "C";
  st[2].LastBlockBegin = 8.0;
  st[2].Begin = 8.5;
  st[2].End = 9.0;

  struct Case {
    double dist;
    const char* station;
    int type;
    std::int32_t lbuBd, lbuReal;
  };
  const Case cases[] = {
      {0.5, "", -1, 0, 0},               // inside the first station: no place of it near
      {1.0, "A", 2, 900, 77},            // exit of the first station
      {2.0, "", -1, 0, 0},               // on the haul
      {4.0 - w, "B", 0, 1200, 77},       // the pre-entry window's far edge
      {4.5 + w, "B", 1, 0, 0},           // the entry window's far edge
      {4.8, "B", 3, 0, 0},               // inside the station
      {5.0, "B", 2, 900, 77},            // exit
      {8.0, "C", 0, 0, 0},               // pre-entry without a known block section
      {9.0, "C", 3, 0, 0},               // the last station has no exit
      {9.0 + 2 * w, "", -1, 0, 0},       // beyond the last station
  };
  std::vector<TSAUT> points;
  for (const Case& c : cases) {
    TSAUT p;
    p.Dist_SAUT = c.dist;
    p.RCIndex = 0;
    p.L1_meas = 3.0f;
    p.Lbu_saut = -5;
    points.push_back(p);
  }
  points[5].Vnesh = 19;
  points[5].L2_meas = 1.5f;
  points[5].Vogr = 60;
  int asked = 0;
  PlaceSAUTPointsAtStations(points, st, [&](const TSAUT&, const TBlock&) {
    ++asked;
    return 77;
  });
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(cases[i].dist);
    EXPECT_EQ(points[i].Station, cases[i].station);
    EXPECT_EQ(points[i].PointType, cases[i].type);
    EXPECT_EQ(points[i].Lbu_bd, cases[i].lbuBd);
    EXPECT_EQ(points[i].Lbu_real, cases[i].lbuReal);
    // Entry and route points take the block-section length of their telegram.
    const bool telegram = cases[i].type == 1 || cases[i].type == 3;
    EXPECT_EQ(points[i].Lbu_saut, telegram ? 245 : -5);
  }
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(points[5].Lbu_saut2, 384);
  EXPECT_EQ(points[5].Vogr, 0);

  // A point that matched no entry has no place on the route.
  std::vector<TSAUT> lost(1);
  lost[0].Dist_SAUT = 1.0;
  PlaceSAUTPointsAtStations(lost, st, {});
  EXPECT_EQ(lost[0].Station, "");
  EXPECT_EQ(lost[0].PointType, -1);
}

TEST(SAUTStations, ReadFromTheSelectedWaysOfTheRoute) {
  TBranchLine b(nullptr);
  test::FillJunctionLine(b);
  TWay* w1 = b.GetHaul(0)->SelectedWay();
  TBlock* first = w1->AddBlock(test::BlockOf("1", 10.3f, 11.3f));
  TBlock* last = w1->AddBlock(test::BlockOf("2", 11.3f, 12.4f));
  TBlock* next = b.GetHaul(1)->SelectedWay()->AddBlock(test::BlockOf("1", 6.3f, 5.0f));
  b.CalculateRouteTrace(false);

  const auto st = SAUTStationsOfBranch(b);
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0].Name, "A");
  EXPECT_EQ(st[0].Begin, -1);
  EXPECT_EQ(st[0].LastBlockBegin, -1);
  EXPECT_EQ(st[0].BlockAfter, first);
  EXPECT_EQ(st[1].BlockBefore, last);
  EXPECT_EQ(st[1].BlockAfter, next);
  EXPECT_DOUBLE_EQ(st[1].LastBlockBegin, last->BeginDistance());
  EXPECT_LT(st[0].End, st[1].LastBlockBegin);
  EXPECT_LT(st[1].LastBlockBegin, st[1].Begin);
  EXPECT_LE(st[1].Begin, st[1].End);
  EXPECT_EQ(st[2].BlockAfter, nullptr);
  EXPECT_EQ(RouteItemOfBlock(b, *last), -1);

  TBranchLine lone(nullptr);
  lone.AddStation(test::StationAt("A", 1.0f));
  EXPECT_TRUE(SAUTStationsOfBranch(lone).empty());
}

}  // namespace
}  // namespace orb::analysis
