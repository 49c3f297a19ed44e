// Control of the measuring block over the remote-control link: its
// initialisation and ping, the sequence after it answers (serial number,
// device types, start of its measuring program), and the commands that
// stop, restart, reboot or power it off. The texts go to the information
// memo of the main window (TBlockController::OnInfo).
//
// The remote commands block for their time-outs (200 .. 2000 ms). Given a
// dispatcher, the controller runs them on a worker thread of its own and
// takes their results back on the loop thread through the dispatcher, one
// command sequence at a time; the waits between commands and the
// start-program countdown are timer steps of Tick, so the loop never sleeps
// nor waits for the block. Without a dispatcher the commands run inline.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orb {

class IDispatcher;
struct TSets;
struct TModes;

// The block's commands (Part of the links: the global remote-control object).
class IBlockControl {
 public:
  virtual ~IBlockControl() = default;
  virtual int Ping() = 0;
  virtual int StartProgram() = 0;
  virtual int StopProgram() = 0;
  virtual int GetState(std::int32_t& State) = 0;
  virtual int Reboot() = 0;
  virtual int Shutdown() = 0;
  virtual int GetVersions(std::string& Text) = 0;
  virtual int GetRunTime(std::int32_t& Minutes) = 0;
  virtual int GetSerialNumber(std::string& Text) = 0;
  virtual int GetDeviceType(std::int32_t& Value) = 0;
  virtual int GetKSKPType(std::int32_t& Value) = 0;
  virtual int GetDMPType(std::int32_t& Value) = 0;
  virtual int GetUORMode() = 0;
  // The program ends on a signal: from now on the stop and power-off
  // commands wait for the block's answer only briefly (they still go out).
  virtual void Hurry() {}
};

// The acquisition program the block starts.
inline constexpr const char* kMeasuringProgramName = "orbacq";

// The links' remote-control object pointed at a block (command and stream ports).
class TRemoteBlockControl : public IBlockControl {
 public:
  // False when the address is no IPv4 address.
  bool Init(const std::string& Host, std::uint16_t MsgPort = 3002, std::uint16_t StmPort = 4005);
  int Ping() override;
  int StartProgram() override;
  int StopProgram() override;
  int GetState(std::int32_t& State) override;
  int Reboot() override;
  int Shutdown() override;
  int GetVersions(std::string& Text) override;
  int GetRunTime(std::int32_t& Minutes) override;
  int GetSerialNumber(std::string& Text) override;
  int GetDeviceType(std::int32_t& Value) override;
  int GetKSKPType(std::int32_t& Value) override;
  int GetDMPType(std::int32_t& Value) override;
  int GetUORMode() override;
  void Hurry() override { hurried_ = true; }

 private:
  std::atomic<bool> hurried_{false};
};

// This computer's IPv4 addresses (interfaces that are up, loopback left out).
std::vector<std::string> OwnIPv4Addresses();
// An interface other than loopback is up and running.
bool NetworkPresent();
// The address is one of the terminal's own (OwnIPv4Addresses; the text
// compared whole). A loopback address is none of them: a block there is
// another party on this computer (a stand-in), asked like a remote one.
bool IsOwnAddress(const std::string& IP);
// A loopback address (127.0.0.0/8, as a dotted IPv4 text).
bool IsLoopbackAddress(const std::string& IP);

// The memo text of a failed ping result.
std::string PingResultText(int Result, const std::string& Unit);

// The ping interval (Timer1), the wait for the leading terminal (Timer2) and
// the countdown step, ms.
inline constexpr std::int64_t kPingIntervalMs = 1200;
inline constexpr std::int64_t kCountdownStepMs = 200;

class TBlockController {
 public:
  TBlockController(IBlockControl& Block, TSets& Sets, TModes& Modes, IDispatcher* Dispatcher = nullptr);
  ~TBlockController();
  TBlockController(const TBlockController&) = delete;
  TBlockController& operator=(const TBlockController&) = delete;

