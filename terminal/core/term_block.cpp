/*
 * Runs the dialogue with the measuring block as jobs: a job handed to Run issues the blocking
 * commands and returns a continuation, which stores the results and shows the memo lines back on
 * the loop thread. InitAndPing arms a timer, Tick pings until the answer is 1, then AfterInit
 * reads the device types and has the program started; in shadow mode a poll for state 2 comes
 * before AfterInit. While a job is out, pending_ is above zero and Tick returns at once, so the
 * timers stand still. Times are the caller's NowMs, so the timers move on only through Tick.
 */
#include "terminal/core/term_block.h"

#include "links/guard_conn.h"
#include "platform/dispatcher.h"
#include "platform/format.h"
#include "platform/net.h"
#include "terminal/core/term_journal.h"
#include "terminal/core/term_settings.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orb {

// Gives an empty list when the interfaces can't be read, the same as when none qualifies. An
// interface with two IPv4 addresses gives two texts.
std::vector<std::string> OwnIPv4Addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An entry may carry no address at all, so the pointer is tested before the family is read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if ((a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    out.emplace_back(text);
  }
  ::freeifaddrs(list);
  return out;
}

// Goes by the interface flags alone, so an interface without an IPv4 address counts too. A failed
// query reads as no network.
bool NetworkPresent() {
  bool present = false;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  for (ifaddrs* a = list; a; a = a->ifa_next)
    if (!(a->ifa_flags & IFF_LOOPBACK) && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING)) present = true;
  ::freeifaddrs(list);
  return present;
}

bool IsOwnAddress(const std::string& IP) {
  const auto own = OwnIPv4Addresses();
  return std::find(own.begin(), own.end(), IP) != own.end();
}

bool IsLoopbackAddress(const std::string& IP) {
  const auto a = ParseIPv4(IP);
  return a && (*a >> 24) == 127;
}

bool TRemoteBlockControl::Init(const std::string& Host, std::uint16_t MsgPort, std::uint16_t StmPort) {
  return RemoteCtrlInit(Host, MsgPort, StmPort);
}
int TRemoteBlockControl::Ping() { return RemotePing(); }
int TRemoteBlockControl::StartProgram() { return RemoteStartProgram(kMeasuringProgramName); }
// How long a hurried command waits for the block's answer, ms.
constexpr unsigned kHurriedAnswerMs = 100;

// The flag is read when the job runs, not when the command was asked for, so a stop still queued
// when Hurry comes is shortened as well. It is atomic because the worker reads it while another
// thread may set it.
int TRemoteBlockControl::StopProgram() {
  return hurried_ ? RemoteCommand(kCmdStopProgram, 0, {}, kHurriedAnswerMs) : RemoteStopProgram();
}
int TRemoteBlockControl::GetState(std::int32_t& State) { return RemoteGetState(State); }
int TRemoteBlockControl::Reboot() { return RemoteReboot(); }
int TRemoteBlockControl::Shutdown() {
  return hurried_ ? RemoteCommand(kCmdShutdown, 0, {}, kHurriedAnswerMs) : RemoteShutdown();
}
int TRemoteBlockControl::GetVersions(std::string& Text) { return RemoteGetVersions(Text); }
int TRemoteBlockControl::GetRunTime(std::int32_t& Minutes) { return RemoteGetRunTime(Minutes); }
int TRemoteBlockControl::GetSerialNumber(std::string& Text) { return RemoteGetSerialNumber(Text); }
int TRemoteBlockControl::GetDeviceType(std::int32_t& Value) { return RemoteGetDeviceType(Value); }
int TRemoteBlockControl::GetKSKPType(std::int32_t& Value) { return RemoteGetKSKPType(Value); }
int TRemoteBlockControl::GetDMPType(std::int32_t& Value) { return RemoteGetDMPType(Value); }
int TRemoteBlockControl::GetUORMode() { return RemoteGetUORMode(); }

// PingHOST handles the success result 1 before it gets here; passed in, it would read as an
// unknown error.
std::string PingResultText(int Result, const std::string& Unit) {
  switch (Result) {
    case -1: return " Неверные аргументы.";
    case -102: return " " + Unit + " ещё не инициализирован.";
    case -101: return " Нет ответа. " + Unit + " выключен или ещё не загружен...";
    case -100: return " Нет ответа на команду. Возможно не подключена сеть.";
    case 0: return " Невозможно выполнить команду.";
    default: return " Неизвестная ошибка";
  }
}

