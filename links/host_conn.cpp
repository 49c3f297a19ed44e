#include "links/host_conn.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/binary.h"

namespace orb {

using namespace std::chrono_literals;

namespace {
constexpr auto kConnectPause = 100ms;
constexpr std::chrono::milliseconds kRetryPauseFirst = 100ms;
constexpr std::chrono::milliseconds kRetryPauseLongest = 5000ms;
constexpr int kEventWaitMs = 1;
}  // namespace

p_host2term NewHostFrame() { return std::make_unique<t_host2term>(); }

THostThread::THostThread(IDispatcher& Dispatcher, const std::string& IpAddr, std::uint16_t Port)
    : dispatcher_(Dispatcher), statusBox_(std::make_shared<TStatusBox>()) {
  auto address = ParseIPv4(IpAddr);
  if (!address) throw EHostThreadError("Invalid address of the measuring computer: \"" + IpAddr + "\"");
  remote_ = IPv4Endpoint{*address, Port};
  socket_ = NewSocket();
  socketFresh_ = true;
  statusBox_->Owner = this;
  inBuf_ = NewHostFrame();
  ResetFrameBuffer();
}

THostThread::~THostThread() {
  Terminate();
  WaitFor();
  statusBox_->Owner = nullptr;
}

UniqueFd THostThread::NewSocket() {
  UniqueFd fd;
  try {
    fd = TcpSocket();
  } catch (const ENetError&) {
    throw EHostThreadError("Can't create socket.");
  }
  try {
    SetReceiveBuffer(fd.Get(), kHostReceiveBuffer);
  } catch (const ENetError&) {
    // a smaller buffer only costs speed
  }
  return fd;
}

void THostThread::Start() {
  if (thread_.joinable() || finished_) return;
  thread_ = std::thread([this] { Execute(); });
}

void THostThread::Terminate() {
  terminated_ = true;
  std::lock_guard<std::mutex> lock(controlMutex_);
  paused_ = false;
  controlCv_.notify_all();
}

void THostThread::Suspend() {
  std::lock_guard<std::mutex> lock(controlMutex_);
  if (!terminated_) paused_ = true;
}

void THostThread::Resume() {
  std::lock_guard<std::mutex> lock(controlMutex_);
  paused_ = false;
  controlCv_.notify_all();
}

bool THostThread::Suspended() const {
  std::lock_guard<std::mutex> lock(controlMutex_);
  return paused_;
}

bool THostThread::Parked() const {
  std::lock_guard<std::mutex> lock(controlMutex_);
  return parked_;
}

void THostThread::WaitFor() {
  if (thread_.joinable()) {
    if (dispatcher_.IsMainThread()) {
      JoinPumping(dispatcher_, thread_, finished_);
    } else {
      thread_.join();
    }
  }
  if (dispatcher_.IsMainThread()) DeliverStatus(statusBox_);
}

std::string THostThread::LastError() const {
  std::lock_guard<std::mutex> lock(controlMutex_);
  return lastError_;
}

// Out-messages. ----------------------------------------------------------

void THostThread::BeginStream(std::uint32_t Sig) {
  if (building_) {
    building_->Data.clear();
    building_->Position = 0;
  } else {
    building_ = std::make_unique<TOutStream>();
  }
  building_->Data.resize(kOutMessageHeader);
  std::memcpy(building_->Data.data(), &Sig, 4);
  std::memset(building_->Data.data() + 4, 0, 4);
}

void THostThread::WriteStream(const void* Buf, int Count) {
  if (Count < 0) throw ERangeError("Negative byte count " + std::to_string(Count) + " of an out-message");
  if (!building_ || Count == 0) return;
  const auto* p = static_cast<const std::uint8_t*>(Buf);
  building_->Data.insert(building_->Data.end(), p, p + Count);
}

void THostThread::EndStream() {
  if (!building_) return;
  std::uint32_t length = static_cast<std::uint32_t>(building_->Data.size() - kOutMessageHeader);
  std::memcpy(building_->Data.data() + 4, &length, 4);
  building_->Position = 0;
  std::size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queued = queueBytes_;
    if (queued + building_->Data.size() <= queueLimit_) {
      queueBytes_ += building_->Data.size();
      queue_.push_back(std::move(building_));
      sending_ = true;
      overflowing_ = false;
      return;
    }
  }
  // The peer takes nothing: the message is lost, and the journal hears of
  // the first one lost in a row.
  const std::uint32_t sig = GetLE<std::uint32_t>(building_->Data, 0);
  building_.reset();
  if (overflowing_) return;
  overflowing_ = true;
  if (OnExceptMessage) {
    const char c[5] = {static_cast<char>(sig), static_cast<char>(sig >> 8), static_cast<char>(sig >> 16),
                       static_cast<char>(sig >> 24), 0};
    OnExceptMessage(pesDataProcessing, petException, "передаче данных в БИВ",
                    std::string("очередь передачи переполнена (") + std::to_string(queued) +
                        " байт не отправлено), сообщение " + c + " потеряно");
  }
}

