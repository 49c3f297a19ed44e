// End to end: the terminal engine records a run along the demo line from the
// measuring computer's simulator, with faults planted in it; the trip loads,
// and its results and orbtrip-dump show the planted faults and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "analysis/load_from_orbbd.h"
#include "links/orb_file.h"
#include "model/rail_objects.h"
#include "model/rail_objects_streams.h"
#include "platform/component_stream.h"
#include "platform/process.h"
#include "processing/saut_process_files.h"
#include "testing/hostsim/host_simulator.h"
#include "testing/temp_dir.h"
#include "testing/trips/engine_trip.h"
#include "testing/trips/loaded_trip.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/testing/demo_files.h"
#include "tools/tripdump/trip_json.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace orb::analysis;
using namespace std::chrono_literals;

// Where the faults are planted along the run (km from its start).
struct Planted {
  double From, To;
};
constexpr Planted kWrongCode{0.35, 0.45};    // ALS-EN code 0x00 (no valid code) in 1П
constexpr Planted kCurrentFall{1.0, 1.3};    // ALSN current 0.6 A in 2Т
// And the tonal circuit 2Т (480 Hz, 750-1250 m) sends nothing at all.

signals::Scenario FaultyRun() {
  signals::Scenario sc = signals::LoadScenarioFile(DemoFilesDir() + "/demo-line.scn");
  sc.ALSN.clear();
  auto alsn = [&](double from, double to, int code, double current) {
    sc.ALSN.push_back({.From = from, .To = to, .CarrierHz = 50, .Code = code, .Current = current});
  };
  alsn(-50, 700, signals::kCodeZ, 3.0);
  alsn(700, 1000, signals::kCodeZh, 3.0);
  alsn(1000, 1300, signals::kCodeZh, 0.6);
  alsn(1300, 2600, signals::kCodeZ, 3.0);
  // ALS-EN at 0.5 A: within its limits, and low where a circuit begins.
  sc.ALSEN = {{-50, 350, 0x2A, 0.5}, {350, 450, 0x00, 0.5}, {450, 2600, 0x2A, 0.5}};
  std::erase_if(sc.Tonal, [](const signals::TonalCircuit& t) { return t.CarrierHz == 480; });
  return sc;
}

// The faulty run recorded by the terminal on the demonstration line.
testing::EngineTrip RecordFaultyRun(const testing::TempDir& root) {
  testing::EngineTripOptions o;
  o.RouteFile = DemoFilesDir() + "/demo-line.orbrt";
  return testing::RecordEngineTrip(FaultyRun(), root.Str("root"), o);
}

// More than a metre of the stretch lies in the entry.
bool Overlaps(const TBlockResultsParams& a, Planted p) {
  return a.BeginDistance < p.To - 0.001 && p.From + 0.001 < a.EndDistance;
}

// A trip folder loaded as the viewer loads it, and what orbtrip-dump prints
// of it.
struct ReadTrip {
  TInfoDB trip;
  std::unique_ptr<TStreamORBBD> loader;

  explicit ReadTrip(const std::string& Folder) {
    OpenTripFolder(trip, Folder);
    loader = std::make_unique<TStreamORBBD>(trip, TLoaderSettings{});
    loader->Execute(false);
  }
  std::string Json() const { return tripdump::TripJson(trip, *loader, false); }
};

