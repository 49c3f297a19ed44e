// The engine's devices during a capture against the simulator on loopback:
// the push-button box at the far end of a pseudo-terminal pair, a service
// system asking its queries over TCP, the raw SAUT files of the trip.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "links/orb_file.h"
#include "links/orb_raw_files.h"
#include "links/svc_conn.h"
#include "platform/binary.h"
#include "platform/format.h"
#include "platform/net.h"
#include "terminal/core/term_headless.h"
#include "terminal/core/tests/engine_fixture.h"
#include "testing/pty_pair.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using EngineDevices = test::EngineFixture;

TRawFrame Query(std::uint32_t Code) {
  TRawFrame f{};
  f.Signature = kServSysSignature;
  f.Query = Code;
  return f;
}

std::span<std::uint8_t> Bytes(TRawFrame& f) { return {reinterpret_cast<std::uint8_t*>(&f), sizeof f}; }

int LinesWith(TTerminalEngine& e, const std::string& text) {
  int n = 0;
  for (const auto& l : e.Journal().Lines()) n += l.Text.find(text) != std::string::npos;
  return n;
}

TEST_F(EngineDevices, ButtonBoxServiceSystemAndRawSAUTFilesOfACapture) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(test::LongTonalScenario(), 7));
  sim.Start();
  testing::PtyPair box;
  auto engine = MakeEngineWithoutRoute(10.0f);
  // The settings file does not use a box: the one given is used all the same.
  engine->Modes().SAUT = true;
  engine->Modes().RecSAUTRaw = true;
  engine->Settings().SaveModes();

  // A box that is not there and a port that is taken are journalled with
  // their reasons; the terminal goes on without them. Then the real ones.
  // The port taken is named as the cause, in the journal and in the
  // operator's notice, which asks nobody to report a fault of the program.
  UniqueFd taken = TcpListen({IPv4Endpoint::kLoopback, 0}, 1);
  const std::string takenPort = std::to_string(LocalEndpoint(taken.Get()).Port);
  std::vector<TBalloon> notices;
  engine->Journal().OnBalloon = [&](const TBalloon& b) { notices.push_back(b); };
  engine->StartDevices("/dev/pts/nonexistent-box", LocalEndpoint(taken.Get()).Port);
  engine->Journal().OnBalloon = nullptr;
  EXPECT_EQ(engine->ButtonBox(), nullptr);
  EXPECT_EQ(engine->ServSys(), nullptr);
  EXPECT_TRUE(JournalHas(*engine, "открытии порта ПДВ"));
  EXPECT_TRUE(JournalHas(*engine, "(запуске сервера СО) произошла ошибка: порт " + takenPort +
                                      " занят другой программой."));
  EXPECT_FALSE(JournalHas(*engine, "bind()"));
  const auto server = std::find_if(notices.begin(), notices.end(), [](const TBalloon& b) {
    return b.Text.find("запуске сервера СО") != std::string::npos;
  });
  ASSERT_NE(server, notices.end());
  EXPECT_EQ(server->Text, "При запуске сервера СО произошла ошибка: порт " + takenPort +
                              " занят другой программой.\rИнформация о ней занесена в протокол.");
  engine->StartDevices(box.SlavePath(), 0);
  ASSERT_NE(engine->ButtonBox(), nullptr);
  ASSERT_NE(engine->ServSys(), nullptr);
  const std::uint16_t ssPort = engine->ServSys()->Port();

  // The service system's client on its own thread (a connection per query:
  // the server keeps an idle client only for a while); the loop answers.
  auto ask = [&](TRawFrame f) {
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread t([&] {
      try {
        UniqueFd client = TcpConnect({IPv4Endpoint::kLoopback, ssPort}, NetClock::now() + 2s);
        ok = SendAll(client.Get(), Bytes(f), NetClock::now() + 2s) &&
             RecvAll(client.Get(), Bytes(f), NetClock::now() + 5s);
      } catch (const std::exception&) {
      }
      done = true;
    });
    PumpUntil(*engine, [&] { return done.load(); }, 10s);
    t.join();
    EXPECT_TRUE(ok);
    return f;
  };
  EXPECT_EQ(ask(Query(QC_PING)).Result, kSSNoCapture);

  InitBlockAndConnect(*engine, sim);
  ASSERT_TRUE(engine->StartCapture());
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->RecordedBlocks() >= 5; }));
  // The ДМП scale of the sensor type the block reported is the one the
  // trip's settings blocks record (and the trip's analysis reads back).
  EXPECT_EQ(engine->Sets().TypeDMP, 1);
  TORBSetBlock settings;
  engine->Recorder().FillSettings(settings);
  EXPECT_NEAR(settings.SetBlock.CalibrCoeff_DMP[0][0], 10 * 0.0053259297, 1e-7);
  // The start read the settings file again; the address in use holds and
  // the journal's header names it.
  EXPECT_TRUE(engine->ButtonBoxInUse());
  EXPECT_FALSE(engine->Modes().UsedPDV);
  EXPECT_EQ(engine->Modes().IP, "127.0.0.1");
  EXPECT_EQ(engine->Modes().Port, sim.Port());
  EXPECT_TRUE(JournalHas(*engine, " IP-адрес БИВм: 127.0.0.1, Порт БИВм: " + Format("%5D", {static_cast<int>(sim.Port())}) +
                                      ", Порт СО: " + Format("%5D", {static_cast<int>(ssPort)}) + "."));

  // Two presses of the first button and one of the second in one poll: the
  // nearest kilometre once, the signal point once.
  ASSERT_TRUE(box.Send({1, 1, 2, 7}));
  ASSERT_TRUE(PumpUntil(*engine, [&] { return JournalHas(*engine, "Оператор отметил сигнальную точку."); }));
  EXPECT_EQ(LinesWith(*engine, "Оператор отметил километровый столб."), 1);
  EXPECT_EQ(LinesWith(*engine, "Оператор отметил сигнальную точку."), 1);

  // The queries during the capture: the measurements, the coefficients
  // read and set (the settings take them), each journalled.
  const TRawFrame ping = ask(Query(QC_PING));
  EXPECT_EQ(ping.Result, kSSDone);
  const std::int32_t modes = GetLE<std::int32_t>(std::span(reinterpret_cast<const std::uint8_t*>(&ping), 200), 12);
  EXPECT_EQ(modes & 0x40000000, 0x40000000);
  EXPECT_EQ(modes & 8, 8);  // SAUT
  TRawFrame calibr = ask(Query(QC_GET_CALIBR));
  ASSERT_EQ(calibr.Result, kSSDone);
  const int wc = engine->Sets().Work_Ch;
  EXPECT_DOUBLE_EQ(GetLE<double>(Bytes(calibr), 44), engine->Sets().Koef_TRC[wc][0]);
  calibr.Query = QC_SET_CALIBR;
  PutLE<double>(Bytes(calibr), 44, 0.125);
  EXPECT_EQ(ask(calibr).Result, kSSDone);
  EXPECT_DOUBLE_EQ(engine->Sets().Koef_TRC[wc][0], 0.125);
  EXPECT_TRUE(JournalHas(*engine, "Получена команда СО"));

  // A carrier switch of the service system is kept in the settings file at
  // once (another reader sees it) and the tabs redraw their limit lines.
  int redrawn = 0;
  engine->OnRouteSettingsChanged = [&] { ++redrawn; };
  const int carrier = engine->Sets().SelectHz == 75 ? 25 : 75;
  TRawFrame control = Query(QC_CONTROL);
  PutLE<std::int32_t>(Bytes(control), 12, carrier / 25);
  EXPECT_EQ(ask(control).Result, kSSDone);
  EXPECT_EQ(engine->Sets().SelectHz, carrier);
  EXPECT_EQ(redrawn, 1);
  EXPECT_TRUE(JournalHas(*engine, "СО установлена частота АЛСН " + std::to_string(carrier) + " Гц"));
  {
    TSettingsFile reader(engine->Settings().FileName(), root.Path());
    reader.LoadSettings();
    EXPECT_EQ(reader.Sets.SelectHz, carrier);
  }

  // The box goes away: the poll fails once, is journalled and stops.
  box.CloseMaster();
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->ButtonBox() == nullptr; }));
  EXPECT_TRUE(JournalHas(*engine, "работe с ПДВ"));

  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->RecordedBlocks() >= 20; }));
  const std::string trip = engine->TripDir();
  engine->StopCapture(kStopOperator);
  const std::int64_t recorded = engine->RecordedBlocks();

  // Each raw signal's files hold one block per recorded frame, all of the
  // capture's identifier.
  const std::map<TORBRawSignals, std::int64_t> blockBytes = {
      {rwsgnDP, 25 * 4},      {rwsgnInf0, 25 * 4},     {rwsgnSaut13, 500 * 2}, {rwsgnSaut19, 500 * 2},
      {rwsgnSaut23, 500 * 2}, {rwsgnSaut27, 500 * 2}, {rwsgnSaut31, 500 * 2}, {rwsgnSautCd, 60000 * 2}};
  std::optional<TGUID> guid;
  for (const auto& [signal, bytes] : blockBytes) {
    const std::string ext = "." + TORBRawFileStream::ExtensionOf(signal);
    std::int64_t data = 0;
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(trip)) {
      if (f.path().extension() != ext) continue;
      ++files;
      std::vector<std::uint8_t> head(kRawHeaderSize);
      std::FILE* in = std::fopen(f.path().c_str(), "rb");
      ASSERT_NE(in, nullptr);
      ASSERT_EQ(std::fread(head.data(), 1, head.size(), in), head.size());
      std::fclose(in);
      const TORBRawFileHeader h = DecodeRawHeader(std::span<const std::uint8_t, kRawHeaderSize>(head.data(), kRawHeaderSize));
      if (!guid) guid = h.TripGuid;
      EXPECT_EQ(h.TripGuid, *guid) << f.path();
      data += static_cast<std::int64_t>(std::filesystem::file_size(f.path())) - h.DataOffset;
    }
    EXPECT_GE(files, 1) << ext;
    EXPECT_EQ(data, recorded * bytes) << ext;
  }
  ASSERT_TRUE(guid.has_value());
  EXPECT_NE(*guid, TGUID{});
}

