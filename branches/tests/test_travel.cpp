#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "branches/branch_lines.h"
#include "branches/tests/routes.h"
#include "model/rail_objects.h"
#include "model/tests/results_data.h"
#include "platform/format.h"
#include "testing/messages.h"

namespace orb {
namespace {

constexpr double kEps = 1e-6;

struct Sign {
  float distance;
  TBlockBoundType type;
  std::int64_t id;  // carried in Samples
};

// A catalogue with one route, the drawer bound to it, and a car driven frame
// by frame: each frame moves the odometry on, queues the signs the car has
// reached and runs the travel once.
class Travel : public ::testing::Test {
 protected:
  TORBBranches branches;
  TORBBranchDrawer drawer;
  std::vector<TRouteItemParams> items;
  std::vector<Sign> signs;
  std::size_t queued = 0;
  double travelled = 0;
  std::int64_t frame = 0;

  void Load(const std::function<void(TBranchLine&)>& fill) {
    branches.OnLoadBranchData = fill;
    branches.AddRoute(TRouteParams{1, "route"});
    drawer.SetBranches(&branches);
    ASSERT_TRUE(branches.SelectRoute(0));
    ASSERT_TRUE(drawer.ReadyToTravel());
  }
  TBranchLine& Line() { return *branches.CurrentBranch(); }
  TRailObject* Named(const std::string& name) {
    for (int i = 0; i < branches.RouteObjectsCount(); ++i)
      if (branches.GetRouteObject(i)->ObjName() == name) return branches.GetRouteObject(i);
    return nullptr;
  }
  // Signs are queued once the car has passed them, as a detector finds them.
  void QueueReached() {
    while (queued < signs.size() && signs[queued].distance <= drawer.Distance() + kEps) {
      TBoundEvent e;
      e.Distance = signs[queued].distance;
      e.EvntType = signs[queued].type;
      e.Samples = signs[queued].id;
      e.BlockNum = frame;
      drawer.AddBoundEvent(e);
      ++queued;
    }
  }
  void Collect() {
    for (int i = 0; i < drawer.RouteItems().Count(); ++i) {
      TRouteItemParams item;
      drawer.RouteItems().GetItem(i, item);
      items.push_back(item);
    }
  }
  // One frame of Step km.
  bool Frame(double Step = 0.02) {
    ++frame;
    travelled = frame * Step;
    drawer.SetTravelDistanceAndSamples(travelled, frame * 100, frame, 0);
    QueueReached();
    bool produced = drawer.TravelProc();
    if (produced) Collect();
    return produced;
  }
  // Frames until the car reaches a distance (or travel ends).
  void DriveTo(double distance, double Step = 0.02) {
    for (int guard = 0; guard < 100000 && drawer.Travel() && drawer.Distance() < distance - kEps; ++guard) Frame(Step);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> r;
    for (const auto& i : items) r.push_back(i.RouteParent ? i.RouteParent->ObjName() : "<nil>");
    return r;
  }
  // Starts the travel and drives to a distance past the route's first object
  // A, which is then the only object closed.
  void StartPastA(double distance) {
    drawer.StartTravel();
    DriveTo(distance);
    ASSERT_EQ(Names(), (std::vector<std::string>{"A"}));
  }
};

// The straight route of the worked example: the circuit 1П ends at 1.000 km
// and is followed by the 30 m circuit 2П.
void FillExample(TBranchLine& b) { test::FillStraightRoute(b, {1.0f, 1.03f, 1.5f}); }

TEST(TravelWindows, ReachOnEachSideOfTheBound) {
  struct Case {
    std::int32_t length, step, big, res;
  } cases[] = {
      {400, 40, 150, 100},  // 20 m per frame: near = max(40, 100)
      {90, 40, 45, 45},     // near = max(40, 22) = 40, then at least 50
      {400, 80, 150, 100},  // 40 m per frame
      {90, 80, 45, 45},
      {30, 40, 15, 15},     // the step exceeds the object: near = its length, at least 50
      {1000, 0, 150, 150},  // at rest: a quarter of the length
      {100, 0, 50, 50},
      {600, 400, 150, 150},
      {80, 100, 40, 40},
      {600, 0, 150, 150},  // no object after the last one: 600 m
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " m, step " << c.step);
    std::int32_t big = -1, res = -1;
    TORBBranchDrawer::SearchWindowReach(c.length, c.step, big, res);
    EXPECT_EQ(big, c.big);
    EXPECT_EQ(res, c.res);
  }
}

TEST_F(Travel, WorkedExampleWindowsSignChoiceAndCorrection) {
  Load(FillExample);
  EXPECT_NEAR(drawer.MainLen(), 2.3, kEps);
  ASSERT_EQ(branches.RouteObjectsCount(), 7);  // A 1П 2П 3П B 9П C
  // While travelling, the catalogue's object changes as the car moves on,
  // and each change remembers the frame's sample count.
  std::int64_t samplesAtChange = -1;
  branches.OnChangeCurrentObject = [&](TORBBranches&) { samplesAtChange = drawer.TravelSamples(); };
  drawer.StartTravel();
  ASSERT_TRUE(drawer.Travel());
  // A (100 m, then the 900 m of 1П) is awaited first, the car at rest: near
  // reach 50, away 150; a correcting station takes every automatic kind but
  // SAUT (1П has no SAUT point).
  EXPECT_EQ(drawer.WaitObject(), Named("A"));
  EXPECT_EQ(drawer.PrevWaitObject(), nullptr);
  EXPECT_FALSE(drawer.FirstBlockOut());
  EXPECT_EQ(drawer.CurrBlockTLength(), 100);
  EXPECT_EQ(drawer.NextBlockTLength(), 900);
  EXPECT_EQ(drawer.SmallLimit(), 50);
  const TBlockBoundTypes automatic{bndtpCustom, bndtpJoint, bndtpKPT, bndtpALSNFall};
  EXPECT_EQ(drawer.WaitBndType(), automatic);
  EXPECT_EQ(drawer.BigNearLimit(), 50);
  EXPECT_EQ(drawer.ResBigNearLimit(), 50);
  EXPECT_EQ(drawer.BigAwayLimit(), 150);
  EXPECT_EQ(drawer.ResBigAwayLimit(), 150);

  signs = {{0.990f, bndtpJoint, 901}, {0.999f, bndtpKPT, 902}, {1.005f, bndtpJoint, 903}};
  // A has no sign: it is closed once the car is beyond 0.1 + 0.150 km.
  DriveTo(0.24);
  EXPECT_TRUE(items.empty());
  ASSERT_TRUE(Frame());
  EXPECT_NEAR(drawer.Distance(), 0.26, kEps);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].RouteParent, Named("A"));
  EXPECT_TRUE(items[0].IsBound);
  EXPECT_EQ(items[0].BndType, bndtpNone);
  EXPECT_EQ(items[0].LimitPlace, lmtplcLimitAwayOut);
  EXPECT_NEAR(items[0].BoundDistance, 0.1, kEps);
  EXPECT_NEAR(items[0].BeginDistance, 0.0, kEps);
  EXPECT_EQ(items[0].EndDistanceCorrect, 0);
  EXPECT_EQ(items[0].BoundSamples, frame * 100);  // the frame's own counters
  EXPECT_EQ(items[0].BoundBlockNum, frame);
  EXPECT_EQ(items[0].BlockName, " станции A");
  EXPECT_EQ(items[0].MsgText, " 0,260 км. - Конец (признак - отсутствует)  станции A.");
  EXPECT_TRUE(drawer.FirstBlockOut());
  EXPECT_EQ(drawer.PrevWaitObject(), Named("A"));
  EXPECT_EQ(drawer.EndDistCorr(), 0);
  EXPECT_GT(samplesAtChange, 0);
  EXPECT_EQ(drawer.LastBndSamples(), samplesAtChange);
  EXPECT_LT(drawer.LastBndSamples(), drawer.TravelSamples());  // the count of the frame before

  // 1П (900 m) at 20 m per frame (two steps: 40 m): near reach min(450, 150)
  // with max(40, 225); away over the 30 m of 2П: 15 m.
  EXPECT_EQ(drawer.WaitObject(), Named("1П"));
  EXPECT_EQ(drawer.CurrBlockTLength(), 900);
  EXPECT_EQ(drawer.NextBlockTLength(), 30);
  EXPECT_EQ(drawer.WaitBndType(), automatic);
  EXPECT_EQ(drawer.BigNearLimit(), 150);
  EXPECT_EQ(drawer.ResBigNearLimit(), 150);
  EXPECT_EQ(drawer.BigAwayLimit(), 15);
  EXPECT_EQ(drawer.ResBigAwayLimit(), 15);

  // The car at 1.020 km is still inside the small window (1.000 +- 0.025).
  DriveTo(1.02);
  EXPECT_NEAR(drawer.Distance(), 1.02, kEps);
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(drawer.LimitPlace(), lmtplcInSmallAwayLimit);
  // Recording stops there: the signs in [0.850, 1.015] are weighed. Of the
  // two joints the one 5 m before the bound wins, the КПТ change loses to
  // both; the delay 1.020 - 1.005 = 0.015 puts the car at 1.000 + 0.015.
  drawer.StopTravel();
  ASSERT_TRUE(drawer.TravelProc());
  Collect();
  ASSERT_EQ(items.size(), 3u);
  const TRouteItemParams& tc = items[1];
  EXPECT_EQ(tc.RouteParent, Named("1П"));
  EXPECT_EQ(tc.BndType, bndtpJoint);
  EXPECT_EQ(tc.BoundSamples, 903);
  EXPECT_EQ(tc.LimitPlace, lmtplcInSmallAwayLimit);
  EXPECT_NEAR(tc.BoundDistance, 1.0, kEps);
  EXPECT_NEAR(tc.BeginDistance, 0.1, kEps);
  EXPECT_NEAR(tc.EndDistanceCorrect, -0.005, kEps);
  EXPECT_NEAR(drawer.Distance(), 1.015, kEps);
  EXPECT_EQ(drawer.PrevWaitObject(), Named("1П"));
  EXPECT_EQ(tc.BlockName, "РЦ \"1П\" БУ \"1\" пути \"1\" по перегону \"A - B\"");
  EXPECT_EQ(tc.MsgText, " 1,015 км. - Конец (признак - изостык) РЦ \"1П\" БУ \"1\" пути \"1\" по перегону \"A - B\".");
  EXPECT_EQ(drawer.BoundEvents().Count(), 0);  // every due sign was consumed

  // 2П (30 m, then the 470 m of 3П), where the car stands, is closed there
  // by the operator's kind of bound.
  EXPECT_EQ(drawer.BigNearLimit(), 15);
  EXPECT_EQ(drawer.ResBigNearLimit(), 15);
  EXPECT_EQ(drawer.BigAwayLimit(), 150);
  EXPECT_EQ(drawer.ResBigAwayLimit(), 117);
  EXPECT_EQ(items[2].RouteParent, Named("2П"));
  EXPECT_EQ(items[2].BndType, bndtpCustom);
  EXPECT_NEAR(items[2].BoundDistance, 1.015, kEps);
  EXPECT_NEAR(items[2].BeginDistance, 1.0, kEps);
  EXPECT_EQ(items[2].EndDistanceCorrect, 0);
  EXPECT_EQ(drawer.EndDistCorr(), 0);
  EXPECT_EQ(drawer.FsmState(), stStopped);
}

