// The engine on a private install root, driven on the test's own thread with
// a manual dispatcher, scripted prompts and virtual time; the simulator's run
// along the demo line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "links/host_conn.h"
#include "model/rail_objects_results.h"
#include "platform/dispatcher.h"
#include "platform/prompts.h"
#include "terminal/core/term_engine.h"
#include "testing/scripted_prompts.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"
#include "testing/temp_dir.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/testing/demo_files.h"
#include "testing/hostsim/host_simulator.h"

namespace orb::test {

using namespace std::chrono_literals;

// The block results below Root (at any depth), in the order of their numbers.
inline std::vector<const TBlockResults*> BlockResultsOf(const TRailObject& Root) {
  std::vector<const TBlockResults*> r;
  std::function<void(const TRailObject&)> walk = [&](const TRailObject& o) {
    for (int i = 0; i < o.RailObjectsCount(); ++i) {
      const TRailObject& c = *o.GetRailObject(i);
      if (const auto* b = dynamic_cast<const TBlockResults*>(&c)) r.push_back(b);
      walk(c);
    }
  };
  walk(Root);
  std::sort(r.begin(), r.end(), [](const TBlockResults* a, const TBlockResults* b) {
    return a->Params().BlockNumber < b->Params().BlockNumber;
  });
  return r;
}

struct RecordingObserver : IEngineObserver {
  int frames = 0, recorded = 0, started = 0, stopped = 0;
  std::int64_t firstBlock = 0;
  double lastOrdinate = 0;
  void OnFrame(const TFrameContext& c) override {
    if (frames++ == 0) firstBlock = c.BlockCounter;
    recorded += c.Recorded;
    lastOrdinate = c.RouteOrdinate;
  }
  void OnCaptureStarted(const std::string&) override { ++started; }
  void OnCaptureStopped(std::uint8_t) override { ++stopped; }
};

inline signals::Scenario DemoScenario() { return signals::LoadScenarioFile(DemoFilesDir() + "/demo-line.scn"); }

// A run of ten hours at 60 km/h on one green ALSN code of 50 Hz: the
// simulator sends frames as fast as they are taken, also while the block is
// set up, and the run is still under way whenever a capture starts.
// Extra: more lines of the scenario.
inline signals::Scenario LongGreenScenario(const std::string& Extra = "") {
  return signals::ParseScenario(R"(scenario name=long duration=36000
car kind=wheel diameter=0.916 imp=42 base=7 coil=1
speed t=0 v=60
speed t=36000 v=60
alsn from=-50 to=601000 hz=50 code=З kpt=5 current=3.0
)" + Extra);
}

// The long green run with a 420 Hz tonal circuit in every kilometre.
inline signals::Scenario LongTonalScenario() {
  std::string text;
  for (int km = 0; km < 600; ++km)
    text += "tonal from=" + std::to_string(km * 1000 + 150) + " to=" + std::to_string(km * 1000 + 650) +
            " hz=420 mod=8 current=1.0 back=3 back_current=0.5\n";
  return LongGreenScenario(text);
}

// An engine on a private root, driven on the test's thread by a manual
// dispatcher, fed the synthesiser's frames as the link hands them over.
struct FedEngine {
  explicit FedEngine(const char* RootName) : root(RootName) {}

  // The next frame taken by the engine's loop; Edit (if any) changes it first.
  void FeedOne(const std::function<void(t_host2term&)>& Edit = {}) {
    p_host2term buf = NewHostFrame();
    synth->Next(*buf);
    if (Edit) Edit(*buf);
    engine->OnHostDataReady(buf);
    dispatcher.Pump();
  }
  int JournalCount(const std::string& Text) const {
    int n = 0;
    for (const auto& l : engine->Journal().Lines()) n += l.Text.find(Text) != std::string::npos;
    return n;
  }

  testing::TempDir root;
  ManualDispatcher dispatcher;
  ScriptedPrompts prompts;
  std::unique_ptr<TTerminalEngine> engine;
  std::unique_ptr<signals::FrameSynthesizer> synth;
};

// The engine of the tab tests on Root: no route, from ordinate 10; every
// detector but SAUT's measures, and the settings file says so (a capture
// reads it again).
inline std::unique_ptr<TTerminalEngine> MakeTabsEngine(const testing::TempDir& Root, IDispatcher& Dispatcher,
                                                       IUserPrompts& Prompts,
                                                       const std::function<void(TTerminalEngine&)>& More = {}) {
  TEngineConfig c{Root / "orbrecorder.ini", Root.Path(), (Root / "orbrecorder").string(), Root.Str()};
  auto engine = std::make_unique<TTerminalEngine>(c, Dispatcher, Prompts);
  engine->SelectNoRoute(10.0f);
  TModes& m = engine->Modes();
  m.ALSN = m.ALS_EN = m.TRC = m.IzS = m.Spectrum = true;
  m.SAUT = false;
  if (More) More(*engine);
  engine->Settings().SaveSettings();
  return engine;
}

struct EngineFixture : ::testing::Test {
  testing::TempDir root{"orb-engine"};
  ManualDispatcher dispatcher;
  ScriptedPrompts prompts;
  std::int64_t now = 0;

  std::unique_ptr<TTerminalEngine> MakeEngine() {
    TEngineConfig c{root / "orbrecorder.ini", root.Path(), (root / "bin" / "orbrecorder").string(),
                    (root / "bin").string()};
    std::filesystem::create_directories(root / "bin");
    return std::make_unique<TTerminalEngine>(c, dispatcher, prompts);
  }
  // An engine on a trip without a route, from ordinate From (km).
  std::unique_ptr<TTerminalEngine> MakeEngineWithoutRoute(float From) {
    auto engine = MakeEngine();
    engine->SelectNoRoute(From);
    return engine;
  }
  // Pumps the loop with a bounded wait.
  bool PumpUntil(TTerminalEngine& e, const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    dispatcher.WaitPumping([&] {
      e.Tick(now);
      return done() || std::chrono::steady_clock::now() > end;
    });
    return done();
  }
  // The block initialised over its remote control (ping, set-up, program
  // start in virtual time), then the link to the simulator.
  void InitBlockAndConnect(TTerminalEngine& e, hostsim::HostSimulator& sim) {
    e.InitBlock("127.0.0.1", sim.UdpPort(), 4005);
    ASSERT_TRUE(PumpUntil(e, [&] {
      now += 100;
      return e.BlockController()->Initialised() && !e.BlockController()->CountingDown();
    }));
    e.ConnectHost("127.0.0.1", sim.Port());
    ASSERT_TRUE(PumpUntil(e, [&] { return e.LinkState() == stWork; }));
  }
  bool JournalHas(TTerminalEngine& e, const std::string& text) {
    for (const auto& l : e.Journal().Lines())
      if (l.Text.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace orb::test
