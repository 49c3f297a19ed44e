// The engine driven headless against the measuring-computer simulator on
// loopback: a route from a route file, a capture along it, the files of the
// trip and the block results of the objects passed.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <vector>
#include <thread>
#include <atomic>
#include <filesystem>
#include <sstream>

#include "database/trip_files.h"
#include "media/orb_files_info.h"
#include "terminal/core/term_headless.h"
#include "terminal/core/term_journal.h"
#include "terminal/core/term_trip_params.h"
#include "links/orb_file.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/net.h"
#include "terminal/core/tests/engine_fixture.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using test::DemoScenario;
using test::RecordingObserver;
using EngineCapture = test::EngineFixture;

TEST_F(EngineCapture, RouteCaptureRecordsTheTripAndTheBlockResults) {
  const std::string routeFile = DemoFilesDir() + "/demo-line.orbrt";
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 7));
  sim.Start();

  auto engine = MakeEngine();
  RecordingObserver obs;
  engine->Subscribe(&obs);
  engine->SelectRouteFile(routeFile);
  engine->Modes().IzS = true;
  engine->Settings().SaveModes();
  // The block over its remote control first: ping, set-up, program start.
  engine->InitBlock("127.0.0.1", sim.UdpPort(), 4005);
  ASSERT_TRUE(PumpUntil(*engine, [&] {
    now += 100;
    return engine->BlockController()->Initialised() && !engine->BlockController()->CountingDown();
  }));
  EXPECT_EQ(engine->Sets().ORB_MNum, "000042");
  EXPECT_EQ(engine->InfoLines().back(), " БИВм стартовал. Выберите режимы измерения.");
  engine->ConnectHost("127.0.0.1", sim.Port());
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->LinkState() == stWork; }));
  ASSERT_TRUE(engine->StartCapture());
  EXPECT_EQ(obs.started, 1);
  // While the capture goes on, the session file in the trip directory holds
  // the results of the objects passed so far (a killed terminal keeps them).
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->PassedItems().size() >= 2 || !engine->Capturing(); }, 60s));
  if (engine->Capturing()) {
    const std::string session = TTripFiles::FindORBSN(engine->TripDir());
    ASSERT_FALSE(session.empty());
    const std::string text = testing::ReadFileBytes(std::filesystem::path(engine->TripDir()) / session);
    std::unique_ptr<TComponent> line(ReadComponentFromText(text));
    EXPECT_NE(dynamic_cast<TBranchLine*>(line.get()), nullptr);
    int results = 0;
    for (std::size_t at = text.find(": TBlockResults"); at != std::string::npos;
         at = text.find(": TBlockResults", at + 1))
      ++results;
    EXPECT_GE(results, 2) << text.substr(0, 2000);
    // And the journal's rich-text copy is there already.
    int rtfs = 0;
    for (const auto& f : std::filesystem::directory_iterator(engine->TripDir())) rtfs += f.path().extension() == ".rtf";
    EXPECT_EQ(rtfs, 1);
  }
  // The whole route: the end of the route stops the capture by itself.
  ASSERT_TRUE(PumpUntil(*engine, [&] { return !engine->Capturing(); }, 60s));
  const std::string trip = engine->TripDir();
  EXPECT_EQ(obs.stopped, 1);

  // The first frame of the capture is counted, never processed.
  EXPECT_EQ(obs.firstBlock, 2);
  EXPECT_EQ(obs.frames, engine->BlockCounter() - 1);
  EXPECT_GT(obs.recorded, 100);
  EXPECT_EQ(obs.recorded, engine->RecordedBlocks());

  // Every object of the route, in order, with its findings.
  std::vector<std::string> names;
  for (const auto& p : engine->PassedItems()) names.push_back(p.ObjectName);
  EXPECT_EQ(names, DemoRouteObjectNames());
  int alsn = 0, tonal = 0, joints = 0;
  for (const auto& p : engine->PassedItems()) {
    EXPECT_TRUE(std::filesystem::exists(p.ResultsFile)) << p.ObjectName;
    alsn += p.ALSN;
    tonal += p.TonalCircuits;
    joints += p.Joints;
  }
  EXPECT_GT(alsn, 0);
  EXPECT_GT(tonal, 0);
  EXPECT_GT(joints, 0);

  // The trip directory: the recording, the settings copy, the journal file
  // and its rich-text copy; the recording reads back block for block.
  ASSERT_FALSE(trip.empty());
  EXPECT_EQ(std::filesystem::path(trip).parent_path(), root / "DataFiles");
  EXPECT_NE(trip.find("A - C"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(trip) / "orbrecorder.ini"));
  int orb = 0, log = 0, rtf = 0, calibr = 0;
  for (const auto& f : std::filesystem::directory_iterator(trip)) {
    const std::string ext = f.path().extension().string();
    orb += ext == ".orb";
    log += ext == ".log";
    rtf += ext == ".rtf";
    calibr += ext == ".orbclbr";
  }
  EXPECT_EQ(orb, 1);
  EXPECT_EQ(log, 1);
  EXPECT_EQ(rtf, 1);
  // The calibration in use: the dated file of the defaults made at the first start.
  EXPECT_EQ(calibr, 1);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(trip) / engine->Modes().CalibrFileName));
  TORBFiles files(trip, false);
  EXPECT_EQ(files.DataBlocksCount(), engine->RecordedBlocks());

  // The journal: the head, the start record, the route objects, the stop by the route's end.
  const auto& lines = engine->Journal().Lines();
  auto has = [&](const std::string& text) {
    for (const auto& l : lines)
      if (l.Text.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(" Файл протокола Терминала ОРБ-АЛС создан "));
  EXPECT_TRUE(has(" Версии программного обеспечения БИВм:  SIM:1.0.0.1."));
  EXPECT_TRUE(has(" Cерийный номер ОРБ: 000042."));
  EXPECT_TRUE(has("Записывается файл с данными: " + trip));
  EXPECT_TRUE(has("прекращена, в связи с достижением конца маршрута."));
  EXPECT_EQ(engine->Modes().LastTripPath, trip);
  // The control words went out at the start and at the stop.
  EXPECT_TRUE(PumpUntil(*engine, [&] { return sim.Messages().size() >= 2; }, 5s));
  engine->Close();
  sim.Stop();
}