  // Memo lines (Replace: instead of the last line).
  std::function<void(const std::string& Line, bool Replace)> OnInfo;
  // After the setup: the control record goes to the block (the engine sends it).
  std::function<void()> OnSendControl;
  // Whether the block's address is one of this computer's (countdown skipped).
  std::function<bool()> BlockIsLocal;
  // Whether the system has a working network (no: result -100 without asking).
  std::function<bool()> NetworkPresent;

  // Starts the initialisation: mode lines, " Инициализация …", the ping timer.
  void InitAndPing(std::int64_t NowMs);
  void Tick(std::int64_t NowMs);
  // The block answered and was set up: the window's start and pause may be
  // used (it asks on every tick). A new initialisation of a block set up
  // keeps it so until a ping goes unanswered.
  bool Initialised() const { return initialised_; }
  // Whether this controller commands Block (on Dispatcher's worker).
  bool Commands(const IBlockControl& Block, const IDispatcher* Dispatcher) const {
    return &block_ == &Block && dispatcher_ == Dispatcher;
  }
  bool Pinging() const { return pingDue_ >= 0; }
  bool CountingDown() const { return countdown_ != kNoCountdown; }
  // A command sequence is waiting for the block.
  bool Busy() const { return pending_ > 0; }
  // What the block reported at its last successful ping.
  const std::optional<std::string>& BlockVersions() const { return versions_; }
  const std::optional<std::int32_t>& BlockRunTime() const { return runTime_; }

  void StartHOSTProgram(std::int64_t NowMs);
  void StopHOSTProgram();
  void ShutDownHOST();
  // The commands from now on wait for the block's answer only briefly.
  void Hurry() { block_.Hurry(); }
  void ReStartHOST();
  // A pause between two commands: the command asked for next goes out after
  // it. It passes on the worker (inline without a dispatcher), so the loop
  // goes on meanwhile; Sleep waits the time (empty: the thread sleeps).
  void Pause(int Ms, const std::function<void(int Ms)>& Sleep = {});
  // Runs Fn on the loop after the wait (ms) has passed, in order with the
  // other waits and after the block has answered the pending command.
  void After(std::int64_t NowMs, std::int64_t WaitMs, std::function<void(std::int64_t NowMs)> Fn);

 private:
  class TWorker;
  // Runs Job (the block's commands, on the worker) and then the
  // continuation it returns (on the loop).
  void Run(std::function<std::function<void()>()> Job);
  void Info(const std::string& Line, bool Replace = false);
  void PingHOST(std::int64_t NowMs);
  void AfterInit(std::int64_t NowMs);
  // The start-program command, its countdown, then Then.
  void StartProgramThen(std::function<void()> Then);
  // Runs Command on the worker and tells Done (it answered) or NoAnswer.
  void RunCommand(int (IBlockControl::*Command)(), std::string Done, std::string NoAnswer);
  std::string Unit() const;

  IBlockControl& block_;
  TSets& sets_;
  TModes& modes_;
  IDispatcher* dispatcher_ = nullptr;
  std::unique_ptr<TWorker> worker_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int pending_ = 0;  // command sequences sent and not yet answered
  std::string lastLine_;
  bool initialised_ = false;
  std::int64_t nowMs_ = 0;
  std::int64_t pingDue_ = -1;
  std::int64_t leaderDue_ = -1;
  std::int64_t countdownDue_ = -1;
  static constexpr int kNoCountdown = -1000;
  int countdown_ = kNoCountdown;  // n of the countdown (1400 .. 0), then the outcome
  int startResult_ = 0;
  std::optional<std::string> versions_;
  std::optional<std::int32_t> runTime_;
  struct TStep {
    std::int64_t Due;
    std::function<void(std::int64_t)> Fn;
  };
  std::vector<TStep> steps_;
};

}  // namespace orb