std::size_t THostThread::PendingStreams() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

// States. -----------------------------------------------------------------

void THostThread::Report(TConnState state) {
  {
    std::lock_guard<std::mutex> lock(statusBox_->Mutex);
    statusBox_->Pending.push_back(state);
  }
  std::shared_ptr<TStatusBox> box = statusBox_;
  dispatcher_.Post([box] { DeliverStatus(box); });
}

void THostThread::DeliverStatus(const std::shared_ptr<TStatusBox>& box) {
  for (;;) {
    TConnState state;
    {
      std::lock_guard<std::mutex> lock(box->Mutex);
      if (box->Pending.empty()) return;
      state = box->Pending.front();
      box->Pending.pop_front();
    }
    THostThread* owner = box->Owner;
    if (owner && owner->OnStatus) owner->OnStatus(state);
  }
}

void THostThread::ResetStates() {
  conn_ = stConnect;
  wr_ = stWaitBuf;
  rd_ = stReadData;
  counters_.fill(0);
  pendingConnectError_ = 0;
  Report(stConnect);
}

void THostThread::ResetFrameBuffer() {
  if (!inBuf_) inBuf_ = NewHostFrame();  // a handler that kept both buffers
  reader_.FrameTaken();
}

// A link that ends loses the frame it was receiving (the next connection
// starts with a whole frame) and its socket (every connection gets a new
// one). A message that was partly sent goes again whole on the next
// connection, so the peer never sees the tail of a message as a header.
void THostThread::DropConnection() {
  ShutdownBoth(socket_.Get());
  socket_.Reset();
  socketFresh_ = false;
  // What the connection's last bytes still give is taken (a frame that ends
  // with it, at the layout confirmed on this link); the bytes that gave no
  // frame are told. The next connection's first frame gives its frame start
  // anew, the layout kept.
  reader_.EndConnection();
  while (reader_.Step() == THostFrameReader::TStep::Frame) TakeFrame();
  if (std::string note = reader_.TakeNote(); !note.empty()) {
    // Posted, as the states are: the link does not wait for the main thread
    // to read it (a delivery after the link is gone does nothing).
    std::shared_ptr<TStatusBox> box = statusBox_;
    dispatcher_.Post([box, note] {
      THostThread* owner = box->Owner;
      if (owner && owner->OnExceptMessage)
        owner->OnExceptMessage(pesDataProcessing, petException, "приёме данных от БИВ", note);
    });
  }
  reader_.NewConnection();
  ResetFrameBuffer();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (!queue_.empty()) queue_.front()->Position = 0;
    sending_ = !queue_.empty();
  }
  lastReceived_ = lastSent_ = NetClock::now();
  counters_.fill(0);
  rd_ = stReadData;
  wr_ = stWaitBuf;
}

// The thread. ---------------------------------------------------------------

void THostThread::SleepInterruptible(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> lock(controlMutex_);
  controlCv_.wait_for(lock, d, [this] { return terminated_.load(); });
}

void THostThread::WaitWhilePaused() {
  std::unique_lock<std::mutex> lock(controlMutex_);
  if (!paused_ || terminated_) return;
  parked_ = true;
  controlCv_.wait(lock, [this] { return !paused_ || terminated_; });
  parked_ = false;
  // A pause is no silence of the peer: the time-out counts from the resume.
  lastReceived_ = lastSent_ = frameStarted_ = NetClock::now();
}

void THostThread::Execute() {
  try {
    ResetStates();
    while (!terminated_) {
      WaitWhilePaused();
      if (terminated_) break;
      std::string failure;
      try {
        Step();
      } catch (const EHostThreadError& e) {
        failure = e.what();
      } catch (const ENetError& e) {  // a socket call that failed: the link breaks as well
        failure = e.what();
      }
      if (!failure.empty()) {
        {
          std::lock_guard<std::mutex> lock(controlMutex_);
          lastError_ = failure;
        }
        conn_ = stConnBreak;
        Report(stConnBreak);
        DropConnection();
        // A host that is away is not asked ten times a second: the attempts
        // back off.
        SleepInterruptible(retryPause_);
        retryPause_ = std::min(retryPause_ * 2, kRetryPauseLongest);
        ResetStates();
      }
    }
  } catch (const EDispatcherStopped&) {
    // the main thread takes no more frames: the link ends
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> lock(controlMutex_);
    lastError_ = e.what();
  }
  conn_ = stConnBreak;
  Report(stConnBreak);
  ShutdownBoth(socket_.Get());
  finished_ = true;
  dispatcher_.Wake();
}