TEST_F(EngineCapture, TripParametersChangedWhileRecordingReachTheRecordingsHeader) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 5));
  sim.Start();
  auto engine = MakeEngineWithoutRoute(0.0f);
  InitBlockAndConnect(*engine, sim);
  TTripParameters& params = engine->TripParameters();
  // Before a capture only the settings take it; the recording starts with it.
  EXPECT_TRUE(params.SetLocomotiveType("ВЛ10"));
  ASSERT_TRUE(engine->StartCapture());
  const std::string file = engine->Recorder().RecordFilePath();
  EXPECT_EQ(TORBFileInfo(file).ExtraHeader().TypeLocomotiveText(), "ВЛ10");
  EXPECT_TRUE(params.SetLocomotiveType("ЧС2Т"));
  EXPECT_TRUE(params.SetTrainNumber("2417").Ok);
  {
    TORBFileInfo info(file);
    EXPECT_EQ(info.ExtraHeader().TypeLocomotiveText(), "ЧС2Т");
    EXPECT_EQ(info.ExtraHeader().NumTrain, 2417u);
  }
  engine->StopCapture(kStopOperator);
  // After the stop the recording keeps what it had.
  EXPECT_TRUE(params.SetTrainNumber("1").Ok);
  EXPECT_EQ(TORBFileInfo(file).ExtraHeader().NumTrain, 2417u);
  sim.Stop();
}

// A wheel diameter in millimetres in the settings file is mended to the
// default: the journal says so once, however often the file is read again,
// and the trip's journal file has the line as well.
TEST_F(EngineCapture, AMendedWheelDiameterIsJournalledOnceAndInTheTripsJournalFile) {
  testing::WriteFileBytes(root / "orbrecorder.ini", "[ORB_ShCh]\nDiameterWheel=916\n");
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 5));
  sim.Start();
  auto engine = MakeEngineWithoutRoute(0.0f);
  InitBlockAndConnect(*engine, sim);
  ASSERT_TRUE(engine->StartCapture());
  const std::string log = engine->Journal().ProtocolFileName();
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->BlockCounter() >= 3; }));
  engine->StopCapture(kStopOperator);
  sim.Stop();
  const std::string said = "При чтении ini-файла DiameterWheel оказался вне допуска";
  int lines = 0;
  for (const auto& l : engine->Journal().Lines()) lines += l.Text.find(said) != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_FLOAT_EQ(engine->Sets().DiametrWheel, 0.916f);
  ASSERT_FALSE(log.empty());
  const std::string text = testing::ReadFileBytes(log);
  EXPECT_NE(text.find(Utf8ToUtf16LE(said)), std::string::npos);
}

