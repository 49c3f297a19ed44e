#include <gtest/gtest.h>

#include <algorithm>

#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"
#include "viewer/core/tests/opened_trip.h"

namespace orb {
namespace {

// A steady run of 40 frames with a 3 A ALSN code, recorded under Dir/data.
void RecordSteadyTrip(const testing::TempDir& Dir) {
  signals::Scenario sc = signals::SteadyRun("viewer", 30);
  sc.ALSN.push_back({.From = -50, .To = 600, .Current = 3.0});
  testing::TripRecordingOptions o;
  o.Frames = 40;
  testing::RecordSyntheticTrip(sc, Dir.Str("data/2025.01.15 10-00"), o);
}

TEST(ViewerTripLoader, ARecordedTripOpensThroughTheFormAndIsSummarised) {
  testing::TempDir dir("viewer-loader");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  RecordSteadyTrip(dir);

  testing::OpenedTrip opened;
  ASSERT_TRUE(opened.Open(dir.Str("data")));
  EXPECT_EQ(opened.model.Loader()->DataBlocksCount(), 40);
  EXPECT_GT(opened.trip.DataPoint.size(), 0u);
  auto lines = TripSummary(opened.trip, *opened.model.Loader());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "Блоков данных: 40");
  // Numbers as the user reads them: the decimal comma.
  const auto limits = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Ток", 0) == 0; });
  ASSERT_NE(limits, lines.end());
  EXPECT_NE(limits->find("3,"), std::string::npos) << *limits;
  EXPECT_EQ(limits->find('.'), std::string::npos) << *limits;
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

// The user's cancel, read by the loader at its next step: set while the
// recording files open, the load stops before the route is built; set while
// the route is built, it stops before the first rail circuit is loaded. The
// trip loaded before stays either way.
TEST(ViewerTripLoader, TheCancelFlagStopsTheLoadAfterTheFilesOrAfterTheRoute) {
  testing::TempDir dir("viewer-loader-cancel");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  RecordSteadyTrip(dir);
  const struct {
    const char* cancelAt;  // the status text that cancels; empty: the first poll
    bool routeBuilt;
  } cases[] = {{"", false}, {"Загрузка маршрута ...", true}};
  for (const auto& c : cases) {
    testing::OpenedTrip opened;
    std::vector<std::string> log;
    opened.model.LoaderFactory = MakeTripLoaderFactory(opened.settings, [&](const std::string& s) { log.push_back(s); });
    opened.model.OpenDataDirectory(dir.Str("data"));
    opened.model.SelectLine(0);
    std::string status;
    opened.model.ProcessEvents = [&] {
      if (!*c.cancelAt) opened.model.SetCancelLoading(true);
    };
    opened.model.ShowInfo = [&](const std::string& s) {
      status = s;
      if (s == c.cancelAt) opened.model.SetCancelLoading(true);
    };
    EXPECT_EQ(opened.model.Open(), TOpenResult::Cancelled) << c.cancelAt;
    EXPECT_TRUE(opened.model.CancelLoading());
    EXPECT_EQ(status, TTripOpenModel::CancelledText);
    const auto logged = [&](const std::string& Line) { return std::find(log.begin(), log.end(), Line) != log.end(); };
    EXPECT_EQ(logged("Загрузка информации о БУ и РЦ"), c.routeBuilt) << ::testing::PrintToString(log);
    EXPECT_FALSE(logged("Загрузка РЦ номер 0")) << ::testing::PrintToString(log);
    EXPECT_EQ(opened.model.Loader(), nullptr);
    EXPECT_TRUE(opened.trip.DataPoint.empty());
  }
}

}  // namespace
}  // namespace orb
