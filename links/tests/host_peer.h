// A small measuring-computer stand-in for the link tests: a TCP listener on
// 127.0.0.1 and helpers to make and check recognisable frames.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "links/host_conn.h"
#include "platform/net.h"
#include "testing/net_peer.h"

namespace orb::links_test {

using namespace std::chrono_literals;

// The version word every frame of the measuring computer begins with.
inline constexpr std::uint32_t kFrameVersion = 0x00010203;

// Byte i of frame number k: the version word, path counters that run from
// frame to frame, no ДМП points, no GPS, a cycle of 0.448 s, and a pattern
// of the frame's number everywhere else.
inline std::uint8_t FrameByte(std::uint32_t k, std::size_t i) {
  auto byteOf = [](std::uint32_t v, std::size_t j) { return static_cast<std::uint8_t>(v >> (8 * (j % 4))); };
  if (i < 4) return byteOf(kFrameVersion, i);
  if (i >= 8 && i < 108) return byteOf(1000u + k * 25u + static_cast<std::uint32_t>((i - 8) / 4), i);
  if (i >= 354328 && i < 354332) return 0;  // DMPCount
  if (i >= 367772 && i < 367800) return 0;  // geo_data
  if (i >= 367804) return byteOf(448000u, i);  // cycle_time
  return static_cast<std::uint8_t>(i * 7u + k * 13u + (i >> 9));
}

inline std::vector<std::uint8_t> MakeFrameBytes(std::uint32_t k) {
  std::vector<std::uint8_t> v(kHostFrameSize);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = FrameByte(k, i);
  return v;
}

// Frames first .. first + count - 1 one after the other.
inline std::vector<std::uint8_t> MakeFramesBytes(std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint8_t> v;
  for (std::uint32_t k = first; k < first + count; ++k) {
    const auto f = MakeFrameBytes(k);
    v.insert(v.end(), f.begin(), f.end());
  }
  return v;
}

// The number of the frame the buffer holds, or -1 when it is none of 0..n-1
// made by MakeFrameBytes.
inline int FrameNumber(const t_host2term& frame, int n) {
  auto bytes = AsBytes(frame);
  for (int k = 0; k < n; ++k) {
    bool same = true;
    for (std::size_t i = 0; i < bytes.size() && same; i += 997) same = bytes[i] == FrameByte(k, i);
    if (same && bytes.back() == FrameByte(k, bytes.size() - 1)) {
      auto expected = MakeFrameBytes(k);
      return std::memcmp(bytes.data(), expected.data(), bytes.size()) == 0 ? k : -1;
    }
  }
  return -1;
}

class LoopbackHost {
 public:
  explicit LoopbackHost(std::uint16_t port = 0) : listener_(TcpListen(IPv4Endpoint{IPv4Endpoint::kLoopback, port}, 4)) {}
  std::uint16_t Port() const { return LocalEndpoint(listener_.Get()).Port; }

  // Waits (bounded) for the link to connect.
  bool Accept(int timeoutMs = 5000) {
    auto a = TcpAccept(listener_.Get(), timeoutMs);
    if (!a) return false;
    client_ = std::move(a->Fd);
    return true;
  }
  int Client() const { return client_.Get(); }
  bool Send(std::span<const std::uint8_t> bytes) { return SendAll(client_.Get(), bytes, NetClock::now() + 10s); }
  bool Receive(std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout = 10s) {
    return RecvAll(client_.Get(), bytes, NetClock::now() + timeout);
  }
  void Close() { client_.Reset(); }
  void Reset() {
    if (client_.Valid()) orb::testing::SetResetOnClose(client_.Get());
    client_.Reset();
  }

 private:
  UniqueFd listener_;
  UniqueFd client_;
};

// A port on 127.0.0.1 where nothing listens.
inline std::uint16_t ClosedPort() {
  UniqueFd l = TcpListen(IPv4Endpoint{IPv4Endpoint::kLoopback, 0}, 1);
  return LocalEndpoint(l.Get()).Port;
}

}  // namespace orb::links_test