// orbrecorder --headless with a box named on the command line (the settings
// file uses none) and the service system on a free port, against the
// simulator: the box is polled, the journal names the address in use, and
// the summary's stop ordinate is where the car stopped (not the start that
// the end of the session goes back to).
TEST(HeadlessTerminal, UsesTheBoxAndTheAddressItIsGivenAndSummarisesTheStop) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(test::LongGreenScenario(), 7));
  sim.Start();
  testing::PtyPair box;
  testing::TempDir root("orb-headless");
  ASSERT_TRUE(box.Send({2}));  // a signal point, waiting for the first poll
  std::ostringstream out, err;
  const int rc = RunHeadless({"--headless", "--root", root.Str(), "--host", "127.0.0.1:" + std::to_string(sim.Port()),
                              "--route", "none:100", "--frames", "40", "--seconds", "60", "--pdv", box.SlavePath(),
                              "--ss-port", "0"},
                             out, err);
  const std::string o = out.str();
  ASSERT_EQ(rc, 0) << err.str() << o;
  EXPECT_NE(o.find("Оператор отметил сигнальную точку."), std::string::npos) << o;
  EXPECT_NE(o.find(" IP-адрес БИВм: 127.0.0.1, Порт БИВм: " + Format("%5D", {static_cast<int>(sim.Port())})),
            std::string::npos)
      << o;
  const std::string stop = kHeadlessStopLine;
  const auto at = o.find(stop);
  ASSERT_NE(at, std::string::npos) << o;
  std::string km = o.substr(at + stop.size(), o.find(' ', at + stop.size()) - at - stop.size());
  std::replace(km.begin(), km.end(), ',', '.');
  EXPECT_GT(std::stod(km), 100.05) << o.substr(at, 40);
  // The box given is for this run: the settings file still uses none.
  std::ifstream ini(root.Path() / "orbrecorder.ini");
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("UsedPDV=1"), std::string::npos);
}