TEST_F(Travel, WholeRouteInOrderWithoutSigns) {
  Load(FillExample);
  drawer.StartTravel();
  DriveTo(10.0);
  // Travel ends by itself past the end of the route.
  EXPECT_FALSE(drawer.Travel());
  EXPECT_EQ(drawer.FsmState(), stStopped);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "1П", "2П", "3П", "B", "9П", "C"}));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].BndType, bndtpNone);
    EXPECT_NEAR(items[i].BoundDistance, items[i].RouteParent->EndDistance(), kEps);
    if (i > 0) {
      EXPECT_FLOAT_EQ(items[i].BeginDistance, items[i - 1].BoundDistance);
    }
  }
}

// A recorded trip moves the car sample by sample: the objects and the result
// under it are selected, and the line counts no change, so its searches keep
// what they worked out.
TEST_F(Travel, MovingThroughARecordedTripChangesNothingOnTheLine) {
  Load(FillExample);
  TBranchLine& b = Line();
  TStation* a = b.GetStation(0);
  a->AddBlockResults(test::SampleBlockResults(1, 0, 0.5f));
  a->AddBlockResults(test::SampleBlockResults(2, 0.5f, 1.2f));
  drawer.SetDistance(0);
  const std::uint64_t changes = b.ChangeCount();
  for (int i = 0; i <= 200; ++i) {
    drawer.SetDistance(0.01 * i);
    if (i == 80) { EXPECT_EQ(b.CurrentResults(), b.GetBlockResult(1)); }
  }
  EXPECT_EQ(b.ChangeCount(), changes);
}

