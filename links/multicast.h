// Event messages on the car's network (terminals of kind 2): every passed
// object becomes a 276-byte message that a sending thread sends ten times as
// a UDP multicast datagram with time-to-live 1, 50 ms apart.
//
// The group, the port and the sending interface are settings; the default
// group is administratively scoped (239.x), so the messages stay inside the
// organisation's network, and TTL 1 keeps them on the car's segment.
//
// Threads: the main thread queues messages and asks for sending; the sending
// thread sends. A request is never lost: a message queued and requested while
// the queue is being sent goes out in the same pass or the next one. Failures
// go to the journal callback on the main thread (posted through the
// dispatcher).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "links/except_sink.h"
#include "platform/dispatcher.h"
#include "platform/net.h"

namespace orb {

// ---------------------------------------------------------------------------
// The message.

#pragma pack(push, 1)
struct tMCBuffer {
  std::int32_t Sign;     // kMCSignature
  std::int32_t BndType;  // bound type 0..7 of a route item; 8 a КТСМ track circuit or the test message
  std::uint32_t Sample;  // position in path-sensor samples
  std::int32_t Km;       // whole kilometres of the ordinate
  std::int32_t Picket;   // metres within the kilometre
  char BlockName[255];   // ANSI text, padded with zero bytes
  std::uint8_t Pad;      // 0
};
#pragma pack(pop)
static_assert(sizeof(tMCBuffer) == 276);
static_assert(offsetof(tMCBuffer, BlockName) == 20);

inline constexpr std::int32_t kMCSignature = 0x414C5300;  // bytes 00 53 4C 41
inline constexpr std::int32_t kMCBndTypeKTSM = 8;

// A message with the signature and everything else zero.
tMCBuffer NewMCBuffer();
// Km and Picket of an ordinate (km): the kilometres truncated and the rounded
// metres of the fraction; 1000 rounded metres stay in their kilometre (12 km
// 1000 m), as the receivers read them.
void SetMCOrdinate(tMCBuffer& Buf, double Ordinate);
// The place name in the ANSI code page, cut to 255 bytes, zero-padded.
void SetMCBlockName(tMCBuffer& Buf, const std::string& Name);
// The test message of the main form's test button.
tMCBuffer MakeMCTestMessage();

// ---------------------------------------------------------------------------
// Settings.

// The event group and port (the settings IP_MultiCast, Port_MultiCast).
inline constexpr const char* kMCEventGroupDefault = "239.255.30.1";
inline constexpr std::uint16_t kMCEventPortDefault = 3001;
// The second group (the settings Group_MultiCast_Serv, Port_MultiCast_Serv).
inline constexpr const char* kMCServGroupDefault = "239.255.30.2";
inline constexpr std::uint16_t kMCServPortDefault = 32999;

struct TMultiCastSettings {
  std::string Group = kMCEventGroupDefault;
  std::uint16_t Port = kMCEventPortDefault;
  // The address of the interface that sends; empty: the system's choice.
  std::string Interface;
  std::uint8_t TTL = 1;
  // Whether this computer hears its own messages.
  bool Loop = true;
};

// ---------------------------------------------------------------------------
// The sender.

class TMultiCast {
 public:
  explicit TMultiCast(TMultiCastSettings Settings = {});
  ~TMultiCast();

  const std::string& IP() const { return settings_.Group; }
  std::uint16_t Port() const { return settings_.Port; }
  const TMultiCastSettings& Settings() const { return settings_; }
  bool ServerStarted() const { return started_; }
  int Fd() const { return socket_.Get(); }

  // Makes the socket with the settings; Exception "Ошибка при создании сокета
  // многоадресной рассылки: " + the reason.
  bool StartServer();
  bool StopServer();
  // Sends one datagram of 276 bytes; True without sending while not started;
  // False when the send failed or was short (LastSendError tells why).
  bool SendData(const tMCBuffer& DataToSend);
  const std::string& LastSendError() const { return lastSendError_; }

 private:
  TMultiCastSettings settings_;
  UniqueFd socket_;
  IPv4Endpoint destination_;
  bool started_ = false;
  std::string lastSendError_;
};

// ---------------------------------------------------------------------------
// The sending thread.

class tMCThread {
 public:
  // Not yet running (Start). OnExceptMessage receives the failures.
  tMCThread(IDispatcher& Dispatcher, TMultiCastSettings Settings = {}, TExceptMessage OnExceptMessage = nullptr);
  // Drops the queue, ends the thread (which stops the sender).
  ~tMCThread();
  tMCThread(const tMCThread&) = delete;
  tMCThread& operator=(const tMCThread&) = delete;

  void Start();
  void Terminate();
  void WaitFor();

  // Appends a copy of the message; sending waits for a request.
  void AddMessage(const tMCBuffer& Buf);
  // True asks the thread to send the whole queue once; False withdraws a
  // request that has not been taken up yet.
  void SetStartSending(bool v);
  bool StartSending() const;
  // True while the thread sends the queue.
  bool Sending() const;
  std::size_t QueueLength() const;

  int Interval() const { return interval_; }
  void SetInterval(int ms) { interval_ = ms; }
  const TMultiCastSettings& Settings() const { return settings_; }

 private:
  void Execute();
  void SendQueue();
  void Report(const std::string& place, const std::string& message);
  bool Pause(std::chrono::milliseconds d);  // false when terminated

  IDispatcher& dispatcher_;
  const TMultiCastSettings settings_;
  std::unique_ptr<TMultiCast> sender_;  // the thread's own
  std::atomic<int> interval_{50};

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<tMCBuffer> queue_;
  bool request_ = false;
  bool sending_ = false;
  bool terminated_ = false;
  TExceptMessage onExceptMessage_;

  std::thread thread_;
};

}  // namespace orb
