// The measuring block's remote-control service, as the simulator plays it:
// what the block answers to each command of the remote control and to an
// upload. The packets are the remote control's own "GRDS" records
// (links/guard_conn.h).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "links/guard_conn.h"

namespace orb::hostsim {

inline constexpr std::size_t kMsgPacketSize = sizeof(t_MsgPacket);

std::array<std::uint8_t, kMsgPacketSize> EncodeMsgPacket(const t_MsgPacket& p);
// The packet of a datagram: only exactly 292 bytes with the signature.
std::optional<t_MsgPacket> DecodeMsgPacket(std::span<const std::uint8_t> bytes);

// What the simulated block reports.
struct RemoteConfig {
  std::string Versions = "SIM:1.0.0.1";  // "[prefix:]a.b.c.d"
  int UORMode = 2;                        // 0 none, 1, 2, 3 (= 2.5)
  int RunTimeMinutes = 600;               // at start; grows with the simulator's run
  std::string SerialNumber = "000042";
  int DeviceType = 1;
  int KSKPType = 0;
  int DMPType = 1;
  int StateRunning = 2;   // GetState while the measuring program runs
  int StateStopped = 1;   // GetState while it does not
  bool ProgramRunningAtStart = true;
  // When not empty, StartProgram must name this program (else result 0).
  std::string ProgramName;
};

// The block's state machine; not thread-safe (its owner serialises calls).
class RemoteService {
 public:
  explicit RemoteService(RemoteConfig cfg);

  // The answer to a command, or none (the block is powered off).
  std::optional<t_MsgPacket> Answer(const t_MsgPacket& cmd);
  // The answer to an upload (cmd, size in param1, name in param2, digest in
  // param3 unless cmd is kCmdUploadNoDigest) of the given bytes.
  t_MsgPacket AnswerUpload(const t_MsgPacket& header, std::span<const std::uint8_t> data);

  bool ProgramRunning() const { return running_; }
  bool PoweredOff() const { return off_; }
  int Reboots() const { return reboots_; }
  void PowerOn();
  // Names given to StartProgram, in order.
  const std::vector<std::string>& ProgramStarts() const { return starts_; }
  const RemoteConfig& Config() const { return cfg_; }

 private:
  RemoteConfig cfg_;
  bool running_;
  bool off_ = false;
  int reboots_ = 0;
  std::vector<std::string> starts_;
  std::chrono::steady_clock::time_point born_ = std::chrono::steady_clock::now();
};

}  // namespace orb::hostsim