TEST_F(Travel, SignChoice) {
  struct Case {
    const char* what;
    std::vector<Sign> signs;
    TBlockBoundType type;
    std::int64_t id;  // -1: none chosen
    bool manual = false;
  } cases[] = {
      {"the joint nearer the bound", {{0.970f, bndtpJoint, 1}, {0.990f, bndtpJoint, 2}}, bndtpJoint, 2},
      {"a joint beats a КПТ change", {{0.970f, bndtpJoint, 1}, {0.999f, bndtpKPT, 2}}, bndtpJoint, 1},
      {"the operator beats everything",
       {{0.950f, bndtpCustom, 1}, {0.999f, bndtpJoint, 2}, {1.0f, bndtpALSNFall, 3}}, bndtpCustom, 1},
      {"the later operator's mark wins, though farther",
       {{0.995f, bndtpCustom, 1}, {1.010f, bndtpCustom, 2}}, bndtpCustom, 2},
      {"a current fall alone", {{0.999f, bndtpALSNFall, 1}}, bndtpALSNFall, 1},
      {"outside the window", {{0.840f, bndtpJoint, 1}}, bndtpNone, -1},
      {"a kind not awaited", {{0.999f, bndtpTonal, 1}, {0.998f, bndtpSAUT, 2}}, bndtpNone, -1},
      {"a queued none", {{0.999f, bndtpNone, 1}}, bndtpNone, -1},
      {"manual correction: the operator only", {{0.990f, bndtpJoint, 1}, {0.995f, bndtpCustom, 2}}, bndtpCustom, 2,
       true},
      {"manual correction: no joint", {{0.990f, bndtpJoint, 1}}, bndtpNone, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TORBBranches catalogue;
    TORBBranchDrawer d;
    catalogue.OnLoadBranchData = FillExample;
    catalogue.AddRoute(TRouteParams{1, "route"});
    d.SetBranches(&catalogue);
    ASSERT_TRUE(catalogue.SelectRoute(0));
    d.SetManualCorrection(c.manual);
    d.StartTravel();
    std::vector<TRouteItemParams> out;
    TBlockBoundTypes kindsFor1P;  // the kinds accepted while 1П is awaited
    std::size_t next = 0;
    for (int f = 1; f <= 52; ++f) {  // 1.040 km: beyond both windows of 1П
      d.SetTravelDistanceAndSamples(f * 0.02, f * 100, f, 0);
      while (next < c.signs.size() && c.signs[next].distance <= d.Distance() + kEps) {
        TBoundEvent e;
        e.Distance = c.signs[next].distance;
        e.EvntType = c.signs[next].type;
        e.Samples = c.signs[next].id;
        d.AddBoundEvent(e);
        ++next;
      }
      if (d.TravelProc())
        for (int i = 0; i < d.RouteItems().Count(); ++i) out.push_back(d.RouteItems().Item(i));
      if (d.WaitObject() && d.WaitObject()->ObjName() == "1П") kindsFor1P = d.WaitBndType();
    }
    ASSERT_EQ(out.size(), 2u);
    const TBlockBoundTypes awaited =
        c.manual ? TBlockBoundTypes{bndtpCustom} : TBlockBoundTypes{bndtpCustom, bndtpJoint, bndtpKPT, bndtpALSNFall};
    EXPECT_EQ(kindsFor1P, awaited);
    EXPECT_EQ(out[1].RouteParent->ObjName(), "1П");
    EXPECT_EQ(out[1].BndType, c.type);
    EXPECT_EQ(out[1].BoundSamples, c.id == -1 ? 5200 : c.id);
    if (c.id == -1) {
      EXPECT_EQ(out[1].LimitPlace, lmtplcLimitAwayOut);
    }
    EXPECT_EQ(d.BoundEvents().Count(), 0);  // used or not, every due sign is consumed
  }
}

TEST_F(Travel, DelayTooLargeIsReportedAndTheNextFrameGoesOn) {
  Load(FillExample);
  // The signal stands 100 m beyond the end of the block section, so an
  // operator's mark at 0.860 km means a delay of 1.040 - 0.860 + 0.100.
  static_cast<TTC*>(Named("1П"))->Block()->Params().SignalOffset = -100;
  drawer.StartTravel();
  signs = {{0.860f, bndtpCustom, 1}};
  DriveTo(1.02);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(test::MessageOf<ERailObjError>([&] { Frame(); }),
            "Недопустимо большая задержка обнаружения при корректировке: 280 > 215 м! Состояние конечного "
            "автомата на момент ошибки: 3.");
  EXPECT_EQ(drawer.FsmState(), stWait);
  EXPECT_NEAR(drawer.Distance(), 1.04, kEps);
  // The sign was used up: the next frame closes 1П without one.
  ASSERT_TRUE(Frame());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].RouteParent, Named("1П"));
  EXPECT_EQ(items[1].BndType, bndtpNone);
  EXPECT_EQ(items[1].EndDistanceCorrect, 0);
}

