/*
 * Turns remote-control packets into bytes and back, and decides what the simulated block answers.
 * A datagram goes through DecodeMsgPacket, Answer and EncodeMsgPacket; an upload's header and data
 * go to AnswerUpload instead. Answer is where the program and power state change, and later
 * answers depend on that state.
 */
#include "tools/hostsim/remote_service.h"

#include <cstring>

#include "platform/binary.h"
#include "platform/cp1251.h"
#include "platform/hash.h"

namespace orb::hostsim {

// ---------------------------------------------------------------------------
// Packets.

std::array<std::uint8_t, kMsgPacketSize> EncodeMsgPacket(const MsgPacket& p) {
  // Zero-filled, so unused text bytes and the terminator need no writing. The fields end exactly
  // at the packet size: 12 + 256 = 268, 268 + 20 = 288, 288 + 4 = 292.
  std::array<std::uint8_t, kMsgPacketSize> b{};
  PutLE<std::uint32_t>(b, 0, p.sig);
  PutLE<std::uint32_t>(b, 4, p.cmd);
  PutLE<std::int32_t>(b, 8, p.param1);
  std::string text = Utf8ToCp1251(p.param2);
  // Cut after the conversion, when each character is one byte, so no character is split. At least
  // two zero bytes remain before param3.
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
  // strnlen stops at the field's end, so text without a zero byte cannot run into param3.
  p.param2 = Cp1251ToUtf8(std::string_view(text, strnlen(text, 256)));
  std::memcpy(p.param3.data(), bytes.data() + 268, p.param3.size());
  p.result = GetLE<std::int32_t>(bytes, 288);
  return p;
}

// ---------------------------------------------------------------------------
// The block.

RemoteService::RemoteService(RemoteConfig cfg) : cfg_(std::move(cfg)), running_(cfg_.ProgramRunningAtStart) {}

// Only power and program state are reset; the reboot count, the recorded starts and the run time
// carry on.
void RemoteService::PowerOn() {
  off_ = false;
  running_ = cfg_.ProgramRunningAtStart;
}

std::optional<MsgPacket> RemoteService::Answer(const MsgPacket& cmd) {
  if (off_) return std::nullopt;
  // Starting from a copy makes the answer repeat cmd and every field that a case does not replace.
  MsgPacket a = cmd;
  a.result = 1;
  switch (cmd.cmd) {
    case kCmdPing:
      break;
    case kCmdStartProgram:
      // Recorded before the name check, so refused starts are listed too.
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
      // Takes effect from the next command: this one is still answered, because off_ was tested on
      // entry.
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
      // Whole minutes, rounded down: 90 seconds after construction adds 1, so a base of 600 is
      // reported as 601.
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
  // The size is compared first, so a digest is computed only for data of the announced length.
  if (header.param1 < 0 || static_cast<std::size_t>(header.param1) != data.size()) {
    a.result = 0;
  } else if (header.cmd != kCmdUploadNoDigest && Sha1(data) != header.param3) {
    a.result = 0;
  }
  return a;
}

}  // namespace orb::hostsim
