/*
 * Checks the queue of bound events, the list of route items and the drawer's handling of both
 * kinds of add. Each event carries an id in Samples, which the queue leaves alone, so the order of
 * a queue can be read back as a list of ids and compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "branches/branch_lines_drawer.h"
#include "branches/branch_lines_events.h"
#include "platform/exception.h"

namespace orb {
namespace {

TBoundEvent At(float d, std::int64_t id = 0, TBlockBoundType t = bndtpJoint) {
  TBoundEvent e;
  e.Distance = d;
  e.Samples = id;
  e.EvntType = t;
  return e;
}

std::vector<std::int64_t> Ids(const TBoundEvents& q) {
  std::vector<std::int64_t> r;
  for (int i = 0; i < q.Count(); ++i) r.push_back(q.Event(i).Samples);
  return r;
}

// Both add methods must give one order, whichever end their names suggest: ids 3, 4 and 5 count as
// equal at 0.75 and stay as they arrived, between 0.5 and 1.0.
TEST(BoundEvents, KeptInDistanceOrderEqualDistancesInArrival) {
  for (bool first : {false, true}) {
    SCOPED_TRACE(first ? "AddFirst" : "AddLast");
    TBoundEvents q;
    auto add = [&](const TBoundEvent& e) { first ? q.AddFirstBoundEvent(e) : q.AddLastBoundEvent(e); };
    add(At(1.0f, 1));
    add(At(0.5f, 2));
    add(At(0.75f, 3));
    add(At(0.75f, 4));
    add(At(0.7500005f, 5));  // closer than the tolerance: equal
    add(At(0.2f, 6));
    EXPECT_EQ(Ids(q), (std::vector<std::int64_t>{6, 2, 3, 4, 5, 1}));
  }
}

TEST(BoundEvents, DueCountFetchAndRecount) {
  TBoundEvents q;
  q.SetCurrentDistance(1.0f);
  q.AddLastBoundEvent(At(0.9f, 1));
  q.AddLastBoundEvent(At(1.2f, 2));
  EXPECT_EQ(q.ActualEventCount(), 1);
  TBoundEvent e = At(-1, 99);
  // Fetching takes the event out and lowers the due count with it; the event at 1.2 is still ahead
  // of the car at 1.0 and stays queued.
  ASSERT_TRUE(q.FetchEvent(e));
  EXPECT_EQ(e.Samples, 1);
  EXPECT_EQ(q.ActualEventCount(), 0);
  e = At(-1, 99);
  EXPECT_FALSE(q.FetchEvent(e));
  EXPECT_EQ(e.Samples, 99);  // left as it was

  // An event at exactly the car's distance is due when added, not after a recount.
  q.AddLastBoundEvent(At(1.0f, 3));
  EXPECT_EQ(q.ActualEventCount(), 1);
  // A recount takes only events strictly behind the car, even when the distance is unchanged: 1.0
  // is not below 1.0, so the count drops to 0.
  q.SetCurrentDistance(1.0f);
  EXPECT_EQ(q.ActualEventCount(), 0);
  q.SetCurrentDistance(1.3f);
  EXPECT_EQ(q.ActualEventCount(), 2);

  // A correction moves the events and leaves the count to the next recount.
  q.CorrectEvents(-0.01);
  EXPECT_FLOAT_EQ(q.Event(0).Distance, 0.99f);
  EXPECT_FLOAT_EQ(q.Event(1).Distance, 1.19f);
  EXPECT_EQ(q.ActualEventCount(), 2);
  // After the shift 0.99 lies behind 1.0 and 1.19 ahead of it, which leaves one due.
  q.SetCurrentDistance(1.0f);
  EXPECT_EQ(q.ActualEventCount(), 1);

  // Clearing drops the events and the due count but keeps the car's distance.
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.ActualEventCount(), 0);
  EXPECT_FLOAT_EQ(q.CurrentDistance(), 1.0f);
  EXPECT_FALSE(q.FetchEvent(e));
}

TEST(RouteItems, CopiesAndIndexErrors) {
  TRouteItems items;
  TRouteItemParams p;
  p.BlockName = "x";
  items.AddItem(p);
  p.BlockName = "y";
  items.AddItem(p);
  TRouteItemParams out;
  items.GetItem(1, out);
  EXPECT_EQ(out.BlockName, "y");
  // With two items the valid indexes are 0 and 1, so the count itself is already out of range.
  EXPECT_THROW(items.GetItem(2, out), EListIndexError);
  EXPECT_THROW(items.GetItem(-1, out), EListIndexError);
  items.Clear();
  EXPECT_EQ(items.Count(), 0);
}

TEST(RouteItems, TextsAreCodePageShortStrings) {
  // Cyrillic letters survive the conversion, while a character the code page lacks becomes a
  // question mark.
  EXPECT_EQ(RouteItemText("РЦ \"1П\" ✓"), "РЦ \"1П\" ?");
  // The limit of 255 counts letters, not UTF-8 bytes: the expected text takes 510 bytes.
  std::string longText, expected;
  for (int i = 0; i < 300; ++i) longText += "ж";
  for (int i = 0; i < 255; ++i) expected += "ж";
  EXPECT_EQ(RouteItemText(longText), expected);
}

TEST(DrawerQueue, AddBoundEventMarksTheOperatorsSign) {
  TORBBranchDrawer drawer;
  // -1 stands for no operator's mark yet; a joint leaves it so, and only the bndtpCustom event
  // replaces it with its own distance.
  EXPECT_FLOAT_EQ(drawer.CustomLightDistance(), -1);
  drawer.AddBoundEvent(At(3.0f, 1, bndtpJoint));
  EXPECT_FLOAT_EQ(drawer.CustomLightDistance(), -1);
  drawer.AddBoundEvent(At(12.345f, 2, bndtpCustom));
  EXPECT_FLOAT_EQ(drawer.CustomLightDistance(), 12.345f);
  drawer.AddFirstBoundEvent(At(1.0f, 3));
  EXPECT_EQ(Ids(drawer.BoundEvents()), (std::vector<std::int64_t>{3, 1, 2}));
  drawer.CorrectEvents(0.5);
  EXPECT_FLOAT_EQ(drawer.BoundEvents().Event(0).Distance, 1.5f);
}

}  // namespace
}  // namespace orb
