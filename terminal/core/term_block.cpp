#include "terminal/core/term_block.h"

#include "links/guard_conn.h"
#include "platform/format.h"
#include "terminal/core/term_journal.h"
#include "terminal/core/term_settings.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace orb {

std::vector<std::string> OwnIPv4Addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if ((a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    out.emplace_back(text);
  }
  ::freeifaddrs(list);
  return out;
}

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
  if (IP.rfind("127.", 0) == 0) return true;
  const auto own = OwnIPv4Addresses();
  return std::find(own.begin(), own.end(), IP) != own.end();
}

namespace {
const TFormatSettings& Comma() {
  static const TFormatSettings fs = [] {
    TFormatSettings f;
    f.DecimalSeparator = ',';
    return f;
  }();
  return fs;
}
}  // namespace

bool TRemoteBlockControl::Init(const std::string& Host, std::uint16_t MsgPort, std::uint16_t StmPort) {
  return RemoteCtrlInit(Host, MsgPort, StmPort);
}
int TRemoteBlockControl::Ping() { return RemotePing(); }
int TRemoteBlockControl::StartProgram() { return RemoteStartProgram(kMeasuringProgramName); }
int TRemoteBlockControl::StopProgram() { return RemoteStopProgram(); }
int TRemoteBlockControl::GetState(std::int32_t& State) { return RemoteGetState(State); }
int TRemoteBlockControl::Reboot() { return RemoteReboot(); }
int TRemoteBlockControl::Shutdown() { return RemoteShutdown(); }
int TRemoteBlockControl::GetVersions(std::string& Text) { return RemoteGetVersions(Text); }
int TRemoteBlockControl::GetRunTime(std::int32_t& Minutes) { return RemoteGetRunTime(Minutes); }
int TRemoteBlockControl::GetSerialNumber(std::string& Text) { return RemoteGetSerialNumber(Text); }
int TRemoteBlockControl::GetDeviceType(std::int32_t& Value) { return RemoteGetDeviceType(Value); }
int TRemoteBlockControl::GetKSKPType(std::int32_t& Value) { return RemoteGetKSKPType(Value); }
int TRemoteBlockControl::GetDMPType(std::int32_t& Value) { return RemoteGetDMPType(Value); }
int TRemoteBlockControl::GetUORMode() { return RemoteGetUORMode(); }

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

TBlockController::TBlockController(IBlockControl& Block, TSets& Sets, TModes& Modes)
    : block_(Block), sets_(Sets), modes_(Modes) {}

std::string TBlockController::Unit() const { return MeasuringUnitName(modes_); }

void TBlockController::Info(const std::string& Line, bool Replace) {
  lastLine_ = Line;
  if (OnInfo) OnInfo(Line, Replace);
}

void TBlockController::InitAndPing(std::int64_t NowMs) {
  initialised_ = false;
  for (const auto& l : TerminalModeLines(modes_, false)) Info(l);
  Info(" Инициализация " + Unit() + "...");
  pingDue_ = NowMs + kPingIntervalMs;
}

void TBlockController::Tick(std::int64_t NowMs) {
  if (pingDue_ >= 0 && NowMs >= pingDue_) {
    pingDue_ = NowMs + kPingIntervalMs;
    PingHOST(NowMs);
  }
  if (leaderDue_ >= 0 && NowMs >= leaderDue_) {
    leaderDue_ = NowMs + kPingIntervalMs;
    std::int32_t state = 0;
    if (block_.GetState(state) == 1 && state == 2) {
      leaderDue_ = -1;
      // The T of "Tерминал" is the Latin letter, as the memo always had it.
      Info(" Ведущий Tерминал стартовал.");
      AfterInit(NowMs);
    }
  }
  // Each step shows its remaining time and waits 200 ms; after "0,0" the outcome.
  while (countdown_ != kNoCountdown && NowMs >= countdownDue_) {
    if (countdown_ >= 0) {
      Info(Format(Comma(), " До старта " + Unit() + " осталось  %3.1F  сек...", {countdown_ / 100.0}), true);
      countdown_ -= 20;
      countdownDue_ += kCountdownStepMs;
    } else {
      countdown_ = kNoCountdown;
      Info(startResult_ == 1 ? " " + Unit() + " стартовал. Выберите режимы измерения."
                             : " Нет ответа на команду. Перезапустите программу.",
           true);
    }
  }
}

