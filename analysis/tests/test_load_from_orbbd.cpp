// The trip loader on trips recorded from the signal synthesis: what the
// records hold after a load, the fault search run again, cancel, and
// damaged or empty trip folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/load_from_orbbd.h"
#include "database/trip_files.h"
#include "model/rail_objects.h"
#include "model/rail_objects_streams.h"
#include "platform/component_stream.h"
#include "media/orb_markers.h"
#include "testing/temp_dir.h"
#include "testing/trips/junction_trip.h"
#include "testing/trips/loaded_trip.h"

namespace orb::analysis {
namespace {

namespace fs = std::filesystem;

struct ScriptedHost : ILoaderHost {
  std::vector<std::string> log;
  std::vector<int> positions;
  std::string enHeader;
  int coilSet = -1;
  int cancelAfterAsks = -1;  // -1: never
  int asks = 0;
  int markersFilled = 0;
  void Progress(const std::string&, int Position) override { positions.push_back(Position); }
  bool CancelRequested() override { return cancelAfterAsks >= 0 && ++asks > cancelAfterAsks; }
  void Log(const std::string& Line) override { log.push_back(Line); }
  void SetCoilSetButton(int c) override { coilSet = c; }
  void SetENHeader(const std::string& s) override { enHeader = s; }
  void FillMarkersGrid() override { ++markersFilled; }
};

// 70 s at 60 km/h: ALSN З КПТ 5 on 25 Hz with a current fall at 600 m, ALS-EN
// throughout, two tonal circuits, two magnetised spots.
signals::Scenario LoaderRun() {
  signals::Scenario sc;
  sc.Name = "loader";
  sc.Duration = 70;
  sc.Speed = {{0, 60}};
  sc.ALSN.push_back({.From = -50, .To = 600, .Current = 3.0});
  sc.ALSN.push_back({.From = 600, .To = 1300, .Current = 1.0});  // below the 1.4 A of autonomous traction
  sc.ALSEN.push_back({-50, 1300, 0x2A, 0.5, signals::kALSENCarrierHz});
  sc.Tonal.push_back({.From = 200, .To = 500, .CarrierHz = 420});
  sc.Tonal.push_back({.From = 500, .To = 800, .CarrierHz = 480, .ModulationHz = 12});
  sc.Magnets.push_back({300, 0.5, true, true, 400, -300, 200});
  sc.Magnets.push_back({900, 0.5, true, false, 600, 0, 0});
  return sc;
}

testing::TripRecordingOptions FramesOnly(std::int64_t n) {
  testing::TripRecordingOptions o;
  o.Frames = n;
  return o;
}

struct Loaded : testing::LoadedTrip {
  ScriptedHost host;

