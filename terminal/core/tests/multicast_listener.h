// A listener of the terminal's multicast event messages for tests on this
// computer.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "links/multicast.h"
#include "platform/cp1251.h"
#include "platform/net.h"
#include "testing/net_peer.h"

namespace orb::test {

// A listener of the event messages: a member of a test group on the
// loopback interface (or, where loopback takes no multicast, plain datagrams
// to 127.0.0.1).
class MulticastListener {
 public:
  MulticastListener() {
    port = LocalEndpoint(socket_.Get()).Port;
    try {
      orb::testing::JoinMulticastGroup(socket_.Get(), *ParseIPv4("239.255.77.9"), IPv4Endpoint::kLoopback);
      group = "239.255.77.9";
    } catch (const ENetError&) {
      group = "127.0.0.1";
    }
  }
  // Messages within the time; stops once Done says so.
  std::vector<tMCBuffer> Take(const std::function<bool(const std::vector<tMCBuffer>&)>& Done,
                              std::chrono::milliseconds within) {
    std::vector<tMCBuffer> got;
    const auto end = NetClock::now() + within;
    while (!Done(got)) {
      std::vector<std::uint8_t> buf(1024);
      IPv4Endpoint from;
      NetIo io = RecvFromUntil(socket_.Get(), buf, from, end);
      if (io.status != NetIo::Done) break;
      if (io.bytes != sizeof(tMCBuffer)) continue;
      tMCBuffer m;
      std::memcpy(&m, buf.data(), sizeof m);
      got.push_back(m);
    }
    return got;
  }

  std::string group;
  std::uint16_t port = 0;

 private:
  UniqueFd socket_ = UdpSocket(IPv4Endpoint{IPv4Endpoint::kAny, 0});
};

inline std::string NameOf(const tMCBuffer& m) { return Cp1251ToUtf8(std::string(m.BlockName, strnlen(m.BlockName, 255))); }

}  // namespace orb::test