void THostThread::Step() {
  switch (conn_.load()) {
    case stConnect:
      StepConnect();
      break;
    case stWaitConn:
      if (WaitNetEvent(FD_CONNECT)) conn_ = stWaitOpen;
      break;
    case stWaitOpen:
      if (WaitNetEvent(FD_WRITE)) {
        conn_ = stWork;
        lastReceived_ = lastSent_ = NetClock::now();
        Report(stWork);
      }
      break;
    case stWork:
      StepWork();
      break;
    case stConnBreak:
      break;
  }
}

void THostThread::StepConnect() {
  if (!socketFresh_ || !socket_.Valid()) {
    try {
      socket_ = NewSocket();
    } catch (const EHostThreadError&) {
      SleepInterruptible(kConnectPause);
      throw;
    }
  }
  socketFresh_ = false;
  counters_.fill(0);
  int error = 0;
  switch (StartConnect(socket_.Get(), remote_, error)) {
    case ConnectStart::Connected:
      counters_[FD_WRITE] = 1;
      conn_ = stWaitOpen;
      Report(stWaitOpen);
      break;
    case ConnectStart::InProgress:
      conn_ = stWaitConn;
      Report(stWaitConn);
      break;
    case ConnectStart::Failed:
      if (error == ECONNREFUSED) {
        // A refusal that comes at once (on this computer) goes the way of one
        // that comes later: waiting for the connection, then its error.
        pendingConnectError_ = error;
        conn_ = stWaitConn;
        Report(stWaitConn);
      }
      // Other errors: the next attempt follows.
      break;
  }
  SleepInterruptible(kConnectPause);
}

void THostThread::StepWork() {
  ReadStep();
  if (conn_ != stWork) return;
  WriteStep();
  CheckDataTimeOut();
  // The peer's close is a break of the link like any other: reported as
  // one, and the next attempt backs off.
  if (WaitNetEvent(FD_CLOSE)) {
    throw EHostThreadError("Connection closed by the peer.");
  }
}

// A peer that stalls in the middle of a frame, that sends a frame so slowly
// that it is not whole within the data time-out of its first byte (a byte
// now and then keeps no link alive), or that takes nothing of a pending
// message for longer than the data time-out breaks the link like a lost
// connection (the next one starts clean).
void THostThread::CheckDataTimeOut() {
  const auto now = NetClock::now();
  const auto ms = std::to_string(dataTimeOut_.count());
  if (reader_.MidFrame() && now - lastReceived_ > dataTimeOut_)
    throw EHostThreadError("No data for " + ms + " ms in the middle of a frame");
  // A frame start sought is confirmed by the frames after it (and the
  // places a frame's length on): it may take that many frames' time.
  const auto whole = reader_.Seeking() ? dataTimeOut_ * (kHostConfirmFrames + 1) : dataTimeOut_;
  if (reader_.MidFrame() && now - frameStarted_ > whole)
    throw EHostThreadError("No whole frame in " + std::to_string(whole.count()) + " ms from its first byte");
  if (wr_ != stWaitBuf && now - lastSent_ > dataTimeOut_)
    throw EHostThreadError("The peer took no data for " + ms + " ms");
}

void THostThread::ReadStep() {
  if (rd_ == stWaitData) {
    if (WaitNetEvent(FD_READ)) rd_ = stReadData;
  } else if (!ReceiveFrame()) {
    rd_ = stWaitData;
  }
}

void THostThread::WriteStep() {
  switch (wr_) {
    case stWaitBuf: {
      std::lock_guard<std::mutex> lock(queueMutex_);
      if (sending_) {
        wr_ = stWrite;
        lastSent_ = NetClock::now();
      }
      break;
    }
    case stWrite:
      if (SendPendingStreams()) {
        std::lock_guard<std::mutex> lock(queueMutex_);
        sending_ = !queue_.empty();
        wr_ = sending_ ? stWrite : stWaitBuf;
      } else {
        wr_ = stWaitUnblock;
      }
      break;
    case stWaitUnblock:
      if (WaitNetEvent(FD_WRITE)) wr_ = stWrite;
      break;
  }
}