TEST_F(EngineCapture, FramesOutsideACaptureChangeNothingAndTheDataTimeOutIsJournalled) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 3));
  sim.Start();
  auto engine = MakeEngineWithoutRoute(100.0f);
  std::vector<std::string> panel4;
  engine->OnStatus = [&](int p, const std::string& t, bool) {
    if (p == kPanelData) panel4.push_back(t);
  };
  engine->ConnectHost("127.0.0.1", sim.Port());
  ASSERT_TRUE(PumpUntil(*engine, [&] { return sim.FramesSent() >= 3; }));
  EXPECT_EQ(engine->BlockCounter(), 0);
  EXPECT_FALSE(engine->Capturing());

  ASSERT_TRUE(engine->StartCapture());
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->BlockCounter() >= 5; }));
  // The link stops: every 3 s of virtual time the time-out.
  sim.Stop();
  const std::size_t before = engine->Journal().Lines().size();
  now += kDataTimeoutMs;
  engine->Tick(now);
  now += kDataTimeoutMs;
  engine->Tick(now);
  int timeouts = 0;
  for (std::size_t i = before; i < engine->Journal().Lines().size(); ++i)
    timeouts += engine->Journal().Lines()[i].Text.find("Время ожидания данных превысило 3 сек..") != std::string::npos;
  EXPECT_EQ(timeouts, 2);
  EXPECT_EQ(panel4.back(), "Данные не приняты!");
  engine->StopCapture(kStopOperator);
  // The trip without a route is named by its start ordinate.
  EXPECT_NE(engine->Recorder().TripDir().find("(100,000)"), std::string::npos);
}

TEST_F(EngineCapture, ALinkThatKeepsFailingIsJournalledOncePerBreak) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 3));
  sim.Start();
  auto engine = MakeEngineWithoutRoute(100.0f);
  struct Breaks : IEngineObserver {
    int breaks = 0, codes = 0;
    void OnLinkState(TConnState s, const std::string&) override { breaks += s == stConnBreak; }
    void OnALSNCode(TALSNProcessing&, const TALSNEvaluation&) override { ++codes; }
  } obs;
  engine->Subscribe(&obs);
  engine->ConnectHost("127.0.0.1", sim.Port());
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->LinkState() == stWork; }));
  ASSERT_TRUE(engine->StartCapture());
  // The journal tells of the link once the capture has drawn its first code:
  // which frame that is depends on when the capture began in the stream.
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->BlockCounter() >= 5 && obs.codes > 0; }));
  const std::size_t lines = engine->Journal().Lines().size(), infos = engine->InfoLines().size();
  // The simulator goes away: its closed port refuses every retry at once.
  sim.Stop();
  ASSERT_TRUE(PumpUntil(*engine, [&] { return obs.breaks >= 6; }));
  engine->DisconnectHost();
  // The link comes back.
  for (TConnState s : {stConnect, stWaitConn, stWaitOpen, stWork}) engine->OnHostConnectionState(s);
  int broken = 0, waiting = 0, back = 0;
  for (std::size_t i = lines; i < engine->Journal().Lines().size(); ++i) {
    const std::string& t = engine->Journal().Lines()[i].Text;
    broken += t.find("ВНИМАНИЕ! Сетевое соединение") != std::string::npos;
    waiting += t.find("Установка сетевого соединения") != std::string::npos;
    back += t.find("Терминал соединён по сети c БИВм. (") != std::string::npos;
  }
  EXPECT_EQ(broken, 1);
  EXPECT_LE(waiting, 1);
  EXPECT_EQ(back, 1);
  EXPECT_LE(engine->InfoLines().size() - infos, 4u);
  EXPECT_EQ(engine->InfoLines().back(), " Соединение Терминала c БИВм установлено.") << engine->InfoLines().back();
  engine->StopCapture(kStopOperator);
}