  explicit Loaded(const signals::Scenario& sc, const testing::TripRecordingOptions& o = {}, bool execute = true)
      : LoadedTrip(sc, "orb-trip", "trip", o) {
    Open(execute);
  }
  // The loader goes before the host it reports to.
  ~Loaded() { loader.reset(); }
  void Open(bool execute = true) { Load(&host, execute); }
};

TEST(TripLoader, EmptyRouteTripGivesItsPointsOnOneEntry) {
  const signals::Scenario sc = LoaderRun();
  Loaded l(sc);
  TInfoDB& t = l.trip;
  ASSERT_FALSE(l.loader->Cancelled());
  EXPECT_TRUE(t.SnFileName.empty());
  ASSERT_EQ(t.Count, 1);
  ASSERT_EQ(t.NumObj.size(), 1u);
  EXPECT_EQ(t.Data[0].BeginBlockNumber, 0);
  EXPECT_EQ(t.Data[0].EndBlockNumber, l.rec.Blocks - 1);
  const double runKm = 70 * 60 / 3600.0;
  EXPECT_NEAR(t.ArrObj[0].EndDistance, runKm, 0.02);
  EXPECT_EQ(t.XAxis.size(), static_cast<std::size_t>(l.rec.Blocks * kSubSamples));
  for (std::size_t k = 1; k < t.XAxis.size(); ++k) ASSERT_GE(t.XAxis[k].Time, t.XAxis[k - 1].Time) << k;

  // ALSN: green points at 3 A before 600 m, 1 A after; every point has
  // ALS-EN points of code $2A attached.
  ASSERT_GT(t.DataPoint.size(), 30u);
  for (const TDataPoint& p : t.DataPoint) {
    EXPECT_EQ(p.ALSN.Code, C_GREEN);
    EXPECT_EQ(p.ALSN.FrTp, 25);
    EXPECT_EQ(p.ALSN.KPT, 5);
    if (p.KPIDist < 0.58) {
      EXPECT_NEAR(p.ALSN.Curr, 3.0, 0.03) << p.KPIDist;
    } else if (p.KPIDist > 0.62) {
      EXPECT_NEAR(p.ALSN.Curr, 1.0, 0.03) << p.KPIDist;
    }
  }
  // The loader's summary: the calibration of the last ALSN point, the trip's files there.
  EXPECT_EQ(l.loader->KcalALSN(), t.DataPoint.back().ALSN.Kcal);
  EXPECT_GT(l.loader->KcalALSN(), 0);
  EXPECT_TRUE(l.loader->RawFileExists());
  EXPECT_EQ(l.loader->BeginTime(), 0);
  ASSERT_GT(t.ALSEN.size(), t.DataPoint.size());
  for (const TALSEN& e : t.ALSEN) {
    EXPECT_EQ(e.DeCode.Code, "$2A");
    EXPECT_TRUE(e.DeCode.Decod);
    EXPECT_EQ(e.DeCode.K1, "2");
    EXPECT_EQ(e.DeCode.K2, "A");
    ASSERT_GE(e.ALSNIND, 0);
    const TDataPoint& owner = t.DataPoint[static_cast<std::size_t>(e.ALSNIND)];
    const int self = static_cast<int>(&e - t.ALSEN.data());
    EXPECT_TRUE(owner.ALSENBGN <= self && self <= owner.ALSENEND);
  }
  EXPECT_NEAR(l.loader->MaxCurrALSN(), 3.0, 0.05);
  EXPECT_NEAR(l.loader->MaxSpeed() * 3.6, 60, 1);

  // Two tonal circuits detected, near their ends; frames for every block.
  ASSERT_EQ(t.TG.size(), 2u);
  EXPECT_EQ(t.TG[0].Code, "420/8");
  EXPECT_EQ(t.TG[1].Code, "480/12");
  EXPECT_FALSE(t.TRCArr[0].empty());

  // Magnetic points: the spots stand out where they lie.
  ASSERT_FALSE(t.DMPPointsR.empty());
  auto peakAt = [](const std::vector<TPointDMP>& pts, double km) {
    float best = 0;
    for (const TPointDMP& p : pts) {
      if (std::fabs(p.Distance - km) < 0.01) best = std::max(best, p.Magn);
    }
    return best;
  };
  EXPECT_GT(peakAt(t.DMPPointsR, 0.3), 1.0f);
  EXPECT_GT(peakAt(t.DMPPointsL, 0.3), 1.0f);
  EXPECT_GT(peakAt(t.DMPPointsR, 0.9), 1.0f);
  EXPECT_LT(peakAt(t.DMPPointsL, 0.9), 0.2f);

  // Point ranges and the fault search: the entry holds every point; the
  // current below the autonomous limit is flagged.
  EXPECT_TRUE(TrackCircuitHasData(t, 0));
  EXPECT_EQ(t.Data[0].DataPointEnd, static_cast<int>(t.DataPoint.size()) - 1);
  EXPECT_TRUE(t.Data[0].ALSNFail.Contains(alsnerrCurrentBelow));
  EXPECT_FALSE(t.Data[0].ALSNFail.Contains(alsnerrCode));
  EXPECT_GT(t.Data[0].TimeParam.Int1AverGr, 0);
  EXPECT_GT(t.Data[0].MagnetParams.MaxMagnR, 1.0f);

  // Host: the coil set, the ALS-EN caption, progress, the markers grid.
  EXPECT_EQ(l.host.coilSet, 0);
  EXPECT_EQ(l.host.enHeader, "Параметры сигнала АЛС-ЕН (Москва - СПб)");
  EXPECT_FALSE(l.host.positions.empty());
  EXPECT_EQ(l.host.markersFilled, 1);
}

TEST(TripLoader, FaultSearchGivesTheSameResultWhenRunAgain) {
  Loaded l(LoaderRun());
  auto snapshot = [&] {
    std::vector<std::int64_t> v;
    for (const TData& d : l.trip.Data) {
      v.insert(v.end(), {d.DataPointBegin, d.DataPointEnd, d.DataPointBeginEN, d.DataPointEndEN, d.ALSNFail.Bits(),
                         d.ALSENFail.Bits(), d.TimeParam.Int1AverGr});
    }
    for (const TDataPoint& p : l.trip.DataPoint) v.push_back(p.Wrong * 256 + p.ALSNErr.Bits());
    return v;
  };
  const auto first = snapshot();
  l.loader->UpdateRCFailAndAVG();
  l.loader->UpdateRCFailAndAVG();
  EXPECT_EQ(snapshot(), first);
  // New limits: the 1 A stretch is no longer below the limit; the old limits
  // give the old flags back.
  const TFaultLimits old = TLoaderSettings{}.Limits;  // what the trip was loaded with
  TFaultLimits lower = old;
  lower.MinLimitCurrentALSN = {0.5f, 0.5f, 0.5f, 0.5f};
  l.loader->SetFaultLimits(lower);
  l.loader->UpdateRCFailAndAVG();
  EXPECT_FALSE(l.trip.Data[0].ALSNFail.Contains(alsnerrCurrentBelow));
  l.loader->SetFaultLimits(old);
  l.loader->UpdateRCFailAndAVG();
  EXPECT_EQ(snapshot(), first);
  // A second load of the other coil set replaces everything.
  const std::size_t points = l.trip.DataPoint.size();
  l.loader->SetChannel(1);
  l.loader->Execute(true);
  EXPECT_EQ(l.loader->Channel(), 1);
  EXPECT_LT(l.trip.DataPoint.size(), points);  // the second coil hears no ALSN in this run
}

TEST(TripLoader, ReadBlockWindows) {
  Loaded l(LoaderRun(), FramesOnly(40));
  TInfoDB& t = l.trip;
  ASSERT_GT(t.DataPoint.size(), 3u);
  auto atBlock = [&](std::int32_t block) {
    for (std::size_t j = 0; j < t.DataPoint.size(); ++j) {
      if (t.DataPoint[j].BlockNumber >= block) return static_cast<int>(j);
    }
    return -1;
  };
  const int mid = atBlock(20);
  ASSERT_GE(mid, 0);
  const auto blk = t.DataPoint[static_cast<std::size_t>(mid)].BlockNumber;
  EXPECT_EQ(l.loader->ReadBlock({0, mid}).size(), 9000u);
  EXPECT_EQ(l.loader->ReadBlockBPF({0, mid}).size(), 72000u);
  // Near the start only the blocks the trip has.
  const std::int32_t first = t.DataPoint[0].BlockNumber;
  EXPECT_EQ(l.loader->ReadBlock({0, 0}).size(), static_cast<std::size_t>(1500 * std::min(first + 1, 6)));
  // Bad positions read nothing.
  EXPECT_TRUE(l.loader->ReadBlock({5, mid}).empty());
  EXPECT_TRUE(l.loader->ReadBlock({0, 100000}).empty());
  // The filtered signal stays within the raw signal's range.
  for (double v : l.loader->ReadBlock({0, mid})) EXPECT_LT(std::fabs(v), 40000.0);
  (void)blk;
}

TEST(TripLoader, OldRecordingsTurnBlockLabelsIntoMarkers) {
  testing::TripRecordingOptions o;
  o.Frames = 20;
  o.Markers = {{10, "7"}, {15, "светофор"}};
  Loaded l(LoaderRun(), o);
  ASSERT_TRUE(l.trip.Markers);
  ASSERT_EQ(l.trip.Markers->MarkersCount(), 2);
  EXPECT_NEAR(l.trip.Markers->GetMarker(0).TripTime * 86400.0, 10 * 0.448, 1e-6);
  EXPECT_EQ(l.trip.Markers->GetMarker(1).Text, "светофор");
  // Opened again, the folder has its marker table: the labels are not added twice.
  l.Open();
  EXPECT_EQ(l.trip.Markers->MarkersCount(), 2);
}

TEST(TripLoader, CancelStopsBeforeTheDetectors) {
  testing::TempDir dir{"orb-trip"};
  testing::RecordSyntheticTrip(LoaderRun(), dir.Str("trip"), FramesOnly(10));
  for (int asks : {0, 1, 2}) {
    TInfoDB trip;
    OpenTripFolder(trip, dir.Str("trip"));
    ScriptedHost host;
    host.cancelAfterAsks = asks;
    TStreamORBBD loader(trip, TLoaderSettings{}, &host);
    if (loader.Cancelled()) {
      loader.Execute(false);  // does nothing
      EXPECT_TRUE(trip.DataPoint.empty());
    }
  }
}

TEST(TripLoader, DamagedAndEmptyTripsLoadAsFarAsTheyCan) {
  // An empty folder: one entry of length 0 at the start ordinate.
  {
    testing::TempDir dir{"orb-trip"};
    fs::create_directories(dir / "empty");
    TInfoDB trip;
    OpenTripFolder(trip, dir.Str("empty"));
    TStreamORBBD loader(trip, TLoaderSettings{}, nullptr);
    loader.Execute(false);
    ASSERT_EQ(trip.Count, 1);
    EXPECT_EQ(trip.ArrObj[0].EndDistance, 0.0f);
    EXPECT_TRUE(trip.DataPoint.empty());
  }
  // A cut last block: the blocks before it load, with a note.
  {
    Loaded l(LoaderRun(), FramesOnly(20), false);
    const fs::path file = l.dir / "trip" / l.rec.Files[0];
    fs::resize_file(file, fs::file_size(file) - 1000);
    l.Open();
    EXPECT_EQ(l.trip.Data[0].EndBlockNumber, 18);
    EXPECT_FALSE(l.loader->Notes().empty());
    EXPECT_FALSE(l.trip.DataPoint.empty());
  }
  // A file that is no recording at all beside a good one: the good one
  // loads, the load log names the other.
  {
    Loaded l(LoaderRun(), FramesOnly(10), false);
    testing::WriteFileBytes(l.dir / "trip" / "zz.orb", std::string(100, 'x'));
    l.Open();
    EXPECT_EQ(l.trip.Data[0].EndBlockNumber, 9);
    ASSERT_FALSE(l.loader->Notes().empty());
    EXPECT_NE(l.loader->Notes().back().find("zz.orb"), std::string::npos) << l.loader->Notes().back();
  }
  // An edited markers table: a marker far beyond the trip's time (its ten
  // blocks last 4,48 s) is left out with a note naming it; an empty last line
  // is no marker and no note.
  {
    Loaded l(LoaderRun(), FramesOnly(10), false);
    for (const auto& e : fs::directory_iterator(l.dir / "trip"))
      if (e.path().extension() == ".orbmrkrs") fs::remove(e.path());
    testing::WriteFileBytes(l.dir / "trip" / "t.orbmrkrs",
                            "TripTime;Time;Text;Sound;SoundLen\r0,00001;45000;in;;0\r1e300;45000;far;;0\r"
                            "-0,5;45000;before;;0\r\r");
    l.Open();
    ASSERT_EQ(l.trip.Markers->MarkersCount(), 1);
    EXPECT_EQ(l.trip.Markers->GetMarker(0).Text, "in");
    std::vector<std::string> skipped;
    for (const std::string& n : l.loader->Notes())
      if (n.find("пропущена") != std::string::npos) skipped.push_back(n);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_NE(skipped[0].find("before"), std::string::npos) << skipped[0];
    EXPECT_NE(skipped[1].find("far"), std::string::npos) << skipped[1];
  }
  // Only such files: a clear error, nothing loaded.
  {
    testing::TempDir dir{"orb-trip"};
    fs::create_directories(dir / "trip");
    testing::WriteFileBytes(dir / "trip" / "zz.orb", std::string(100, 'x'));
    TInfoDB trip;
    OpenTripFolder(trip, dir.Str("trip"));
    EXPECT_THROW(TStreamORBBD(trip, TLoaderSettings{}, nullptr), EORBFileError);
  }
}

// A second copy of the recording beside it (a file manager's copy, and one
// cut short): its blocks are not loaded twice, and the load says which file
// it left out.
TEST(TripLoader, ASecondCopyOfTheRecordingIsLeftOutWithANote) {
  testing::TempDir dir{"orb-trip"};
  const std::string folder = dir.Str("trip");
  const testing::RecordedTrip rec = testing::RecordSyntheticTrip(LoaderRun(), folder, FramesOnly(30));
  fs::path recording;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".orb") recording = e.path();
  ASSERT_FALSE(recording.empty());
  fs::copy_file(recording, fs::path(folder) / ("Копия " + recording.filename().string()));
  const std::string bytes = testing::ReadFileBytes(recording);
  testing::WriteFileBytes(fs::path(folder) / "cut.orb", bytes.substr(0, bytes.size() - 3 * (bytes.size() / 40)));
  TInfoDB trip;
  OpenTripFolder(trip, folder);
  TStreamORBBD loader(trip, TLoaderSettings{});
  loader.Execute(false);
  EXPECT_EQ(loader.Files()->FilesCount(), 1);
  EXPECT_EQ(loader.Files()->DataBlocksCount(), rec.Blocks);
  ASSERT_EQ(trip.Count, 1);
  EXPECT_EQ(trip.Data[0].EndBlockNumber, rec.Blocks - 1);
  int copies = 0;
  for (const std::string& n : loader.Notes()) copies += n.find("копия записи") != std::string::npos;
  EXPECT_EQ(copies, 2);
}

// A FIFO or a folder named as the session is a damaged session: the trip is
// read with its session rebuilt in a copy under the user's cache (from the
// session's copy and the results), the load says so naming the entry, the
// entry stays as it was (a FIFO never opened) and nothing is made in its
// place, whether the trip may be written or not.
TEST(TripLoader, ASessionThatIsNoRegularFileIsADamagedSessionRebuiltElsewhere) {
  RegisterRailObjectClasses();
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    testing::TempDir dir{"orb-trip"};
    const std::string folder = dir.Str("trip");
    testing::RecordSyntheticTrip(LoaderRun(), folder, FramesOnly(20));
    TBranchLine copy(nullptr);
    testing::SaveSessionCopy(copy, folder, {0.3f, 0.6f});
    testing::ScopedEnv cache("XDG_CACHE_HOME", dir.Str("cache"));
    const fs::path entry = fs::path(folder) / "0,000 - 1,000.orbsn";
    if (fifo) {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    } else {
      fs::create_directories(entry);
    }
    for (bool readOnly : {false, true}) {
      TInfoDB trip;
      OpenTripFolder(trip, folder, readOnly);
      EXPECT_EQ(trip.SnFileName.rfind(dir.Str("cache"), 0), 0u) << trip.SnFileName;
      ScriptedHost host;
      TStreamORBBD loader(trip, TLoaderSettings{}, &host);
      loader.Execute(false);
      EXPECT_EQ(loader.Files()->DataBlocksCount(), 20);
      std::unique_ptr<TBranchLine> read(dynamic_cast<TBranchLine*>(ReadComponentFromTextFile(trip.SnFileName)));
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->BlockResultsCount(), 2);
      ASSERT_FALSE(loader.Notes().empty());
      EXPECT_NE(loader.Notes().front().find("пуст или повреждён"), std::string::npos) << loader.Notes().front();
      EXPECT_NE(loader.Notes().front().find(entry.string()), std::string::npos) << loader.Notes().front();
      EXPECT_TRUE(fifo ? fs::is_fifo(entry) : fs::is_directory(entry));
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".orbsn"); }), 1);
  }
}