TEST_F(Travel, JunctionCrossedWithCorrections) {
  Load(test::FillJunctionRoute);
  std::vector<std::pair<std::int16_t, std::int16_t>> tractions;
  drawer.OnChangeTraction = [&](std::int16_t o, std::int16_t n) { tractions.emplace_back(o, n); };
  ASSERT_EQ(branches.RouteObjectsCount(), 8);
  drawer.StartTravel();
  // A joint 5 m before the end of every circuit; the operator marks B's end.
  for (const char* name : {"1-1П", "1П", "3П", "2П", "4П"}) {
    float end = static_cast<float>(Named(name)->EndDistance());
    signs.push_back({end - 0.005f, bndtpJoint, static_cast<std::int64_t>(signs.size() + 1)});
    if (std::string(name) == "3П") signs.push_back({2.499f, bndtpCustom, 100});
  }
  std::vector<double> ordinAfter;  // the car's ordinate after each item
  for (int guard = 0; guard < 1000 && drawer.Travel(); ++guard) {
    std::size_t before = items.size();
    Frame();
    for (std::size_t i = before; i < items.size(); ++i) ordinAfter.push_back(drawer.Ordin());
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "1-1П", "1П", "3П", "B", "2П", "4П", "C"}));
  ASSERT_EQ(items.size(), 8u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].RouteParent->ObjName());
    EXPECT_NEAR(items[i].BoundDistance, items[i].RouteParent->EndDistance(), kEps);
    if (i > 0) {
      EXPECT_FLOAT_EQ(items[i].BeginDistance, items[i - 1].BoundDistance);
    }
    // The car is moved by the sign's distance from the bound.
    if (items[i].BndType == bndtpJoint) {
      EXPECT_NEAR(items[i].EndDistanceCorrect, 0.005, 1e-5);
    }
    TFormatSettings comma = PointFormatSettings();
    comma.DecimalSeparator = ',';
    EXPECT_EQ(items[i].MsgText.rfind(" " + Format(comma, "%5.3F км. - ", {ordinAfter[i]}), 0), 0u);
  }
  EXPECT_EQ(items[0].BndType, bndtpNone);
  EXPECT_EQ(items[4].BndType, bndtpCustom);  // B
  EXPECT_NEAR(items[4].EndDistanceCorrect, 0.001, 1e-5);
  // 1П is closed on the rising direction; 3П ends 100 m before the junction's
  // axis and is closed 25 m past it, where the ordinate falls from 6.4.
  EXPECT_GT(ordinAfter[2], 11.0);
  EXPECT_LT(ordinAfter[3], 6.4);
  EXPECT_GT(ordinAfter[3], 6.3);
  EXPECT_LT(ordinAfter[5], 6.0);
  EXPECT_EQ(items[7].BndType, bndtpNone);  // C: no sign, the route ends
  EXPECT_EQ(tractions, (std::vector<std::pair<std::int16_t, std::int16_t>>{{1, 2}}));
}

