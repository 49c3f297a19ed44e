#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "analysis/load_from_orbbd.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "testing/temp_dir.h"
#include "testing/trips/junction_trip.h"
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

// Entries named as recordings that are no files (a named pipe, a folder):
// beside a recording, the load passes them over and its summary names them;
// alone, the trip is refused naming them, never "Файл пуст."; so is a folder
// without any recording.
TEST(ViewerTripLoader, EntriesNamedAsRecordingsThatAreNoFilesAreNamed) {
  testing::TempDir dir("viewer-loader-nonfiles");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  RecordSteadyTrip(dir);
  const std::string trip = dir.Str("data/2025.01.15 10-00");
  std::filesystem::create_directories(trip + "/z folder.orb");
  {
    testing::OpenedTrip opened;
    ASSERT_TRUE(opened.Open(dir.Str("data")));
    const auto lines = TripSummary(opened.trip, *opened.model.Loader());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Замечание: " + trip + "/z folder.orb не является файлом записи: это каталог"),
              lines.end())
        << ::testing::PrintToString(lines);
  }
  const std::string alone = dir.Str("alone/2025.01.16 10-00");
  std::filesystem::create_directories(alone + "/b.orb");
  ASSERT_EQ(::mkfifo((alone + "/a.orb").c_str(), 0600), 0);
  testing::OpenedTrip opened;
  opened.model.LoaderFactory = MakeTripLoaderFactory(opened.settings);
  opened.model.OpenDataDirectory(dir.Str("alone"));
  ASSERT_EQ(opened.model.Lines().size(), 1u);
  opened.model.SelectLine(0);
  EXPECT_FALSE(opened.model.OpenEnabled());
  EXPECT_EQ(opened.model.Preview().OpenRefusal,
            "Поездку открыть нельзя: a.orb не является файлом записи: это именованный канал");
  // The headless summary opens it all the same: the same words.
  EXPECT_EQ(opened.model.Open(), TOpenResult::Empty);
  ASSERT_GT(opened.prompts.Count(), 0u);
  EXPECT_EQ(opened.prompts.Last().text,
            "Поездку открыть нельзя: a.orb не является файлом записи: это именованный канал");
  // A folder without any recording is no trip: said so, not "Файл пуст.".
  std::filesystem::create_directories(dir.Str("empty/2025.01.17 10-00"));
  opened.model.OpenDataDirectory(dir.Str("empty"));
  ASSERT_EQ(opened.model.Lines().size(), 1u);
  opened.model.SelectLine(0);
  EXPECT_FALSE(opened.model.OpenEnabled());
  EXPECT_EQ(opened.model.Open(), TOpenResult::Empty);
  EXPECT_EQ(opened.prompts.Last().text, "Поездку открыть нельзя: в каталоге нет файлов записи поездки (*.orb)");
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

// The session file the trip-open form read for its preview is not read
// again by the load while it stays as it was: the trip loads as from the
// file. Written again between the selection and the load (the form's
// restore, another program), the file is read anew.
TEST(ViewerTripLoader, TheSessionReadForThePreviewServesTheLoadUntilItsFileChanges) {
  RegisterRailObjectClasses();
  testing::TempDir dir("viewer-loader-session");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  testing::ScopedEnv cache("XDG_CACHE_HOME", dir.Str("cache"));
  const std::string folder = dir.Str("data/2025.01.15 10-00 (Узел)");
  const testing::JunctionTrip junction(folder);
  const std::string session = folder + "/Узел.orbsn";
  auto names = [](const analysis::TInfoDB& Trip) {
    std::vector<std::string> r;
    for (const analysis::TNumObj& n : Trip.NumObj) r.push_back(n.ParentName);
    return r;
  };
  // The trip as the loader reads it from its files alone.
  analysis::TInfoDB direct;
  analysis::OpenTripFolder(direct, folder);
  ASSERT_FALSE(direct.SessionRead);
  analysis::TStreamORBBD loader(direct, analysis::TLoaderSettings{});
  loader.Execute(false);
  ASSERT_EQ(names(direct), junction.ResultNames);

  for (const bool rewritten : {false, true}) {
    testing::OpenedTrip opened;
    opened.model.LoaderFactory = MakeTripLoaderFactory(opened.settings);
    opened.model.OpenDataDirectory(dir.Str("data"));
    opened.model.SelectLine(0);
    ASSERT_TRUE(opened.model.Preview().SessionRead) << rewritten;
    if (rewritten) {
      // The last result's input current changed in the file after the
      // preview read it.
      std::unique_ptr<TBranchLine> line(dynamic_cast<TBranchLine*>(ReadComponentFromTextFile(session)));
      ASSERT_TRUE(line);
      TBlockResults* last = line->GetBlockResult(line->BlockResultsCount() - 1);
      last->Params().IinALSN = 7.5f;
      last->ParamsToParamsList();
      line->SaveToFile(session);
    }
    ASSERT_EQ(opened.model.Open(), TOpenResult::Loaded) << rewritten;
    EXPECT_EQ(names(opened.trip), junction.ResultNames) << rewritten;
    ASSERT_FALSE(opened.trip.ArrObj.empty());
    EXPECT_EQ(opened.trip.ArrObj.back().IinALSN, rewritten ? 7.5f : direct.ArrObj.back().IinALSN);
    // Handed over: neither the form nor the loaded trip keeps it.
    EXPECT_FALSE(opened.model.Preview().SessionRead);
    EXPECT_FALSE(opened.trip.SessionRead);
    // The entries lie where the file puts them.
    ASSERT_EQ(opened.trip.Count, direct.Count) << rewritten;
    for (std::size_t i = 0; i < direct.Data.size(); ++i) {
      EXPECT_EQ(opened.trip.Data[i].Dist, direct.Data[i].Dist) << i;
      EXPECT_EQ(opened.trip.Data[i].OrdP, direct.Data[i].OrdP) << i;
      EXPECT_EQ(opened.trip.Data[i].DataPointEnd, direct.Data[i].DataPointEnd) << i;
    }
  }
}

}  // namespace
}  // namespace orb