void TBlockController::PingHOST(std::int64_t NowMs) {
  const int result = NetworkPresent && !NetworkPresent() ? -100 : block_.Ping();
  if (result != 1) {
    const std::string text = PingResultText(result, Unit());
    if (lastLine_ != text) Info(text);
    if (OnButtons) OnButtons(false);
    return;
  }
  pingDue_ = -1;
  Info(" " + Unit() + " успешно инициализирован.", true);
  std::string versions;
  if (block_.GetVersions(versions) == 1) {
    modes_.VersionHOST = versions;
    Info(Format(Comma(), " Версии программного обеспечения %S:  %S.", {Unit(), versions}));
  } else {
    Info(" Не удалось получить версию программного обеспечения" + Unit() + ".");
  }
  std::int32_t minutes = 0;
  if (block_.GetRunTime(minutes) == 1)
    Info(Format(Comma(), " Время наработки %S: %1D ч.", {Unit(), minutes / 60}));
  else
    Info(" Не удалось получить время наработки" + Unit() + ".");
  if (!modes_.ShadowMode) {
    AfterInit(NowMs);
  } else {
    Info(" Ожидается старт ведущего Терминала...");
    leaderDue_ = NowMs + kPingIntervalMs;
  }
}

void TBlockController::AfterInit(std::int64_t NowMs) {
  std::string serial;
  sets_.ORB_MNum = block_.GetSerialNumber(serial) == 1 ? serial : std::string();
  Info(SerialNumberText(sets_, modes_));
  std::int32_t v = 0;
  sets_.ORBType = block_.GetDeviceType(v) == 1 ? v : 0;
  Info(RollingStockTypeText(sets_));
  if (modes_.TypeWagon != kKindTOLM) {
    v = 0;
    sets_.TypeKSKP = block_.GetKSKPType(v) == 1 ? v : 0;
    Info(KSKPTypeText(sets_));
    sets_.TypeUOR = block_.GetUORMode();
    Info(UORTypeText(sets_));
  }
  v = 0;
  sets_.TypeDMP = block_.GetDMPType(v) == 1 ? v : 0;
  Info(DMPTypeText(sets_));
  initialised_ = true;
  if (!modes_.ShadowMode) StartHOSTProgram(NowMs);
  if (OnButtons) OnButtons(true);
  if (OnSendControl) OnSendControl();
}

void TBlockController::StartHOSTProgram(std::int64_t NowMs) {
  startResult_ = block_.StartProgram();
  Info(" ");
  // A block on this very computer starts at once: only the last step.
  countdown_ = BlockIsLocal && BlockIsLocal() ? 0 : 1400;
  countdownDue_ = NowMs;
  Tick(NowMs);
}

void TBlockController::StopHOSTProgram() {
  // The success text has always said "перезапущена", also for a stop.
  Info(block_.StopProgram() == 1 ? " Программа " + Unit() + " перезапущена."
                                 : " Нет ответа на команду перезапуска программы " + Unit() + ".");
}

void TBlockController::ShutDownHOST() {
  Info(block_.Shutdown() == 1 ? " Выполняется команда выключения " + Unit() + "."
                              : " Нет ответа на команду выключения " + Unit() + ".");
}

void TBlockController::ReStartHOST() {
  Info(block_.Reboot() == 1 ? " Выполняется команда перезагрузки " + Unit() + "."
                            : " Нет ответа на команду перезагрузки " + Unit() + ".");
}

}  // namespace orb
