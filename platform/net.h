// Sockets over POSIX, each held in a UniqueFd: IPv4 endpoints, TCP client and
// server, UDP unicast and multicast, and poll() waits that a stop
// signal can cut short. Every socket made here is non-blocking and closed on
// exec; the waits are what make calls block, always with a time limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/unique_fd.h"

namespace orb {

// A failed socket call.
class ENetError : public ESystemCallError {
 public:
  using ESystemCallError::ESystemCallError;
};

// "<what>: <system text> (<code>)".
std::string NetErrorText(const std::string& what, int code);

// An IPv4 address and port, both in host byte order.
struct IPv4Endpoint {
  static constexpr std::uint32_t kAny = 0;
  static constexpr std::uint32_t kLoopback = 0x7F000001u;

  std::uint32_t Address = kAny;
  std::uint16_t Port = 0;

  bool operator==(const IPv4Endpoint&) const = default;
  std::string AddressText() const;  // "a.b.c.d"
  std::string ToString() const;     // "a.b.c.d:port"
};

// A dotted-quad text as an address (host byte order); nothing for any other
// text (host names are not looked up).
std::optional<std::uint32_t> ParseIPv4(std::string_view text);

// A flag that wakes the waits below when raised (an eventfd). Raise and
// Clear may be called from any thread.
class StopSignal {
 public:
  StopSignal();
  void Raise();
  void Clear();
  bool Raised() const;
  int Fd() const { return fd_.Get(); }

 private:
  UniqueFd fd_;
};

using NetClock = std::chrono::steady_clock;

// Milliseconds from now to the deadline, 0 when it has passed (rounded up, so
// that a wait never ends before its deadline).
int MillisecondsLeft(NetClock::time_point deadline);

// Events of WaitFd.
enum : unsigned {
  kNetReadable = 1u,
  kNetWritable = 2u,
  kNetHangup = 4u,
  kNetError = 8u,
  kNetStopped = 16u,
};

// Waits at most timeoutMs (negative: without limit) for the wanted events
// (kNetReadable and/or kNetWritable) on fd, or for the stop signal. Returns
// the events seen (hang-up and error are always reported), 0 after the
// time-out. An interrupted wait goes on with the time left.
unsigned WaitFd(int fd, unsigned wanted, int timeoutMs, const StopSignal* stop = nullptr);

// One descriptor of WaitAny: the events wanted, and after the wait those seen
// (hang-up and error are always reported).
struct NetWaitItem {
  int Fd = -1;
  unsigned Wanted = 0;
  unsigned Seen = 0;
};
// WaitFd over several descriptors at once: waits at most timeoutMs (negative:
// without limit) until one of them has a wanted event or the stop signal is
// raised. Sets each item's Seen and returns all events seen together (with
// kNetStopped for the stop signal), 0 after the time-out.
unsigned WaitAny(std::span<NetWaitItem> items, int timeoutMs, const StopSignal* stop = nullptr);

// Result of one transfer call.
struct NetIo {
  enum Status { Done, WouldBlock, Closed, Failed };
  Status status = Done;
  std::size_t bytes = 0;
  int error = 0;  // errno when Failed
};

// One recv/send call (no SIGPIPE). Closed: the peer ended the stream (recv
// gave 0 for a non-empty buffer).
NetIo RecvSome(int fd, std::span<std::uint8_t> buf, int flags = 0);
NetIo SendSome(int fd, std::span<const std::uint8_t> buf);

// Sends the whole buffer, waiting while the socket is full. False when the
// deadline passed or stop was raised first (part may have been sent);
// ENetError when the connection failed.
bool SendAll(int fd, std::span<const std::uint8_t> buf, NetClock::time_point deadline,
             const StopSignal* stop = nullptr);
// Receives exactly buf.size() bytes. False on deadline or stop (part may have
// been received); ENetError when the connection failed or the peer closed
// before all came.
bool RecvAll(int fd, std::span<std::uint8_t> buf, NetClock::time_point deadline,
             const StopSignal* stop = nullptr);

// Socket options and queries (ENetError on failure unless said otherwise).
void SetReceiveBuffer(int fd, int bytes);
// The pending error of the socket (SO_ERROR), which the query clears.
int SocketError(int fd);
IPv4Endpoint LocalEndpoint(int fd);
// Shuts both directions; errors are ignored.
void ShutdownBoth(int fd) noexcept;

// TCP. ------------------------------------------------------------------

// A new non-blocking TCP socket.
UniqueFd TcpSocket();

enum class ConnectStart { Connected, InProgress, Failed };
// Starts a connect on a non-blocking socket; error is errno when Failed.
ConnectStart StartConnect(int fd, const IPv4Endpoint& to, int& error);

// Connects with a deadline: the connected socket (non-blocking), or ENetError
// (refused, unreachable, ETIMEDOUT at the deadline, ECANCELED on stop).
UniqueFd TcpConnect(const IPv4Endpoint& to, NetClock::time_point deadline, const StopSignal* stop = nullptr);

// A listening socket bound to the endpoint (port 0: any free port; see
// LocalEndpoint), with SO_REUSEADDR.
UniqueFd TcpListen(const IPv4Endpoint& at, int backlog);

struct TcpAccepted {
  UniqueFd Fd;  // non-blocking
  IPv4Endpoint Peer;
};
// Waits at most timeoutMs for a client; nothing on time-out or stop.
std::optional<TcpAccepted> TcpAccept(int listener, int timeoutMs, const StopSignal* stop = nullptr);

// UDP. ------------------------------------------------------------------

// A non-blocking UDP socket bound to the endpoint (the default: any address,
// a free port).
UniqueFd UdpSocket(const IPv4Endpoint& bindTo = {});
// Only datagrams from peer are received afterwards, and sends without an
// address go to it.
void UdpConnect(int fd, const IPv4Endpoint& peer);

NetIo SendTo(int fd, std::span<const std::uint8_t> buf, const IPv4Endpoint& to);
// One datagram if one is queued (WouldBlock otherwise); a longer datagram is
// cut to the buffer and bytes is its full length.
NetIo RecvFrom(int fd, std::span<std::uint8_t> buf, IPv4Endpoint& from);
// Waits until the deadline (or stop) for one datagram; WouldBlock when none
// came.
NetIo RecvFromUntil(int fd, std::span<std::uint8_t> buf, IPv4Endpoint& from, NetClock::time_point deadline,
                    const StopSignal* stop = nullptr);

// Multicast. --------------------------------------------------------------

void SetMulticastTtl(int fd, std::uint8_t ttl);
// The interface (by its address; kAny: the system's choice) that sends.
void SetMulticastInterface(int fd, std::uint32_t interfaceAddress);
void SetMulticastLoop(int fd, bool on);

}  // namespace orb