TEST(RecordedTrip, LoadsWithThePlantedFaultsAndNothingElse) {
  testing::TempDir root{"orb-e2e"};
  const testing::EngineTrip rec = RecordFaultyRun(root);
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  ASSERT_FALSE(rec.TripDir.empty()) << rec.Output;

  const ReadTrip read(rec.TripDir);
  const TInfoDB& trip = read.trip;
  const TStreamORBBD& loader = *read.loader;
  SCOPED_TRACE(read.Json());
  EXPECT_TRUE(loader.Notes().empty());
  ASSERT_GT(trip.Count, 0);
  EXPECT_GT(trip.DataPoint.size(), 50u);
  EXPECT_NEAR(loader.MaxSpeed() * 3.6, 60, 1);

  // Every entry has the faults planted in its stretch and no other.
  bool sawCode = false, sawFall = false;
  for (int i = 0; i < trip.Count; ++i) {
    const TData& d = trip.Data[static_cast<std::size_t>(i)];
    const TBlockResultsParams& a = trip.ArrObj[static_cast<std::size_t>(i)];
    SCOPED_TRACE(i);
    TALSNErrors alsn;
    if (Overlaps(a, kCurrentFall) && TrackCircuitHasData(trip, i)) {
      alsn.Include(alsnerrCurrentBelow);
      sawFall = true;
    }
    TALSENErrors alsen;
    if (Overlaps(a, kWrongCode) && RCHasALSENData(trip, i)) {
      alsen.Include(alsenerrCode);
      sawCode = true;
    }
    EXPECT_EQ(d.ALSNFail.Bits(), alsn.Bits());
    EXPECT_EQ(d.ALSENFail.Bits(), alsen.Bits());
    EXPECT_TRUE(d.SautFail.Empty());
    EXPECT_TRUE(d.MagnetFail.Empty());
  }
  EXPECT_TRUE(sawCode);
  EXPECT_TRUE(sawFall);
  // The codes sent: З and Ж only.
  int colours[4] = {};
  for (const TDataPoint& p : trip.DataPoint) ++colours[p.ALSN.Code];
  EXPECT_GT(colours[C_GREEN], 30);
  EXPECT_GT(colours[C_YELLOW], 10);
  EXPECT_EQ(colours[C_RED_YELLOW], 0);
  // The tonal circuit of 1П and nothing of the silent 2Т.
  ASSERT_EQ(trip.TG.size(), 1u);
  EXPECT_EQ(trip.TG[0].Code, "420/8");

  // orbtrip-dump prints the same trip.
  const std::string program = (fs::canonical("/proc/self/exe").parent_path() / "orbtrip-dump").string();
  const fs::path out = root / "dump.json";
  const TExecResult r = ExecAndWait({program, rec.TripDir}, out.string(), 60000);
  ASSERT_TRUE(r.Success()) << r.Error;
  const std::string dumped = testing::ReadFileBytes(out);
  EXPECT_NE(dumped.find("\"CurrentBelow\""), std::string::npos);
  EXPECT_NE(dumped.find("\"alsen_fail\": [\"Code\"]"), std::string::npos);
  EXPECT_EQ(dumped.find("480/12"), std::string::npos);
  EXPECT_NE(dumped.find("\"notes\": []"), std::string::npos);
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& Folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(Folder))
    files[e.path().string()] = e.is_regular_file() ? testing::ReadFileBytes(e.path()) : std::string("<folder>");
  return files;
}

// The viewer's load of a trip where it may be written, with a file manager's
// copy of a result file beside the results and another result touched: the
// trip loads whole, and nothing in it is written, made or rebuilt.
TEST(RecordedTrip, ReadingATripWritesNothingIntoIt) {
  testing::TempDir root{"orb-e2e"};
  testing::ScopedEnv cache("XDG_CACHE_HOME", root.Str("cache"));
  const testing::EngineTrip rec = RecordFaultyRun(root);
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  const fs::path results = fs::path(rec.TripDir) / "ORBResults";
  std::vector<fs::path> saved;
  for (const auto& e : fs::directory_iterator(results))
    if (e.path().extension() == ".orbrslt") saved.push_back(e.path());
  std::sort(saved.begin(), saved.end());
  ASSERT_EQ(saved.size(), 6u);
  fs::copy_file(saved[2], results / ("Копия " + saved[2].filename().string()));
  fs::last_write_time(saved[4], fs::file_time_type::clock::now() + std::chrono::hours(1));
  const auto before = FolderBytes(rec.TripDir);

  const ReadTrip read(rec.TripDir);
  const TInfoDB& trip = read.trip;
  const TStreamORBBD& loader = *read.loader;
  SCOPED_TRACE(read.Json());
  EXPECT_EQ(trip.SnFileName, "A - C.orbsn");
  EXPECT_EQ(trip.Count, 6);
  EXPECT_TRUE(std::any_of(trip.Data.begin(), trip.Data.end(), [](const TData& d) { return !d.ALSNFail.Empty(); }));
  ASSERT_EQ(loader.Notes().size(), 1u);
  EXPECT_NE(loader.Notes()[0].find("Копия"), std::string::npos) << loader.Notes()[0];
  const auto after = FolderBytes(rec.TripDir);
  EXPECT_TRUE(after == before);  // no markers table, no clip folder, the session as it was
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) ADD_FAILURE() << "made: " << name;
}

