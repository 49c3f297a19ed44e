// Route travel during a capture against the simulator on loopback: the
// operator sets the ordinate mid-capture, a kind-2 terminal announces every
// passed object by multicast to a listener on this computer, and the
// screenshot's file name follows the capture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "branches/branch_lines_drawer.h"
#include "platform/cp1251.h"
#include "platform/net.h"
#include "processing/rail_wagon.h"
#include "terminal/core/tests/engine_fixture.h"
#include "terminal/core/tests/multicast_listener.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::DemoScenario;
using test::RecordingObserver;
using EngineTravel = test::EngineFixture;
using Listener = test::MulticastListener;
using test::NameOf;

TEST_F(EngineTravel, OrdinateSetMidCaptureMovesTheCarAndIsJournalled) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 5));
  sim.Start();
  auto engine = MakeEngine();
  RecordingObserver obs;
  engine->Subscribe(&obs);
  engine->SelectNoRoute(100.0f);
  // Before a trip the ordinate dialog moves the empty route's start.
  engine->SetOrdinate(120.0);
  EXPECT_NEAR(engine->Drawer().Ordin(), 120.0, 1e-6);
  EXPECT_FLOAT_EQ(engine->Wagon().StartOrdinate(), 120.0f);

  // The screenshot before any capture: the program's DataFiles, a free name.
  const std::string shot = engine->ScreenshotFileName("12,345");
  EXPECT_EQ(shot, (root / "bin" / "DataFiles" / "ORB_ScreenShot - 12,345 км..png").string());
  testing::WriteFileBytes(shot, "png");
  EXPECT_EQ(engine->ScreenshotFileName("12,345"),
            (root / "bin" / "DataFiles" / "ORB_ScreenShot - 12,345 км.(1).png").string());

  engine->ConnectHost("127.0.0.1", sim.Port());
  ASSERT_TRUE(PumpUntil(*engine, [&] { return engine->LinkState() == stWork; }));
  ASSERT_TRUE(engine->StartCapture());
  // During a capture the name is the recording's, without its extension.
  const std::string record = engine->Recorder().RecordFileName();
  const std::string stem = fs::path(record).stem().string();
  EXPECT_EQ(engine->ScreenshotFileName(""), (fs::path(engine->TripDir()) / (stem + ".png")).string());

  ASSERT_TRUE(PumpUntil(*engine, [&] { return obs.lastOrdinate > 120.05; }));
  const double before = obs.lastOrdinate;
  engine->SetOrdinate(250.0);
  EXPECT_NEAR(engine->Drawer().Ordin(), 250.0, 1e-6);
  const int frames = obs.frames;
  ASSERT_TRUE(PumpUntil(*engine, [&] { return obs.frames >= frames + 5; }));
  // The car goes on from the new ordinate.
  EXPECT_GE(obs.lastOrdinate, 250.0);
  EXPECT_LT(obs.lastOrdinate, 250.5);
  EXPECT_TRUE(JournalHas(*engine, " км. - Оператор изменил ординату пути с 120,"));
  EXPECT_TRUE(JournalHas(*engine, " на 250,000 км."));
  EXPECT_GT(before, 120.05);
  engine->StopCapture(kStopOperator);
  sim.Stop();
}

TEST_F(EngineTravel, AKindTwoTerminalAnnouncesEveryPassedObject) {
  Listener listener;
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 9));
  sim.Start();
  // The kind comes from the settings file, as at a real start.
  root.Write("orbrecorder.ini", "[Modes]\r\nTypeWagon=2\r\nIP_MultiCast=" + listener.group +
                                    "\r\nPort_MultiCast=" + std::to_string(listener.port) + "\r\n");
  TEngineConfig c{root / "orbrecorder.ini", root.Path(), (root / "bin" / "orbrecorder").string(),
                  (root / "bin").string()};
  fs::create_directories(root / "bin");
  TTerminalEngine engine(c, dispatcher, prompts);
  engine.SetMulticastInterface("127.0.0.1");
  ASSERT_EQ(engine.Modes().TypeWagon, kKindStenvar);
  engine.SelectRouteFile(DemoFilesDir() + "/demo-line.orbrt");
  // No thread yet: the test button does nothing.
  engine.SendTestMulticast();
  EXPECT_EQ(engine.Multicast(), nullptr);

  InitBlockAndConnect(engine, sim);
  ASSERT_TRUE(engine.StartCapture());
  ASSERT_NE(engine.Multicast(), nullptr);
  ASSERT_TRUE(PumpUntil(engine, [&] { return !engine.Capturing(); }, 60s));
  ASSERT_EQ(engine.PassedItems().size(), DemoRouteObjectNames().size());

  // Each passed object goes out (ten times each); its name, kilometre and metres.
  const std::size_t objects = engine.PassedItems().size();
  auto messages = listener.Take(
      [&](const std::vector<tMCBuffer>& got) {
        std::map<std::string, int> seen;
        for (const auto& m : got) ++seen[NameOf(m)];
        return seen.size() >= objects;
      },
      20s);
  std::map<std::string, tMCBuffer> byName;
  for (const auto& m : messages) {
    EXPECT_EQ(m.Sign, kMCSignature);
    byName.emplace(NameOf(m), m);
  }
  ASSERT_EQ(byName.size(), objects);
  // Without bound events each object ends where the route says; a station
  // uncut is its own first part.
  struct Expected {
    const char* name;
    std::int32_t km, picket;
  };
  const Expected expected[] = {
      {"РЦ1 станции A", 0, 100},
      {"РЦ \"1П\" БУ \"1\" пути \"1\" по перегону \"A - B\"", 0, 700},
      {"РЦ \"2Т\" БУ \"2\" пути \"1\" по перегону \"A - B\"", 1, 300},
      {"РЦ1 станции B", 1, 500},
      {"РЦ \"9П\" БУ \"9\" пути \"1\" по перегону \"B - C\"", 2, 0},
      {"РЦ1 станции C", 2, 100},
  };
  for (const Expected& e : expected) {
    auto it = byName.find(e.name);
    ASSERT_NE(it, byName.end()) << e.name;
    EXPECT_EQ(it->second.Km, e.km) << e.name;
    EXPECT_EQ(it->second.Picket, e.picket) << e.name;
    EXPECT_EQ(it->second.BndType, bndtpNone) << e.name;
    EXPECT_GT(it->second.Sample, 0u) << e.name;
  }
  // Each message sent is journalled with its fields.
  EXPECT_TRUE(JournalHas(engine, "2,000 км. - Отправлена многоадресная рассылка об обнаружении рельсовой цепи:"));
  EXPECT_TRUE(JournalHas(engine, "- привязка к маршруту: РЦ \"9П\" БУ \"9\" пути \"1\" по перегону \"B - C\"."));

  // The test button: the fixed test message.
  engine.SendTestMulticast();
  auto test = listener.Take([](const std::vector<tMCBuffer>& got) { return !got.empty() && got.back().Km == 9999; }, 10s);
  ASSERT_FALSE(test.empty());
  EXPECT_EQ(test.back().Sample, 12356789u);
  EXPECT_EQ(test.back().BndType, 8);
  EXPECT_EQ(test.back().Picket, 999);
  engine.Close();
  sim.Stop();
}

}  // namespace
}  // namespace orb
