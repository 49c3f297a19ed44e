// The engine's link to the measuring computer (its frames and the state of
// the connection, the control words sent back) and the measuring block's
// remote control.
#include <utility>

#include "terminal/core/tab_joints.h"
#include "terminal/core/term_engine.h"

namespace orb {

void TTerminalEngine::ConnectHost(const std::string& IP, std::uint16_t Port) {
  host_.reset();
  std::string ip = IP.empty() ? Modes().IP : IP;
  std::uint16_t port = Port ? Port : static_cast<std::uint16_t>(Modes().Port);
  Modes().IP = ip;
  Modes().Port = port;
  host_ = std::make_unique<TMainHOSTThd>(
      dispatcher_, ip, port, [this](p_host2term& buf) { OnHostDataReady(buf); },
      [this](TConnState s) { OnHostConnectionState(s); }, journal_->ExceptSink());
}

void TTerminalEngine::DisconnectHost() { host_.reset(); }

void TTerminalEngine::OnHostDataReady(p_host2term& InBuf) {
  // The link fills the engine's old buffer next; the frame is never copied.
  std::swap(InBuf, frame_);
  dispatcher_.Post([this] { NewDataBuffer(); });
}

std::string LinkPanelText(TConnState State) {
  switch (State) {
    case stConnect: return " Ожидание соединения...";
    case stWaitConn:
    case stWaitOpen: return " Установка соединения...";
    case stWork: return " Соединение установлено.";
    case stConnBreak: return "Соединение разорвано.";
  }
  return {};
}

void TTerminalEngine::OnHostConnectionState(TConnState State) {
  linkState_ = State;
  // A broken link is tried again and again (a closed port answers at once):
  // the break reaches the memo and the journal once, the retries only the
  // status panel, and the link's return once.
  bool quiet = false;
  if (State == stConnBreak) {
    quiet = linkDown_;
    linkDown_ = true;
  } else if (linkDown_) {
    quiet = State != stWork;
    if (State == stWork) linkDown_ = false;
  }
  // The c after "Терминала" is the Latin letter, as the memo always had it.
  const std::string unit = MeasuringUnitName(Modes());
  const std::string panel = LinkPanelText(State);
  std::string line;
  switch (State) {
    case stConnect: line = " Ожидание соединения Терминала c " + unit; break;
    case stWaitConn:
    case stWaitOpen: line = " Установка соединения Терминала c " + unit + "..."; break;
    case stWork: line = " Соединение Терминала c " + unit + " установлено."; break;
    case stConnBreak: line = "Соединение Терминала c " + unit + " разорвано."; break;
  }
  Status(kPanelLink, panel, State == stConnBreak);
  Notify([&](IEngineObserver& o) { o.OnLinkState(State, panel); });
  if (quiet) return;
  Info(line);
  if (capturing_ && graphPointCount_ > 0) {
    journal_->ThreadOnStatusInProtocol(State, static_cast<float>(journal_->Ordinate()));
    if (State == stConnBreak) {
      Info(" ВНИМАНИЕ! " + line, true);
      journal_->DisconnectBIV(line);
      // The warning waits for the operator on the loop, never inside the
      // link thread's call, and stays until the operator has read it (OK),
      // whether or not the link is back meanwhile.
      std::string caption = " Соединение Терминала с " + unit;
      std::string text = "ВНИМАНИЕ! " + line +
                         "\r\n\r\nОстановите Рабочую программу,\r\nпроверьте сетевое соединение\r\nи СТАРТУЙТЕ ПОВТОРНО!";
      if (OnLinkWarning) {
        OnLinkWarning(true, caption, text);
      } else {
        dispatcher_.Post([this, caption, text] { prompts_.ShowWarning(caption, text); });
      }
    }
  }
}

void TTerminalEngine::SendWordsOfManage() {
  if (host_) host_->SendWordsOfManage(HostControlSettingsFrom(Sets(), Modes()), capturing_, echoGraceCount_);
}

void TTerminalEngine::SendSynchroniserWord() {
  if (host_) host_->WordToSyn(HostControlSettingsFrom(Sets(), Modes()));
}

void TTerminalEngine::SetJointsModeWord() {
  // The joint receiver's mode word by the receiver type the block reported.
  if (host_)
    host_->SetJLS_Part(UORModeWord(Sets().StateUOR.ORB_JST_Type, Sets().ModeUOR.BoostUOR, Sets().ModeUOR.FrqIndexUOR));
}

void TTerminalEngine::AfterOptions(const TSets& Before) {
  ApplyWagonSettings();
  JournalWheelChange();
  SetJointsModeWord();
  SendWordsOfManage();
  settings_->SaveSetsGeneral();
  settings_->SaveModes();
  if (capturing_ && Sets().Offset_KPI != Before.Offset_KPI) recorder_.WriteSettingsBlock();
  if (Sets().TrackingLength_SAUT != Before.TrackingLength_SAUT) ApplyTrackingLengthSAUT();
  ApplySAUTSettings();
  journal_->DrawSettingsInProtocol();
  CopyIntoTrip(config_.IniFile.string());
}

// --- Measuring block -------------------------------------------------------

void TTerminalEngine::InitBlock(const std::string& IP, std::uint16_t MsgPort, std::uint16_t StmPort,
                                IBlockControl* Block) {
  const std::string ip = IP.empty() ? Modes().IP : IP;
  if (Block) {
    block_ = Block;
  } else {
    if (!remote_) remote_ = std::make_unique<TRemoteBlockControl>();
    remote_->Init(ip, MsgPort, StmPort);
    block_ = remote_.get();
  }
  // The remote commands wait for their answers: on request they run on the
  // controller's worker. A stand-in answers at once, on the loop. A block
  // initialised again keeps its controller: what it answered stands until
  // a ping goes unanswered.
  IDispatcher* worker = Block || !blockOnWorker_ ? nullptr : &dispatcher_;
  if (!blockController_ || !blockController_->Commands(*block_, worker))
    blockController_ = std::make_unique<TBlockController>(*block_, Sets(), Modes(), worker);
  blockController_->OnInfo = [this](const std::string& line, bool replace) { Info(line, replace); };
  // A block on this computer (one of its addresses or loopback) starts its
  // program without the countdown and needs no network.
  blockController_->BlockIsLocal = [ip] { return IsOwnAddress(ip) || IsLoopbackAddress(ip); };
  blockController_->NetworkPresent = [ip] {
    return IsOwnAddress(ip) || IsLoopbackAddress(ip) || orb::NetworkPresent();
  };
  blockController_->OnSendControl = [this] {
    if (!host_) return;
    // The record goes out whole: the joint detector's word and the control
    // words are filled before it.
    SetJointsModeWord();
    SendWordsOfManage();
    host_->SetSynCtrlWord(Sets().CorrectionDPM == 1 ? 8u : 0u);
    host_->SendDataToBIV(host_->FromTermData());
  };
  blockController_->InitAndPing(nowMs_);
}

}  // namespace orb