// The data blocks the recording files of a folder hold, file by file.
std::int64_t BlocksOnDisk(const std::string& Folder) {
  std::int64_t n = 0;
  for (const auto& e : fs::directory_iterator(Folder))
    if (e.path().extension() == ".orb") n += TORBFileStream(e.path().string()).DataBlocksCount();
  return n;
}

// Blocks of the recording the entries show (each block once).
std::int64_t BlocksShown(const TInfoDB& Trip) {
  std::set<std::int32_t> shown;
  for (const TData& d : Trip.Data)
    for (std::int32_t b = d.BeginBlockNumber; b <= d.EndBlockNumber; ++b) shown.insert(b);
  return static_cast<std::int64_t>(shown.size());
}

// A file manager's copy beside the recording under a name that sorts before
// it: the recording the session names stays, the copy is left out with a
// note naming both, and the trip loads as it did without the copy.
TEST(RecordedTrip, ACopyBesideTheRecordingHidesNothing) {
  testing::TempDir root{"orb-e2e"};
  const testing::EngineTrip rec = RecordFaultyRun(root);
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  fs::path recording;
  for (const auto& f : fs::directory_iterator(rec.TripDir))
    if (f.path().extension() == ".orb") recording = f.path();
  ASSERT_FALSE(recording.empty());
  const ReadTrip plain(rec.TripDir);
  ASSERT_GT(plain.trip.DataPoint.size(), 50u);
  for (const std::string& copyName : {recording.stem().string() + " - копия.orb",
                                     recording.stem().string() + " (copy).orb", recording.stem().string() + " (2).orb"}) {
    SCOPED_TRACE(copyName);
    const fs::path copy = recording.parent_path() / copyName;
    fs::copy_file(recording, copy);
    const ReadTrip read(rec.TripDir);
    SCOPED_TRACE(read.Json());
    ASSERT_EQ(read.loader->Files()->FilesCount(), 1);
    EXPECT_EQ(read.loader->Files()->GetFile(0).FileName(), recording.string());
    EXPECT_EQ(read.trip.Count, plain.trip.Count);
    EXPECT_EQ(read.trip.DataPoint.size(), plain.trip.DataPoint.size());
    EXPECT_EQ(BlocksShown(read.trip), BlocksShown(plain.trip));
    ASSERT_EQ(read.loader->Notes().size(), 1u);
    const std::string& note = read.loader->Notes()[0];
    EXPECT_NE(note.find(copyName), std::string::npos) << note;
    EXPECT_TRUE(note.ends_with("записи " + recording.string())) << note;
    fs::remove(copy);
  }
}

// A link that breaks in the middle of a frame every 30 frames: the frames
// lost cost no distance, so the terminal records on in the same file, and
// the trip is the whole recording: the first stretch begins with the first block, every
// block up to the route's end is shown, the SAUT point keeps its stretch,
// and orbtrip-dump counts every block on disk.
TEST(RecordedTrip, ASplitRecordingShowsEveryBlockOnDisk) {
  testing::TempDir root{"orb-e2e"};
  testing::EngineTripOptions o;
  o.RouteFile = DemoFilesDir() + "/demo-line.orbrt";
  o.BreakAfter = 30;
  o.BreakMidFrame = true;
  const testing::EngineTrip rec = testing::RecordEngineTrip(FaultyRun(), root.Str("root"), o);
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  const std::int64_t onDisk = BlocksOnDisk(rec.TripDir);
  ASSERT_GT(onDisk, 150);
  const ReadTrip read(rec.TripDir);
  const TInfoDB& trip = read.trip;
  SCOPED_TRACE(read.Json());
  // The frames lost at the breaks cost no distance: no path jump ends a file.
  EXPECT_EQ(read.loader->Files()->FilesCount(), 1);
  EXPECT_EQ(read.loader->Files()->DataBlocksCount(), onDisk);
  ASSERT_EQ(trip.Count, 6);
  EXPECT_EQ(trip.Data[0].BeginBlockNumber, 0);
  EXPECT_GT(trip.Data[0].EndBlockNumber, 5);
  EXPECT_EQ(BlocksShown(trip), trip.Data.back().EndBlockNumber + 1);
  EXPECT_GT(trip.Data.back().EndBlockNumber, onDisk - 40);
  ASSERT_EQ(trip.AllSAUT.size(), 1u);
  EXPECT_EQ(trip.AllSAUT[0].RCIndex, 4);
  EXPECT_TRUE(read.loader->Notes().empty());
  const std::string program = (fs::canonical("/proc/self/exe").parent_path() / "orbtrip-dump").string();
  const fs::path out = root / "dump.json";
  const TExecResult r = ExecAndWait({program, rec.TripDir}, out.string(), 60000);
  ASSERT_TRUE(r.Success()) << r.Error;
  EXPECT_NE(testing::ReadFileBytes(out).find("\"blocks\": " + std::to_string(onDisk) + ","), std::string::npos);
}

