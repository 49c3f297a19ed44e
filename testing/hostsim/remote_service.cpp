/*
 * Plays the measuring block's remote control for the simulator: a command packet goes in, and a
 * copy of it with the result and any reply data comes out. Packets pass between record and raw
 * bytes by plain copy, with size and signature checked on the way in. The block's state is two
 * flags, program running and powered off, which some commands change and later answers depend on;
 * after a shutdown only PowerOn brings the answers back.
 */
#include "testing/hostsim/remote_service.h"

#include <cstring>
#include <utility>

#include "platform/hash.h"

namespace orb::hostsim {

// ---------------------------------------------------------------------------
// Packets.

std::array<std::uint8_t, kMsgPacketSize> EncodeMsgPacket(const t_MsgPacket& p) {
  // The bytes go out in the record's own memory layout, so a change to t_MsgPacket changes what is
  // sent.
  std::array<std::uint8_t, kMsgPacketSize> b;
  std::memcpy(b.data(), &p, b.size());
  return b;
}

std::optional<t_MsgPacket> DecodeMsgPacket(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kMsgPacketSize) return std::nullopt;
  t_MsgPacket p;
  std::memcpy(&p, bytes.data(), sizeof p);
  if (p.sig != kGrdSignature) return std::nullopt;
  return p;
}

// ---------------------------------------------------------------------------
// The block.

RemoteService::RemoteService(RemoteConfig cfg) : cfg_(std::move(cfg)), running_(cfg_.ProgramRunningAtStart) {}

void RemoteService::PowerOn() {
  off_ = false;
  running_ = cfg_.ProgramRunningAtStart;
}

std::optional<t_MsgPacket> RemoteService::Answer(const t_MsgPacket& cmd) {
  if (off_) return std::nullopt;
  // Starting from a copy echoes the command code and leaves param1 and the text as sent when a
  // command sets neither.
  t_MsgPacket a = cmd;
  a.result = 1;
  // The commands that ask for a number of the block's configuration.
  static constexpr std::pair<std::uint32_t, int RemoteConfig::*> kNumbers[] = {
      {kCmdGetUORMode, &RemoteConfig::UORMode},
      {kCmdGetDeviceType, &RemoteConfig::DeviceType},
      {kCmdGetKSKPType, &RemoteConfig::KSKPType},
      {kCmdGetDMPType, &RemoteConfig::DMPType}};
  for (const auto& [code, number] : kNumbers)
    if (cmd.cmd == code) {
      a.param1 = cfg_.*number;
      return a;
    }
  switch (cmd.cmd) {
    case kCmdPing:
      break;
    case kCmdStartProgram:
      // The name is kept before it is checked, so refused starts are in the list too.
      starts_.push_back(MsgPacketText(cmd));
      if (!cfg_.ProgramName.empty() && starts_.back() != cfg_.ProgramName) {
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
      SetMsgPacketText(a, cfg_.Versions);
      break;
    case kCmdGetRunTime: {
      // Whole minutes only: 119 seconds after construction, a configured 600 is reported as 601.
      const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - born_).count();
      a.param1 = cfg_.RunTimeMinutes + static_cast<std::int32_t>(minutes);
      break;
    }
    case kCmdGetSerialNumber:
      SetMsgPacketText(a, cfg_.SerialNumber);
      break;
    default:
      a.result = 0;  // a command the block cannot carry out
      break;
  }
  return a;
}

t_MsgPacket RemoteService::AnswerUpload(const t_MsgPacket& header, std::span<const std::uint8_t> data) {
  t_MsgPacket a = header;
  a.result = 1;
  // The sign is tested first: cast to size_t, -1 would become a huge length.
  if (header.param1 < 0 || static_cast<std::size_t>(header.param1) != data.size()) {
    a.result = 0;
  } else if (header.cmd != kCmdUploadNoDigest && std::memcmp(Sha1(data).data(), header.param3, sizeof header.param3) != 0) {
    a.result = 0;
  }
  return a;
}

}  // namespace orb::hostsim
