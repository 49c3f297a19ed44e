// Remote control of the measuring block: the control service of the
// measuring computer is asked over UDP ("GRDS" packets of 292 bytes) to start
// or stop the acquisition program, restart or power off, and to tell its
// state, versions, run time, serial number and device types. A file can also
// be uploaded over TCP with its SHA-1 digest.
//
// Only answers that come from the service's own address and port count: the
// command socket is connected to it, and anything from elsewhere is dropped.
//
// Main thread only; every call blocks until its answer or its time-out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/exception.h"
#include "platform/hash.h"
#include "platform/net.h"
#include "platform/signature.h"

namespace orb {

// ---------------------------------------------------------------------------
// The packet (command and answer alike).

#pragma pack(push, 1)
struct t_MsgPacket {
  std::uint32_t sig;      // "GRDS"
  std::uint32_t cmd;      // command code; the answer repeats it
  std::int32_t param1;    // a number of the command or the answer
  char param2[256];       // ANSI text ended by a zero byte (at most 254 characters sent)
  std::uint8_t param3[20];  // SHA-1 digest of an uploaded file, else zeros
  std::int32_t result;    // the answer's result; 1 is success
};
#pragma pack(pop)
static_assert(sizeof(t_MsgPacket) == 292);
static_assert(offsetof(t_MsgPacket, cmd) == 4);
static_assert(offsetof(t_MsgPacket, param1) == 8);
static_assert(offsetof(t_MsgPacket, param2) == 12);
static_assert(offsetof(t_MsgPacket, param3) == 268);
static_assert(offsetof(t_MsgPacket, result) == 288);

inline constexpr std::uint32_t kGrdSignature = Sig4("GRDS");
inline constexpr std::size_t kMsgTextMax = 254;

// Command codes.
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

// Local results (never sent).
inline constexpr int kRemoteNoMatch = -100;   // a datagram that is no answer to the command; no answer to an upload
inline constexpr int kRemoteNoAnswer = -101;  // nothing within the time-out, a socket error, an upload not made
inline constexpr int kRemoteNoObject = -102;  // the program's remote-control object does not exist

// A new packet: all zeros with the signature.
void InitMsgPacket(t_MsgPacket& Msg);
// param2 up to its first zero byte, as UTF-8.
std::string MsgPacketText(const t_MsgPacket& Msg);
// Puts a UTF-8 text into param2 in the ANSI code page: at most 254
// characters, ended and padded with zero bytes.
void SetMsgPacketText(t_MsgPacket& Msg, const std::string& Text);
// A new packet with the command, its number and its text.
t_MsgPacket MakeMsgPacket(std::uint32_t Cmd, std::int32_t Param1 = 0, const std::string& Text = {});

// ---------------------------------------------------------------------------
// Digests (MD5, RFC 1321; SHA-1, FIPS 180-1).

struct TDigest_rec {
  std::uint8_t HashType = 0;  // 16 MD5, 32 SHA-1
  std::uint8_t HashSize = 0;  // 16 or 20
  std::uint8_t Hash[20] = {};
};
using TDigest = std::unique_ptr<TDigest_rec>;

inline constexpr std::uint8_t kHashMD5 = 16;
inline constexpr std::uint8_t kHashSHA1 = 32;

class c_HashAlg {
 public:
  virtual ~c_HashAlg() = default;
  // Adds bytes; returns 0.
  virtual int Write(const void* Buf, std::uint32_t Len) = 0;
  // Finishes (once) and puts a new digest record into Digest; returns 0.
  // Later calls give the same digest.
  virtual int GetDigest(TDigest& Digest) = 0;
};

// The message digests of platform/hash.h behind the digest-record interface;
// Type is the record's hash kind (kHashMD5, kHashSHA1).
template <class Hash, std::uint8_t Type>
class c_HashDigest : public c_HashAlg {
 public:
  int Write(const void* Buf, std::uint32_t Len) override;
  int GetDigest(TDigest& Digest) override;

