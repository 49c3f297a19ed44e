// The few POSIX socket calls the host simulator needs (IPv4, TCP and UDP),
// kept private to the simulator.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "platform/exception.h"

namespace orb::hostsim {

class ESocketError : public Exception {
 public:
  using Exception::Exception;
};

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(Fd&& o) noexcept : fd_(o.Release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      Close();
      fd_ = o.Release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    const int f = fd_;
    fd_ = -1;
    return f;
  }
  void Close();

 private:
  int fd_ = -1;
};

// An IPv4 address and port ("127.0.0.1", 705); ESocketError for a bad address.
sockaddr_in MakeAddress(const std::string& ip, std::uint16_t port);
std::string AddressText(const sockaddr_in& a);

// A listening TCP socket (SO_REUSEADDR), non-blocking; port 0 takes a free one.
Fd ListenTcp(const std::string& ip, std::uint16_t port);
// A bound UDP socket, non-blocking.
Fd BindUdp(const std::string& ip, std::uint16_t port);
// The local port of a bound socket.
std::uint16_t LocalPort(int fd);
void SetNonBlocking(int fd);

// A pipe that wakes a poll() from another thread.
class WakePipe {
 public:
  WakePipe();
  int ReadFd() const { return r_.Get(); }
  void Wake();
  void Drain();

 private:
  Fd r_, w_;
};

}  // namespace orb::hostsim
