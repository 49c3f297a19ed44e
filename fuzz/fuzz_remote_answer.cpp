// Answers of the measuring block's remote control: a service on loopback
// answers one command with the input, cut into datagrams of a packet's size
// (the first byte picks the command); the client takes what matches and
// reads its number and text as the block's commands do.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "links/guard_conn.h"

namespace {

constexpr std::uint32_t kCommands[] = {orb::kCmdPing,       orb::kCmdGetState,     orb::kCmdGetVersions,
                                       orb::kCmdGetRunTime, orb::kCmdGetSerialNumber, orb::kCmdGetDeviceType,
                                       orb::kCmdGetUORMode};

// The service: a loopback socket of this process.
struct Service {
  int fd = -1;
  std::uint16_t port = 0;
  Service() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static Service service;
  static orb::c_RemoteCtrl client;
  static const bool aimed = [] {
    client.SetHost("127.0.0.1");
    client.SetMsgPort(service.port);
    return true;
  }();
  (void)aimed;
  orb::t_MsgPacket msg = orb::MakeMsgPacket(kCommands[data[0] % (sizeof kCommands / sizeof *kCommands)]);
  // The service answers once the command has arrived (the client drops
  // what was queued before it asked), within the client's wait.
  std::vector<std::uint8_t> answers(data + 1, data + size);
  std::thread responder([&] {
    pollfd p{service.fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return;
    std::uint8_t in[512];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    if (::recvfrom(service.fd, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &len) < 0) return;
    for (std::size_t at = 0; at < answers.size() && at < 16 * sizeof(orb::t_MsgPacket);
         at += sizeof(orb::t_MsgPacket)) {
      const std::size_t n = std::min(sizeof(orb::t_MsgPacket), answers.size() - at);
      ::sendto(service.fd, answers.data() + at, n, 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  });
  orb::fuzz::Run([&] {
    const int result = client.SendCmd(msg, 5);
    if (result >= 0) {
      (void)orb::MsgPacketText(msg);
      (void)msg.param1;
    }
  });
  responder.join();
  return 0;
}
