#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/rail_objects.h"
#include "model/tests/kinds_routes.h"
#include "model/tests/results_data.h"
#include "model/tests/test_kinds.h"
#include "testing/messages.h"

using namespace orb;
using namespace orb::test;

namespace {

constexpr double kM = 1e-5;  // km: well below a metre, above float rounding of the distances

struct KMPart {
  int value;
  double begin, end, beginDist, endDist;
};

void ExpectKilometres(const TRouteKilometres& kms, const std::vector<KMPart>& expected) {
  ASSERT_EQ(kms.KMCount(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TKilometerParams& p = kms.KM(static_cast<int>(i))->Params();
    EXPECT_EQ(p.KMValue, expected[i].value);
    EXPECT_NEAR(p.KMBegin, expected[i].begin, 1e-6);
    EXPECT_NEAR(p.KMEnd, expected[i].end, 1e-6);
    EXPECT_NEAR(p.KMBeginDist, expected[i].beginDist, kM);
    EXPECT_NEAR(p.KMEndDist, expected[i].endDist, kM);
  }
}

}  // namespace

TEST(RouteTrace, JunctionRouteSectorsAndKilometres) {
  TJunctionRoute r;
  TBranchLine& b = *r.Branch;
  const TRouteSectors& sectors = b.Sectors();
  EXPECT_TRUE(b.TraceCalculated());
  ExpectKilometres(sectors.Kilometres(), {{11, 0.2, 1, 0.0, 0.8},
                                          {12, 0, 1, 0.8, 1.9},
                                          {13, 0, 0.5, 1.9, 2.4},
                                          {7, 0.6, 1, 2.4, 2.8},
                                          {6, 0, 1, 2.8, 3.7},
                                          {5, 0, 0.4, 3.7, 4.1}});
  EXPECT_EQ(sectors.Kilometres().Length(), 4100);
  EXPECT_EQ(b.MainLen(), 4100);
  EXPECT_EQ(sectors.Kilometres().KMText(3), "7");

  ASSERT_EQ(sectors.Count(), 2);
  struct Expected {
    int direct, beginNumber, endNumber;
    double begOrdin, endOrdin, begDistance, endDistance;
    int beginKM, endKM;
  } expected[] = {{1, 0, 2, 10.2, 12.5, 0, 2.4, 0, 2}, {-1, 2, 4, 6.4, 4.6, 2.4, 4.1, 3, 5}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TRouteSector& s = sectors.Sector(i);
    const Expected& e = expected[i];
    EXPECT_EQ(s.SectorIndex, i);
    EXPECT_EQ(s.Direct, e.direct);
    EXPECT_EQ(s.BeginNumber, e.beginNumber);
    EXPECT_EQ(s.EndNumber, e.endNumber);
    EXPECT_NEAR(s.SectorBegOrdin, e.begOrdin, kM);
    EXPECT_NEAR(s.SectorEndOrdin, e.endOrdin, kM);
    EXPECT_NEAR(s.SectorBegDistance, e.begDistance, kM);
    EXPECT_NEAR(s.SectorEndDistance, e.endDistance, kM);
    EXPECT_EQ(s.BeginKMIndex, e.beginKM);
    EXPECT_EQ(s.EndKMIndex, e.endKM);
    EXPECT_EQ(s.LeftOrdinLimit, -10000.0 * e.direct);
    EXPECT_TRUE(s.Enabled);
  }
  EXPECT_EQ(sectors.EnabledSectorsList().Strings(1), "от 6.400 до 4.600 км");
  EXPECT_EQ(sectors.EnabledSectorsList().Count(), 2);
  EXPECT_EQ(sectors.EnabledSectorsList().Objects(1), &sectors.Sector(1));
  EXPECT_EQ(sectors.FindEnabledIndex(1), 1);
  EXPECT_EQ(sectors.FindEnabledIndex(7), -1);
  EXPECT_FLOAT_EQ(sectors.Kilometres().FullDistance(), 4.1f);
  // A disabled sector stays in the whole list only.
  TRouteSector first = sectors.GetSector(0);
  first.Enabled = false;
  b.Sectors().SetSector(0, first);
  EXPECT_EQ(sectors.EnabledCount(), 1);
  EXPECT_EQ(sectors.EnabledSectorsList().Objects(0), &sectors.Sector(1));
  ASSERT_EQ(sectors.SectorsList().Count(), 2);
  EXPECT_EQ(sectors.SectorsList().Strings(0), "от 10.200 до 12.500 км");
  EXPECT_EQ(sectors.SectorsList().Objects(0), &sectors.Sector(0));
  // The junction's ordinate change is on its nodes.
  EXPECT_TRUE(r.B->ChangeOrdin());
  EXPECT_FLOAT_EQ(r.B->BeginAxis(), 12.5f);
  EXPECT_FLOAT_EQ(r.B->EndAxis(), 6.4f);
}

TEST(RouteTrace, OrdinatesAndDistancesBothWays) {
  TJunctionRoute r;
  TBranchLine& b = *r.Branch;
  struct Case {
    int sector;
    double ordinate, distance;
  } cases[] = {
      {0, 10.2, 0.0},   {0, 10.7, 0.5},  {0, 11.5, 1.35},  // kilometre 12 is 1100 m long
      {0, 12.0, 1.9},   {0, 12.5, 2.4},  {1, 6.35, 2.45},  // falling from 6.4
      {1, 5.5, 3.25},                                      // kilometre 6 is 900 m long
      {1, 5.0, 3.7},    {1, 4.6, 4.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ordinate);
    EXPECT_NEAR(b.OrdinToDistance(c.sector, c.ordinate), c.distance, kM);
    EXPECT_NEAR(b.DistanceToOrdin(c.distance), c.ordinate, kM);
  }
  // Beyond the kilometres of a sector the kilometre at its end goes on.
  EXPECT_NEAR(b.OrdinToDistance(0, 13.5), 3.4, kM);
  EXPECT_NEAR(b.OrdinToDistance(0, 9.9), -0.3, kM);
  EXPECT_NEAR(b.OrdinToDistance(1, 3.5), 5.2, kM);
  // Beyond the route the last sector continues linearly.
  EXPECT_NEAR(b.DistanceToOrdin(4.2), 4.5, kM);

  EXPECT_EQ(b.FindSector(1.0), 0);
  EXPECT_EQ(b.FindSector(2.4), 0);  // a boundary belongs to the sector that ends there
  EXPECT_EQ(b.FindSector(3.0), 1);
  EXPECT_EQ(b.FindSector(-1.0), 0);
  EXPECT_EQ(b.FindSector(9.0), 1);
  EXPECT_EQ(b.FindSector(2, false), 0);
  EXPECT_EQ(b.FindSector(2, true), 1);
  EXPECT_EQ(b.FindSector(3, false), 1);
  EXPECT_EQ(b.FindSector(-1, false), 0);
  EXPECT_EQ(b.FindSector(9, false), 0);

  b.FindKMByDistance(3.0);
  ASSERT_NE(b.CurrentKilometer(), nullptr);
  EXPECT_EQ(b.CurrentKilometer()->Params().KMValue, 6);
  b.FindKMByDistance(5.0);
  EXPECT_EQ(b.CurrentKilometer(), nullptr);
}

TEST(RouteTrace, ItemAndObjectDistances) {
  TJunctionRoute r;
  TBranchLine& b = *r.Branch;
  struct Case {
    TRailObject* item;
    double begin, end;
  } cases[] = {
      {r.A, 0.0, 0.1}, {r.H1, 0.1, 2.3}, {r.B, 2.3, 2.5}, {r.H2, 2.5, 4.0}, {r.C, 4.0, 4.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item->ObjName());
    EXPECT_NEAR(c.item->BeginDistance(), c.begin, kM);
    EXPECT_NEAR(c.item->EndDistance(), c.end, kM);
  }
  EXPECT_NEAR(b.EndDistance(), 4.1, kM);
  EXPECT_NEAR(r.H1->GetWay(0)->EndDistance(), 2.3, kM);  // a way spans its haul
  EXPECT_EQ(b.FindBranchItemIndex(1.0), 1);
  EXPECT_EQ(b.FindBranchItemIndex(2.4), 2);

  // Objects of a way lie in the sector of their haul.
  THaulWay* w2 = r.H2->GetWay(0);
  TBlock* block = w2->AddBlock(BlockOf("2Н", 6.2f, 5.6f, 100));
  EXPECT_FLOAT_EQ(block->Params().EndOrdinate, 5.5f);  // 100 m past the signal, downwards
  EXPECT_NEAR(block->BeginDistance(), 2.6, kM);
  EXPECT_NEAR(block->EndDistance(), 2.8 + 0.5 * 0.9, kM);
  EXPECT_NEAR(block->BeginOrdinate(), 6.2, kM);
  EXPECT_NEAR(block->EndOrdinate(), 5.5, kM);
  EXPECT_NEAR(block->MiddleOrdinate(), 6 - 0.125 / 0.9, kM);  // 125 m into the 900 m of kilometre 6
  EXPECT_EQ(block->ObjectLengthInMeters(), 650);
  TOtherObjectParams bridge;
  bridge.Name = "Мост";
  bridge.ObjOrdinate = 5.5f;
  bridge.ObjLength = 150;
  TOtherObject* o = w2->AddOtherObj(bridge);
  EXPECT_NEAR(o->BeginDistance(), 3.25, kM);
  EXPECT_NEAR(o->EndDistance(), 3.4, kM);

  // A SAUT point of a station lies in its station's sector (it has no haul).
  auto* point = new TSaut(&b);
  point->SetParent(r.C);
  point->Params().PointOrdinate = 4.65f;
  EXPECT_NEAR(point->EndDistance(), 4.05, kM);
  EXPECT_NEAR(point->BeginDistance(), 4.05, kM);
}

TEST(RouteTrace, SelectedWayMovesTheHaulAndClearingItRecalculates) {
  RegisterKindClasses();
  TJunctionRoute source;
  std::unique_ptr<TBranchLine> read = Reread(*source.Branch);
  TBranchLine& b = *read;
  ASSERT_TRUE(b.LoadedFull());
  THaul* h1 = b.GetHaul(0);
  // A route selects each haul's first way of its own direction.
  EXPECT_EQ(h1->SelWayNumber(), 0);
  EXPECT_NEAR(h1->BeginDistance(), 0.1, kM);

  // The odd way lies 50 m further out at both ends.
  h1->SetSelWayNumber(1);
  EXPECT_EQ(h1->SelectedWay(), h1->GetWay(1));
  EXPECT_NEAR(h1->BeginDistance(), 0.05, kM);
  EXPECT_NEAR(h1->EndDistance(), 1.9 + 0.45, kM);
  EXPECT_NEAR(b.GetStation(1)->BeginDistance(), 2.35, kM);

  // Clearing the selection keeps the number; the haul then spans the
  // stations' axes and the trace follows at once.
  h1->SetSelWayNumber(-1);
  EXPECT_EQ(h1->SelectedWay(), nullptr);
  EXPECT_EQ(h1->SelWayNumber(), 1);
  EXPECT_NEAR(h1->BeginDistance(), 0.0, kM);
  EXPECT_NEAR(h1->EndDistance(), 2.4, kM);
  // Selecting the same number again brings the way back.
  h1->SetSelWayNumber(1);
  EXPECT_EQ(h1->SelectedWay(), h1->GetWay(1));
  EXPECT_NEAR(h1->BeginDistance(), 0.05, kM);
  // A track number no way has clears the selection, and the distances with it.
  h1->SelectWayByNumber(7);
  EXPECT_EQ(h1->SelectedWay(), nullptr);
  EXPECT_NEAR(h1->BeginDistance(), 0.0, kM);
}

TEST(RouteTrace, ClearingTheSelectedWayLeavesNoStaleDistances) {
  RegisterKindClasses();
  // An older route (its trace makes the directions) whose way has an ordinate
  // jump: kilometre 13 is 900 m and kilometre 14 800 m long while the way is
  // selected, 1000 m each without it.
  TBranchLine source(nullptr);
  source.SetBranchType(brtpRoute);
  source.SetRailStructVersion(10);
  source.AddStation(StationAt("A", 12.2f));
  THaul* h = source.AddHaul(HaulOf("A - B", 1));
  h->AddWay(WayOf("1", 1, 1, 14.4f, 12.25f))->AddBlock(BlockOf("3", 12.9f, 14.0f, 0, 0.3f));
  source.AddStation(StationAt("B", 14.5f));
  std::unique_ptr<TBranchLine> read = Reread(source);
  TBranchLine& b = *read;
  THaul* haul = b.GetHaul(0);
  ASSERT_EQ(haul->SelectedWay(), haul->GetWay(0));
  EXPECT_EQ(b.MainLen(), 720 + 800 + 500);
  haul->SetSelWayNumber(-1);
  EXPECT_EQ(b.MainLen(), 2300);
  EXPECT_NEAR(b.GetStation(1)->BeginDistance(), 2.3, kM);
  haul->SetSelWayNumber(0);  // the same number again
  EXPECT_EQ(b.MainLen(), 2020);
  EXPECT_NEAR(b.GetStation(1)->BeginDistance(), 0.72 + 0.8 + 0.4, kM);
  EXPECT_EQ(b.NodesDirectionsCount(), 1);
}

TEST(RouteTrace, SelectedWayMovesTheNeighbouringNodes) {
  RegisterKindClasses();
  TJunctionRoute source;
  // A second way of H2 on direction 1: B's end and C's begin move to their
  // direction-1 nodes.
  source.H2->AddWay(WayOf("2", 0, 2, 6.3f, 4.7f, 1));
  source.C->AddNode(NodeOf(5, 1, 14.6f));
  std::unique_ptr<TBranchLine> read = Reread(*source.Branch);
  TBranchLine& b = *read;
  TStation* st = b.GetStation(1);
  EXPECT_FLOAT_EQ(st->EndAxis(), 6.4f);
  b.GetHaul(1)->SetSelWayNumber(1);
  EXPECT_EQ(st->EndNode(), st->GetBranchNode(0));
  EXPECT_EQ(b.GetStation(2)->BeginNode()->Params().NodeKey, 5);
  EXPECT_EQ(b.Sectors().Count(), 1);  // the route no longer turns at B
}

TEST(RouteTrace, EmptyRoutes) {
  struct Case {
    float start, end;
    int direct;
    double length;
    std::vector<KMPart> kms;
  } cases[] = {
      {12.3f, 14.8f, 1, 2.5, {{13, 0.3, 1, 0, 0.7}, {14, 0, 1, 0.7, 1.7}, {15, 0, 0.8, 1.7, 2.5}}},
      {14.8f, 12.3f, -1, 2.5, {{15, 0.2, 1, 0, 0.8}, {14, 0, 1, 0.8, 1.8}, {13, 0, 0.7, 1.8, 2.5}}},
      // Within one kilometre only its part between the two ordinates.
      {12.3f, 12.7f, 1, 0.4, {{13, 0.3, 0.7, 0, 0.4}}},
      {12.7f, 12.3f, -1, 0.4, {{13, 0.3, 0.7, 0, 0.4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TBranchLine route(nullptr);
    route.SetBranchType(brtpRoute);
    route.SetEmptyRoute(true);
    route.ChangeEmptyRouteOrdins(c.start, c.end);
    const TRouteSectors& sectors = route.Sectors();
    ASSERT_EQ(sectors.Count(), 1);
    EXPECT_EQ(sectors.Sector(0).Direct, c.direct);
    EXPECT_NEAR(sectors.Sector(0).SectorEndDistance, c.length, kM);
    ExpectKilometres(sectors.Kilometres(), c.kms);
    EXPECT_EQ(sectors.Kilometres().Length(), static_cast<int>(c.length * 1000 + 0.5));
    EXPECT_NEAR(route.DistanceToOrdin(0.1), c.start + 0.1 * c.direct, kM);
    EXPECT_NEAR(route.DistanceToOrdin(c.length), c.end, kM);
    EXPECT_NEAR(route.OrdinToDistance(0, c.end), c.length, kM);
    EXPECT_NEAR(route.EndDistance(), c.length, kM);
    ASSERT_EQ(route.NodesDirectionsCount(), 1);
    EXPECT_EQ(route.GetNodesDirection(0)->ObjName(), c.length > 1 ? "13 - 15" : "13 - 13");
  }
}

TEST(RouteTrace, EmptyRouteRecalculationReplacesItsDirection) {
  TBranchLine route(nullptr);
  route.SetBranchType(brtpSession);
  route.SetEmptyRoute(true);
  route.ChangeEmptyRouteOrdins(1.5f, 3.5f);
  int components = route.ComponentCount();
  EXPECT_EQ(components, 4);  // a direction and kilometres 2, 3, 4
  for (int i = 0; i < 3; ++i) route.CalculateRouteTrace(false);
  route.ChangeEmptyRouteOrdins(1.5f, 2.5f);
  EXPECT_EQ(route.NodesDirectionsCount(), 1);
  EXPECT_EQ(route.ComponentCount(), 3);
  EXPECT_EQ(route.GetNodesDirection(0)->Number(), 0);
  EXPECT_EQ(route.CurrentDirection(), route.GetNodesDirection(0));
  EXPECT_EQ(route.Sectors().Kilometres().KM(1)->Parent(), route.GetNodesDirection(0));

  // Content removed by the branch itself is not touched again.
  route.ClearContent();
  route.CalculateRouteTrace(false);
  EXPECT_EQ(route.NodesDirectionsCount(), 1);
  EXPECT_EQ(route.ComponentCount(), 3);
}

TEST(RouteTrace, KilometreSearch) {
  TBranchLine branch(nullptr);
  TNodesDirection* dir = branch.AddDirection(TNodesDirectionParams{1, 0, 0, "d"});
  auto routeOf = [&](int count) {
    auto kms = std::make_unique<TRouteKilometres>();
    for (int i = 0; i < count; ++i) {
      TKilometer* km = dir->AddKilometer(TKilometerParams{0, static_cast<std::int16_t>(i + 1), 1000, 1});
      km->Params().KMBegin = 0;
      km->Params().KMEnd = 1;
      kms->AddKM(km);
    }
    return kms;
  };
  std::unique_ptr<TRouteKilometres> two = routeOf(2);
  struct Case {
    double distance;
    int index;
  } twoCases[] = {{0.5, 0}, {1.5, 1}, {2.0015, 1}, {2.003, -1}, {-0.0015, 0}, {-0.003, -1}, {1.0, 0}};
  for (const Case& c : twoCases) EXPECT_EQ(two->DefineKMIndex(c.distance), c.index) << c.distance;

  std::unique_ptr<TRouteKilometres> six = routeOf(6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(six->DefineKMIndex(i + 0.5), i) << i;
  EXPECT_EQ(six->DefineKMIndex(6.001), 5);
  EXPECT_EQ(six->KMByDistance(3.2)->Params().KMValue, 4);
  // A gap between kilometres belongs to none.
  six->KM(3)->Params().KMBeginDist = 3.2f;
  EXPECT_EQ(six->DefineKMIndex(3.1), -1);
  EXPECT_EQ(six->KMByDistance(3.1), nullptr);
  EXPECT_EQ(TRouteKilometres().DefineKMIndex(0), -1);

  // Distances asked along the route, back again and far off: each answer
  // is the kilometre that holds the distance, whatever was asked before.
  std::unique_ptr<TRouteKilometres> walk = routeOf(6);
  for (double d = 0.05; d < 6; d += 0.1) EXPECT_EQ(walk->DefineKMIndex(d), static_cast<int>(d)) << d;
  for (const Case& c : {Case{5.5, 5}, Case{0.5, 0}, Case{3.5, 3}, Case{2.5, 2}, Case{6.001, 5}, Case{-0.001, 0},
                        Case{4.5, 4}, Case{7, -1}})
    EXPECT_EQ(walk->DefineKMIndex(c.distance), c.index) << c.distance;
  // A list made again shorter than the last answer.
  walk->Clear();
  TKilometer* nine = dir->AddKilometer(TKilometerParams{0, 9, 1000, 1});
  nine->Params().KMBegin = 0;
  nine->Params().KMEnd = 1;
  walk->AddKM(nine);
  EXPECT_EQ(walk->DefineKMIndex(0.5), 0);
  // A kilometre passed twice: its distances are those of its second pass,
  // the list no longer runs in order, and bisection answers as before.
  std::unique_ptr<TRouteKilometres> twice = routeOf(3);
  EXPECT_EQ(twice->DefineKMIndex(1.5), 1);
  twice->AddKM(twice->KM(1));
  EXPECT_EQ(twice->DefineKMIndex(1.5), -1);
  EXPECT_EQ(twice->DefineKMIndex(3.5), 1);
  EXPECT_EQ(twice->DefineKMIndex(2.5), -1);  // bisection misses the kilometre beside the last answer
}

TEST(RouteTrace, SectorsAreFoundInWholeMetres) {
  TJunctionRoute r;
  TBranchLine& b = *r.Branch;
  EXPECT_EQ(b.FindSector(2.4004), 0);
  EXPECT_EQ(b.FindSector(2.4005), 0);  // half a metre rounds to the even 0
  EXPECT_EQ(b.FindSector(2.4006), 1);
  EXPECT_EQ(b.FindSector(4.1006), 1);  // past the last sector: the last one

  // Sectors that leave a gap (only set from outside) do not hold it.
  TRouteSector s = b.Sectors().GetSector(1);
  s.SectorBegDistance = 2.6;
  b.Sectors().SetSector(1, s);
  EXPECT_EQ(MessageOf([&] { b.FindSector(2.5); }), "Не найден сектор по дистанции 2.500!");
  EXPECT_EQ(TBranchLine(nullptr).FindSector(1.0), -1);
}

TEST(RouteTrace, StationWalkBuildsDirectionsForAJunctionThatTurnsBack) {
  // A 10.5 -> B 12.3 (nodal) -> C 11.1: the ordinate rises to B, then falls.
  TBranchLine b(nullptr);
  b.SetBranchType(brtpRoute);
  b.AddStation(StationAt("A", 10.5f));
  b.AddHaul(HaulOf("A - B", 1))->AddWay(WayOf("1", 1, 1, 12.2f, 10.6f));
  TStation* st = b.AddStation(StationAt("B", 12.3f, 0, 1));
  b.AddHaul(HaulOf("B - C", 1))->AddWay(WayOf("1", 1, 1, 11.2f, 12.2f));
  b.AddStation(StationAt("C", 11.1f));
  for (int i = 0; i < 2; ++i) b.GetHaul(i)->SetSelWayNumber(0);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    b.CalculateRouteTrace(true);
    ASSERT_EQ(b.NodesDirectionsCount(), 2);  // a second pass replaces them
    EXPECT_EQ(b.GetNodesDirection(0)->ObjName(), "A - B");
    EXPECT_EQ(b.GetNodesDirection(1)->ObjName(), "B - C");
    EXPECT_EQ(b.GetNodesDirection(1)->KilometresCount(), 2);
    EXPECT_EQ(st->BranchNodesCount(), 2);
    EXPECT_EQ(b.GetHaul(1)->GetWay(0)->Params().DirKey, 2);
    const TRouteSectors& sectors = b.Sectors();
    ASSERT_EQ(sectors.Count(), 2);
    EXPECT_EQ(sectors.Sector(0).Direct, 1);
    EXPECT_EQ(sectors.Sector(1).Direct, -1);
    ExpectKilometres(sectors.Kilometres(), {{11, 0.5, 1, 0, 0.5},
                                            {12, 0, 1, 0.5, 1.5},
                                            {13, 0, 0.3, 1.5, 1.8},
                                            {13, 0.7, 1, 1.8, 2.1},
                                            {12, 0, 0.9, 2.1, 3.0}});
    for (double x : {10.5, 10.9, 11.73, 12.3}) EXPECT_NEAR(b.DistanceToOrdin(b.OrdinToDistance(0, x)), x, kM);
    for (double x : {12.3, 11.5, 11.1}) EXPECT_NEAR(b.DistanceToOrdin(b.OrdinToDistance(1, x)), x, kM);
    EXPECT_NEAR(b.OrdinToDistance(1, 11.5), 2.6, kM);
    // The haul after the turn lies in the falling sector.
    EXPECT_NEAR(b.GetHaul(1)->BeginDistance(), b.OrdinToDistance(1, 12.2), kM);
  }
}

TEST(RouteTrace, OrdinateJumpsShortenTheirKilometres) {
  struct Case {
    float begin, jump;
    std::vector<std::pair<int, float>> lengths;  // kilometre, metres
  } cases[] = {
      {12.9f, 0.3f, {{13, 900}, {14, 800}, {15, 1000}}},
      {12.9f, 1.3f, {{13, 900}, {14, 0}, {15, 800}}},
      {12.3f, 0.4f, {{13, 600}, {14, 1000}, {15, 1000}}},  // within one kilometre both parts stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jump);
    TBranchLine b(nullptr);
    b.SetBranchType(brtpRoute);
    b.SetRailStructVersion(10);  // an older route: the trace makes its directions
    b.AddStation(StationAt("A", 12.2f));
    THaul* h = b.AddHaul(HaulOf("A - B", 1));
    THaulWay* w = h->AddWay(WayOf("1", 1, 1, 14.4f, 12.25f));
    w->AddBlock(BlockOf("1", 12.25f, 12.6f));
    w->AddBlock(BlockOf("3", c.begin, 14.0f, 0, c.jump));
    b.AddStation(StationAt("B", 14.5f));
    h->SetSelWayNumber(0);
    b.CalculateRouteTrace(false);
    TNodesDirection* dir = b.GetNodesDirection(0);
    ASSERT_EQ(dir->KilometresCount(), 3);
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      EXPECT_EQ(dir->GetKilometer(static_cast<int>(i))->Params().KMValue, c.lengths[i].first);
      EXPECT_NEAR(dir->GetKilometer(static_cast<int>(i))->Params().KMLength, c.lengths[i].second, 0.01);
    }
    // Ordinates come back from their distances on both sides of the jump.
    for (double x : {12.5, 12.8, 14.3}) EXPECT_NEAR(b.DistanceToOrdin(b.OrdinToDistance(0, x)), x, kM) << x;
  }
  // Kilometre 13 of 900 m is passed from 12.2: 0.8 of it, 720 m; then 800 m and 500 m.
  TBranchLine b(nullptr);
  b.SetBranchType(brtpRoute);
  b.AddStation(StationAt("A", 12.2f));
  THaul* h = b.AddHaul(HaulOf("A - B", 1));
  h->AddWay(WayOf("1", 1, 1, 14.4f, 12.25f))->AddBlock(BlockOf("3", 12.9f, 14.0f, 0, 0.3f));
  b.AddStation(StationAt("B", 14.5f));
  h->SetSelWayNumber(0);
  b.CalculateRouteTrace(true);
  EXPECT_EQ(b.MainLen(), 720 + 800 + 500);
  EXPECT_NEAR(b.OrdinToDistance(0, 12.9), 0.7 * 0.9, kM);
  EXPECT_NEAR(b.OrdinToDistance(0, 13.2), 0.72 + 0.2 * 0.8, kM);
  EXPECT_NEAR(b.DistanceToOrdin(0.72), 13.0, kM);
}

TEST(RouteTrace, SingleStationsAndBranchesWithoutKilometres) {
  // A lone station: one point of the route, no failure.
  TBranchLine lone(nullptr);
  lone.AddStation(StationAt("A", 7.25f));
  lone.CalculateRouteTrace(true);
  ASSERT_EQ(lone.Sectors().Count(), 1);
  EXPECT_NEAR(lone.GetStation(0)->EndDistance(), 0, kM);
  EXPECT_NEAR(lone.DistanceToOrdin(0), 7.25, kM);
  lone.CalculateRouteTrace(false);
  EXPECT_EQ(lone.NodesDirectionsCount(), 1);

  // Stations without nodes or directions: the ordinates measure the route.
  TBranchLine plain(nullptr);
  plain.AddStation(StationAt("A", 3.0f));
  plain.AddHaul(HaulOf("A - B", 1));
  plain.AddStation(StationAt("B", 5.5f));
  plain.CalculateRouteTrace(false);
  EXPECT_NEAR(plain.GetStation(1)->BeginDistance(), 2.5, kM);
  EXPECT_NEAR(plain.DistanceToOrdin(1.0), 4.0, kM);

  // A branch without stations keeps an empty trace.
  TBranchLine none(nullptr);
  none.CalculateRouteTrace(false);
  EXPECT_EQ(none.Sectors().Count(), 0);
  EXPECT_FALSE(none.TraceCalculated());
  EXPECT_EQ(none.DistanceToOrdin(1.0), 0);
  EXPECT_EQ(none.OrdinToDistance(0, 1.0), 0);
}

TEST(RouteTrace, KilometreLengthsInTheOrdinateNotation) {
  PatternsGuard g(ordntpKMM, geotpGrad);
  TJunctionRoute r;
  // Kilometre 12 of the route is 1100 m long; 11.5 lies 550 m into it.
  THaulWay* way = r.H1->GetWay(0);
  TBlock* block = way->AddBlock(BlockOf("1", 11.5f, 11.75f));
  std::string text = block->ParamStrings();
  EXPECT_NE(text.find("12км+550м\",\"Выходная"), std::string::npos) << text;
  EXPECT_NE(text.find("12км+825м\",\"Широта"), std::string::npos) << text;
  EXPECT_TRUE(r.Branch->NeedCalcLength());
}

namespace {

// The searches by distance as defined: the first match from the start.
struct TFullSearch {
  const TBranchLine& b;

  int Item(double d) const {
    if (d < 0) return 0;
    const int last = b.BranchItemsCount() - 1;
    const double length = b.MainLen() / 1000;
    if (length > 0 && d - length >= 0.0005) return last;
    for (int i = 1; i < b.BranchItemsCount(); ++i)
      if (b.GetBranchItem(i)->BeginDistance() > d - 0.0005) return i - 1;
    return last;
  }
  static bool Holds(const TRailObject* o, double d) {
    return std::min(o->BeginDistance(), o->EndDistance()) <= d && d <= std::max(o->BeginDistance(), o->EndDistance());
  }
  // Item, block section and circuit.
  std::vector<int> Circuit(double d) const {
    const int item = Item(d);
    int block = -1, tc = -1;
    const TRailObject* o = item >= 0 && item < b.BranchItemsCount() ? b.GetBranchItem(item) : nullptr;
    const THaulWay* way = o && o->ObjType() == rocHaul ? static_cast<const THaul*>(o)->SelectedWay() : nullptr;
    for (int j = 0; way && block < 0 && j < way->BlocksCount(); ++j)
      if (Holds(way->GetBlock(j), d)) block = j;
    if (block >= 0) {
      const TBlock* k = way->GetBlock(block);
      const int n = k->TCsCount() > 0 ? k->TCsCount() : k->JTCsCount();
      for (int c = 0; tc < 0 && c < n; ++c)
        if (Holds(k->TCsCount() > 0 ? static_cast<const TRailObject*>(k->GetTC(c)) : k->GetJTC(c), d)) tc = c;
    }
    return {item, block, tc};
  }
  int Results(double d) const {
    const int n = b.BlockResultsCount();
    auto params = [&](int i) -> const TBlockResultsParams& { return std::as_const(*b.GetBlockResult(i)).Params(); };
    if (n == 0 || d < params(0).BeginDistance || d > params(n - 1).EndDistance) return -1;
    for (int i = 0; i < n; ++i) {
      const TBlockResultsParams& p = params(i);
      if (p.BeginDistance <= d && d <= p.EndDistance) return i;
    }
    return -1;
  }
};

// The searches of the line against the full search at each distance.
void ExpectSearchesAsFull(const TBranchLine& b, const std::vector<double>& distances) {
  const TFullSearch full{b};
  const std::uint64_t changes = b.ChangeCount();
  for (double d : distances) {
    SCOPED_TRACE(d);
    int item = -2, block = -2, tc = -2;
    b.FindTCIndex(d, item, block, tc);
    EXPECT_EQ((std::vector<int>{item, block, tc}), full.Circuit(d));
    EXPECT_EQ(b.FindBranchItemIndex(d), full.Item(d));
    EXPECT_EQ(b.FindResultsIndex(d), full.Results(d));
  }
  EXPECT_EQ(b.ChangeCount(), changes) << "a search counted as a change";
}

std::vector<double> Steps(double from, double to, double step) {
  std::vector<double> out;
  for (double d = from; step > 0 ? d <= to : d >= to; d += step) out.push_back(d);
  return out;
}

}  // namespace

// Blocks sections and circuits that touch and overlap, results that overlap:
// the searches that start from their last answer give the first match in
// every order of distances, and after each change of the line.
TEST(RouteSearches, FromTheLastAnswerAsFromTheStart) {
  TJunctionRoute r;
  TBranchLine& b = *r.Branch;
  b.SetBranchType(brtpSession);
  THaulWay* w = r.H1->GetWay(0);
  TBlock* b1 = w->AddBlock(BlockOf("1", 10.3f, 11.0f));
  TBlock* b2 = w->AddBlock(BlockOf("3", 11.0f, 12.4f));
  TBlock* b3 = w->AddBlock(BlockOf("5", 11.8f, 12.2f));  // inside b2
  b2->AddTC(TCOf("1П", 11.0f, 11.5f));
  b2->AddTC(TCOf("2П", 11.5f, 12.4f, 1));
  b3->AddTC(TCOf("3П", 11.8f, 12.2f));
  TJTCParams jp;
  jp.BeginOrdinate = 10.3f;
  jp.Ordinate = 11.0f;
  b1->AddJTC(jp);
  for (int i = 0; i < 6; ++i)
    r.A->AddBlockResults(SampleBlockResults(i + 1, 0.6f * static_cast<float>(i), 0.6f * static_cast<float>(i) + 0.6f));

  const std::vector<double> forward = Steps(-0.01, 4.2, 0.0137);
  std::vector<double> backward(forward.rbegin(), forward.rend());
  std::vector<double> scattered;
  for (std::size_t i = 0; i < forward.size(); ++i) scattered.push_back(forward[(i * 7919) % forward.size()]);
  scattered.push_back(std::nan(""));
  scattered.push_back(1.3);
  auto all = [&] {
    ExpectSearchesAsFull(b, forward);
    ExpectSearchesAsFull(b, backward);
    ExpectSearchesAsFull(b, scattered);
  };
  all();

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes{
      {"a block section moved", [&] { b2->Params().BeginOrdinate = 10.8f; }},
      {"a circuit moved", [&] { b2->GetTC(0)->Params().EndOrdinate = 11.3f; }},
      {"a block section added", [&] { w->AddBlock(BlockOf("7", 10.1f, 10.6f)); }},
      {"a circuit added", [&] { b1->AddTC(TCOf("4П", 10.3f, 10.7f)); }},
      {"a result stretched over the next ones", [&] { b.GetBlockResult(1)->Params().EndDistance = 2.5f; }},
      {"a result added", [&] { r.B->AddBlockResults(SampleBlockResults(7, 3.6f, 4.0f)); }},
      {"the last result removed", [&] { b.DelLastBlockRes(); }},
      {"a station's ordinate moved", [&] {
         r.B->Params().AxisOrdinate = 12.3f;
         b.CalculateRouteTrace(false);
       }},
      {"a kilometre lengthened", [&] {
         b.Sectors().Kilometres().KM(1)->Params().KMLength = 1300;
         b.CalculateRouteTrace(false);
       }},
      {"a node's ordinate moved", [&] { r.B->GetBranchNode(0)->Params().AxisOrdinate += 0.2f; }},
      {"a station's end node changed", [&] { r.B->SetEndNode(r.B->GetBranchNode(0)); }},
      {"the other way selected", [&] { r.H1->SetSelWayNumber(1); }},
      {"the first way selected again", [&] { r.H1->SetSelWayNumber(0); }},
      {"the way selection cleared", [&] { r.H1->SetSelWayNumber(-1); }},
      {"the line emptied", [&] { b.ClearContent(); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // The hints stand mid-route when the change comes.
    ExpectSearchesAsFull(b, {1.3, 1.31, 2.45});
    const std::uint64_t before = b.ChangeCount();
    c.make();
    EXPECT_NE(b.ChangeCount(), before);
    all();
  }
}
