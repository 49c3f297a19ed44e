#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"
#include "viewer/core/tests/opened_trip.h"

namespace orb {
namespace {

TEST(ViewerTripLoader, ARecordedTripOpensThroughTheFormAndIsSummarised) {
  testing::TempDir dir("viewer-loader");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  signals::Scenario sc;
  sc.Name = "viewer";
  sc.Duration = 30;
  sc.Speed = {{0, 60}};
  signals::ALSNSection a;
  a.From = -50;
  a.To = 600;
  a.Current = 3.0;
  sc.ALSN.push_back(a);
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
}

}  // namespace
}  // namespace orb