// orbrecorder --headless in the folder Name against the simulator of the
// long green scenario with the fault Fault sets (started here), 60 frames
// without a route: its exit status and what it printed.
struct THeadlessRun {
  THeadlessRun(const char* Name, const std::function<void(hostsim::HostSimConfig&)>& Fault)
      : sim(Config(Fault)), root(Name) {
    sim.Start();
    std::ostringstream o, e;
    rc = RunHeadless({"--headless", "--root", root.Str(), "--host", "127.0.0.1:" + std::to_string(sim.Port()),
                      "--route", "none:100", "--frames", "60", "--seconds", "60"},
                     o, e);
    out = o.str();
    err = e.str();
  }
  static hostsim::HostSimConfig Config(const std::function<void(hostsim::HostSimConfig&)>& Fault) {
    hostsim::HostSimConfig config = hostsim::LoopbackConfig(test::LongGreenScenario(), 7);
    Fault(config);
    return config;
  }
  hostsim::HostSimulator sim;
  testing::TempDir root;
  int rc = 0;
  std::string out, err;
};

// Seven stray bytes from the measuring computer in the middle of a capture:
// the terminal finds the frames again at once, the journal says once how
// many bytes were passed over, and the trip is one recording file of whole
// frames (no path jump, no new file).
TEST(HeadlessTerminal, StrayBytesFromTheMeasuringComputerSpoilNothingOfTheTrip) {
  THeadlessRun run("orb-headless-stray", [](hostsim::HostSimConfig& c) { c.StrayAfter = 30; });
  const std::string& o = run.out;
  ASSERT_EQ(run.rc, 0) << run.err << o;
  ASSERT_GT(run.sim.FramesSent(), 31);
  int skipped = 0;
  for (std::size_t at = o.find("пропущено 7 байт"); at != std::string::npos; at = o.find("пропущено 7 байт", at + 1))
    ++skipped;
  EXPECT_EQ(skipped, 1) << o;
  EXPECT_EQ(o.find("недопустимо большим изменением пути"), std::string::npos) << o;
  int orbFiles = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(run.root.Path() / "DataFiles"))
    orbFiles += e.path().extension() == ".orb";
  EXPECT_EQ(orbFiles, 1);
}

