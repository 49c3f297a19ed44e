/*
 * Speaks to the measuring block in fixed-size packets: commands and answers go over UDP, and a
 * file goes over a separate TCP connection with its answer coming back over UDP. A c_RemoteCtrl
 * aims its socket at the service, clears stale packets, sends, and then waits for a packet with
 * the right signature and command code. One program-wide object, made by RemoteCtrlInit and
 * dropped by RemoteCtrlDone, serves the Remote... functions, which return kRemoteNoObject while it
 * does not exist.
 */
#include "links/guard_conn.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/cp1251.h"

namespace orb {

using namespace std::chrono_literals;

namespace {

constexpr auto kUploadConnectTime = 5s;

std::span<std::uint8_t> PacketBytes(t_MsgPacket& m) { return {reinterpret_cast<std::uint8_t*>(&m), sizeof(m)}; }

// An answer to Cmd: a whole packet with the signature and the command's code.
bool IsAnswerTo(const t_MsgPacket& answer, std::size_t bytes, std::uint32_t Cmd) {
  // The size is tested first: a shorter datagram would leave old bytes in the rest of the packet.
  return bytes == sizeof(t_MsgPacket) && answer.sig == kGrdSignature && answer.cmd == Cmd;
}

// Throws away what is queued on the command socket: a late or duplicate
// answer to an earlier command must not pass for the answer to the next one.
void DrainStale(int fd) {
  std::uint8_t scrap[sizeof(t_MsgPacket)];
  for (int i = 0; i < 1024; ++i) {  // bounded: a flooding peer cannot keep the caller here
    IPv4Endpoint from;
    // The deadline is the present moment, so this takes what is already queued and does not wait.
    NetIo io = RecvFromUntil(fd, std::span(scrap), from, NetClock::now());
    if (io.status != NetIo::Done) return;
  }
}

}  // namespace

void InitMsgPacket(t_MsgPacket& Msg) {
  std::memset(&Msg, 0, sizeof(Msg));
  Msg.sig = kGrdSignature;
}

std::string MsgPacketText(const t_MsgPacket& Msg) {
  // A text that fills the whole field has no NUL; its length is then the size of the field.
  const char* end = static_cast<const char*>(std::memchr(Msg.param2, 0, sizeof(Msg.param2)));
  std::size_t n = end ? static_cast<std::size_t>(end - Msg.param2) : sizeof(Msg.param2);
  return Cp1251ToUtf8(std::string_view(Msg.param2, n));
}

void SetMsgPacketText(t_MsgPacket& Msg, const std::string& Text) {
  // The text is cut by characters before the conversion, so no UTF-8 character is split; in CP1251
  // a character takes one byte. The field is cleared first, so nothing of a longer earlier text
  // remains.
  std::string ansi = Utf8ToCp1251(Utf8Left(Text, kMsgTextMax));
  std::memset(Msg.param2, 0, sizeof(Msg.param2));
  std::memcpy(Msg.param2, ansi.data(), std::min(ansi.size(), kMsgTextMax));
}

t_MsgPacket MakeMsgPacket(std::uint32_t Cmd, std::int32_t Param1, const std::string& Text) {
  t_MsgPacket msg;
  InitMsgPacket(msg);
  msg.cmd = Cmd;
  msg.param1 = Param1;
  SetMsgPacketText(msg, Text);
  return msg;
}

// The client. ---------------------------------------------------------------

c_RemoteCtrl::c_RemoteCtrl() : socket_(UdpSocket()) {}

void c_RemoteCtrl::SetHost(const std::string& Host) {
  auto a = ParseIPv4(Host);
  if (!a) throw ENetError("Not an IPv4 address: \"" + Host + "\"", EINVAL);
  service_.Address = *a;
}

bool c_RemoteCtrl::Aim() {
  try {
    SocketError(socket_.Get());  // forget an error an earlier exchange left behind
    // Connecting a UDP socket sends nothing, but it lets the system report a closed port at the
    // service as an error on this socket.
    UdpConnect(socket_.Get(), service_);
    return true;
  } catch (const ENetError& e) {
    lastError_ = e.Code();
    return false;
  }
}

int c_RemoteCtrl::SendCmd(t_MsgPacket& Msg, unsigned TimeOut) {
  int result = kRemoteNoAnswer;
  lastError_ = 0;
  if (!Aim()) return kRemoteNoAnswer;
  DrainStale(socket_.Get());
  NetIo io = SendTo(socket_.Get(), PacketBytes(Msg), service_);
  if (io.status != NetIo::Done) {
    lastError_ = io.status == NetIo::Failed ? io.error : EAGAIN;
    return kRemoteNoAnswer;
  }
  // Answers are collected until the service is quiet for TimeOut ms; a
  // service that never stops talking is cut off after 4 × TimeOut.
  const auto wait = std::chrono::milliseconds(TimeOut);
  // With a TimeOut of 1000 the wait ends 1000 ms after the service's last packet, and 4000 ms
  // after the start at the latest.
  const auto end = NetClock::now() + 4 * wait;
  auto quietUntil = NetClock::now() + wait;
  bool matched = false;
  t_MsgPacket answer;
  for (;;) {
    IPv4Endpoint from;
    io = RecvFromUntil(socket_.Get(), PacketBytes(answer), from, std::min(quietUntil, end));
    if (io.status == NetIo::WouldBlock) return result;
    if (io.status == NetIo::Failed) {
      lastError_ = io.error;  // e.g. the service's port is closed
      return kRemoteNoAnswer;
    }
    // A stranger's packet is dropped before the quiet time is renewed, so it cannot prolong the
    // wait.
    if (!FromService(from)) continue;  // not the measuring block: dropped
    quietUntil = NetClock::now() + wait;
    if (IsAnswerTo(answer, io.bytes, Msg.cmd)) {
      // The request is overwritten by the answer. The loop goes on, so of several matching answers
      // the last one counts. Without a match Msg keeps the request.
      Msg = answer;
      result = answer.result;
      matched = true;
    } else if (!matched) {
      result = kRemoteNoMatch;  // no answer yet, only something else; a true answer still counts
    }
  }
}

int c_RemoteCtrl::SendFile(t_MsgPacket& Msg, const std::string& FileName, unsigned TimeOut) {
  lastError_ = 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) return kRemoteNoAnswer;
  const auto size = std::filesystem::file_size(FileName, ec);
  if (ec || size > 0x7FFFFFFFu) return kRemoteNoAnswer;  // the size field is a signed 32-bit number
  const std::string name = std::filesystem::path(FileName).filename().string();
  // SetMsgPacketText would cut a longer name, and the file would arrive under another one; so it
  // is refused here.
  if (Utf8Length(name) > kMsgTextMax) return kRemoteNoAnswer;

