/*
 * Gives tests the socket calls that a peer needs, on descriptors that the caller owns and keeps
 * open. Options are set and read through two small wrappers, and a failed call becomes an
 * ENetError with the system's error code. Numeric addresses pass in and out in host byte order and
 * are converted at the system call.
 */
#include "testing/net_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

namespace orb::testing {

namespace {

[[noreturn]] void Fail(const char* what) {
  // errno is saved first, because building the text could overwrite it.
  const int code = errno;
  throw ENetError(NetErrorText(what, code), code);
}

void SetOption(int fd, int level, int name, const void* value, socklen_t size, const char* what) {
  if (::setsockopt(fd, level, name, value, size) != 0) Fail(what);
}

template <class T>
T GetOption(int fd, int level, int name, const char* what) {
  T value{};
  socklen_t len = sizeof(value);
  if (::getsockopt(fd, level, name, &value, &len) != 0) Fail(what);
  return value;
}

}  // namespace

IPv4Endpoint MakeEndpoint(std::string_view address, std::uint16_t port) {
  auto a = ParseIPv4(address);
  // No system call failed here, so the error code is given by hand.
  if (!a) throw ENetError("Not an IPv4 address: \"" + std::string(address) + "\"", EINVAL);
  return IPv4Endpoint{*a, port};
}

void SetSendBuffer(int fd, int bytes) {
  SetOption(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes), "setsockopt(SO_SNDBUF)");
}

void SetNoDelay(int fd, bool on) {
  int v = on ? 1 : 0;
  SetOption(fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof(v), "setsockopt(TCP_NODELAY)");
}

void SetResetOnClose(int fd) {
  // Linger on with zero seconds: close drops unsent data and sends a reset.
  linger l{1, 0};
  SetOption(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l), "setsockopt(SO_LINGER)");
}

std::uint8_t MulticastTtl(int fd) {
  return GetOption<std::uint8_t>(fd, IPPROTO_IP, IP_MULTICAST_TTL, "getsockopt(IP_MULTICAST_TTL)");
}

std::uint32_t MulticastInterface(int fd) {
  return ntohl(GetOption<in_addr>(fd, IPPROTO_IP, IP_MULTICAST_IF, "getsockopt(IP_MULTICAST_IF)").s_addr);
}

void JoinMulticastGroup(int fd, std::uint32_t group, std::uint32_t interfaceAddress) {
  ip_mreq m{};
  m.imr_multiaddr.s_addr = htonl(group);
  m.imr_interface.s_addr = htonl(interfaceAddress);
  SetOption(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof(m), "setsockopt(IP_ADD_MEMBERSHIP)");
}

}  // namespace orb::testing