bool THostThread::WaitNetEvent(int bit) {
  if (bit == FD_CONNECT && pendingConnectError_ != 0) {
    int code = pendingConnectError_;
    pendingConnectError_ = 0;
    RaiseEventError(FD_CONNECT, code);
  }
  if (counters_[bit] > 0) {
    --counters_[bit];
    return true;
  }
  PollNetEvents(kEventWaitMs);
  if (counters_[bit] > 0) {
    --counters_[bit];
    return true;
  }
  return false;
}

void THostThread::RaiseEventError(int bit, int code) {
  throw EHostThreadError(std::to_string(bit) + ": " + std::to_string(code));
}

// The socket's events as counters per event: a connect that completed (or
// failed), room to write, data to read, and the peer's orderly close, which a
// peek that finds the stream ended tells from data.
void THostThread::PollNetEvents(int timeoutMs) {
  if (!socket_.Valid()) return;
  const TConnState conn = conn_;
  unsigned want = 0;
  if (conn == stWaitConn || conn == stWaitOpen || wr_ == stWaitUnblock) want |= kNetWritable;
  if (conn == stWork) want |= kNetReadable;
  unsigned ev = WaitFd(socket_.Get(), want, timeoutMs);
  if (ev == 0) return;
  if (conn == stWaitConn) {
    if (ev & (kNetWritable | kNetError | kNetHangup)) {
      int err = SocketError(socket_.Get());
      if (err != 0) RaiseEventError(FD_CONNECT, err);
      counters_[FD_CONNECT] = 1;
      counters_[FD_WRITE] = 1;
    }
    return;
  }
  if (ev & kNetError) {
    int err = SocketError(socket_.Get());
    RaiseEventError(FD_CLOSE, err != 0 ? err : EIO);
  }
  if (ev & kNetWritable) counters_[FD_WRITE] = 1;
  if (conn == stWork && (ev & (kNetReadable | kNetHangup))) {
    std::uint8_t byte;
    NetIo io = RecvSome(socket_.Get(), std::span(&byte, 1), MSG_PEEK);
    switch (io.status) {
      case NetIo::Done:
        counters_[FD_READ] = 1;
        break;
      case NetIo::Closed:
        counters_[FD_CLOSE] = 1;
        break;
      case NetIo::Failed:
        RaiseEventError(FD_CLOSE, io.error);
      case NetIo::WouldBlock:
        break;
    }
  }
}

// One step of reception: a frame found is handed over, else the socket
// gives what it has.
bool THostThread::ReceiveFrame() {
  if (reader_.Step() == THostFrameReader::TStep::Frame) {
    TakeFrame();
    return true;
  }
  const bool mid = reader_.MidFrame();
  const auto room = reader_.Room();
  NetIo io = RecvSome(socket_.Get(), room);
  if (io.status == NetIo::WouldBlock) return false;
  if (io.status != NetIo::Done) throw EHostThreadError("Data receiving error");
  lastReceived_ = NetClock::now();
  if (!mid) frameStarted_ = lastReceived_;
  reader_.Received(io.bytes);
  return true;
}

// A frame goes to the main thread; after a search, the journal hears once
// how many bytes were passed over (none of them reaches the recording).
void THostThread::TakeFrame() {
  const std::string note = reader_.TakeNote();
  if (!note.empty()) {
    dispatcher_.Invoke([this, note] {
      if (OnExceptMessage) OnExceptMessage(pesDataProcessing, petException, "приёме данных от БИВ", note);
    });
  }
  // The link works: a later failure starts its back-off from the shortest pause.
  retryPause_ = kRetryPauseFirst;
  // The next frame's time counts from here (its first bytes may be in hand).
  frameStarted_ = NetClock::now();
  DoDataComplete();
}

void THostThread::DoDataComplete() {
  dispatcher_.Invoke([this] {
    if (OnDataComplete) OnDataComplete(inBuf_);
  });
  ResetFrameBuffer();
}

bool THostThread::SendPendingStreams() {
  TOutStream* head;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (queue_.empty()) return true;
    head = queue_.front().get();
  }
  NetIo io = SendSome(socket_.Get(), std::span<const std::uint8_t>(head->Data).subspan(head->Position));
  if (io.status == NetIo::WouldBlock) return false;
  if (io.status == NetIo::Failed) throw EHostThreadError("Connection lost.");
  if (io.bytes > 0) lastSent_ = NetClock::now();
  head->Position += io.bytes;
  if (head->Position >= head->Data.size()) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queueBytes_ -= head->Data.size();
    queue_.pop_front();
  }
  return true;
}

}  // namespace orb