// A SAUT point file of a trip's recording (or of another trip's), 50 m before C.
std::vector<std::uint8_t> SautPoint(std::uint32_t impDP, const std::string& recording) {
  return testing::SautPointFile(1.95f, impDP, recording);
}

TEST(RecordedTrip, SAUTPointsAndDamagedFilesLoadAsFarAsTheyCan) {
  testing::TempDir root{"orb-e2e"};
  const testing::EngineTrip rec = RecordFaultyRun(root);
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  const ReadTrip firstRead(rec.TripDir);
  const TInfoDB& first = firstRead.trip;
  ASSERT_EQ(first.Count, 6);
  ASSERT_EQ(first.NumObj[4].NameRC, "9П");
  // The terminal wrote the file of the line's SAUT point; it lies in 9П.
  ASSERT_EQ(first.AllSAUT.size(), 1u);
  EXPECT_EQ(first.AllSAUT[0].RCIndex, 4);
  // A point of this trip 50 m before C, and one of another trip.
  const TBlockResultsParams& nine = first.ArrObj[4];
  const auto count = static_cast<std::uint32_t>(nine.RawFileBlockEndSample -
                                                (nine.RawFileBlockEndSample - nine.RawFileBlockBeginSample) / 10);
  std::string recording;
  for (const auto& f : fs::directory_iterator(rec.TripDir))
    if (f.path().extension() == ".orb") recording = f.path().stem().string();
  testing::WriteFileBytes(fs::path(rec.TripDir) / "a.saut", SautPoint(count, recording));
  testing::WriteFileBytes(fs::path(rec.TripDir) / "b.saut", SautPoint(count, "2020.01.01 00-00 (0,000 км)"));
  {
    const ReadTrip read(rec.TripDir);
    const TInfoDB& trip = read.trip;
    const auto& loader = read.loader;
    ASSERT_EQ(trip.AllSAUT.size(), 3u);
    const auto own = std::find_if(trip.AllSAUT.begin(), trip.AllSAUT.end(), [](const analysis::TSAUT& s) {
      return s.RCIndex >= 0 && std::abs(s.Dist_SAUT - 1.95) < 0.02;
    });
    ASSERT_NE(own, trip.AllSAUT.end());
    EXPECT_EQ(own->RCIndex, 4);
    EXPECT_NEAR(own->Dist_SAUT, 1.95, 0.02);
    // At C's entry: the entry kind and its block-section length from the telegram.
    EXPECT_EQ(own->Station, "C");
    EXPECT_EQ(own->PointType, 1);
    EXPECT_EQ(own->Lbu_saut, 212);
    EXPECT_EQ(trip.Data[4].SAUTBeginInd, static_cast<int>(own - trip.AllSAUT.begin()));
    // The other trip's point stays unplaced, with a note.
    ASSERT_EQ(loader->Notes().size(), 1u);
    EXPECT_NE(loader->Notes()[0].find("b.saut"), std::string::npos);
  }
  // The recording file missing: the route loads without data, with notes.
  fs::rename(fs::path(rec.TripDir) / (recording + ".orb"), root / "away.orb");
  {
    const ReadTrip read(rec.TripDir);
    const TInfoDB& trip = read.trip;
    const auto& loader = read.loader;
    EXPECT_EQ(trip.Count, 6);
    EXPECT_TRUE(trip.DataPoint.empty());
    EXPECT_FALSE(loader->Notes().empty());
  }
}

// orbrecorder --headless, the program itself, along the demo line from the
// simulator on loopback (a frame every FramePeriod, else as fast as the
// terminal reads); Shell: what runs before it in the shell that starts it
// (limits).
hostsim::HostSimConfig PacedConfig(const signals::Scenario& Scenario, std::chrono::microseconds FramePeriod) {
  hostsim::HostSimConfig c = hostsim::LoopbackConfig(Scenario, 5);
  c.Realtime = FramePeriod.count() > 0;
  if (c.Realtime) c.FramePeriod = FramePeriod;
  return c;
}