TEST_F(Travel, StopClosesEveryObjectUpToTheCar) {
  Load(test::FillJunctionRoute);
  ASSERT_NO_FATAL_FAILURE(StartPastA(0.56));  // in 1П, 1-1П still awaited (its window reaches 0.65)
  EXPECT_EQ(drawer.WaitObject(), Named("1-1П"));
  drawer.StopTravel();
  EXPECT_FALSE(drawer.Travel());
  ASSERT_TRUE(drawer.TravelProc());
  Collect();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "1-1П", "1П"}));
  EXPECT_EQ(items[1].BndType, bndtpNone);
  EXPECT_EQ(items[2].BndType, bndtpCustom);
  EXPECT_NEAR(items[2].BoundDistance, 0.56, kEps);
  EXPECT_NEAR(items[2].BeginDistance, 0.5, kEps);
  EXPECT_EQ(items[2].EndDistanceCorrect, 0);
  EXPECT_EQ(drawer.FsmState(), stStopped);
  EXPECT_FALSE(drawer.TravelProc());  // at rest
}

TEST_F(Travel, TooManyStepsInOneRun) {
  std::vector<float> bounds;
  for (int i = 1; i <= 30; ++i) bounds.push_back(0.1f + 0.01f * i);
  Load([&](TBranchLine& b) { test::FillStraightRoute(b, bounds); });
  drawer.StartTravel();
  drawer.SetDistance(0.395);  // far ahead in one go: 30П
  drawer.StopTravel();
  EXPECT_EQ(test::MessageOf<ERailObjError>([&] { drawer.TravelProc(); }),
            "Превышение максимального количества итераций (101 > 100) в цикле конечного автомата обнаружения "
            "конца БУ! Состояние конечного автомата на момент ошибки: 6.");
  EXPECT_EQ(drawer.FsmState(), stWait);
  EXPECT_EQ(drawer.RouteItems().Count(), 20);  // kept for the caller
  // The next run goes on from where it stopped, up to the car.
  ASSERT_TRUE(drawer.TravelProc());
  const TRouteItems& rest = drawer.RouteItems();
  ASSERT_EQ(rest.Count(), 11);
  EXPECT_EQ(rest.Item(0).RouteParent->ObjName(), "20П");
  EXPECT_EQ(rest.Item(10).RouteParent->ObjName(), "30П");
  EXPECT_EQ(rest.Item(10).BndType, bndtpCustom);
  EXPECT_EQ(drawer.FsmState(), stStopped);
}

