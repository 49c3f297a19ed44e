// The measuring block's remote-control service, as the simulator plays it:
// the 292-byte "GRDS" packets and what the block answers to each command.
//
// Packet (little-endian): sig u32 "GRDS" at 0, cmd u32 at 4, param1 i32 at 8,
// param2 at 12 (256 bytes of CP1251 text ended by a zero byte), param3 at
// 268 (20 bytes, an SHA-1 digest or zeros), result i32 at 288. An answer
// repeats the command's cmd; result 1 means success.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orb::hostsim {

inline constexpr std::size_t kMsgPacketSize = 292;
inline constexpr std::uint32_t kGRDS = 0x53445247u;  // "GRDS"

inline constexpr std::uint32_t kCmdPing = 0x10000001u;
inline constexpr std::uint32_t kCmdStartProgram = 0x20000010u;
inline constexpr std::uint32_t kCmdStopProgram = 0x20000011u;
inline constexpr std::uint32_t kCmdGetState = 0x21000002u;
inline constexpr std::uint32_t kCmdUploadNoDigest = 0x24000031u;
inline constexpr std::uint32_t kCmdReboot = 0x25000021u;
inline constexpr std::uint32_t kCmdShutdown = 0x25000022u;
inline constexpr std::uint32_t kCmdGetVersions = 0x50000036u;
inline constexpr std::uint32_t kCmdGetUORMode = 0x50000037u;
inline constexpr std::uint32_t kCmdGetRunTime = 0x50000040u;
inline constexpr std::uint32_t kCmdGetSerialNumber = 0x50000042u;
inline constexpr std::uint32_t kCmdGetDeviceType = 0x50000043u;
inline constexpr std::uint32_t kCmdGetKSKPType = 0x50000044u;
inline constexpr std::uint32_t kCmdGetDMPType = 0x50000045u;

struct MsgPacket {
  std::uint32_t sig = kGRDS;
  std::uint32_t cmd = 0;
  std::int32_t param1 = 0;
  std::string param2;  // UTF-8; at most 254 characters go on the wire
  std::array<std::uint8_t, 20> param3{};
  std::int32_t result = 0;
};

std::array<std::uint8_t, kMsgPacketSize> EncodeMsgPacket(const MsgPacket& p);
// The packet of a datagram: only exactly 292 bytes with the signature.
std::optional<MsgPacket> DecodeMsgPacket(std::span<const std::uint8_t> bytes);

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
  std::optional<MsgPacket> Answer(const MsgPacket& cmd);
  // The answer to an upload (cmd, size in param1, name in param2, digest in
  // param3 unless cmd is kCmdUploadNoDigest) of the given bytes.
  MsgPacket AnswerUpload(const MsgPacket& header, std::span<const std::uint8_t> data);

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