struct RecorderRun {
  testing::TempDir dir{"orb-recorder"};
  hostsim::HostSimulator sim;
  TChildProcess child;
  std::string root = dir.Str("root");

  explicit RecorderRun(const signals::Scenario& Scenario, std::chrono::microseconds FramePeriod = {})
      : sim(PacedConfig(Scenario, FramePeriod)) {
    fs::create_directories(root);
    testing::WriteFileBytes(fs::path(root) / "orbrecorder.ini", "[Modes]\nALSN=1\nALS_EN=1\nTRC=1\nIzS=1\nDMP=1\n");
    sim.Start();
  }
  bool Start(int Frames, const std::string& Shell = {}) {
    std::string command = Shell + " exec \"$0\" \"$@\"";
    return child.Start({"/bin/bash", "-c", command, ORBRECORDER_PATH, "--headless", "--root", root, "--ini",
                        root + "/orbrecorder.ini", "--host", "127.0.0.1:" + std::to_string(sim.Port()), "--route",
                        DemoFilesDir() + "/demo-line.orbrt", "--frames", std::to_string(Frames), "--seconds", "100"},
                       dir.Str("out.txt"));
  }
  std::string Output() const { return testing::ReadFileBytes(dir / "out.txt"); }
  // The trip folder the terminal records into, once it has one.
  std::string TripDir() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(root) / "DataFiles", ec))
      if (e.is_directory()) return e.path().string();
    return {};
  }
  // The data blocks in the trip's recording file so far (its settings blocks
  // not counted).
  std::int64_t RecordedBlocks() const {
    const std::string trip = TripDir();
    if (trip.empty()) return 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(trip, ec))
      if (e.path().extension() == ".orb") try {
          return TORBFileStream(e.path().string()).DataBlocksCount();
        } catch (const std::exception&) {
          return 0;
        }
    return 0;
  }
};

bool WaitFor(const std::function<bool()>& Done, std::chrono::seconds Limit) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(RecordedTrip, ATerminalKilledBeforeTheFirstObjectsResultLeavesATripThatLoads) {
  // Slowly: the first object of the route is some 700 frames from the start.
  // The frames come at a pace (10 ms), so that a busy machine that is late to
  // see the 20th block still kills the terminal long before that object.
  signals::Scenario slow = signals::LoadScenarioFile(DemoFilesDir() + "/demo-line.scn");
  slow.Speed = {{0, 3}};
  RecorderRun run(slow, std::chrono::milliseconds(10));
  ASSERT_TRUE(run.Start(100000)) << run.child.Result().Error;
  ASSERT_TRUE(WaitFor([&] { return run.RecordedBlocks() >= 20 || !run.child.Running(); }, 60s)) << run.Output();
  run.child.Kill();
  ASSERT_EQ(run.child.Result().Signal, SIGKILL) << run.Output();
  const std::string trip = run.TripDir();
  // Only the session's copy of the start: no result was made.
  ASSERT_FALSE(fs::exists(fs::path(trip) / "A - C.orbsn"));
  ASSERT_TRUE(fs::exists(fs::path(trip) / "ORBResults" / "A - C.orbsn"));

  const ReadTrip read(trip);
  const TInfoDB& loaded = read.trip;
  const TStreamORBBD& loader = *read.loader;
  SCOPED_TRACE(read.Json());
  // The frames recorded load over the stretch they measured, with a note.
  EXPECT_FALSE(loader.Cancelled());
  ASSERT_EQ(loaded.Count, 1);
  EXPECT_EQ(loaded.Data[0].BeginBlockNumber, 0);
  EXPECT_GE(loaded.Data[0].EndBlockNumber, 19);
  EXPECT_TRUE(loaded.SnFileName.empty());
  EXPECT_GE(loaded.XAxis.size(), 20u);
  ASSERT_FALSE(loader.Notes().empty());
  EXPECT_NE(loader.Notes().back().find("прерван до результата первого объекта"), std::string::npos) << loader.Notes().back();

  const auto out = run.dir / "dump.json";
  const TExecResult dump = ExecAndWait({(fs::canonical("/proc/self/exe").parent_path() / "orbtrip-dump").string(),
                                        trip}, out.string(), 60000);
  EXPECT_TRUE(dump.Success()) << dump.ExitCode << testing::ReadFileBytes(out);
  EXPECT_NE(testing::ReadFileBytes(out).find("прерван до результата первого объекта"), std::string::npos);
}

