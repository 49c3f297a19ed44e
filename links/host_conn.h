// The terminal's TCP link to the measuring computer: a thread of its own that
// connects without blocking, receives one 367808-byte host frame after the
// other straight into the buffer the main thread will read, hands each
// complete frame over by swapping buffers (never copying), and sends the
// framed out-messages that the main thread queues.
//
// Threads: the link thread and the main thread (the dispatcher's). Frames are
// handed over by a synchronised call (the link thread waits while the main
// thread swaps the buffer). Link states are posted: the link thread never
// waits for the main thread to take note of a state, so a main thread that is
// busy (or shows a box on a broken link) cannot hold the link up. States are
// seen on the main thread in the order they happened, frames and states
// interleaved as they came; the states still queued when the link ends are
// delivered by WaitFor.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "links/except_sink.h"
#include "links/host_conn_sync.h"
#include "platform/dispatcher.h"
#include "platform/exception.h"
#include "platform/net.h"
#include "platform/signature.h"
#include "processing/frame_records.h"

namespace orb {

// Link states, in their wire order (the main form compares 3 and 4).
enum TConnState : std::uint8_t { stConnect, stWaitConn, stWaitOpen, stWork, stConnBreak };
enum TRdState : std::uint8_t { stWaitData, stReadData };
enum TWrState : std::uint8_t { stWaitBuf, stWrite, stWaitUnblock };

// One host frame, owned by whoever holds the pointer.
using p_host2term = std::unique_ptr<t_host2term>;
// A new zeroed frame buffer.
p_host2term NewHostFrame();

// The frame callback: InBuf holds the complete frame; the handler may swap it
// with a buffer of its own, which the link then fills next.
using TDataEvent = std::function<void(p_host2term& InBuf)>;
using TStatusEvent = std::function<void(TConnState Status)>;

inline constexpr std::size_t kHostFrameSize = sizeof(t_host2term);  // 367808
// The socket's receive buffer holds two frames.
inline constexpr int kHostReceiveBuffer = static_cast<int>(2 * kHostFrameSize);

inline constexpr std::uint32_t kSigCTRL = MakeSignature('C', 'T', 'R', 'L');  // 0x4C525443
inline constexpr std::uint32_t kSigSAUT = MakeSignature('S', 'A', 'U', 'T');
// Out-message header: signature and payload length, uint32 each.
inline constexpr std::size_t kOutMessageHeader = 8;
// The terminal's data time-out: a link on which no byte arrives for this long
// in the middle of a frame, whose frame is not whole this long after its
// first byte, or whose peer takes none of a pending message for this long, is
// broken and made again.
inline constexpr std::chrono::milliseconds kHostDataTimeOut{3000};
// Bytes the out-queue holds at most (finished messages not yet sent); a
// message that would go beyond is dropped and the journal told.
inline constexpr std::size_t kHostOutQueueLimit = 16u << 20;
// Bytes passed over in search of a frame start before the link is broken and
// made again.
inline constexpr std::size_t kHostSeekLimit = 2 * kHostFrameSize;

class EHostThreadError : public Exception {
 public:
  using Exception::Exception;
};

class THostThread {
 public:
  // Network event numbers used in the error texts ("<bit>: <code>").
  static constexpr int FD_READ = 0;
  static constexpr int FD_WRITE = 1;
  static constexpr int FD_CONNECT = 4;
  static constexpr int FD_CLOSE = 5;

  // Makes the link (not yet running: set the callbacks, then Start). Raises
  // EHostThreadError for an address that is not a dotted IPv4 text, and
  // "Can't create socket." when no socket can be made.
  THostThread(IDispatcher& Dispatcher, const std::string& IpAddr, std::uint16_t Port);
  // Terminates the link and waits for it (WaitFor).
  ~THostThread();
  THostThread(const THostThread&) = delete;
  THostThread& operator=(const THostThread&) = delete;

  // Run on the main thread; set before Start.
  TDataEvent OnDataComplete;
  TStatusEvent OnStatus;
  // Where an out-queue overflow is reported (on the main thread); optional.
  TExceptMessage OnExceptMessage;
  // The data time-out (kHostDataTimeOut unless set); set before Start.
  void SetDataTimeOut(std::chrono::milliseconds t) { dataTimeOut_ = t; }
  // The out-queue's limit in bytes (kHostOutQueueLimit unless set).
  void SetOutQueueLimit(std::size_t bytes) { queueLimit_ = bytes; }

