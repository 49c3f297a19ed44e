// The remote control against the measuring computer's simulator and the
// faults it can play: no answer, a late one, two, a wrong one, a short one,
// one from another port.
#include <gtest/gtest.h>

#include "links/guard_conn.h"
#include "links/tests/hostsim_process.h"

namespace orb {
namespace {

using links_test::HostSimProcess;

TEST(RemoteCtrlWithSimulator, TheBlocksAnswersAndItsFaults) {
  struct Case {
    const char* fault;
    int result;
  };
  const Case cases[] = {
      {"none", 1}, {"duplicate", 1}, {"mute", kRemoteNoAnswer}, {"late", kRemoteNoAnswer},
      {"wrong-cmd", kRemoteNoMatch}, {"short", kRemoteNoMatch}, {"other-port", kRemoteNoAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    HostSimProcess sim({"--udp-fault", c.fault, "--udp-late", "400"});
    if (!sim.Running()) GTEST_SKIP() << sim.WhyNot();
    c_RemoteCtrl block;
    block.SetHost("127.0.0.1");
    block.SetMsgPort(sim.UdpPort());
    t_MsgPacket m = MakeMsgPacket(kCmdGetState);
    EXPECT_EQ(block.SendCmd(m, 150), c.result);
    if (c.result == 1) {
      EXPECT_EQ(m.param1, 2);  // the measuring program runs
    }
  }
}

}  // namespace
}  // namespace orb
