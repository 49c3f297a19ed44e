// The stream of the measuring computer as the terminal's link reads it: a
// peer on loopback sends the input on one connection and closes it; the link
// finds the frames in it (junk before the first one, stray bytes between
// them, frames cut short) and hands over every whole frame it finds.
#include <algorithm>
#include <chrono>
#include <span>

#include "fuzz/fuzz_support.h"
#include "links/host_conn.h"
#include "platform/dispatcher.h"
#include "platform/net.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  static orb::UniqueFd listener = orb::TcpListen(orb::IPv4Endpoint{orb::IPv4Endpoint::kLoopback, 0}, 4);
  const std::uint16_t port = orb::LocalEndpoint(listener.Get()).Port;
  orb::ManualDispatcher dispatcher;
  int frames = 0;
  bool broken = false;
  {
    orb::THostThread link(dispatcher, "127.0.0.1", port);
    link.OnDataComplete = [&](orb::p_host2term& frame) {
      ++frames;
      (void)frame->dsp_data.version;
    };
    link.OnStatus = [&](orb::TConnState s) { broken = broken || s == orb::stConnBreak; };
    link.Start();
    auto peer = orb::TcpAccept(listener.Get(), 2000);
    if (peer) {
      orb::fuzz::Run([&] {
        orb::SendAll(peer->Fd.Get(), std::span(data, size), orb::NetClock::now() + 5s);
      });
      peer->Fd.Reset();
      // The peer's close breaks the link once it has read everything.
      dispatcher.PumpUntil([&] { return broken; }, 10s);
    }
    link.Terminate();
    link.WaitFor();
  }
  // A connection the link made again meanwhile waits in the backlog: it goes.
  while (auto again = orb::TcpAccept(listener.Get(), 0)) again->Fd.Reset();
  (void)frames;
  return 0;
}