// The measuring computer closes the link during a capture and takes the
// next connection at once: the break is told first (memo and journal), then
// the link's return; the capture goes on.
TEST(HeadlessTerminal, ALinkThatComesBackAtTheFirstAttemptIsToldAsBrokenFirst) {
  THeadlessRun run("orb-headless-break", [](hostsim::HostSimConfig& c) { c.BreakAfter = 40; });
  const std::string& o = run.out;
  ASSERT_EQ(run.rc, 0) << run.err << o;
  EXPECT_GE(run.sim.Connections(), 2);
  const auto summary = o.find(kHeadlessTripDirLine);
  const auto broken = o.find("#Соединение Терминала c БИВм разорвано.");
  const auto back = o.find("# Соединение Терминала c БИВм установлено.\n", broken);
  ASSERT_NE(broken, std::string::npos) << o;
  ASSERT_NE(back, std::string::npos) << o;
  EXPECT_LT(broken, back);
  EXPECT_LT(back, summary);
  const auto journal = o.find("ВНИМАНИЕ! Сетевое соединение Терминала c БИВм разорвано!");
  EXPECT_LT(journal, summary) << o;
}

// A trip without route: the summary counts what the trip's one block result
// holds (the codes, the joints), as the journal found them.
TEST(HeadlessTerminal, TheSummaryOfATripWithoutRouteCountsWhatTheTripHolds) {
  THeadlessRun run("orb-headless-summary", [](hostsim::HostSimConfig&) {});
  const std::string& o = run.out;
  ASSERT_EQ(run.rc, 0) << run.err << o;
  const std::string found = "Найдено: коды АЛСН ";
  const auto at = o.find(found);
  ASSERT_NE(at, std::string::npos) << o;
  EXPECT_GT(std::stoi(o.substr(at + found.size())), 0) << o.substr(at, 120);
  // The stretch passed is the one measured from 100 km, as the session
  // names it, not the empty route's far end the car never reached.
  const std::string passed = " Пройдено 100,000 - 100,";
  const std::string summary = o.substr(std::min(o.find(kHeadlessTripDirLine), o.size()));
  EXPECT_NE(summary.find(passed), std::string::npos) << summary;
  EXPECT_EQ(summary.find("10100,000"), std::string::npos) << summary;
}

// The ordinate a headless run printed at its stop, in km.
double StopKm(const std::string& o) {
  const std::string stop = kHeadlessStopLine;
  const auto at = o.find(stop);
  if (at == std::string::npos) return -1;
  std::string km = o.substr(at + stop.size(), o.find(' ', at + stop.size()) - at - stop.size());
  std::replace(km.begin(), km.end(), ',', '.');
  return std::stod(km);
}