TEST(TripLoader, ATripThatMustNotBeWrittenGetsItsSessionInMemory) {
  RegisterRailObjectClasses();
  testing::TempDir dir{"orb-trip"};
  const std::string folder = dir.Str("trip");
  testing::RecordSyntheticTrip(LoaderRun(), folder, FramesOnly(20));
  // A capture killed before it stopped: the session's copy and one result, no session file.
  TBranchLine copy(nullptr);
  testing::SaveSessionCopy(copy, folder, {0.3f});
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  testing::ScopedEnv cache("XDG_CACHE_HOME", dir.Str("cache"));

  TInfoDB trip;
  OpenTripFolder(trip, folder, true);
  TLoaderSettings settings;
  settings.ReadOnly = true;
  ScriptedHost host;
  TStreamORBBD loader(trip, settings, &host);
  loader.Execute(false);
  EXPECT_EQ(listing(), before);
  // The session was repaired in the user's cache and loaded from there.
  EXPECT_EQ(trip.SnFileName.rfind(dir.Str("cache"), 0), 0u) << trip.SnFileName;
  EXPECT_EQ(fs::path(trip.SnFileName).filename(), "0,000 - 1,000.orbsn");
  EXPECT_EQ(trip.SessName, "0,000 - 1,000");
  ASSERT_FALSE(loader.Notes().empty());
  EXPECT_NE(loader.Notes().front().find("копии"), std::string::npos) << loader.Notes().front();
  EXPECT_FALSE(loader.Cancelled());

  // Opened where it may be written, the session file is made in the trip again.
  TInfoDB writable;
  OpenTripFolder(writable, folder);
  EXPECT_EQ(writable.SnFileName, "0,000 - 1,000.orbsn");
  EXPECT_TRUE(fs::exists(folder + "/0,000 - 1,000.orbsn"));
}