  TDigest digest;
  if (Msg.cmd != kCmdUploadNoDigest) {
    try {
      digest = FileDigest(FileName, kHashSHA1);
    } catch (const EInOutError&) {
      return kRemoteNoAnswer;
    }
  }
  if (!Aim()) return kRemoteNoAnswer;
  // Cleared before the transfer and not after it, because the answer may arrive while the last
  // bytes are still being sent.
  DrainStale(socket_.Get());
  try {
    UniqueFd tcp = TcpConnect(IPv4Endpoint{service_.Address, stmPort_}, NetClock::now() + kUploadConnectTime);
    std::ifstream f(FileName, std::ios::binary);
    if (!f) return kRemoteNoAnswer;
    Msg.param1 = static_cast<std::int32_t>(size);
    SetMsgPacketText(Msg, name);
    // A SHA-1 digest is 20 bytes long. For kCmdUploadNoDigest the field stays as the caller filled
    // it.
    if (digest) std::memcpy(Msg.param3, digest->Hash, 20);
    // Time for the transfer: generous, so that only a stalled peer ends it.
    const auto deadline = NetClock::now() + 30s + std::chrono::seconds(size / (1024 * 1024));
    if (!SendAll(tcp.Get(), PacketBytes(Msg), deadline)) return kRemoteNoAnswer;
    std::vector<std::uint8_t> block(64 * 1024);
    for (;;) {
      f.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
      std::streamsize n = f.gcount();
      if (f.bad()) return kRemoteNoAnswer;
      if (n > 0 && !SendAll(tcp.Get(), std::span(block).first(static_cast<std::size_t>(n)), deadline)) {
        return kRemoteNoAnswer;
      }
      // A short block is the last. A file of exactly 128 KiB gives two full blocks and then an
      // empty one, which sends nothing and ends the loop.
      if (n < static_cast<std::streamsize>(block.size())) break;
    }
    ShutdownBoth(tcp.Get());
  } catch (const ENetError& e) {
    lastError_ = e.Code();
    return kRemoteNoAnswer;
  }

  t_MsgPacket answer;
  const auto deadline = NetClock::now() + std::chrono::milliseconds(TimeOut);
  bool other = false;  // something came that is no answer to the upload
  for (;;) {
    IPv4Endpoint from;
    NetIo io = RecvFromUntil(socket_.Get(), PacketBytes(answer), from, deadline);
    if (io.status == NetIo::WouldBlock) return other ? kRemoteNoAnswer : kRemoteNoMatch;
    if (io.status == NetIo::Failed) {
      lastError_ = io.error;
      return kRemoteNoAnswer;
    }
    if (!FromService(from)) continue;
    if (IsAnswerTo(answer, io.bytes, Msg.cmd)) {
      Msg = answer;
      return answer.result;
    }
    other = true;  // not the answer: wait on for it until the time-out
  }
}

