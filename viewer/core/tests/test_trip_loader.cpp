#include <gtest/gtest.h>

#include <algorithm>

#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"
#include "viewer/core/tests/opened_trip.h"

namespace orb {
namespace {

TEST(ViewerTripLoader, ARecordedTripOpensThroughTheFormAndIsSummarised) {
  testing::TempDir dir("viewer-loader");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  signals::Scenario sc = signals::SteadyRun("viewer", 30);
  sc.ALSN.push_back({.From = -50, .To = 600, .Current = 3.0});
  testing::TripRecordingOptions o;
  o.Frames = 40;
  testing::RecordSyntheticTrip(sc, dir.Str("data/2025.01.15 10-00"), o);

  testing::OpenedTrip opened;
  ASSERT_TRUE(opened.Open(dir.Str("data")));
  EXPECT_EQ(opened.model.Loader()->DataBlocksCount(), 40);
  EXPECT_GT(opened.trip.DataPoint.size(), 0u);
  auto lines = TripSummary(opened.trip, *opened.model.Loader());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "Блоков данных: 40");
  // The clock: the recording's start plus the trip's own times.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Время: 15.01.2025 10:00:00 .. 10:00:17"), lines.end())
      << ::testing::PrintToString(lines);
  ASSERT_FALSE(opened.trip.Data.empty());
  EXPECT_NEAR(opened.trip.Data[0].Time, opened.trip.XAxis.back().Time, 1e-9);

  // The options' limits applied to the loaded trip: 3 A lies below a 5 A
  // minimum, and is within the limits again once they are put back.
  ASSERT_FALSE(opened.trip.Data.empty());
  EXPECT_FALSE(opened.trip.Data[0].ALSNFail.Contains(analysis::alsnerrCurrentBelow));
  opened.settings.MinLimitCurrentALSN = {5.f, 5.f, 5.f, 5.f};
  ASSERT_TRUE(ApplyFaultLimits(*opened.model.Loader(), opened.settings));
  EXPECT_TRUE(opened.trip.Data[0].ALSNFail.Contains(analysis::alsnerrCurrentBelow));
  opened.settings.MinLimitCurrentALSN = TViewerSettings{}.MinLimitCurrentALSN;
  ASSERT_TRUE(ApplyFaultLimits(*opened.model.Loader(), opened.settings));
  EXPECT_FALSE(opened.trip.Data[0].ALSNFail.Contains(analysis::alsnerrCurrentBelow));
}

}  // namespace
}  // namespace orb
