/*
 * Wraps non-blocking IPv4 sockets in calls that take a deadline or timeout and can be cut short by
 * a StopSignal. The single-step calls try once and report Done, WouldBlock, Closed or Failed in a
 * NetIo. The waiting calls try such a step first, then sleep in WaitAny until the socket is ready,
 * the time is up or the signal is raised, and try again. Setup failures are thrown as ENetError,
 * carrying the errno value.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <system_error>
#include <vector>

namespace orb {

namespace {

sockaddr_in ToSockaddr(const IPv4Endpoint& e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(e.Address);
  sa.sin_port = htons(e.Port);
  return sa;
}

IPv4Endpoint FromSockaddr(const sockaddr_in& sa) {
  return IPv4Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

// The default argument reads errno at the point of the call, so a call without a code belongs
// directly after the failed system call. Code that does other work in between has to save errno
// and pass it.
[[noreturn]] void ThrowErrno(const std::string& what, int code = errno) {
  throw ENetError(NetErrorText(what, code), code);
}

void SetOption(int fd, int level, int name, const void* value, socklen_t size, const char* what) {
  if (::setsockopt(fd, level, name, value, size) != 0) ThrowErrno(what);
}

int GetIntOption(int fd, int level, int name, const char* what) {
  int v = 0;
  socklen_t len = sizeof(v);
  if (::getsockopt(fd, level, name, &v, &len) != 0) ThrowErrno(what);
  return v;
}

}  // namespace

std::string NetErrorText(const std::string& what, int code) {
  if (code == 0) return what;
  return what + ": " + std::system_category().message(code) + " (" + std::to_string(code) + ")";
}

std::string IPv4Endpoint::AddressText() const {
  return std::to_string(Address >> 24) + "." + std::to_string((Address >> 16) & 0xFF) + "." +
         std::to_string((Address >> 8) & 0xFF) + "." + std::to_string(Address & 0xFF);
}

std::string IPv4Endpoint::ToString() const { return AddressText() + ":" + std::to_string(Port); }

std::optional<std::uint32_t> ParseIPv4(std::string_view text) {
  std::uint32_t result = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    unsigned value = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      // Checked on each digit, so value cannot overflow on a long run of digits. "256" fails on
      // its value and "0001" on its fourth digit.
      if (++digits > 3 || value > 255) return std::nullopt;
      ++i;
    }
    result = (result << 8) | value;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != text.size()) return std::nullopt;
  return result;
}

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (!fd_.Valid()) ThrowErrno("eventfd");
}

// Adds one to the eventfd counter, which makes the descriptor readable until Clear. Waiters poll
// it without reading it, so one Raise reaches each of them, including those that start waiting
// later.
void StopSignal::Raise() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(fd_.Get(), &one, sizeof(one));
}

// One read takes the whole counter back to zero, however many times Raise was called. With nothing
// raised the read fails at once instead of blocking, because the descriptor is non-blocking.
void StopSignal::Clear() {
  std::uint64_t v;
  [[maybe_unused]] auto n = ::read(fd_.Get(), &v, sizeof(v));
}

bool StopSignal::Raised() const {
  pollfd p{fd_.Get(), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int MillisecondsLeft(NetClock::time_point deadline) {
  auto now = NetClock::now();
  if (now >= deadline) return 0;
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
  // Rounds up, so that 1 microsecond left gives 1 ms and 1500 give 2. Rounding down would give 0
  // early, which callers take to mean that the deadline has passed.
  long long ms = (us + 999) / 1000;
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

unsigned WaitFd(int fd, unsigned wanted, int timeoutMs, const StopSignal* stop) {
  NetWaitItem item{fd, wanted};
  return WaitAny(std::span(&item, 1), timeoutMs, stop);
}

// Returns the union of the events seen, with each item's own share in Seen, or 0 on a timeout. A
// negative timeout waits without limit.
unsigned WaitAny(std::span<NetWaitItem> items, int timeoutMs, const StopSignal* stop) {
  pollfd local[8];
  std::vector<pollfd> many;
  const std::size_t n = items.size() + (stop ? 1 : 0);
  pollfd* p = local;
  // The stop signal takes a slot as well: seven items and a signal still fit in the local array,
  // eight items and a signal need the vector.
  if (n > std::size(local)) {
    many.resize(n);
    p = many.data();
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    p[i] = pollfd{items[i].Fd, 0, 0};
    if (items[i].Wanted & kNetReadable) p[i].events |= POLLIN;
    if (items[i].Wanted & kNetWritable) p[i].events |= POLLOUT;
    // Cleared before the wait, so a timeout does not leave the events of an earlier call in the
    // items.
    items[i].Seen = 0;
  }
  if (stop) p[items.size()] = pollfd{stop->Fd(), POLLIN, 0};
  auto deadline = NetClock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int r = ::poll(p, static_cast<nfds_t>(n), timeoutMs);
    if (r < 0) {
      if (errno != EINTR) ThrowErrno("poll");
      // A signal handler may interrupt poll repeatedly. Going on with the time that remains, not
      // the full timeout, keeps such interruptions from stretching the wait.
      if (timeoutMs >= 0) timeoutMs = MillisecondsLeft(deadline);
      continue;
    }
    if (r == 0) return 0;
    unsigned result = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      unsigned seen = 0;
      if (p[i].revents & POLLIN) seen |= kNetReadable;
      if (p[i].revents & POLLOUT) seen |= kNetWritable;
      // poll reports hangups and errors whether or not they were asked for, so Seen can hold bits
      // that are not in Wanted.
      if (p[i].revents & POLLHUP) seen |= kNetHangup;
      if (p[i].revents & (POLLERR | POLLNVAL)) seen |= kNetError;
      items[i].Seen = seen;
      result |= seen;
    }
    // Added to the socket events, not put in their place, so a caller can get both at once and has
    // to test kNetStopped itself.
    if (stop && (p[items.size()].revents & POLLIN)) result |= kNetStopped;
    return result;
  }
}

NetIo RecvSome(int fd, std::span<std::uint8_t> buf, int flags) {
  for (;;) {
    ssize_t r = ::recv(fd, buf.data(), buf.size(), flags);
    if (r > 0) return NetIo{NetIo::Done, static_cast<std::size_t>(r), 0};
    // Zero bytes mean the end of the stream, except when no bytes were asked for: an empty buffer
    // says nothing about the peer.
    if (r == 0) return buf.empty() ? NetIo{NetIo::Done, 0, 0} : NetIo{NetIo::Closed, 0, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return NetIo{NetIo::WouldBlock, 0, 0};
    return NetIo{NetIo::Failed, 0, errno};
  }
}

NetIo SendSome(int fd, std::span<const std::uint8_t> buf) {
  for (;;) {
    // Without MSG_NOSIGNAL, sending on a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default. With it the call fails with EPIPE.
    ssize_t r = ::send(fd, buf.data(), buf.size(), MSG_NOSIGNAL);
    if (r >= 0) return NetIo{NetIo::Done, static_cast<std::size_t>(r), 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return NetIo{NetIo::WouldBlock, 0, 0};
    return NetIo{NetIo::Failed, 0, errno};
  }
}

namespace {

// Moves the whole buffer through Step (one send or one receive at a time),
// waiting for the socket between steps: false when the deadline passes or the
// stop signal comes first. A failed step, or a peer that closed the
// connection, raises ENetError.
template <class Span, class Step>
bool TransferAll(int fd, Span buf, unsigned Ready, const char* What, Step step, NetClock::time_point deadline,
                 const StopSignal* stop) {
  std::size_t done = 0;
  while (done < buf.size()) {
    // The step comes before any look at the clock, so data that can move at once is moved even
    // when the deadline has passed. For a 10-byte buffer, a step of 4 leaves a span of 6 for the
    // next. When false is returned, some bytes may already have gone.
    NetIo io = step(buf.subspan(done));
    if (io.status == NetIo::Failed) ThrowErrno(What, io.error);
    if (io.status == NetIo::Closed) throw ENetError(std::string(What) + ": the peer closed the connection", 0);
    if (io.status == NetIo::Done) {
      done += io.bytes;
      continue;
    }
    int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    unsigned ev = WaitFd(fd, Ready, left, stop);
    // Errors and hangups are not examined here: the next step meets them and reports the exact
    // cause.
    if (ev & kNetStopped) return false;
  }
  return true;
}

}  // namespace

bool SendAll(int fd, std::span<const std::uint8_t> buf, NetClock::time_point deadline, const StopSignal* stop) {
  return TransferAll(
      fd, buf, kNetWritable, "send", [fd](std::span<const std::uint8_t> b) { return SendSome(fd, b); }, deadline,
      stop);
}

bool RecvAll(int fd, std::span<std::uint8_t> buf, NetClock::time_point deadline, const StopSignal* stop) {
  return TransferAll(
      fd, buf, kNetReadable, "recv", [fd](std::span<std::uint8_t> b) { return RecvSome(fd, b); }, deadline, stop);
}

void SetReceiveBuffer(int fd, int bytes) {
  // Linux doubles the requested size for its own bookkeeping and caps the request at a system
  // limit, so the size in effect can differ from bytes.
  SetOption(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes), "setsockopt(SO_RCVBUF)");
}

// Reading SO_ERROR also clears it, so a second call no longer returns the same pending error.
int SocketError(int fd) { return GetIntOption(fd, SOL_SOCKET, SO_ERROR, "getsockopt(SO_ERROR)"); }

IPv4Endpoint LocalEndpoint(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof(sa);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) ThrowErrno("getsockname");
  return FromSockaddr(sa);
}

// Ends traffic in both directions and wakes a thread waiting on the socket. The descriptor stays
// open and its owner still has to close it.
void ShutdownBoth(int fd) noexcept {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

UniqueFd TcpSocket() {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) ThrowErrno("socket");
  return fd;
}

ConnectStart StartConnect(int fd, const IPv4Endpoint& to, int& error) {
  sockaddr_in sa = ToSockaddr(to);
  error = 0;
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0) return ConnectStart::Connected;
    if (errno == EINTR) continue;  // the connect goes on in the background
    // A repeated connect on a socket whose handshake is still running gives EALREADY, which counts
    // as in progress just like the first EINPROGRESS.
    if (errno == EINPROGRESS || errno == EALREADY) return ConnectStart::InProgress;
    error = errno;
    return ConnectStart::Failed;
  }
}

UniqueFd TcpConnect(const IPv4Endpoint& to, NetClock::time_point deadline, const StopSignal* stop) {
  UniqueFd fd = TcpSocket();
  int error = 0;
  switch (StartConnect(fd.Get(), to, error)) {
    case ConnectStart::Connected:
      return fd;
    case ConnectStart::Failed:
      ThrowErrno("connect to " + to.ToString(), error);
    case ConnectStart::InProgress:
      break;
  }
  for (;;) {
    int left = MillisecondsLeft(deadline);
    // Running out of time and being stopped both throw here, unlike in SendAll and RecvAll, which
    // return false. The codes ETIMEDOUT and ECANCELED tell the two apart.
    if (left == 0) ThrowErrno("connect to " + to.ToString(), ETIMEDOUT);
    unsigned ev = WaitFd(fd.Get(), kNetWritable, left, stop);
    if (ev & kNetStopped) ThrowErrno("connect to " + to.ToString(), ECANCELED);
    if (ev & (kNetWritable | kNetError | kNetHangup)) {
      // A refused connection makes the socket writable too, so readiness shows that the attempt is
      // over, not that it succeeded. SO_ERROR holds the outcome.
      int err = SocketError(fd.Get());
      if (err != 0) ThrowErrno("connect to " + to.ToString(), err);
      return fd;
    }
  }
}

UniqueFd TcpListen(const IPv4Endpoint& at, int backlog) {
  UniqueFd fd = TcpSocket();
  int one = 1;
  // Has to be set before bind. It lets a restarted program take its port again while old
  // connections linger in TIME_WAIT.
  SetOption(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one), "setsockopt(SO_REUSEADDR)");
  sockaddr_in sa = ToSockaddr(at);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) ThrowErrno("bind to " + at.ToString());
  if (::listen(fd.Get(), backlog) != 0) ThrowErrno("listen");
  return fd;
}

// Returns nullopt both on a timeout and on a stop. The listener must be non-blocking, as TcpListen
// makes it, or accept4 would block past the timeout and the signal. A client already queued is
// returned even with a timeout of 0.
std::optional<TcpAccepted> TcpAccept(int listener, int timeoutMs, const StopSignal* stop) {
  auto deadline = NetClock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return TcpAccepted{UniqueFd(fd), FromSockaddr(sa)};
    int err = errno;
    // A client that gave up while it was queued is no failure of the listener.
    if (err == EINTR || err == ECONNABORTED || err == EPROTO) continue;
    if (err != EAGAIN && err != EWOULDBLOCK) ThrowErrno("accept", err);
    // An unlimited wait keeps -1 here, so the test for 0 below cannot end it.
    int left = timeoutMs < 0 ? -1 : MillisecondsLeft(deadline);
    if (left == 0) return std::nullopt;
    unsigned ev = WaitFd(listener, kNetReadable, left, stop);
    if (ev & kNetStopped) return std::nullopt;
    if (ev == 0) return std::nullopt;
  }
}

// With port 0 in bindTo the system picks a free port, which LocalEndpoint then tells.
UniqueFd UdpSocket(const IPv4Endpoint& bindTo) {
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) ThrowErrno("socket");
  sockaddr_in sa = ToSockaddr(bindTo);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
    ThrowErrno("bind to " + bindTo.ToString());
  }
  return fd;
}

// Sends nothing: connecting a datagram socket fixes its default destination and limits what it
// receives to that peer. SendSome and RecvSome can then be used on it.
void UdpConnect(int fd, const IPv4Endpoint& peer) {
  sockaddr_in sa = ToSockaddr(peer);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) ThrowErrno("connect to " + peer.ToString());
}

NetIo SendTo(int fd, std::span<const std::uint8_t> buf, const IPv4Endpoint& to) {
  sockaddr_in sa = ToSockaddr(to);
  for (;;) {
    ssize_t r = ::sendto(fd, buf.data(), buf.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    if (r >= 0) return NetIo{NetIo::Done, static_cast<std::size_t>(r), 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return NetIo{NetIo::WouldBlock, 0, 0};
    return NetIo{NetIo::Failed, 0, errno};
  }
}

NetIo RecvFrom(int fd, std::span<std::uint8_t> buf, IPv4Endpoint& from) {
  for (;;) {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    // MSG_TRUNC makes the result the datagram's real length, even beyond the buffer. A 2000-byte
    // datagram read into 1500 bytes gives bytes = 2000 with 1500 stored, so callers must compare
    // bytes with the buffer size before using it.
    ssize_t r = ::recvfrom(fd, buf.data(), buf.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &len);
    if (r >= 0) {
      from = FromSockaddr(sa);
      // An empty datagram is valid and comes back as Done with 0 bytes. Unlike RecvSome, this call
      // has no Closed result.
      return NetIo{NetIo::Done, static_cast<std::size_t>(r), 0};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return NetIo{NetIo::WouldBlock, 0, 0};
    return NetIo{NetIo::Failed, 0, errno};
  }
}

// WouldBlock from this call means that the deadline passed or the stop signal came, and from is
// then left unchanged.
NetIo RecvFromUntil(int fd, std::span<std::uint8_t> buf, IPv4Endpoint& from, NetClock::time_point deadline,
                    const StopSignal* stop) {
  for (;;) {
    NetIo io = RecvFrom(fd, buf, from);
    if (io.status != NetIo::WouldBlock) return io;
    int left = MillisecondsLeft(deadline);
    if (left == 0) return io;
    unsigned ev = WaitFd(fd, kNetReadable, left, stop);
    if (ev & kNetStopped) return NetIo{NetIo::WouldBlock, 0, 0};
  }
}

void SetMulticastTtl(int fd, std::uint8_t ttl) {
  SetOption(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl), "setsockopt(IP_MULTICAST_TTL)");
}

// Picks the interface for outgoing multicast by its own address, in host byte order as in
// IPv4Endpoint.
void SetMulticastInterface(int fd, std::uint32_t interfaceAddress) {
  in_addr a{};
  a.s_addr = htonl(interfaceAddress);
  SetOption(fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof(a), "setsockopt(IP_MULTICAST_IF)");
}

// Decides whether multicast sent from this socket is also delivered to receivers on the same
// machine.
void SetMulticastLoop(int fd, bool on) {
  std::uint8_t v = on ? 1 : 0;
  SetOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &v, sizeof(v), "setsockopt(IP_MULTICAST_LOOP)");
}

}  // namespace orb