// A capture whose session writes failed after its start (a full disk) while
// its results were still saved beside it: the trip opens with every result,
// its session rebuilt from them in the user's cache; the session file in the
// trip stays as it was, also where the trip may be written.
TEST(TripLoader, ASessionOlderThanTheResultsSavedBesideItIsRebuiltFromThem) {
  RegisterRailObjectClasses();
  testing::TempDir dir{"orb-trip"};
  const std::string folder = dir.Str("trip");
  const std::string session = "0,000 - 1,000.orbsn";
  testing::RecordSyntheticTrip(LoaderRun(), folder, FramesOnly(20));
  TBranchLine copy(nullptr);
  testing::SaveSessionCopy(copy, folder);
  copy.SaveToFile(folder + "/" + session);  // as written at the start, never again
  fs::last_write_time(folder + "/" + session, fs::file_time_type::clock::now() - std::chrono::hours(1));
  testing::SaveBlockResults(copy, folder, {0.3f, 0.6f, 0.9f});
  auto resultsOf = [](const std::string& file) {
    std::unique_ptr<TBranchLine> s(dynamic_cast<TBranchLine*>(ReadComponentFromTextFile(file)));
    return s ? s->BlockResultsCount() : -1;
  };
  testing::ScopedEnv cache("XDG_CACHE_HOME", dir.Str("cache"));
  TInfoDB readOnly;
  OpenTripFolder(readOnly, folder, true);
  EXPECT_EQ(readOnly.SnFileName.rfind(dir.Str("cache"), 0), 0u) << readOnly.SnFileName;
  EXPECT_EQ(resultsOf(readOnly.SnFileName), 3);
  EXPECT_EQ(resultsOf(folder + "/" + session), 0);

  const std::string written = testing::ReadFileBytes(fs::path(folder) / session);
  TInfoDB writable;
  OpenTripFolder(writable, folder);
  EXPECT_EQ(writable.SnFileName.rfind(dir.Str("cache"), 0), 0u) << writable.SnFileName;
  EXPECT_EQ(resultsOf(writable.SnFileName), 3);
  EXPECT_EQ(testing::ReadFileBytes(fs::path(folder) / session), written);
  // The load says where its session came from, and not that the trip could
  // not be written.
  ScriptedHost host;
  TStreamORBBD loader(writable, TLoaderSettings{}, &host);
  ASSERT_FALSE(loader.Notes().empty());
  EXPECT_EQ(loader.Notes().front(), "Сеанс восстановлен в копии " + writable.SnFileName);

  // A session with all its results is opened as it is, however new a result
  // file looks (touched, copied back), and a stray copy of a result beside
  // them is no result of the trip.
  fs::copy_file(writable.SnFileName, fs::path(folder) / session, fs::copy_options::overwrite_existing);
  fs::last_write_time(folder + "/" + session, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const std::string first = TTripFiles::ResultFiles(folder).front();
  fs::copy_file(fs::path(folder) / "ORBResults" / first, fs::path(folder) / "ORBResults" / ("Копия " + first));
  EXPECT_EQ(TTripFiles::ResultFiles(folder).size(), 3u);
  EXPECT_EQ(TTripFiles::StrayResultFiles(folder), std::vector<std::string>{"Копия " + first});
  TInfoDB again;
  OpenTripFolder(again, folder);
  EXPECT_EQ(again.SnFileName, session);
}

// An empty or damaged session file, newer than the results: the trip is read
// as one without a session, from the session's copy and the results (every
// result comes), the load says so, and the damaged file stays as it was.
TEST(TripLoader, AnEmptyOrDamagedSessionIsReadFromItsCopyAndTheResults) {
  RegisterRailObjectClasses();
  const std::string session = "0,000 - 1,000.orbsn";
  for (const std::string& damage : {std::string(), std::string("\x01\x02garbage\xFF", 11)}) {
    SCOPED_TRACE(damage.empty() ? "empty" : "damaged");
    testing::TempDir dir{"orb-trip"};
    const std::string folder = dir.Str("trip");
    testing::RecordSyntheticTrip(LoaderRun(), folder, FramesOnly(20));
    TBranchLine copy(nullptr);
    testing::SaveSessionCopy(copy, folder, {0.3f, 0.6f});
    testing::WriteFileBytes(fs::path(folder) / session, std::string_view(damage));
    testing::ScopedEnv cache("XDG_CACHE_HOME", dir.Str("cache"));
    TInfoDB trip;
    OpenTripFolder(trip, folder);
    EXPECT_EQ(trip.SnFileName.rfind(dir.Str("cache"), 0), 0u) << trip.SnFileName;
    std::unique_ptr<TBranchLine> read(dynamic_cast<TBranchLine*>(ReadComponentFromTextFile(trip.SnFileName)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->BlockResultsCount(), 2);
    ScriptedHost host;
    TStreamORBBD loader(trip, TLoaderSettings{}, &host);
    ASSERT_FALSE(loader.Notes().empty());
    EXPECT_NE(loader.Notes().front().find("пуст или повреждён"), std::string::npos) << loader.Notes().front();
    EXPECT_NE(loader.Notes().front().find(session), std::string::npos) << loader.Notes().front();
    EXPECT_EQ(testing::ReadFileBytes(fs::path(folder) / session), damage);
  }
}

// A session on a route whose ordinates rise, jump and fall, with distances
// the car's counts cover only in part, a break between two recording files
// and results that carry their start as the time of day.
TEST(TripLoader, SessionEntriesTakeTheirOwnDistancePerCountAndTheRouteOrdinates) {
  testing::TempDir dir{"orb-junction"};
  const testing::JunctionTrip j(dir.Str("trip"));
  TInfoDB trip;
  OpenTripFolder(trip, dir.Str("trip"));
  ASSERT_FALSE(trip.SnFileName.empty());
  auto loader = std::make_unique<TStreamORBBD>(trip, TLoaderSettings{});
  loader->Execute(false);
  ASSERT_GE(trip.Count, 7);

  int results = 0, breaks = 0;
  for (int i = 0; i < trip.Count; ++i) {
    const TData& d = trip.Data[static_cast<std::size_t>(i)];
    const TBlockResultsParams& a = trip.ArrObj[static_cast<std::size_t>(i)];
    if (d.RouteBreak) {
      ++breaks;
      continue;
    }
    if (d.BlockResNumber < 0 || a.BlockResKey == -1) continue;
    ++results;
    // The last block read lies at the entry's end: the entry's own distance
    // per count, not the car's.
    EXPECT_NEAR(d.Dist, a.EndDistance, 2.5 * testing::JunctionTrip::kBlockKm * testing::JunctionTrip::kStretch) << i;
    // Times count from the trip's start; the km-picket texts carry ",".
    EXPECT_GT(d.Time, 0) << i;
    EXPECT_LT(d.Time * 86400, 0.448 * static_cast<double>(j.rec.Blocks) + 1) << i;
    EXPECT_NE(d.OrdP.find(','), std::string::npos) << d.OrdP;
    // The texts are those of the last block's ordinates.
    EXPECT_EQ(d.OrdP, FormatOrdinateKMPK(d.Ord, "", "", ",")) << i;
    EXPECT_EQ(d.KPIOrdP, FormatOrdinateKMPK(d.KPIOrd, "", "", ",")) << i;
  }
  EXPECT_EQ(results, 6);
  // The time-of-day start of C's result after the second file began.
  EXPECT_EQ(breaks, 1);

  // The ordinates of the route itself: rising on the first haul, falling
  // on the second, and the viewer's ordinate of a distance is the route's.
  ASSERT_TRUE(trip.DistanceToOrdin);
  EXPECT_NEAR(trip.DistanceToOrdin(0.0), 10.2, 0.01);
  EXPECT_NEAR(trip.DistanceToOrdin(j.RouteLength), 4.6, 0.01);
  for (const TDataPoint& p : trip.DataPoint) {
    EXPECT_NEAR(p.Ord, trip.DistanceToOrdin(p.Dist), 0.002) << p.Dist;
    // Decoded points with ",", the two points across the break with "км".
    EXPECT_NE(p.OrdP.find(p.ALSN.FrTp != 0 ? "," : "км"), std::string::npos) << p.OrdP;
  }
  EXPECT_EQ(trip.OrdinText(12.345, 1), "13км,4пк+45м");

  // The full name of a result is its parents' chain; the circuit's block
  // section carries its signal's offset.
  bool circuit = false;
  for (const TNumObj& o : trip.NumObj) {
    if (o.NameRC != "1П") continue;
    circuit = true;
    EXPECT_EQ(o.FullName.rfind("A - B", 0), 0u) << o.FullName;
    EXPECT_NE(o.FullName.find("1П"), std::string::npos) << o.FullName;
    EXPECT_EQ(o.SignalOffset, 50);
  }
  EXPECT_TRUE(circuit);

  // The loader gone, the trip keeps no link to its route.
  loader.reset();
  EXPECT_FALSE(trip.DistanceToOrdin);
  EXPECT_FALSE(trip.OrdinText);
}

TEST(TripLoaderSetUp, ItemStartTimes) {
  const TDateTime day = EncodeDateTime(2025, 1, 15, 10, 0, 0, 0);
  struct Case {
    const char* text;
    bool ok;
    TDateTime want;
  } cases[] = {
      {"15.01.2025 10:01:02", true, EncodeDateTime(2025, 1, 15, 10, 1, 2, 0)},
      {"09:31:00", true, EncodeDateTime(2025, 1, 15, 9, 31, 0, 0)},
      {"09:31", true, EncodeDateTime(2025, 1, 15, 9, 31, 0, 0)},
      {"25:00:00", false, 0},
      {"", false, 0},
      {"9.31", false, 0},
  };
  for (const Case& c : cases) {
    TDateTime t = 0;
    EXPECT_EQ(ItemStartTime(c.text, day + 0.3, t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(t, c.want, 1e-9) << c.text;
    }
  }
}

TEST(TripLoaderSetUp, WagonKindDecimationAndCaption) {
  for (auto [in, out] : std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{
           {7, 1}, {100, 100}, {2, 2}, {0, 0}, {3, 3}, {4, 1}}) {
    EXPECT_EQ(NormalisedWagonKind(in), out) << in;
  }
  for (auto [len, k] : std::initializer_list<std::pair<double, int>>{
           {5, 10}, {25, 12}, {27, 14}, {100, 50}, {1000, 200}}) {
    EXPECT_EQ(DecimKoeffDMPOfLength(len), k) << len;
  }
  EXPECT_EQ(ENHeaderCaption(0), "Параметры сигнала АЛС-ЕН (Москва - СПб)");
  EXPECT_EQ(ENHeaderCaption(1), "Параметры сигнала АЛС-ЕН (Адлер - Альпика)");
  EXPECT_EQ(ENHeaderCaption(2), "Параметры сигнала АЛС-ЕН (Адлер - Сочи)");
  EXPECT_EQ(ENHeaderCaption(5), "Параметры сигнала АЛС-ЕН (неизвестный тип)");
}

}  // namespace
}  // namespace orb::analysis
