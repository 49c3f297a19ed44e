/*
 * Runs the adapter between the car position model and the branch drawer from end to end: path
 * counts in a frame move the wagon, which moves the drawer through the adapter and reads the
 * ordinates back. One test travels the whole route live and collects the finished route items and
 * kilometre marks; the other feeds recorded blocks, which change the position without producing
 * items. Both need the route selected and attached to the wagon before the first block.
 */
#include "processing/branch_drawer_route.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "branches/branch_lines.h"
#include "branches/tests/routes.h"
#include "processing/rail_wagon.h"

namespace orb {
namespace {

// A route of straight ordinates (ordinate = distance): A 0-0.1, 1П 0.1-1.0,
// 2П 1.0-1.03, 3П 1.03-1.5, B 1.5-1.7, 9П 1.7-2.2, C 2.2-2.3.
class BranchDrawerRouteTest : public ::testing::Test {
 protected:
  TORBBranches branches;
  TORBBranchDrawer drawer;
  // Binds to drawer on construction, so it must be declared after it.
  TBranchDrawerRoute route{drawer};
  TRailWagon wagon;
  std::unique_ptr<t_host2term> frame = std::make_unique<t_host2term>();
  // Path counter carried across frames: a frame ends at count + 576 and the next starts at count +
  // 600, keeping the spacing of 24 unbroken.
  std::int64_t count = 1000;

  void SetUp() override {
    // The loader supplies the branch data, so it is installed before a route is added and
    // selected. The three numbers are the ends of 1П, 2П and 3П.
    branches.OnLoadBranchData = [](TBranchLine& l) { test::FillStraightRoute(l, {1.0f, 1.03f, 1.5f}); };
    branches.AddRoute(TRouteParams{1, "A - C"});
    drawer.SetBranches(&branches);
    ASSERT_TRUE(branches.SelectRoute(0));
    wagon.SetRoute(&route);
    wagon.CalculateDistanceKoeff();
    wagon.Reset();
  }
  // One live frame: 24 path counts per sub-sample, about 20.6 m.
  void Feed(int index) {
    for (int i = 0; i < kSubSamples; ++i) frame->dsp_data.dsp_save.Imp_DP[i] = static_cast<std::uint32_t>(count + 24 * i);
    count += 24 * kSubSamples;
    frame->syn_data.Speed = 3000;
    frame->syn_data.State = 1;
    wagon.SetIndexes(0, index);
    wagon.PutData(*frame);
  }
};

TEST_F(BranchDrawerRouteTest, TheCarPositionModelDrivesTheTravel) {
  drawer.StartTravel();
  ASSERT_TRUE(drawer.Travel());
  std::vector<TRouteItemParams> items;
  std::vector<std::string> kilometres;
  bool signQueued = false;
  // The 2.3 km route takes about 112 frames of 20.6 m; the limit of 400 only keeps a travel that
  // never ends from hanging the test.
  for (int f = 0; f < 400 && drawer.Travel(); ++f) {
    Feed(f);
    // The position model moved the drawer and read the ordinates back.
    ASSERT_NEAR(wagon.FrameRouteDistance(), drawer.Distance(), 1e-5);
    // Sub-sample 24 is the last of the frame, so its ordinate is where the drawer now stands.
    ASSERT_NEAR(wagon.SampleRouteOrdinate(24), drawer.Ordin(), 1e-4);
    ASSERT_EQ(wagon.DirectOfMotion(), 1);
    // A joint detector finds the end of 1П 5 m early.
    if (!signQueued && drawer.Distance() >= 0.995) {
      TBoundEvent e;
      e.Distance = 0.995f;
      e.EvntType = bndtpJoint;
      e.Samples = 77;
      e.BlockNum = f;
      // One frame covers about 20.6 m, so the frame that first reaches 0.995 may already be past
      // the bound at 1.0. The event therefore has to be queued before TravelProc handles this
      // frame.
      route.AddBoundEvent(e);
      signQueued = true;
    }
    // Reading from item 0 each time still gives seven items without repeats, so the list holds
    // just those finished since the last report.
    if (drawer.TravelProc())
      for (int i = 0; i < drawer.RouteItems().Count(); ++i) items.push_back(drawer.RouteItems().Item(i));
    while (wagon.OrdinAxisALS().KMsCount() > 0) kilometres.push_back(wagon.OrdinAxisALS().FetchKM().GetValue());
  }
  EXPECT_FALSE(drawer.Travel());  // ended by itself past C
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.RouteParent->ObjName());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "1П", "2П", "3П", "B", "9П", "C"}));
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[1].BndType, bndtpJoint);
  EXPECT_EQ(items[1].BoundSamples, 77);
  // The bound is at 1.0 and the sign at 0.995, hence 0.005 km.
  EXPECT_NEAR(items[1].EndDistanceCorrect, 0.005, 1e-5);  // moved by the sign's distance from the bound
  EXPECT_EQ(items[2].OrdinJump, false);
  EXPECT_EQ(kilometres, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(route.OrdinString(ordntpSCB), drawer.OrdinString(ordntpSCB));
  // An ordinate type of 9 gives the same text as ordntpSCB.
  EXPECT_EQ(route.OrdinString(9), drawer.OrdinString(ordntpSCB));
}

TEST_F(BranchDrawerRouteTest, RecordedBlocksSetThePositionWithoutTravel) {
  drawer.SetDistance(0.5);
  wagon.Reset();
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < kSubSamples; ++i) frame->dsp_data.dsp_save.Imp_DP[i] = static_cast<std::uint32_t>(count + 24 * i);
    count += 24 * kSubSamples;
    frame->syn_data.State = 1;
    wagon.PutData(frame->dsp_data.dsp_save, frame->syn_data, frame->geo_data);
  }
  // CurrentWay counts from the Reset above, so the starting 0.5 is added. Three blocks cover at
  // most about 62 m, which stays inside 1П.
  EXPECT_NEAR(drawer.Distance(), 0.5 + wagon.CurrentWay(), 1e-6);
  EXPECT_EQ(branches.CurrentObject()->ObjName(), "1П");
  // StartTravel was not called, so no route items are produced.
  EXPECT_EQ(drawer.RouteItems().Count(), 0);
}

}  // namespace
}  // namespace orb