 private:
  Hash hash_;
};

extern template class c_HashDigest<Md5Hash, kHashMD5>;
extern template class c_HashDigest<Sha1Hash, kHashSHA1>;
using c_MD5Digest = c_HashDigest<Md5Hash, kHashMD5>;
using c_SHA1Digest = c_HashDigest<Sha1Hash, kHashSHA1>;

// A file that cannot be opened or read.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// The digest of a file: Kind 16 MD5, 32 SHA-1, anything else none (null).
// EInOutError when the file cannot be read.
TDigest FileDigest(const std::string& FileName, int Kind);

// ---------------------------------------------------------------------------
// The client.

class c_RemoteCtrl {
 public:
  // The command socket: UDP on any local address and a free port.
  c_RemoteCtrl();

  // The service's host as dotted text; a text that is no IPv4 address raises
  // ENetError and keeps the old host.
  std::string Host() const { return service_.AddressText(); }
  void SetHost(const std::string& Host);
  std::uint16_t MsgPort() const { return service_.Port; }
  void SetMsgPort(std::uint16_t v) { service_.Port = v; }
  std::uint16_t StmPort() const { return stmPort_; }
  void SetStmPort(std::uint16_t v) { stmPort_ = v; }
  // The socket error of the last failed call, 0 after a call without one.
  int LastError() const { return lastError_; }

  // Throws away what is still queued from earlier commands, sends Msg to the
  // service and collects its answers until none comes for TimeOut ms (and at
  // most 4 × TimeOut in all). An answer — 292 bytes with the "GRDS" signature
  // and the same command — is copied over Msg and its result taken; the last
  // answer counts. Other datagrams of the service are ignored, but when only
  // they came the result is -100. -101 when nothing came or a socket call
  // failed.
  int SendCmd(t_MsgPacket& Msg, unsigned TimeOut);

  // Uploads a file over TCP to StmPort: the packet with size, name and
  // SHA-1 (unless cmd is kCmdUploadNoDigest), then the file; then waits
  // TimeOut ms for the answer datagram. -101 when the upload could not be
  // made (also for a file of 2 GiB or more, or a name longer than 254
  // characters), -100 when no answer came; -101 too when only datagrams that
  // are no answer to the upload came.
  int SendFile(t_MsgPacket& Msg, const std::string& FileName, unsigned TimeOut);

 private:
  bool Aim();  // connects the command socket to the service
  bool FromService(const IPv4Endpoint& from) const { return from == service_; }

  UniqueFd socket_;
  IPv4Endpoint service_;
  std::uint16_t stmPort_ = 0;
  int lastError_ = 0;
};

// ---------------------------------------------------------------------------
// The program's single remote-control object and its commands (main thread).

// Makes the object when it is missing, then sets its host and ports. False
// (and no object) when the host is no IPv4 address or no socket can be made.
bool RemoteCtrlInit(const std::string& Host, std::uint16_t MsgPort, std::uint16_t StmPort);
void RemoteCtrlDone();
// The object, or null.
c_RemoteCtrl* RemoteCtrl();

// A packet with Cmd, Param1, the text (cut to 254 characters) and the digest
// (when given), sent with SendCmd; -102 without the object.
int RemoteCommand(std::uint32_t Cmd, std::int32_t Param1, const std::string& Text, unsigned TimeOut,
                  const TDigest_rec* Digest = nullptr);

int RemotePing();
int RemoteStartProgram(const std::string& Name);
int RemoteStopProgram();
int RemoteGetState(std::int32_t& State);
int RemoteReboot();
int RemoteShutdown();
int RemoteGetVersions(std::string& Text);
// param1 of the answer when its result is 1, else 1 (-102 without the object).
int RemoteGetUORMode();
int RemoteGetRunTime(std::int32_t& Value);
int RemoteGetSerialNumber(std::string& Text);
int RemoteGetDeviceType(std::int32_t& Value);
int RemoteGetKSKPType(std::int32_t& Value);
int RemoteGetDMPType(std::int32_t& Value);

}  // namespace orb