  void Start();
  // Asks the thread to end (a paused thread is resumed for it).
  void Terminate();
  // Waits for the thread to end while running the main thread's work (on the
  // main thread), then delivers the states still queued.
  void WaitFor();
  bool Terminated() const { return terminated_; }
  // Pause and resume between two steps of the link. A paused link reads and
  // sends nothing; the data time-out counts from the resume.
  void Suspend();
  void Resume();
  bool Suspended() const;
  // True while the thread waits in a pause (it takes no step until resumed).
  bool Parked() const;

  // True while the link is in stWork.
  bool Connected() const { return conn_ == stWork; }
  IPv4Endpoint Remote() const { return remote_; }
  // The last link failure (for diagnosis; the states tell the rest).
  std::string LastError() const;

  // Out-messages (main thread only): BeginStream starts one (discarding an
  // unfinished one), WriteStream appends to it, EndStream queues it, unless
  // the queue would hold more than its limit: then the message is dropped
  // and the first drop of an overflow is reported to OnExceptMessage.
  void BeginStream(std::uint32_t Sig);
  void WriteStream(const void* Buf, int Count);
  void EndStream();
  // Finished messages not yet sent completely.
  std::size_t PendingStreams() const;

 private:
  struct TOutStream {
    std::vector<std::uint8_t> Data;
    std::size_t Position = 0;
  };
  // States waiting for the main thread. The posted delivery holds the box,
  // not the link, so a delivery that runs after the link is gone does nothing.
  struct TStatusBox {
    std::mutex Mutex;
    std::deque<TConnState> Pending;
    THostThread* Owner = nullptr;  // main thread only
  };
  static void DeliverStatus(const std::shared_ptr<TStatusBox>& box);

  void Execute();
  void Step();
  void StepConnect();
  void StepWork();
  void ReadStep();
  void WriteStep();
  bool WaitNetEvent(int bit);
  void PollNetEvents(int timeoutMs);
  [[noreturn]] void RaiseEventError(int bit, int code);
  bool ReceiveFrame();
  void TakeFrame();
  bool SendPendingStreams();
  void DoDataComplete();
  void ResetFrameBuffer();
  void CheckDataTimeOut();
  void ResetStates();
  void DropConnection();
  void Report(TConnState state);
  void SleepInterruptible(std::chrono::milliseconds d);
  void WaitWhilePaused();
  UniqueFd NewSocket();

  IDispatcher& dispatcher_;
  IPv4Endpoint remote_;
  UniqueFd socket_;
  bool socketFresh_ = false;  // the socket has not been used for a connect yet
  int pendingConnectError_ = 0;

  // The frame being received: the link thread's own except while the main
  // thread swaps it. The reader finds the frames in the connection's bytes
  // (host_conn_sync.h); bytes passed over in search of a frame start are
  // journalled once with the frame found.
  p_host2term inBuf_;
  THostFrameReader reader_{inBuf_};

  std::chrono::milliseconds dataTimeOut_ = kHostDataTimeOut;
  NetClock::time_point lastReceived_{};  // the last byte in (or the link came up)
  NetClock::time_point frameStarted_{};  // the first byte of the frame being received
  NetClock::time_point lastSent_{};      // the last byte out (or the queue got work)

  mutable std::mutex queueMutex_;
  std::deque<std::unique_ptr<TOutStream>> queue_;
  std::size_t queueBytes_ = 0;
  std::size_t queueLimit_ = kHostOutQueueLimit;
  bool overflowing_ = false;  // main thread only: a drop was reported
  bool sending_ = false;
  std::unique_ptr<TOutStream> building_;  // main thread only

  std::atomic<TConnState> conn_{stConnect};
  TRdState rd_ = stReadData;
  TWrState wr_ = stWaitBuf;
  std::array<int, 10> counters_{};
  // The pause after a failed or broken connection (link thread only): 100 ms,
  // doubled after each failure up to 5 s, back to 100 ms once a frame comes
  // (a peer that takes the connection and closes it is a failure too).
  std::chrono::milliseconds retryPause_{100};

  std::shared_ptr<TStatusBox> statusBox_;

  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  mutable std::mutex controlMutex_;
  std::condition_variable controlCv_;
  bool paused_ = false;
  bool parked_ = false;
  std::string lastError_;
};

}  // namespace orb