// A single thread takes the jobs in the order pushed, so two commands never overlap on the link
// and a later one can rely on the earlier one having ended.
class TBlockController::TWorker {
 public:
  TWorker() : thread_([this] { Loop(); }) {}
  ~TWorker() {
    {
      // Set under the mutex: otherwise the thread could test the predicate, miss both the flag and
      // the notification, and sleep on while join waits for it.
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Push(std::function<void()> Job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(Job));
    }
    cv_.notify_one();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // Commands asked for before the end still go out (a stop of the
        // block's program at the close); each ends by its own time-out.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs with the mutex released, so that Push on the loop thread does not wait out a
      // command's time-out.
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  // Declared last because members are built in order: Loop uses the mutex, the queue and stop_ as
  // soon as the thread starts.
  std::thread thread_;
};

TBlockController::TBlockController(IBlockControl& Block, TSets& Sets, TModes& Modes, IDispatcher* Dispatcher)
    : block_(Block), sets_(Sets), modes_(Modes), dispatcher_(Dispatcher) {}

// The flag goes down first, then the worker is drained and joined, which can take the time-outs of
// the jobs still queued. Those jobs still use block_, so the block must outlive the controller.
// Continuations already posted find the flag down or the weak pointer expired, and leave the
// controller alone.
TBlockController::~TBlockController() {
  *alive_ = false;
  worker_.reset();
}

std::string TBlockController::Unit() const { return MeasuringUnitName(modes_); }

// The line is remembered even without a listener, because PingHOST compares against it to avoid
// repeating itself.
void TBlockController::Info(const std::string& Line, bool Replace) {
  lastLine_ = Line;
  if (OnInfo) OnInfo(Line, Replace);
}

// Job runs on the worker when there is a dispatcher, so it should touch the block and its own
// locals, and leave the controller's fields to the continuation.
void TBlockController::Run(std::function<std::function<void()>()> Job) {
  ++pending_;
  if (!dispatcher_) {
    std::function<void()> done = Job();
    // Lowered before the continuation runs, since that may call Tick (StartProgramThen does), and
    // Tick would return at once if the controller still counted as busy.
    --pending_;
    done();
    return;
  }
  if (!worker_) worker_ = std::make_unique<TWorker>();
  std::weak_ptr<bool> alive = alive_;
  IDispatcher* dispatcher = dispatcher_;
  worker_->Push([this, Job = std::move(Job), alive, dispatcher] {
    std::function<void()> done;
    try {
      done = Job();
    } catch (...) {
      // A job that throws still gets an empty continuation, so that pending_ comes down again;
      // otherwise Tick would stay blocked for good.
      done = [] {};
    }
    dispatcher->Post([this, alive, done = std::move(done)] {
      const auto a = alive.lock();
      if (!a || !*a) return;
      --pending_;
      done();
    });
  });
}

// The sort is stable, so steps due at the same moment keep the order they were asked in: a wait of
// 500 from 1000 runs before a later request of 300 from 1200, both due at 1500.
void TBlockController::After(std::int64_t NowMs, std::int64_t WaitMs, std::function<void(std::int64_t)> Fn) {
  steps_.push_back({NowMs + WaitMs, std::move(Fn)});
  std::stable_sort(steps_.begin(), steps_.end(), [](const TStep& a, const TStep& b) { return a.Due < b.Due; });
}

void TBlockController::InitAndPing(std::int64_t NowMs) {
  nowMs_ = NowMs;
  for (const auto& l : TerminalModeLines(modes_, false)) Info(l);
  Info(" Инициализация " + Unit() + "...");
  // The first ping goes out one interval later, from Tick.
  pingDue_ = NowMs + kPingIntervalMs;
}

void TBlockController::Tick(std::int64_t NowMs) {
  nowMs_ = NowMs;
  // The timers wait while the block has not answered the last command.
  if (Busy()) return;
  if (pingDue_ >= 0 && NowMs >= pingDue_) {
    // Armed before the ping is sent: without a dispatcher PingHOST finishes inside the call and
    // sets pingDue_ to -1 on success, which arming afterwards would undo.
    pingDue_ = NowMs + kPingIntervalMs;
    PingHOST(NowMs);
  }
  // Busy is asked again because the ping above may just have gone out.
  if (!Busy() && leaderDue_ >= 0 && NowMs >= leaderDue_) {
    leaderDue_ = NowMs + kPingIntervalMs;
    Run([this] {
      std::int32_t state = 0;
      const bool started = block_.GetState(state) == 1 && state == 2;
      return std::function<void()>([this, started] {
        if (!started || leaderDue_ < 0) return;
        leaderDue_ = -1;
        // The T of "Tерминал" is the Latin letter, as the memo always had it.
        Info(" Ведущий Tерминал стартовал.");
        AfterInit(nowMs_);
      });
    });
  }
  // Each step shows its remaining time and waits 200 ms; after "0,0" the outcome.
  while (countdown_ != kNoCountdown && NowMs >= countdownDue_) {
    // The countdown starts at 1400 and falls by 20 each 200 ms: "14,0" at once, "13,8" after 200
    // ms, "0,0" after 14 s, and the outcome at 14.2 s, when the value is -20. kNoCountdown must
    // therefore stay clear of -20.
    if (countdown_ >= 0) {
      Info(Format(TerminalFormat(), " До старта " + Unit() + " осталось  %3.1F  сек...", {countdown_ / 100.0}), true);
      countdown_ -= 20;
      // Advanced from the due time, not from NowMs, so a late Tick goes through the missed steps
      // in the loop and the countdown keeps its total length.
      countdownDue_ += kCountdownStepMs;
    } else {
      countdown_ = kNoCountdown;
      Info(startResult_ == 1 ? " " + Unit() + " стартовал. Выберите режимы измерения."
                             : " Нет ответа на команду. Перезапустите программу.",
           true);
    }
  }
  while (!Busy() && !CountingDown() && !steps_.empty() && steps_.front().Due <= NowMs) {
    // Taken out of the list before the call, because Fn may call After, which adds to steps_ and
    // sorts it. Fn may also send a command, so the loop tests Busy again before the next step.
    TStep step = std::move(steps_.front());
    steps_.erase(steps_.begin());
    step.Fn(NowMs);
  }
}

void TBlockController::PingHOST(std::int64_t NowMs) {
  struct TPing {
    int Result = 0;
    std::optional<std::string> Versions;
    std::optional<std::int32_t> RunTime;
  };
  auto done = [this](const TPing& r) {
    if (r.Result != 1) {
      initialised_ = false;
      const std::string text = PingResultText(r.Result, Unit());
      // The ping repeats every interval while it fails, so the same failure is shown once, not
      // each time.
      if (lastLine_ != text) Info(text);
      return;
    }
    // Ends the pinging; a failed ping leaves the timer as Tick armed it.
    pingDue_ = -1;
    versions_ = r.Versions;
    runTime_ = r.RunTime;
    Info(" " + Unit() + " успешно инициализирован.", true);
    if (r.Versions) {
      modes_.VersionHOST = *r.Versions;
      Info(Format(TerminalFormat(), " Версии программного обеспечения %S:  %S.", {Unit(), *r.Versions}));
    } else {
      Info(" Не удалось получить версию программного обеспечения" + Unit() + ".");
    }
    // The block reports minutes and whole hours are shown: 125 gives 2.
    if (r.RunTime)
      Info(Format(TerminalFormat(), " Время наработки %S: %1D ч.", {Unit(), *r.RunTime / 60}));
    else
      Info(" Не удалось получить время наработки" + Unit() + ".");
    if (!modes_.ShadowMode) {
      AfterInit(nowMs_);
    } else {
      Info(" Ожидается старт ведущего Терминала...");
      leaderDue_ = nowMs_ + kPingIntervalMs;
    }
  };
  (void)NowMs;
  // This is the member callback, which hides the free function of the same name. Left empty, it
  // counts as a network being there. Without a network the failure is told directly, with no job
  // sent.
  if (NetworkPresent && !NetworkPresent()) {
    done(TPing{-100, {}, {}});
    return;
  }
  Run([this, done] {
    TPing r;
    r.Result = block_.Ping();
    if (r.Result == 1) {
      std::string v;
      if (block_.GetVersions(v) == 1) r.Versions = v;
      std::int32_t m = 0;
      if (block_.GetRunTime(m) == 1) r.RunTime = m;
    }
    return std::function<void()>([done, r] { done(r); });
  });
}

void TBlockController::AfterInit(std::int64_t NowMs) {
  (void)NowMs;
  struct TSetup {
    std::optional<std::string> Serial;
    std::optional<std::int32_t> Type, KSKP, DMP;
    std::int32_t UOR = 0;
  };
  const bool tolm = modes_.TypeWagon == kKindTOLM;
  // All the queries form one job, so no other command gets between them, and the settings are
  // filled together afterwards on the loop.
  Run([this, tolm] {
    TSetup r;
    std::string serial;
    if (block_.GetSerialNumber(serial) == 1) r.Serial = serial;
    std::int32_t v = 0;
    if (block_.GetDeviceType(v) == 1) r.Type = v;
    if (!tolm) {
      v = 0;
      if (block_.GetKSKPType(v) == 1) r.KSKP = v;
      r.UOR = block_.GetUORMode();
    }
    v = 0;
    if (block_.GetDMPType(v) == 1) r.DMP = v;
    return std::function<void()>([this, tolm, r] {
      sets_.ORB_MNum = r.Serial.value_or(std::string());
      Info(SerialNumberText(sets_, modes_));
      sets_.ORBType = r.Type.value_or(0);
      Info(RollingStockTypeText(sets_));
      if (!tolm) {
        sets_.TypeKSKP = r.KSKP.value_or(0);
        Info(KSKPTypeText(sets_));
        // TypeUOR keeps the result as it came, while the unsigned mode word gets 0 for a negative
        // one: -101 cast directly would become 4294967195.
        sets_.TypeUOR = r.UOR;
        // The receiver's type decides its mode word.
        sets_.StateUOR.ORB_JST_Type = static_cast<std::uint32_t>(std::max(r.UOR, 0));
        Info(UORTypeText(sets_));
      }
      // A sensor that does not answer is absent.
      sets_.TypeDMP = r.DMP.value_or(-1);
      Info(DMPTypeText(sets_));
      // Set up once its program was asked to start (or, in shadow mode, at once).
      auto ready = [this] {
        // Set before the callback, so that a handler asking Initialised() already gets true.
        initialised_ = true;
        if (OnSendControl) OnSendControl();
      };
      if (!modes_.ShadowMode) {
        // The setup completes whatever StartProgram returned; its result shows in the memo when
        // the countdown ends.
        StartProgramThen(ready);
      } else {
        ready();
      }
    });
  });
}

void TBlockController::StartHOSTProgram(std::int64_t NowMs) {
  // The countdown is timed from nowMs_, so it has to be current before the command goes out.
  nowMs_ = NowMs;
  StartProgramThen({});
}

void TBlockController::StartProgramThen(std::function<void()> Then) {
  Run([this, Then = std::move(Then)] {
    const int result = block_.StartProgram();
    return std::function<void()>([this, result, Then] {
      startResult_ = result;
      // A blank line for the countdown to replace; without it the first step would overwrite the
      // last line of the setup.
      Info(" ");
      // A block on this very computer starts at once: only the last step.
      countdown_ = BlockIsLocal && BlockIsLocal() ? 0 : 1400;
      // Due at once, so the Tick below shows the first step without waiting for the next timer
      // call.
      countdownDue_ = nowMs_;
      Tick(nowMs_);
      if (Then) Then();
    });
  });
}

// The call through the member pointer is virtual, so the block's own override runs. Any result
// other than 1 counts as no answer.
void TBlockController::RunCommand(int (IBlockControl::*Command)(), std::string Done, std::string NoAnswer) {
  Run([this, Command, Done = std::move(Done), NoAnswer = std::move(NoAnswer)] {
    const int r = (block_.*Command)();
    return std::function<void()>([this, r, Done, NoAnswer] { Info(r == 1 ? Done : NoAnswer); });
  });
}

void TBlockController::StopHOSTProgram() {
  // The success text has always said "перезапущена", also for a stop.
  RunCommand(&IBlockControl::StopProgram, " Программа " + Unit() + " перезапущена.",
             " Нет ответа на команду перезапуска программы " + Unit() + ".");
}

void TBlockController::ShutDownHOST() {
  RunCommand(&IBlockControl::Shutdown, " Выполняется команда выключения " + Unit() + ".",
             " Нет ответа на команду выключения " + Unit() + ".");
}

void TBlockController::Pause(int Ms, const std::function<void(int)>& Sleep) {
  std::function<void(int)> sleep = Sleep;
  if (!sleep) sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  // The sleep takes its turn in the queue like a command, and it keeps the controller busy, so
  // pings, countdown and waits hold still until it is over.
  Run([sleep, Ms] {
    sleep(Ms);
    return std::function<void()>([] {});
  });
}

void TBlockController::ReStartHOST() {
  // A block rebooted is set up anew once it answers again.
  initialised_ = false;
  // The ping timer is not armed here; InitAndPing does that.
  RunCommand(&IBlockControl::Reboot, " Выполняется команда перезагрузки " + Unit() + ".",
             " Нет ответа на команду перезагрузки " + Unit() + ".");
}

}  // namespace orb
