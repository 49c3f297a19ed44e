/*
 * Builds fixed-size event messages and sends them as repeated multicast datagrams from a thread of
 * their own. Callers queue messages with AddMessage and then raise a request with SetStartSending;
 * Execute waits for that request, and SendQueue works through the queue using TMultiCast. mutex_
 * guards the queue and the flags but is not held during a send, so callers can go on queueing
 * meanwhile. The sender is created, used and destroyed on the sending thread alone, which is why
 * it needs no lock.
 */
#include "links/multicast.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

using namespace std::chrono_literals;

namespace {
constexpr int kRepeats = 10;
}

tMCBuffer NewMCBuffer() {
  tMCBuffer b;
  // Clearing the whole record means that bytes nobody fills later, such as the rest of BlockName,
  // go out as zeros.
  std::memset(&b, 0, sizeof(b));
  b.Sign = kMCSignature;
  return b;
}

void SetMCOrdinate(tMCBuffer& Buf, double Ordinate) {
  // Receivers outside the system read the whole kilometres truncated and the
  // rounded metres of the fraction as they are: 12.9996 km is 12 km 1000 m.
  Buf.Km = static_cast<std::int32_t>(Trunc(Ordinate));
  Buf.Picket = static_cast<std::int32_t>(RoundHalfEven(Frac(Ordinate) * 1000.0));
}

void SetMCBlockName(tMCBuffer& Buf, const std::string& Name) {
  // Converted before it is measured, so the cut to 255 counts bytes of the one-byte code page and
  // cannot split a character. A name of full length has no terminating zero inside BlockName; the
  // zero Pad byte follows it.
  std::string ansi = Utf8ToCp1251(Name);
  std::memset(Buf.BlockName, 0, sizeof(Buf.BlockName));
  std::memcpy(Buf.BlockName, ansi.data(), std::min(ansi.size(), sizeof(Buf.BlockName)));
  Buf.Pad = 0;
}

tMCBuffer MakeMCTestMessage() {
  tMCBuffer b = NewMCBuffer();
  b.BndType = kMCBndTypeKTSM;
  b.Sample = 12356789;
  b.Km = 9999;
  b.Picket = 999;
  SetMCBlockName(b, "РЦ \"0/0\" БУ \"Вх.Ч\" пути \"II\" по перегону \"Москва - Петушки\"");
  return b;
}

// The sender. ---------------------------------------------------------------

TMultiCast::TMultiCast(TMultiCastSettings Settings) : settings_(std::move(Settings)) {}

TMultiCast::~TMultiCast() = default;

bool TMultiCast::StartServer() {
  // A restart drops the old socket first, so a failure below leaves the sender not started rather
  // than running on old settings.
  started_ = false;
  socket_.Reset();
  try {
    auto group = ParseIPv4(settings_.Group);
    if (!group) throw Exception("неверный адрес группы \"" + settings_.Group + "\"!");
    std::uint32_t iface = IPv4Endpoint::kAny;
    if (!settings_.Interface.empty()) {
      auto a = ParseIPv4(settings_.Interface);
      if (!a) throw Exception("неверный адрес интерфейса \"" + settings_.Interface + "\"!");
      iface = *a;
    }
    UniqueFd fd;
    try {
      fd = UdpSocket();
    } catch (const ENetError&) {
      throw Exception("создание сокета невозможно!");
    }
    try {
      SetMulticastTtl(fd.Get(), settings_.TTL);
      if (iface != IPv4Endpoint::kAny) SetMulticastInterface(fd.Get(), iface);
      SetMulticastLoop(fd.Get(), settings_.Loop);
    } catch (const ENetError& e) {
      throw Exception("невозможно установить настройки для сокета! (" + std::string(e.what()) + ")");
    }
    // The socket is taken over only once all its options are set; until then the local fd owns it.
    socket_ = std::move(fd);
    destination_ = IPv4Endpoint{*group, settings_.Port};
  } catch (const Exception& e) {
    // The reasons thrown above all pass through here and get the same prefix.
    throw Exception("Ошибка при создании сокета многоадресной рассылки: " + std::string(e.what()));
  }
  started_ = true;
  return true;
}

bool TMultiCast::StopServer() {
  socket_.Reset();
  started_ = false;
  return true;
}

bool TMultiCast::SendData(const tMCBuffer& DataToSend) {
  if (!started_) return true;
  NetIo io = SendTo(socket_.Get(), std::span(reinterpret_cast<const std::uint8_t*>(&DataToSend), sizeof(DataToSend)),
                    destination_);
  if (io.status == NetIo::Done && io.bytes == sizeof(DataToSend)) {
    lastSendError_.clear();
    return true;
  }
  // A short send, or one that did not go through without being Failed, carries no error code of
  // its own, so EAGAIN supplies the text.
  int code = io.status == NetIo::Failed ? io.error : EAGAIN;
  lastSendError_ = "Ошибка при передаче многоадресной рассылки (" + NetErrorText("sendto", code) + ")";
  return false;
}