TEST_F(Travel, ForwardJumpOntoAnotherObject) {
  Load(FillExample);
  struct Jump {
    float value;
    bool first, changed;
  };
  std::vector<Jump> jumps;
  drawer.OnOrdinJump = [&](TORBBranchDrawer&, float v, bool first, bool changed) {
    jumps.push_back({v, first, changed});
  };
  ASSERT_NO_FATAL_FAILURE(StartPastA(0.5));
  // Beyond the travel limits (the end of 2П) nothing happens.
  drawer.SetOrdinInSector(0, 1.2);
  EXPECT_NEAR(drawer.Distance(), 0.5, kEps);
  EXPECT_TRUE(jumps.empty());
  drawer.SetOrdinInSector(0, 1.02);
  EXPECT_NEAR(drawer.Distance(), 1.02, kEps);
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_NEAR(jumps[0].value, 0.52, 1e-6);
  EXPECT_FALSE(jumps[0].first);
  EXPECT_TRUE(jumps[0].changed);
  ASSERT_TRUE(drawer.TravelProc());
  Collect();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].RouteParent, Named("1П"));
  EXPECT_EQ(items[1].BndType, bndtpCustom);
  EXPECT_NEAR(items[1].BoundDistance, 0.5, kEps);
  EXPECT_TRUE(items[1].OrdinJump);
  EXPECT_EQ(drawer.WaitObject(), Named("2П"));
  EXPECT_NEAR(drawer.PrevBoundDistance(), 1.02, kEps);
  EXPECT_FALSE(drawer.TravelProc());  // the jump is handled once
}

