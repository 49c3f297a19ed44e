#include "tools/hostsim/remote_service.h"

#include <cstring>

#include "platform/binary.h"
#include "platform/cp1251.h"

namespace orb::hostsim {

// ---------------------------------------------------------------------------
// Packets.

std::array<std::uint8_t, kMsgPacketSize> EncodeMsgPacket(const MsgPacket& p) {
  std::array<std::uint8_t, kMsgPacketSize> b{};
  PutLE<std::uint32_t>(b, 0, p.sig);
  PutLE<std::uint32_t>(b, 4, p.cmd);
  PutLE<std::int32_t>(b, 8, p.param1);
  std::string text = Utf8ToCp1251(p.param2);
  if (text.size() > 254) text.resize(254);
  std::memcpy(b.data() + 12, text.data(), text.size());
  std::memcpy(b.data() + 268, p.param3.data(), p.param3.size());
  PutLE<std::int32_t>(b, 288, p.result);
  return b;
}

std::optional<MsgPacket> DecodeMsgPacket(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kMsgPacketSize) return std::nullopt;
  MsgPacket p;
  p.sig = GetLE<std::uint32_t>(bytes, 0);
  if (p.sig != kGRDS) return std::nullopt;
  p.cmd = GetLE<std::uint32_t>(bytes, 4);
  p.param1 = GetLE<std::int32_t>(bytes, 8);
  const auto* text = reinterpret_cast<const char*>(bytes.data() + 12);
  p.param2 = Cp1251ToUtf8(std::string_view(text, strnlen(text, 256)));
  std::memcpy(p.param3.data(), bytes.data() + 268, p.param3.size());
  p.result = GetLE<std::int32_t>(bytes, 288);
  return p;
}

// ---------------------------------------------------------------------------
// The block.

RemoteService::RemoteService(RemoteConfig cfg) : cfg_(std::move(cfg)), running_(cfg_.ProgramRunningAtStart) {}

void RemoteService::PowerOn() {
  off_ = false;
  running_ = cfg_.ProgramRunningAtStart;
}

std::optional<MsgPacket> RemoteService::Answer(const MsgPacket& cmd) {
  if (off_) return std::nullopt;
  MsgPacket a = cmd;
  a.result = 1;
  switch (cmd.cmd) {
    case kCmdPing:
      break;
    case kCmdStartProgram:
      starts_.push_back(cmd.param2);
      if (!cfg_.ProgramName.empty() && cmd.param2 != cfg_.ProgramName) {
        a.result = 0;
      } else {
        running_ = true;
      }
      break;
    case kCmdStopProgram:
      running_ = false;
      break;
    case kCmdGetState:
      a.param1 = running_ ? cfg_.StateRunning : cfg_.StateStopped;
      break;
    case kCmdReboot:
      ++reboots_;
      running_ = cfg_.ProgramRunningAtStart;
      break;
    case kCmdShutdown:
      off_ = true;
      running_ = false;
      break;
    case kCmdGetVersions:
      a.param2 = cfg_.Versions;
      break;
    case kCmdGetUORMode:
      a.param1 = cfg_.UORMode;
      break;
    case kCmdGetRunTime: {
      const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - born_).count();
      a.param1 = cfg_.RunTimeMinutes + static_cast<std::int32_t>(minutes);
      break;
    }
    case kCmdGetSerialNumber:
      a.param2 = cfg_.SerialNumber;
      break;
    case kCmdGetDeviceType:
      a.param1 = cfg_.DeviceType;
      break;
    case kCmdGetKSKPType:
      a.param1 = cfg_.KSKPType;
      break;
    case kCmdGetDMPType:
      a.param1 = cfg_.DMPType;
      break;
    default:
      a.result = 0;  // a command the block cannot carry out
      break;
  }
  return a;
}

MsgPacket RemoteService::AnswerUpload(const MsgPacket& header, std::span<const std::uint8_t> data) {
  MsgPacket a = header;
  a.result = 1;
  if (header.param1 < 0 || static_cast<std::size_t>(header.param1) != data.size()) {
    a.result = 0;
  } else if (header.cmd != kCmdUploadNoDigest && Sha1(data) != header.param3) {
    a.result = 0;
  }
  return a;
}

// ---------------------------------------------------------------------------
// SHA-1.

std::array<std::uint8_t, 20> Sha1(std::span<const std::uint8_t> data) {
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  auto rol = [](std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  std::vector<std::uint8_t> m(data.begin(), data.end());
  const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8u;
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  for (std::size_t off = 0; off < m.size(); off += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = (static_cast<std::uint32_t>(m[off + 4 * i]) << 24) | (static_cast<std::uint32_t>(m[off + 4 * i + 1]) << 16) |
             (static_cast<std::uint32_t>(m[off + 4 * i + 2]) << 8) | m[off + 4 * i + 3];
    }
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999u;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1u;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDCu;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6u;
      }
      const std::uint32_t t = rol(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rol(b, 30);
      b = a;
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::array<std::uint8_t, 20> out{};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) out[static_cast<std::size_t>(4 * i + j)] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
  }
  return out;
}

}  // namespace orb::hostsim