int OrbFiles(const std::filesystem::path& root) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root / "DataFiles", ec))
    n += e.path().extension() == ".orb";
  return n;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Connections that start on the wrong byte (zero bytes, the last 4 or 8
// bytes of a frame, 267808 bytes before a frame's end): the terminal finds
// the true frame start, the journal says once how many bytes it passed
// over, and the trip is the one that a clean start gives: one file, no path
// jump, the same stop.
TEST(HeadlessTerminal, AConnectionThatStartsOnTheWrongByteRecordsTheTrueFrames) {
  THeadlessRun clean("orb-headless-clean", [](hostsim::HostSimConfig&) {});
  ASSERT_EQ(clean.rc, 0) << clean.err << clean.out;
  struct Lead {
    std::size_t bytes;
    bool zeros;
  };
  for (const Lead lead : {Lead{8, true}, Lead{4, false}, Lead{8, false}, Lead{267808, false}}) {
    SCOPED_TRACE(std::to_string(lead.bytes) + (lead.zeros ? " zero bytes" : " bytes of a frame's end"));
    THeadlessRun run("orb-headless-lead", [&](hostsim::HostSimConfig& c) {
      c.LeadBytes = lead.bytes;
      c.LeadZeros = lead.zeros;
    });
    ASSERT_EQ(run.rc, 0) << run.err << run.out;
    EXPECT_EQ(Count(run.out, "пропущено " + std::to_string(lead.bytes) + " байт"), 1) << run.out;
    EXPECT_EQ(run.out.find("изменением пути"), std::string::npos) << run.out;
    EXPECT_EQ(OrbFiles(run.root.Path()), 1);
    EXPECT_NEAR(StopKm(run.out), StopKm(clean.out), 0.002);
  }
}

// Garbage frames with a good start, a frame long and longer, amid the
// frames: each is refused with one journal line, and the recording goes on
// in the same file.
TEST(HeadlessTerminal, GarbageFramesWithAGoodStartAreRefusedAndTheRecordingGoesOn) {
  for (std::size_t bytes : {std::size_t{0}, sizeof(t_host2term) + 20000}) {
    SCOPED_TRACE(bytes);
    THeadlessRun run("orb-headless-garbage", [&](hostsim::HostSimConfig& c) {
      c.GarbageEvery = 15;
      c.GarbageBytes = bytes;
    });
    ASSERT_EQ(run.rc, 0) << run.err << run.out;
    const int refused = Count(run.out, "блок данных отвергнут (");
    EXPECT_GE(refused, 3) << run.out;
    EXPECT_LE(refused, static_cast<int>(run.sim.FramesSent() / 15));
    EXPECT_EQ(Count(run.out, "приёме данных от БИВ"), refused) << run.out;
    EXPECT_EQ(run.out.find("изменением пути"), std::string::npos) << run.out;
    EXPECT_EQ(OrbFiles(run.root.Path()), 1);
  }
}

// A peer whose stream never gives a frame: nothing is recorded, the program
// says so and ends with a non-zero status.
TEST(HeadlessTerminal, AStreamThatNeverGivesAFrameRecordsNothingAndFails) {
  UniqueFd listener = TcpListen(IPv4Endpoint{IPv4Endpoint::kLoopback, 0}, 4);
  const std::uint16_t port = LocalEndpoint(listener.Get()).Port;
  std::atomic<bool> done{false};
  std::thread peer([&] {
    std::vector<std::uint8_t> noise(1 << 20);
    std::uint32_t x = 12345;
    for (auto& b : noise) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = static_cast<std::uint8_t>(x);
    }
    while (!done) {
      auto c = TcpAccept(listener.Get(), 200);
      if (!c) continue;
      try {
        while (!done && SendAll(c->Fd.Get(), noise, NetClock::now() + 2s)) {
        }
      } catch (const ENetError&) {
        // the terminal broke the link: the next connection comes
      }
    }
  });
  testing::TempDir root("orb-headless-noise");
  std::ostringstream out, err;
  const int rc = RunHeadless({"--headless", "--root", root.Str(), "--host", "127.0.0.1:" + std::to_string(port),
                              "--route", "none:100", "--frames", "20", "--seconds", "4"},
                             out, err);
  done = true;
  peer.join();
  EXPECT_EQ(rc, 1) << err.str() << out.str();
  EXPECT_NE(err.str().find("не пришло ни одного кадра"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("Принято кадров: 0, записано: 0"), std::string::npos) << out.str();
  // The capture's file holds its headers and settings, no data block.
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root.Path() / "DataFiles", ec))
    if (e.path().extension() == ".orb") {
      EXPECT_EQ(TORBFileStream(e.path().string()).DataBlocksCount(), 0);
    }
}

// Breaks of the link in the middle of a frame: the frames lost cost no
// distance. The stop lies where the car is, as far beyond a run without
// breaks as the frames lost carried it, with no path jump.
TEST(HeadlessTerminal, BreaksInTheMiddleOfAFrameCostNoDistance) {
  THeadlessRun clean("orb-headless-clean", [](hostsim::HostSimConfig&) {});
  ASSERT_EQ(clean.rc, 0) << clean.err << clean.out;
  THeadlessRun run("orb-headless-breaks", [](hostsim::HostSimConfig& c) {
    c.BreakAfter = 12;
    c.BreakMidFrame = true;
  });
  ASSERT_EQ(run.rc, 0) << run.err << run.out;
  const int lost = run.sim.Connections() - 1;
  ASSERT_GE(lost, 3);
  // The car's travel per frame, from the clean run (60 frames from 100 km).
  const double perFrame = (StopKm(clean.out) - 100.0) / 59;
  EXPECT_NEAR(StopKm(run.out) - StopKm(clean.out), lost * perFrame, 0.002) << run.out;
  EXPECT_EQ(run.out.find("изменением пути"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace orb