// Killed on the way, after the session was written with the route objects
// passed: the stretch the car was on holds every block recorded after them.
TEST(RecordedTrip, ATerminalKilledOnTheWayLeavesTheOpenStretchItsBlocks) {
  RecorderRun run(signals::LoadScenarioFile(DemoFilesDir() + "/demo-line.scn"), std::chrono::milliseconds(20));
  ASSERT_TRUE(run.Start(100000)) << run.child.Result().Error;
  const auto session = [&] {
    const std::string trip = run.TripDir();
    return trip.empty() ? fs::path() : fs::path(trip) / "A - C.orbsn";
  };
  ASSERT_TRUE(WaitFor([&] { return (!session().empty() && fs::exists(session())) || !run.child.Running(); }, 90s))
      << run.Output();
  const std::int64_t atSession = run.RecordedBlocks();
  ASSERT_TRUE(WaitFor([&] { return run.RecordedBlocks() >= atSession + 15 || !run.child.Running(); }, 60s));
  run.child.Kill();
  ASSERT_EQ(run.child.Result().Signal, SIGKILL) << run.Output();
  const std::string trip = run.TripDir();
  // The session names the recording of the stretch under way too.
  {
    RegisterRailObjectClasses();
    std::unique_ptr<TComponent> read(ReadComponentFromTextFile(session().string()));
    const auto* written = dynamic_cast<const TBranchLine*>(read.get());
    ASSERT_NE(written, nullptr);
    ASSERT_GT(written->BlockResultsCount(), 0);
    const TBlockResultsParams& open = written->GetBlockResult(written->BlockResultsCount() - 1)->Params();
    EXPECT_EQ(open.BlockNumber, 0);
    EXPECT_FALSE(open.RawFileName.empty());
  }

  const ReadTrip read(trip);
  const TInfoDB& loaded = read.trip;
  const TStreamORBBD& loader = *read.loader;
  SCOPED_TRACE(read.Json());
  ASSERT_GE(loaded.Count, 2);
  const std::int64_t blocks = loader.Files()->DataBlocksCount();
  ASSERT_GE(blocks, atSession + 15);
  // Every block on disk is in an entry: the last one runs to the end of the
  // recording, right after the entry before it.
  const TData& last = loaded.Data[static_cast<std::size_t>(loaded.Count - 1)];
  EXPECT_EQ(last.EndBlockNumber, blocks - 1);
  EXPECT_EQ(last.BeginBlockNumber, loaded.Data[static_cast<std::size_t>(loaded.Count - 2)].EndBlockNumber + 1);
  const TBlockResultsParams& stretch = loaded.ArrObj[static_cast<std::size_t>(loaded.Count - 1)];
  EXPECT_GT(stretch.EndDistance, stretch.BeginDistance);
  EXPECT_GE(loaded.XAxis.size(), static_cast<std::size_t>(blocks));
  for (const std::string& n : loader.Notes()) EXPECT_EQ(n.find("без имени файла"), std::string::npos) << n;
}

TEST(RecordedTrip, AHeadlessTerminalThatCouldNotWriteFramesSaysSoAndExits3) {
  RecorderRun run(signals::LoadScenarioFile(DemoFilesDir() + "/demo-line.scn"));
  // A full disk: no file of the terminal grows beyond 600 KB (the recording
  // holds a few frames by then); writing on beyond fails, as on a full disk.
  ASSERT_TRUE(run.Start(120, "trap '' XFSZ; ulimit -f 600;")) << run.child.Result().Error;
  ASSERT_TRUE(run.child.Wait(100000)) << run.Output();
  const std::string out = run.Output();
  EXPECT_TRUE(run.child.Result().Exited) << out;
  EXPECT_EQ(run.child.Result().ExitCode, 3) << out;
  EXPECT_NE(out.find("не удалось записать в поездку кадров: "), std::string::npos) << out;
  std::size_t journalled = 0;
  for (std::size_t at = out.find("не записано блоков с данными: "); at != std::string::npos;
       at = out.find("не записано блоков с данными: ", at + 1))
    ++journalled;
  EXPECT_EQ(journalled, 1u) << out;
  // The frames written before the disk filled make a trip that loads.
  const std::string trip = run.TripDir();
  ASSERT_FALSE(trip.empty()) << out;
  EXPECT_GT(ReadTrip(trip).trip.XAxis.size(), 0u);
}

}  // namespace
}  // namespace orb
