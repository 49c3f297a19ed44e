// The host link against the measuring computer's simulator (orbhostsim):
// synthesised frames at full speed, breaks in the middle of a frame, a frame
// port that refuses until the measuring program is started, a peer that ends.
#include <gtest/gtest.h>

#include <memory>

#include "links/guard_conn.h"
#include "links/host_conn.h"
#include "links/tests/hostsim_process.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using links_test::HostSimProcess;

// The link as the main form uses it, checking every frame as it comes: the
// synchroniser's distance is the last path count of the frame, and path
// counts never go back (a frame received shifted would break both).
struct CheckingMain {
  ManualDispatcher dispatcher;
  p_host2term own = NewHostFrame();
  int frames = 0;
  int misaligned = 0;
  std::uint32_t lastCount = 0;
  std::vector<TConnState> states;
  std::unique_ptr<THostThread> link;

  // The link to the simulator's frame port, started, its events counted here.
  THostThread& Connect(std::uint16_t Port) {
    link = std::make_unique<THostThread>(dispatcher, "127.0.0.1", Port);
    Attach(*link);
    link->Start();
    return *link;
  }

  void Attach(THostThread& link) {
    link.OnDataComplete = [this](p_host2term& in) {
      std::swap(in, own);
      ++frames;
      const auto& save = own->dsp_data.dsp_save;
      bool ok = own->syn_data.Distance == save.Imp_DP[24] && save.Imp_DP[0] >= lastCount;
      for (int i = 1; i < kSubSamples; ++i) ok = ok && save.Imp_DP[i] >= save.Imp_DP[i - 1];
      if (!ok) ++misaligned;
      lastCount = save.Imp_DP[24];
    };
    link.OnStatus = [this](TConnState s) { states.push_back(s); };
  }
  int Count(TConnState s) const { return static_cast<int>(std::count(states.begin(), states.end(), s)); }
};

#define REQUIRE_SIMULATOR(sim) \
  if (!(sim).Running()) GTEST_SKIP() << (sim).WhyNot()

TEST(HostThreadWithSimulator, FramesAtFullSpeedInSmallPiecesArriveWholeAndInOrder) {
  HostSimProcess sim({"--frames", "40", "--chunk", "1500"});
  REQUIRE_SIMULATOR(sim);
  CheckingMain main;
  THostThread& link = main.Connect(sim.FramePort());
  ASSERT_TRUE(main.dispatcher.PumpUntil([&] { return main.frames == 40; }, 20s));
  EXPECT_EQ(main.misaligned, 0);
  EXPECT_GT(main.lastCount, 0u);  // the car has moved
  // The simulator ends after its last frame: the link goes back to connecting.
  ASSERT_TRUE(sim.WaitExit(10s));
  std::size_t before = main.states.size();
  ASSERT_TRUE(main.dispatcher.PumpUntil(
      [&] { return main.states.size() > before && main.states.back() != stWork && !link.Connected(); }, 5s));
  EXPECT_EQ(main.frames, 40);
}

TEST(HostThreadWithSimulator, BreaksInTheMiddleOfAFrameLoseOnlyThatFrame) {
  HostSimProcess sim({"--frames", "12", "--break-after", "4", "--break-mid-frame"});
  REQUIRE_SIMULATOR(sim);
  CheckingMain main;
  main.Connect(sim.FramePort());
  ASSERT_TRUE(main.dispatcher.PumpUntil([&] { return main.frames == 12; }, 20s));
  EXPECT_EQ(main.misaligned, 0);
  EXPECT_EQ(main.Count(stWork), 3);  // three connections, each brought up on a new socket
}

TEST(HostThreadWithSimulator, ARefusingPortIsRetriedUntilTheMeasuringProgramRuns) {
  HostSimProcess sim({"--require-start", "--frames", "3"});
  REQUIRE_SIMULATOR(sim);
  CheckingMain main;
  main.Connect(sim.FramePort());
  ASSERT_TRUE(main.dispatcher.PumpUntil([&] { return main.Count(stConnBreak) >= 2; }, 5s));
  EXPECT_EQ(main.Count(stWork), 0);

  c_RemoteCtrl block;
  block.SetHost("127.0.0.1");
  block.SetMsgPort(sim.UdpPort());
  t_MsgPacket start = MakeMsgPacket(kCmdStartProgram);
  EXPECT_EQ(block.SendCmd(start, 100), 1);
  ASSERT_TRUE(main.dispatcher.PumpUntil([&] { return main.frames == 3; }, 10s));
  EXPECT_EQ(main.misaligned, 0);
  EXPECT_GE(main.Count(stWork), 1);
}

}  // namespace
}  // namespace orb