TEST_F(EngineCapture, BlocksThatCannotBeWrittenAreCountedAndJournalledOnce) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 3));
  sim.Start();
  auto engine = MakeEngineWithoutRoute(100.0f);
  engine->ConnectHost("127.0.0.1", sim.Port());
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->LinkState() == stWork; }));
  ASSERT_TRUE(engine->StartCapture());
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->RecordedBlocks() >= 5; }));
  const std::int64_t recorded = engine->RecordedBlocks();
  // The disk fills up: the recording file cannot grow any more.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit full = old;
  full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(engine->Recorder().RecordFilePath()));
  ::setrlimit(RLIMIT_FSIZE, &full);
  const bool lost = PumpUntil(*engine, [&] { return engine->LostBlocks() >= 10; });
  ::setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_TRUE(lost);
  engine->StopCapture(kStopOperator);
  EXPECT_LE(engine->RecordedBlocks(), recorded + 1);
  int failures = 0, summary = 0;
  for (const auto& l : engine->Journal().Lines()) {
    failures += l.Text.find("сохранение блока с данными") != std::string::npos;
    summary += l.Text.find("не записано блоков с данными: ") != std::string::npos;
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(summary, 1);
}

TEST_F(EngineCapture, NoTripDirectoryAbortsTheStart) {
  auto engine = MakeEngineWithoutRoute(0.0f);
  // The data directory is a file: no trip directory can be made.
  testing::WriteFileBytes(root / "blocked", "x");
  engine->Modes().PathDataFiles = (root / "blocked").string();
  engine->Settings().SaveModes();
  std::filesystem::remove_all(root / "bin");
  testing::WriteFileBytes(root / "bin", "x");
  prompts.QueueFolder(std::nullopt);
  EXPECT_FALSE(engine->StartCapture());
  EXPECT_FALSE(engine->Capturing());
  EXPECT_EQ(engine->InfoLines().back(), " Терминал ОРБ-АЛС остановлен.");
  bool aborted = false, stopRecord = false;
  for (const auto& l : engine->Journal().Lines()) {
    aborted |= l.Text.find("(аварийное завершение старта) произошла критическая ошибка") != std::string::npos;
    stopRecord |= l.Text.find("в связи с критической ошибкой в Рабочей программе Терминала.") != std::string::npos;
  }
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(stopRecord);
}

// The windowed terminal's address options, as the headless run reads them.
TEST(WindowOptions, HostAndBlockPortOrAClearError) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string host;
    int port, udp;
    std::string error;
  } cases[] = {
      {{}, true, "", 0, 0, ""},
      {{"--host", "127.0.0.1:40123", "--udp-port", "40124"}, true, "127.0.0.1", 40123, 40124, ""},
      {{"--host", "127.0.0.1"}, false, "", 0, 0, "orbrecorder: ключ --host принимает АДРЕС:ПОРТ\n"},
      {{"--host", ":705"}, false, "", 0, 0, "orbrecorder: ключ --host принимает АДРЕС:ПОРТ\n"},
      {{"--udp-port", "70000"}, false, "", 0, 0, "orbrecorder: ключ --udp-port принимает номер порта\n"},
      {{"--udp-port"}, false, "", 0, 0, "orbrecorder: ключ --udp-port: нужно значение\n"},
      {{"--route", "db"}, false, "", 0, 0,
       "orbrecorder: неизвестный ключ --route (окно принимает --host АДРЕС:ПОРТ и --udp-port N)\n"},
      {{"--root", "/srv/orb"}, false, "", 0, 0,
       "orbrecorder: ключ --root принимает только работа без окна (--headless); окну каталог установки задаёт "
       "переменная окружения ORB_ROOT (ORB_ROOT=КАТАЛОГ orbrecorder)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string() : c.args[0]);
    TWindowOptions o;
    std::ostringstream err;
    EXPECT_EQ(ParseWindowOptions(c.args, o, err), c.ok);
    EXPECT_EQ(err.str(), c.error);
    if (!c.ok) continue;
    EXPECT_EQ(o.Host, c.host);
    EXPECT_EQ(o.Port, c.port);
    EXPECT_EQ(o.UdpPort, c.udp);
  }
}

// An install root that cannot be made, or a settings file that cannot be
// written (read-only media, a full disk): a clear error naming the path and
// the reason, exit status 2 (a start it could not make), no crash.
TEST(Headless, AnUnwritableInstallRootIsAClearError) {
  testing::TempDir dir("orb-root");
  testing::WriteFileBytes(dir / "file", "x");
  std::filesystem::create_directories(dir / "root" / "orbrecorder.ini");  // a folder where the file goes
  const struct {
    std::filesystem::path root;
    std::string named, reason;
  } cases[] = {{dir / "file" / "root", (dir / "file").string(), "Not a directory"},
               {dir / "root", (dir / "root" / "orbrecorder.ini").string(), "это не обычный файл"}};
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunHeadless({"--headless", "--quiet", "--root", c.root.string(), "--route", "none"}, out, err), 2);
    EXPECT_EQ(err.str().rfind("orbrecorder: ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find(c.named), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
  }
}