TEST_F(Travel, BackwardJumps) {
  Load(FillExample);
  std::vector<float> jumps;
  drawer.OnOrdinJump = [&](TORBBranchDrawer&, float v, bool, bool) { jumps.push_back(v); };
  ASSERT_NO_FATAL_FAILURE(StartPastA(0.5));
  // Back within the awaited circuit: nothing to close or to await anew.
  drawer.SetOrdinInSector(0, 0.3);
  EXPECT_NEAR(drawer.Distance(), 0.3, kEps);
  EXPECT_FALSE(drawer.TravelProc());
  EXPECT_EQ(drawer.WaitObject(), Named("1П"));
  // Back onto A: A is awaited again from where the car now stands.
  drawer.SetOrdinInSector(0, 0.05);
  EXPECT_FALSE(drawer.TravelProc());
  EXPECT_EQ(drawer.WaitObject(), Named("A"));
  EXPECT_NEAR(drawer.PrevBoundDistance(), 0.05, kEps);
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_NEAR(jumps[0], -0.2, 1e-6);
  EXPECT_NEAR(jumps[1], -0.25, 1e-6);
  DriveTo(1.1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "A", "1П"}));
  EXPECT_NEAR(items[1].BeginDistance, 0.05, kEps);
}

TEST_F(Travel, OdometryJumpsMoveByTheLastStep) {
  Load(FillExample);
  std::vector<double> jumps;
  drawer.OnDistanceJump = [&](TORBBranchDrawer&, double d) { jumps.push_back(d); };
  drawer.StartTravel();
  drawer.SetTravelDistanceAndSamples(0.02, 1, 1, 0);
  drawer.SetTravelDistanceAndSamples(0.015, 2, 2, 0);  // 5 m back
  EXPECT_NEAR(drawer.Distance(), 0.04, kEps);
  drawer.SetTravelDistanceAndSamples(0.075, 3, 3, 0);  // 60 m on
  EXPECT_NEAR(drawer.Distance(), 0.06, kEps);
  drawer.SetTravelDistanceAndSamples(0.085, 4, 4, 0);
  EXPECT_NEAR(drawer.Distance(), 0.07, kEps);
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_NEAR(jumps[0], -0.005, kEps);
  EXPECT_NEAR(jumps[1], 0.06, kEps);
  EXPECT_EQ(drawer.TravelSamples(), 4);
  EXPECT_FLOAT_EQ(drawer.BoundEvents().CurrentDistance(), 0.07f);
  // A travelled distance of an earlier frame maps onto the route through the
  // last one: 0.075 was fed one step (10 m) before 0.085, which put the car
  // at 0.07.
  EXPECT_DOUBLE_EQ(drawer.TravelDistance(), 0.085);
  EXPECT_EQ(drawer.DistanceKoeff(), 1.0);
  EXPECT_NEAR(drawer.TravelDistToMain(0.075f), 0.06, 1e-6);
  EXPECT_NEAR(drawer.TravelDistToMain(0.085f), 0.07, 1e-6);
  EXPECT_FLOAT_EQ(drawer.TravelDistToOrdin(0.075f), static_cast<float>(drawer.DistanceToOrdin(0.06)));
}

TEST_F(Travel, NotStartedWithoutAnObjectOrWhenNotReady) {
  Load(FillExample);
  drawer.StartTravel();
  EXPECT_TRUE(drawer.Travel());
  drawer.StartTravel();  // already on: nothing
  drawer.StopTravel();
  EXPECT_FALSE(drawer.Travel());

  // Replaying the odometry without travel only counts frames.
  drawer.SetTravelDistanceAndSamples(0.5, 7, 8, 9);
  EXPECT_NEAR(drawer.Distance(), 0.0, kEps);
  EXPECT_EQ(drawer.TravelBlock(), 8);
  EXPECT_EQ(drawer.TravelFile(), 9);
}

}  // namespace
}  // namespace orb