// The program's object and its commands. ------------------------------------

namespace {
std::unique_ptr<c_RemoteCtrl>& RemoteObject() {
  static std::unique_ptr<c_RemoteCtrl> object;
  return object;
}

// Without the object msg is left untouched, so callers test for kRemoteNoObject before they use
// it.
int Simple(std::uint32_t cmd, unsigned timeOut, t_MsgPacket& msg) {
  c_RemoteCtrl* rc = RemoteCtrl();
  if (!rc) return kRemoteNoObject;
  msg = MakeMsgPacket(cmd);
  return rc->SendCmd(msg, timeOut);
}

// A command whose answer says no more than its result.
int Simple(std::uint32_t cmd, unsigned timeOut) {
  t_MsgPacket m;
  return Simple(cmd, timeOut, m);
}
}  // namespace

bool RemoteCtrlInit(const std::string& Host, std::uint16_t MsgPort, std::uint16_t StmPort) {
  auto& object = RemoteObject();
  try {
    if (!object) object = std::make_unique<c_RemoteCtrl>();
    object->SetHost(Host);
  } catch (const ENetError&) {
    // Dropping the object on a bad address makes later commands report kRemoteNoObject instead of
    // going to the former host. Pointers taken from RemoteCtrl() before this are no longer valid.
    object.reset();
    return false;
  }
  object->SetMsgPort(MsgPort);
  object->SetStmPort(StmPort);
  return true;
}

void RemoteCtrlDone() { RemoteObject().reset(); }

c_RemoteCtrl* RemoteCtrl() { return RemoteObject().get(); }

int RemoteCommand(std::uint32_t Cmd, std::int32_t Param1, const std::string& Text, unsigned TimeOut,
                  const TDigest_rec* Digest) {
  c_RemoteCtrl* rc = RemoteCtrl();
  if (!rc) return kRemoteNoObject;
  t_MsgPacket msg = MakeMsgPacket(Cmd, Param1, Text);
  if (Digest) std::memcpy(msg.param3, Digest->Hash, 20);
  return rc->SendCmd(msg, TimeOut);
}

int RemotePing() { return Simple(kCmdPing, 1000); }

int RemoteStartProgram(const std::string& Name) { return RemoteCommand(kCmdStartProgram, 0, Name, 2000); }

int RemoteStopProgram() { return Simple(kCmdStopProgram, 1000); }

int RemoteGetState(std::int32_t& State) {
  t_MsgPacket m;
  int r = Simple(kCmdGetState, 1000, m);
  // When no answer came, m is still the request with its param1 of 0, so State becomes 0.
  if (r != kRemoteNoObject) State = m.param1;
  return r;
}

int RemoteReboot() { return Simple(kCmdReboot, 1000); }

int RemoteShutdown() { return Simple(kCmdShutdown, 1000); }

int RemoteGetVersions(std::string& Text) {
  t_MsgPacket m;
  int r = Simple(kCmdGetVersions, 200, m);
  Text = r == 1 ? MsgPacketText(m) : std::string();
  return r;
}

int RemoteGetUORMode() {
  t_MsgPacket m;
  int r = Simple(kCmdGetUORMode, 1000, m);
  if (r == kRemoteNoObject) return r;
  // A result other than 1, a missing answer included, is reported as mode 1.
  return r == 1 ? m.param1 : 1;
}

int RemoteGetRunTime(std::int32_t& Value) {
  Value = 0;
  t_MsgPacket m;
  int r = Simple(kCmdGetRunTime, 1000, m);
  if (r != kRemoteNoObject) Value = m.param1;
  return r;
}

int RemoteGetSerialNumber(std::string& Text) {
  Text.clear();
  t_MsgPacket m;
  int r = Simple(kCmdGetSerialNumber, 1000, m);
  // Without an answer this is the request's empty text.
  if (r != kRemoteNoObject) Text = MsgPacketText(m);
  return r;
}

namespace {
// Shared by the type queries below. Value changes just when the result is 1, so the caller's
// earlier value survives a failure, unlike in RemoteGetState.
int GetValue(std::uint32_t cmd, std::int32_t& Value) {
  t_MsgPacket m;
  int r = Simple(cmd, 1000, m);
  if (r == 1) Value = m.param1;
  return r;
}
}  // namespace

int RemoteGetDeviceType(std::int32_t& Value) { return GetValue(kCmdGetDeviceType, Value); }
int RemoteGetKSKPType(std::int32_t& Value) { return GetValue(kCmdGetKSKPType, Value); }
int RemoteGetDMPType(std::int32_t& Value) { return GetValue(kCmdGetDMPType, Value); }

}  // namespace orb
