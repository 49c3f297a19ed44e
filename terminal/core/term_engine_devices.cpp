// The terminal's devices: the push-button box polled by the frame loop and
// the service-system server.
#include <cstring>
#include <utility>

#include "terminal/core/term_devices.h"

namespace orb {

TTerminalDevices::TTerminalDevices(IDispatcher& Dispatcher, TProtocol& Journal, const TModes& Modes,
                                   TBoxCommands Box)
    : dispatcher_(Dispatcher), journal_(Journal), modes_(Modes), box_(std::move(Box)) {}

TTerminalDevices::~TTerminalDevices() { Stop(); }

void TTerminalDevices::Start(TButtonBoxSettings Box, const std::string& BoxDevice, const TServSysSettings& Server,
                             std::function<void(TRawFrame&)> Query) {
  Stop();
  boxDevice_ = BoxDevice;
  // A box device given is in use for this run; the settings keep their own choice.
  Box.UsedPDV = ButtonBoxInUse();
  Box.DevicePath = BoxDevice;
  buttonBox_ = OpenButtonBox(Box);
  if (buttonBox_ && buttonBox_->ComHandle() < 0) {
    journal_.ExceptToProtocol(pesOption, petException, "открытии порта ПДВ",
                              "Не удалось открыть порт " + buttonBox_->Name() + ": " +
                                  std::strerror(buttonBox_->Error()));
    buttonBox_.reset();
  }

  std::string why;
  failure_.clear();
  try {
    if (!StartServSystem(
            dispatcher_, Server, servSys_,
            [query = std::move(Query)](TServSysThread&, TRawFrame& frame) { query(frame); }, journal_.ExceptSink(),
            &why))
      failure_ = why.empty() ? std::string("порт ") + std::to_string(Server.Port) : why;
  } catch (const std::exception& e) {
    failure_ = e.what();
  }
  if (!failure_.empty()) journal_.ExceptToProtocol(pesSS, petException, "запуске сервера СО", failure_);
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
    throw;
  }
}

}  // namespace orb
