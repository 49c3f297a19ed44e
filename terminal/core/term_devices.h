// The terminal's devices: the push-button box the frame loop polls and the
// service-system server. They take what they need of the terminal from the
// ports they are given (the loop's dispatcher, the journal, the modes, the
// box's two commands and the answer to a query); the engine calls down into
// them and they never call the engine.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "links/commport.h"
#include "links/svc_conn.h"
#include "platform/dispatcher.h"
#include "terminal/core/term_journal.h"
#include "terminal/core/term_settings.h"

namespace orb {

class TTerminalDevices {
 public:
  // The box's commands: the ordinate to the nearest kilometre post, and a mark.
  struct TBoxCommands {
    std::function<void()> GoToNearestKM;
    std::function<void()> MarkBound;
  };
  TTerminalDevices(IDispatcher& Dispatcher, TProtocol& Journal, const TModes& Modes, TBoxCommands Box);
  ~TTerminalDevices();
  TTerminalDevices(const TTerminalDevices&) = delete;
  TTerminalDevices& operator=(const TTerminalDevices&) = delete;

  // Opens the box of Box (a device given is its port, and in use for this
  // run whatever the modes say) and starts the server of Server, which answers
  // each query through Query on the loop thread. A device that cannot be had
  // is journalled; the terminal goes on without it.
  void Start(TButtonBoxSettings Box, const std::string& BoxDevice, const TServSysSettings& Server,
             std::function<void(TRawFrame&)> Query);
  void Stop();
  // One poll of the box; at its first failure the box is dropped (no poll
  // until the next start) and the failure raised.
  void Poll();

  // The box is polled: the modes use it, or a device was given.
  bool ButtonBoxInUse() const { return modes_.UsedPDV || !boxDevice_.empty(); }
  // Null when not in use, not opened, or dropped after a failure.
  c_CommPort* ButtonBox() const { return buttonBox_.get(); }
  // Null when the server could not start.
  TServSysThread* ServSys() const { return servSys_.get(); }
  // Why the server did not start (empty while it runs): journalled at the
  // start of the program and again in each capture's journal
  // (JournalServSysFailure). A cause outside the program (the port taken by
  // another program, a port of the system, an address not this computer's)
  // is named in the operator's words.
  const std::string& ServSysFailure() const { return failure_; }
  // Journals why the server did not start (nothing while it runs): a cause
  // outside the program without asking to report a fault of the program.
  void JournalServSysFailure();

 private:
  IDispatcher& dispatcher_;
  TProtocol& journal_;
  const TModes& modes_;
  TBoxCommands box_;
  // The box device given to Start (empty: the settings' port).
  std::string boxDevice_;
  std::unique_ptr<c_CommPort> buttonBox_;
  std::unique_ptr<TServSysThread> servSys_;
  std::string failure_;
  bool failureIsCause_ = false;  // the failure is a cause outside the program
};

// The cause of a service-system server that could not listen on Address:Port,
// in the operator's words, when it lies outside the program ("порт 18002
// занят другой программой"); empty for a failure of the program itself.
std::string ServSysStartCause(const std::string& Failure, int Port, const std::string& Address);

}  // namespace orb