// The thread. -----------------------------------------------------------------

tMCThread::tMCThread(IDispatcher& Dispatcher, TMultiCastSettings Settings, TExceptMessage OnExceptMessage)
    : dispatcher_(Dispatcher), settings_(std::move(Settings)), onExceptMessage_(std::move(OnExceptMessage)) {}

tMCThread::~tMCThread() {
  {
    // The lock ends with this block because Terminate takes the same non-recursive mutex.
    // SendQueue may be in the middle of a message now, so it must cope with a queue that has
    // become empty.
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }
  Terminate();
  WaitFor();
}

void tMCThread::Start() {
  // A second call does nothing while the thread is joinable. terminated_ is not reset, so a thread
  // started after Terminate leaves its loop at once.
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void tMCThread::Terminate() {
  std::lock_guard<std::mutex> lock(mutex_);
  terminated_ = true;
  cv_.notify_all();
}

void tMCThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void tMCThread::AddMessage(const tMCBuffer& Buf) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(Buf);
}

void tMCThread::SetStartSending(bool v) {
  std::lock_guard<std::mutex> lock(mutex_);
  request_ = v;
  if (v) cv_.notify_all();
}

bool tMCThread::StartSending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_;
}

bool tMCThread::Sending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sending_;
}

std::size_t tMCThread::QueueLength() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void tMCThread::Report(const std::string& place, const std::string& message) {
  TExceptMessage sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sink = onExceptMessage_;
  }
  if (!sink) return;
  // The posted call captures copies and not this, so it can still run after the thread object is
  // gone.
  dispatcher_.Post([sink, place, message] { sink(pesMultiCust, petException, place, message); });
}

bool tMCThread::Pause(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate keeps a wake-up from SetStartSending from cutting the pause short; only
  // terminated_ ends it early.
  return !cv_.wait_for(lock, d, [this] { return terminated_; });
}

void tMCThread::Execute() {
  try {
    sender_ = std::make_unique<TMultiCast>(settings_);
  } catch (const std::exception& e) {
    Report("инициализации сервера многоадресной рассылки", e.what());
  }
  // If starting fails, the thread keeps running: SendQueue then returns at once, and the messages
  // stay queued.
  if (sender_) {
    try {
      sender_->StartServer();
    } catch (const std::exception& e) {
      Report("запуске сервера многоадресной рассылки", e.what());
    }
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [this] { return terminated_ || request_; });
      // Termination is tested first, so it wins over a request still pending.
      if (terminated_) break;
      request_ = false;  // taken up: a request from now on asks for another pass
    }
    SendQueue();
  }
  if (sender_) {
    try {
      if (sender_->ServerStarted()) sender_->StopServer();
    } catch (const std::exception& e) {
      Report("остановке сервера многоадресной рассылки", e.what());
    }
    sender_.reset();
  }
}

void tMCThread::SendQueue() {
  if (!sender_ || !sender_->ServerStarted()) return;
  for (;;) {
    tMCBuffer head;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty() || terminated_) {
        sending_ = false;
        return;
      }
      sending_ = true;
      // Copied, not removed: the message counts in QueueLength until its round is over, and the
      // copy stays valid if the destructor clears the queue.
      head = queue_.front();
    }
    try {
      // Holds the first failure only, so ten failed sends make one report. SendData must stay
      // first in the condition below, or the sends after a failure would be skipped.
      std::string failure;
      for (int i = 0; i < kRepeats; ++i) {
        // A send that fails still counts as one of the ten.
        if (!sender_->SendData(head) && failure.empty()) failure = sender_->LastSendError();
        // The pause follows the tenth send too, so at 50 ms a message takes about 500 ms. The
        // interval is read anew each time, and a negative one counts as 0.
        if (!Pause(std::chrono::milliseconds(std::max(0, interval_.load())))) {
          std::lock_guard<std::mutex> lock(mutex_);
          sending_ = false;
          return;
        }
      }
      if (!failure.empty()) Report("отправке многоадресной рассылки о КТСМ", failure);
    } catch (const std::exception& e) {
      // Report locks mutex_ itself, so it has to come before the lock below.
      Report("отправке многоадресной рассылки о КТСМ", e.what());
      std::lock_guard<std::mutex> lock(mutex_);
      sending_ = false;
      return;  // the message stays queued for the next request
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The queue may have been cleared by the destructor during the sends, and pop_front on an
    // empty deque is undefined.
    if (!queue_.empty()) queue_.pop_front();
  }
}

}  // namespace orb