// A headless run that the route's end stops: the summary's stop ordinate is
// the one of the journal's stop line.
TEST(Headless, TheStopOrdinateAtTheRoutesEndIsTheJournals) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 7));
  sim.Start();
  testing::TempDir root("orb-headless-end");
  std::ostringstream out, err;
  const int rc = RunHeadless({"--headless", "--root", root.Str(), "--host", "127.0.0.1:" + std::to_string(sim.Port()),
                              "--route", DemoFilesDir() + "/demo-line.orbrt", "--frames", "100000", "--seconds", "120"},
                             out, err);
  const std::string o = out.str();
  ASSERT_EQ(rc, 0) << err.str() << o;
  auto number = [](std::string t) {
    std::replace(t.begin(), t.end(), ',', '.');
    return std::stod(t);
  };
  // "... 2,255 км. - Запись файла с данными "…" прекращена, в связи с достижением конца маршрута."
  const auto end = o.find("в связи с достижением конца маршрута.");
  ASSERT_NE(end, std::string::npos) << o;
  const auto km = o.rfind(" км. - Запись файла с данными", end);
  ASSERT_NE(km, std::string::npos);
  const auto from = o.rfind(' ', km - 1) + 1;
  const double journal = number(o.substr(from, km - from));
  const std::string label = kHeadlessStopLine;
  const auto at = o.find(label);
  ASSERT_NE(at, std::string::npos) << o;
  const double summary = number(o.substr(at + label.size(), o.find(' ', at + label.size()) - at - label.size()));
  EXPECT_NEAR(summary, journal, 0.0005) << o.substr(at, 40) << " / " << o.substr(from, km - from);
}

// --seconds is the recording's length: the block's start over its remote
// control (its set-up and the wait for a leading terminal take seconds) is
// waited for on a bound of its own, so a recording shorter than that start is
// still made (it was refused as a block that does not answer).
TEST(Headless, ARecordingShorterThanTheBlocksStartIsMade) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 7));
  sim.Start();
  testing::TempDir root("orb-headless-short");
  std::ostringstream out, err;
  const int rc = RunHeadless({"--headless", "--root", root.Str(), "--host", "127.0.0.1:" + std::to_string(sim.Port()),
                              "--udp-port", std::to_string(sim.UdpPort()), "--route",
                              DemoFilesDir() + "/demo-line.orbrt", "--frames", "100000", "--seconds", "2"},
                             out, err);
  ASSERT_EQ(rc, 0) << err.str() << out.str();
  EXPECT_NE(out.str().find("стартовал"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(kHeadlessTripDirLine), std::string::npos) << out.str();
}

// A measuring computer that takes the connection and sends nothing: the run
// says within the data time-out that no data come.
TEST(Headless, ASilentMeasuringComputerIsReportedWithinTheDataTimeOut) {
  UniqueFd listener = TcpListen(IPv4Endpoint{IPv4Endpoint::kLoopback, 0}, 4);
  const std::uint16_t port = LocalEndpoint(listener.Get()).Port;
  std::vector<UniqueFd> peers;
  std::atomic<bool> done{false};
  std::thread accept([&] {
    while (!done)
      if (auto a = TcpAccept(listener.Get(), 50)) peers.push_back(std::move(a->Fd));
  });
  testing::TempDir root("orb-headless-silent");
  std::ostringstream out, err;
  const int rc = RunHeadless({"--headless", "--root", root.Str(), "--host", "127.0.0.1:" + std::to_string(port),
                              "--route", "none", "--seconds", "4"},
                             out, err);
  done = true;
  accept.join();
  EXPECT_EQ(rc, 1) << err.str();
  EXPECT_NE(out.str().find("\n!Данные не приняты!\n"), std::string::npos) << out.str();
}

// The route file kept with the demo is the one its program makes.
TEST(DemoLine, RouteFileIsTheOneItsProgramMakes) {
  testing::TempDir dir("orb-demo");
  WriteDemoRoute(dir.Str("made.orbrt"));
  EXPECT_EQ(testing::ReadFileBytes(dir / "made.orbrt"), testing::ReadFileBytes(DemoFilesDir() + "/demo-line.orbrt"));
}

}  // namespace
}  // namespace orb
