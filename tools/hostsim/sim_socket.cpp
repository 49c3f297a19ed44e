/*
 * Wraps the POSIX calls so that failures become ESocketError and descriptors are owned by Fd.
 * ListenTcp and BindUdp return non-blocking sockets meant for a poll loop, LocalPort tells which
 * port was really taken, and WakePipe lets another thread interrupt that loop.
 */
#include "tools/hostsim/sim_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orb::hostsim {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw ESocketError(what + ": " + std::strerror(errno));
}

}  // namespace

void Fd::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Marks the descriptor as gone, so a second Close or the destructor cannot close a number the
    // system has since reused.
    fd_ = -1;
  }
}

sockaddr_in MakeAddress(const std::string& ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // Takes numeric dotted addresses only; a host name such as "localhost" throws.
  if (::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) throw ESocketError("not an IPv4 address: '" + ip + "'");
  return a;
}

std::string AddressText(const sockaddr_in& a) {
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
}

void SetNonBlocking(int fd) {
  // The current flags are read first because F_SETFL replaces the whole set.
  const int fl = ::fcntl(fd, F_GETFL, 0);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) Fail("fcntl");
}

Fd ListenTcp(const std::string& ip, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(ip, port);
  Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // From here on s owns the socket, so a throw from any later step closes it.
  if (!s.Valid()) Fail("socket");
  const int one = 1;
  ::setsockopt(s.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(s.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0) Fail("bind " + AddressText(a));
  if (::listen(s.Get(), 4) < 0) Fail("listen");
  SetNonBlocking(s.Get());
  return s;
}

Fd BindUdp(const std::string& ip, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(ip, port);
  Fd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s.Valid()) Fail("socket");
  if (::bind(s.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0) Fail("bind udp " + AddressText(a));
  SetNonBlocking(s.Get());
  return s;
}

std::uint16_t LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) < 0) Fail("getsockname");
  // The port is stored in network byte order, hence ntohs.
  return ntohs(a.sin_port);
}

WakePipe::WakePipe() {
  int p[2];
  if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) < 0) Fail("pipe");
  r_ = Fd(p[0]);
  w_ = Fd(p[1]);
}

void WakePipe::Wake() {
  const char c = 1;
  // The result is ignored on purpose: if the pipe is full, unread bytes are already there and the
  // reader will wake anyway.
  [[maybe_unused]] const auto n = ::write(w_.Get(), &c, 1);
}

void WakePipe::Drain() {
  char buf[64];
  // Several wakes collapse into one drain. The loop ends only because the read end is
  // non-blocking; otherwise it would hang once the pipe was empty.
  while (::read(r_.Get(), buf, sizeof buf) > 0) {
  }
}

}  // namespace orb::hostsim
