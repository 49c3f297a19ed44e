/*
 * Runs a TCP server that takes one permitted client at a time, collects fixed-size query frames
 * and returns each with its result filled in. The constructor binds the socket, Start launches the
 * worker, and Execute passes each accepted client to ServeClient until it leaves, is dropped or a
 * stop is raised. DoQuery carries each query to the main thread through the dispatcher and blocks
 * the worker meanwhile. Shutdown therefore raises the stop signal first and then waits in a way
 * that keeps the dispatcher served.
 */
#include "links/svc_conn.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace orb {

using namespace std::chrono_literals;

namespace {
constexpr int kAcceptWaitMs = 250;
// Caps each wait in ServeClient, so a quiet client does not delay the check for another one
// waiting by more than about this long.
constexpr int kClientWaitMs = 250;
constexpr auto kAnswerTime = 5s;
// While another client waits, the most a client may stay silent or leave
// its answer untaken.
constexpr std::chrono::milliseconds kGiveWay{1000};

// A view of the caller's frame, not a copy: receiving through it fills the frame directly.
std::span<std::uint8_t> FrameBytes(TRawFrame& f) { return {reinterpret_cast<std::uint8_t*>(&f), sizeof(f)}; }
}  // namespace

std::string ServSysCommandName(std::uint32_t Code) {
  switch (Code) {
    case QC_PING: return "QC_PING";
    case QC_SET_CALIBR: return "QC_SET_CALIBR";
    case QC_CONTROL: return "QC_CONTROL";
    case QS_SET_SOURCE_SIGNAL: return "QS_SET_SOURCE_SIGNAL";
    case QC_GET_CALIBR: return "QC_GET_CALIBR";
    case QC_GET_ALSN: return "QC_GET_ALSN";
    case QC_GET_ALSEN: return "QC_GET_ALSEN";
    case QC_GET_TRC: return "QC_GET_TRC";
    case QC_GET_SAUT: return "QC_GET_SAUT";
    case QC_GET_ORB_TYPE: return "QC_GET_ORB_TYPE";
    default: return "неизвестная команда";
  }
}

// Known means having a name of its own, so a new code needs only a case in ServSysCommandName.
bool ServSysCommandKnown(std::uint32_t Code) { return ServSysCommandName(Code) != ServSysCommandName(kUnknownQueryKind); }

TServSysThread::TServSysThread(IDispatcher& Dispatcher, const TServSysSettings& Settings)
    : dispatcher_(Dispatcher), frameTime_(std::max(Settings.FrameTimeMs, 1)) {
  auto bindAddress = ParseIPv4(Settings.BindAddress);
  if (!bindAddress) throw EServSysError("Неверный адрес сервера СО \"" + Settings.BindAddress + "\".");
  for (const auto& a : Settings.AllowedClients) {
    auto client = ParseIPv4(a);
    if (!client) throw EServSysError("Неверный адрес клиента СО \"" + a + "\".");
    allowed_.push_back(*client);
  }
  if (Settings.Port < 0 || Settings.Port > 0xFFFF) throw ERangeError("Port " + std::to_string(Settings.Port) + " is out of range");
  try {
    listener_ = TcpListen(IPv4Endpoint{*bindAddress, static_cast<std::uint16_t>(Settings.Port)}, 1);
  } catch (const ENetError& e) {
    const std::string what = e.what();
    // The error text is expected to start with the name of the failed call; rfind at position 0 is
    // a prefix test. Any other text is reported as a bind() error.
    const char* text = what.rfind("socket", 0) == 0   ? "Ошибка создания сокета "
                       : what.rfind("listen", 0) == 0 ? "Ошибка функции listen() "
                                                      : "Ошибка функции bind() ";
    throw EServSysError(text + std::to_string(e.Code()) + ".");
  }
  // Read back from the socket because port 0 passes the check and lets the system choose one.
  port_ = LocalEndpoint(listener_.Get()).Port;
}

// The worker uses the members, so it must have ended before they go; destroying a joinable
// std::thread would also end the process.
TServSysThread::~TServSysThread() {
  Terminate();
  WaitFor();
}

void TServSysThread::Start() {
  if (!thread_.joinable() && !finished_) thread_ = std::thread([this] { Execute(); });
}

void TServSysThread::Terminate() { stop_.Raise(); }

void TServSysThread::WaitFor() {
  if (!thread_.joinable()) return;
  // The worker may be blocked in Invoke waiting for the main thread. A plain join from that thread
  // would deadlock, so calls are served while waiting.
  if (dispatcher_.IsMainThread()) {
    JoinPumping(dispatcher_, thread_, finished_);
  } else {
    thread_.join();
  }
}

std::string TServSysThread::ErrString() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errString_;
}

bool TServSysThread::Allowed(const IPv4Endpoint& peer) const {
  for (auto a : allowed_) {
    if (a == peer.Address) return true;
  }
  return false;
}

void TServSysThread::Notice(const std::string& message) {
  // The sink is copied into the posted call, which may run after this object is gone.
  TExceptMessage sink = OnExceptMessage;
  if (!sink) return;
  dispatcher_.Post([sink, message] { sink(pesSS, petException, "подключении сервисного оборудования", message); });
}

