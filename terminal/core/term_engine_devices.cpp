// The terminal's devices: the push-button box polled by the frame loop and
// the service-system server.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "terminal/core/term_devices.h"

namespace orb {

// Opens the push-button box and starts the service-system server for one run, then holds both
// until Stop(). Start() takes the box first; a box whose port does not open is journalled and
// dropped, and the server is started all the same. A server failure is kept as text, with a flag
// telling a known cause from a raw error, and journalled at the end. The frame loop then calls
// Poll() for the box alone.
TTerminalDevices::TTerminalDevices(IDispatcher& Dispatcher, TProtocol& Journal, const TModes& Modes,
                                   TBoxCommands Box)
    : dispatcher_(Dispatcher), journal_(Journal), modes_(Modes), box_(std::move(Box)) {}

TTerminalDevices::~TTerminalDevices() { Stop(); }

void TTerminalDevices::Start(TButtonBoxSettings Box, const std::string& BoxDevice, const TServSysSettings& Server,
                             std::function<void(TRawFrame&)> Query) {
  // A second start must let go of the earlier server and box before their ports are opened again.
  Stop();
  boxDevice_ = BoxDevice;
  // A box device given is in use for this run; the settings keep their own choice.
  Box.UsedPDV = ButtonBoxInUse();
  Box.DevicePath = BoxDevice;
  buttonBox_ = OpenButtonBox(Box);
  // The failed box is dropped only after the entry, which still needs its name and error number.
  if (buttonBox_ && buttonBox_->ComHandle() < 0) {
    journal_.ExceptToProtocol(pesOption, petException, "открытии порта ПДВ",
                              "Не удалось открыть порт " + buttonBox_->Name() + ": " +
                                  std::strerror(buttonBox_->Error()));
    buttonBox_.reset();
  }

  std::string why;
  // Cleared at each start, since an empty text is what tells the journal that the server started.
  failure_.clear();
  failureIsCause_ = false;
  if (Server.Port < 0 || Server.Port > 0xFFFF) {
    failure_ = "порт " + std::to_string(Server.Port) + " вне допустимого диапазона 0..65535";
    failureIsCause_ = true;
  } else {
    try {
      // A refusal without a reason falls back to the port number, so that it isn't taken for
      // success.
      if (!StartServSystem(
              dispatcher_, Server, servSys_,
              [query = std::move(Query)](TServSysThread&, TRawFrame& frame) { query(frame); }, journal_.ExceptSink(),
              &why))
        failure_ = why.empty() ? std::string("порт ") + std::to_string(Server.Port) : why;
    } catch (const std::exception& e) {
      failure_ = e.what();
    }
    // Refusals and exceptions meet here; a text that isn't recognised stays as it is and is
    // journalled as an exception.
    if (const std::string cause = ServSysStartCause(failure_, Server.Port, Server.BindAddress); !cause.empty()) {
      failure_ = cause;
      failureIsCause_ = true;
    }
  }
  JournalServSysFailure();
}

void TTerminalDevices::JournalServSysFailure() {
  if (failure_.empty()) return;
  if (failureIsCause_)
    journal_.CauseToProtocol(pesSS, "запуске сервера СО", failure_);
  else
    journal_.ExceptToProtocol(pesSS, petException, "запуске сервера СО", failure_);
}

std::string ServSysStartCause(const std::string& Failure, int Port, const std::string& Address) {
  // The server's own text: "Ошибка функции bind() N." with the system's
  // error number.
  static const std::string kBind = "Ошибка функции bind() ";
  if (Failure.rfind(kBind, 0) != 0) return {};
  // atoi stops at the full stop: "bind() 98." gives 98. Without digits it gives 0, which ends in
  // the default case.
  const int code = std::atoi(Failure.c_str() + kBind.size());
  const std::string port = "порт " + std::to_string(Port);
  switch (code) {
    case EADDRINUSE:
      return port + " занят другой программой";
    case EACCES:
      return port + " закрыт для программы: порты ниже 1024 открыты только системе";
    case EADDRNOTAVAIL:
      return "адрес " + Address + " не принадлежит этому компьютеру";
    default:
      return {};
  }
}

void TTerminalDevices::Stop() {
  StopServSystem(servSys_);
  buttonBox_.reset();
}

void TTerminalDevices::Poll() {
  if (!buttonBox_ || !ButtonBoxInUse()) return;
  try {
    PollButtonBox(*buttonBox_, box_.GoToNearestKM, box_.MarkBound);
  } catch (...) {
    // The box is dropped at its first failure: no poll until the next start.
    buttonBox_.reset();
    // Passed on so that the caller's step still sees the failure; later polls return at the first
    // check.
    throw;
  }
}

}  // namespace orb
