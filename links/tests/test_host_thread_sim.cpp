// The control words against the measuring computer's simulator: it takes the
// "CTRL" record and echoes its information words in the frames' ReInf.
#include <gtest/gtest.h>

#include "links/host_thread.h"
#include "links/tests/hostsim_process.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using links_test::HostSimProcess;

TEST(HostOwnerWithSimulator, TheMeasuringComputerEchoesTheControlWordsItWasSent) {
  HostSimProcess sim({"--frames", "200"});
  if (!sim.Running()) GTEST_SKIP() << sim.WhyNot();
  ManualDispatcher dispatcher;
  p_host2term frame = NewHostFrame();
  int frames = 0;
  TMainHOSTThd owner(
      dispatcher, "127.0.0.1", sim.FramePort(),
      [&](p_host2term& in) {
        std::swap(in, frame);
        ++frames;
      },
      nullptr);
  ASSERT_TRUE(dispatcher.PumpUntil([&] { return frames >= 2; }, 10s));

  THostControlSettings s;
  s.ALS_EN = true;
  s.SelectHz = 75;
  s.FilterOnALS_EN = 1;
  s.Work_Ch = 1;
  std::uint8_t grace = 0;
  owner.SendWordsOfManage(s, true, grace);
  const TWordOfManage words = owner.WordOfManage();
  ASSERT_NE(words.Inf_0, 0u);
  auto echoed = [&] {
    const auto& re = frame->dsp_data.dsp_save.ReInf;
    return re[0] == words.Inf_0 && re[1] == words.Inf_1 && re[2] == words.Inf_2;
  };
  ASSERT_TRUE(dispatcher.PumpUntil(echoed, 10s));
}

}  // namespace
}  // namespace orb