void TServSysThread::Execute() {
  try {
    while (!stop_.Raised()) {
      auto client = TcpAccept(listener_.Get(), kAcceptWaitMs, &stop_);
      if (!client) continue;
      if (!Allowed(client->Peer)) {
        ++refused_;
        Notice("отклонено подключение с адреса " + client->Peer.AddressText() + ", которого нет среди разрешённых");
        continue;  // closed at once
      }
      ++served_;
      const std::string who = client->Peer.AddressText();
      const std::string dropped = ServeClient(std::move(client->Fd));
      if (!dropped.empty()) Notice("клиент " + who + " отключён: " + dropped);
    }
  } catch (const EDispatcherStopped&) {
    // the main thread takes no more queries
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    errString_ = e.what();
  }
  // Set before the wake-up, so a main thread waiting in WaitFor finds it true when it looks.
  finished_ = true;
  dispatcher_.Wake();
}

bool TServSysThread::ClientWaiting() const { return (WaitFd(listener_.Get(), kNetReadable, 0) & kNetReadable) != 0; }

// One client: frames are assembled from whatever pieces arrive; each whole
// frame is answered before the next is read. A frame not whole by its
// deadline drops the client when it is under way or another client waits;
// while another client waits, a client silent for kGiveWay (in the middle
// of a frame or between frames) or one that takes no answer within it gives
// way at once. The reason a client was dropped; empty when it left.
std::string TServSysThread::ServeClient(UniqueFd client) {
  std::size_t have = 0;
  auto deadline = NetClock::now() + frameTime_;
  auto lastHeard = NetClock::now();
  // A frame time below one second shortens this limit too: 500 ms gives 500, the default 10000
  // gives 1000.
  const auto giveWay = std::min<std::chrono::milliseconds>(kGiveWay, frameTime_);
  const std::string late = "кадр не пришёл целиком за " + std::to_string(frameTime_.count()) + " мс";
  for (;;) {
    const auto now = NetClock::now();
    if (now - lastHeard >= giveWay && ClientWaiting())
      return "молчит " + std::to_string(giveWay.count()) + " мс, а подключения ждёт другой клиент";
    if (now >= deadline) {
      if (have > 0 || ClientWaiting()) return late;
      // An idle client with no frame begun and nobody waiting simply gets another period.
      deadline = now + frameTime_;
    }
    // Rounded up, so a remainder of 0.3 ms waits 1 ms instead of spinning with a zero timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    unsigned ev = WaitFd(client.Get(), kNetReadable, static_cast<int>(std::min<long long>(left, kClientWaitMs)), &stop_);
    if (ev & kNetStopped) return {};
    if (ev == 0) continue;
    auto bytes = FrameBytes(frame_);
    // Only the rest of the current frame is requested: with 120 bytes held, at most 80 more. Bytes
    // of a following frame stay in the socket until this one is answered.
    NetIo io = RecvSome(client.Get(), bytes.subspan(have));
    if (io.status == NetIo::WouldBlock) continue;
    if (io.status != NetIo::Done) return {};  // the client left or reset its connection
    lastHeard = NetClock::now();
    have += io.bytes;
    if (have < sizeof(TRawFrame)) continue;
    have = 0;
    DoQuery(frame_);
    try {
      // A client that does not take its answer in time is stalled.
      if (!SendAll(client.Get(), FrameBytes(frame_), NetClock::now() + std::min<NetClock::duration>(kAnswerTime, giveWay),
                   &stop_))
        return stop_.Raised() ? std::string() : "не принимает ответ";
    } catch (const ENetError&) {
      return {};  // the client cannot take its answer: it goes
    }
    // Both clocks restart after the answer, so time spent in the handler is not counted against
    // the client.
    lastHeard = NetClock::now();
    deadline = lastHeard + frameTime_;
  }
}

void TServSysThread::DoQuery(TRawFrame& frame) {
  try {
    dispatcher_.Invoke([&] {
      if (OnQueryEvent) {
        OnQueryEvent(*this, frame);
      } else {
        frame.Result = kSSNotPossible;
      }
    });
  } catch (const EDispatcherStopped&) {
    // Passed on to Execute to end the server, not answered as a failed query.
    throw;
  } catch (const std::exception&) {
    frame.Result = kSSFailed;  // the handler failed: the client still gets an answer
  }
}

bool StartServSysServer(IDispatcher& Dispatcher, const TServSysSettings& Settings,
                        std::unique_ptr<TServSysThread>& Thread, TServSysQueryEvent Handler,
                        TExceptMessage OnExcept, std::string* Error) {
  // The old server goes first, freeing its port for the new one; it is gone even if the new one
  // cannot be made.
  Thread.reset();
  try {
    auto t = std::make_unique<TServSysThread>(Dispatcher, Settings);
    // The callbacks are set before Start because the worker reads them without a lock.
    t->OnQueryEvent = std::move(Handler);
    t->OnExceptMessage = std::move(OnExcept);
    t->Start();
    Thread = std::move(t);
    return true;
  } catch (const Exception& e) {
    if (Error) *Error = e.what();
    return false;
  }
}

bool StartServSystem(IDispatcher& Dispatcher, const TServSysSettings& Settings,
                     std::unique_ptr<TServSysThread>& Thread, TServSysQueryEvent Handler,
                     TExceptMessage OnExcept, std::string* Error) {
  // Thrown before Thread is touched, so a bad port leaves a running server in place.
  if (Settings.Port >= 65536 || Settings.Port < 0) {
    throw ERangeError("Port of the service-system server " + std::to_string(Settings.Port) + " is out of range");
  }
  return StartServSysServer(Dispatcher, Settings, Thread, std::move(Handler), std::move(OnExcept), Error);
}

void StopServSystem(std::unique_ptr<TServSysThread>& Thread) {
  if (!Thread) return;
  Thread->Terminate();
  // Thread still owns the server during this wait, so queries served meanwhile have a live sender.
  Thread->WaitFor();
  Thread.reset();
}

}  // namespace orb
