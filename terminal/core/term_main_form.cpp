#include "terminal/core/term_main_form.h"

#include <chrono>
#include <thread>

#include "branches/branch_lines_catalogue.h"
#include "platform/file_operations.h"
#include "platform/about_box.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "processing/alsn.h"
#include "processing/rail_wagon.h"
#include "terminal/core/term_block.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_settings.h"
#include "terminal/core/term_version.h"
#include "terminal/core/terminal_helpers.h"

namespace orb {

namespace {

constexpr const char* kSheetTitles[kTermSheetCount] = {" Главная ", " АЛС ",  " ТРЦ ",   " САУТ ",   "Магн. поле",
                                                       " Изо. стыки ", "Спектр", " Метки ", "Протокол"};


}  // namespace

const char* TermSheetTitle(TTermSheet Sheet) { return kSheetTitles[static_cast<int>(Sheet)]; }

bool TermSheetOfTitle(const std::string& Title, TTermSheet& Sheet) {
  const std::string t = Trim(Title);
  for (int i = 0; i < kTermSheetCount; ++i) {
    const std::string s = Trim(kSheetTitles[i]);
    // A longer title of the same page (" Метки оператора") counts too.
    if (t == s || t.rfind(s + " ", 0) == 0) {
      Sheet = static_cast<TTermSheet>(i);
      return true;
    }
  }
  return false;
}

TKindLook KindLook(std::uint8_t TypeWagon, const std::string& Version) {
  TKindLook k;
  const bool above1 = TypeWagon > 1;
  k.WorkChannelFixed = above1;
  k.AntennaHeights = above1;
  k.Multicast = TypeWagon == kKindStenvar;
  k.Magnetisation = TypeWagon == kKindTOLM;
  if (above1) {
    k.OffsetCaption = "   Вынос антенны АЛА, в метрах:";
    k.OffsetHint = " Вынос антенны АЛА относительно оператора (в метрах) ";
  } else {
    k.OffsetCaption = "   Вынос приёмных катушек, в метрах:";
    k.OffsetHint = " Вынос приёмных катушек КПИ-2 относительно оператора (в метрах) ";
  }
  const std::string unit = k.Magnetisation ? "БПЦ" : "БИВ";
  k.StateCaption = "Состояние  " + unit;
  k.RestartCaption = "Перезапуск " + unit;
  k.RebootCaption = "Перезагр. " + unit;
  k.PowerOffCaption = "Выкл. " + unit;
  k.AddressCaption = unit + ":";
  // The product's one name, as the About box gives it: the complex followed
  // by " (ОРБ)" and the version; the magnetisation device by its name.
  k.Caption = k.Magnetisation ? ProductLine(TypeWagon) : ProductLine(TypeWagon) + " (ОРБ) " + Version;
  return k;
}

std::string OrdinateCaption(std::int32_t TypeOrdin) {
  switch (TypeOrdin) {
    case 0:
      return "Ордината СЦБ, км";
    case 1:
      return "Ордината П (км+пикет+метр)";
    case 2:
      return "Ордината П (км+метр)";
    default:
      return "Ордината, км";
  }
}

int LightPictureOfCode(std::int32_t Code) { return Code >= 1 && Code <= 3 ? Code : 0; }

TCloseAction ClosePolicy(bool ShadowMode, bool BlockIsOwn, bool StartEnabled, TPromptResult Answer, bool& Asked) {
  Asked = !ShadowMode && !BlockIsOwn && StartEnabled;
  if (!Asked) return TCloseAction::Nothing;
  switch (Answer) {
    case TPromptResult::Yes:
      return TCloseAction::PowerOff;
    case TPromptResult::No:
      return TCloseAction::StopProgram;
    default:
      return TCloseAction::Cancel;
  }
}

std::string ScreenshotFileName(const std::string& RecordFileName, const std::string& RecordExt,
                               const std::string& OrdinateText, const std::string& TripDir,
                               const std::string& ExeDir) {
  std::string name = RecordFileName.empty() ? std::string("ORB_ScreenShot")
                                            : RemoveAllSubstr(ExtractFileName(RecordFileName), RecordExt);
  if (!OrdinateText.empty()) name += " - " + OrdinateText + " км.";
  name += ".png";
  const std::string dir = TripDir.empty() ? JoinPath(ExeDir, "DataFiles") : TripDir;
  return MakeUniqueFileName(JoinPath(dir, name), ".png");
}

TTermMainForm::TTermMainForm(TTerminalEngine& Engine, IUserPrompts& Prompts)
    : engine_(Engine), prompts_(Prompts), kind_(KindLook(Engine.Modes().TypeWagon, OwnVersionText())) {
  Wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  IsOwnAddress = [](const std::string& ip) { return orb::IsOwnAddress(ip); };
  // The kinds above 1 work on the first channel only.
  if (kind_.WorkChannelFixed) engine_.Sets().Work_Ch = 0;
  engine_.OnStatus = [this](int panel, const std::string& text, bool red) {
    if (panel < 0 || panel >= kStatusPanelCount) return;
    panels_[panel] = {text, red};
    Changed();
  };
  engine_.OnInfo = [this](const std::string&, bool) { Changed(); };
  engine_.OnCaptureChanged = [this](bool) { Changed(); };
  // The position model's jumps turn the ordinate or the speed red until the
  // next frame; the engine journals them.
  TRailWagon& w = engine_.Wagon();
  auto jumpWay = w.OnJumpWay;
  w.OnJumpWay = [this, jumpWay](std::int64_t b, std::int64_t e, float way) {
    jumpWay_ = true;
    if (jumpWay) jumpWay(b, e, way);
  };
  auto jumpSpeed = w.OnJumpSpeed;
  w.OnJumpSpeed = [this, jumpSpeed](std::int64_t b, std::int64_t e, float s) {
    jumpSpeed_ = true;
    if (jumpSpeed) jumpSpeed(b, e, s);
  };
  engine_.Journal().OnBalloon = [this](const TBalloon& b) {
    if (OnBalloon) OnBalloon(b.Title, b.Text, b.Icon == TBalloonIcon::Error);
  };
  engine_.OnNotice = [this](const TNotice& n, int sheet) { ShowNotice(n, sheet); };
  engine_.Subscribe(this);
  ShowPosition();
}

void TTermMainForm::SendTestMulticast() {
  try {
    engine_.SendTestMulticast();
  } catch (const std::exception& e) {
    engine_.Journal().ExceptToProtocol(pesDataProcessing, petException, "отправке тестового сообщения", e.what());
  }
}

void TTermMainForm::MarkersImpossible(const std::string& Error) {
  markersImpossible_ = true;
  engine_.Journal().ExceptToProtocol(pesStartMeasurings, petException, "создании объекта \"Метки оператора\"", Error);
  engine_.Journal().ImpossibleMarkers();
  Changed();
}

std::string TTermMainForm::DivisionText() const {
  if (engine_.Modes().SelectRoute == 0) return {};
  const std::int32_t d = engine_.Branches().CurrentDivision();
  return d > 0 ? std::to_string(d) : std::string();
}

void TTermMainForm::ShowNotice(const TNotice& Notice, int Sheet) {
  if (Sheet >= 0 && ActiveSheet && ActiveSheet() == Sheet) return;
  if (OnBalloon) OnBalloon(Notice.Title, Notice.Text, false);
}

TTermMainForm::~TTermMainForm() {
  engine_.Unsubscribe(this);
  engine_.OnStatus = nullptr;
  engine_.OnInfo = nullptr;
  engine_.OnCaptureChanged = nullptr;
  engine_.Journal().OnBalloon = nullptr;
  engine_.OnNotice = nullptr;
}

void TTermMainForm::Changed() {
  if (OnChanged) OnChanged();
}

const std::vector<std::string>& TTermMainForm::InfoLines() const { return engine_.InfoLines(); }

bool TTermMainForm::BlockIsOwn() const { return IsOwnAddress(engine_.Modes().IP); }

// --- Window life ------------------------------------------------------------

void TTermMainForm::Show() {
  // The stored route source, with its fallbacks (a missing database falls
  // back to no route).
  SelectRouteSource(engine_.Sets().SelectRouteDef);
  engine_.ConnectHost();
  ShowPosition();
  Changed();
}

void TTermMainForm::Activate(std::int64_t NowMs) {
  nowMs_ = NowMs;
  if (closed_ || engine_.Capturing()) return;
  // An initialisation under way is not begun again, nor one while the block
  // has commands to answer.
  if (const TBlockController* b = engine_.BlockController(); b && (b->Pinging() || b->CountingDown() || b->Busy()))
    return;
  engine_.Tick(NowMs);
  engine_.InitBlock({}, BlockMsgPort, BlockStmPort, BlockStandIn);
  Changed();
}

void TTermMainForm::Tick(std::int64_t NowMs) {
  nowMs_ = NowMs;
  if (closed_) return;
  engine_.Tick(NowMs);
  const TBlockController* b = engine_.BlockController();
  // After a reboot the block is initialised again once it has answered.
  if (reinitBlock_ && b && !b->Busy()) {
    reinitBlock_ = false;
    Activate(NowMs);
    b = engine_.BlockController();
  }
  // The start and pause buttons wait for the block: answered, set up and
  // its program started, and its frames' link working (a capture under way
  // can always be stopped).
  const bool enabled =
      b && b->Initialised() && !b->CountingDown() && (engine_.Capturing() || engine_.LinkState() == stWork);
  blockReady_ = blockReady_ || enabled;
  if (enabled != startEnabled_) {
    startEnabled_ = enabled;
    Changed();
  }
  if (closePending_ && !BlockAnswering()) {
    closePending_ = false;
    Changed();
    if (OnCloseReady) OnCloseReady();
    return;
  }
  if (std::string wait = WaitText(); wait != waitText_) {
    waitText_ = std::move(wait);
    Changed();
  }
}

bool TTermMainForm::BlockAnswering() const {
  const TBlockController* b = engine_.BlockController();
  return b && b->Busy();
}

std::string TTermMainForm::WaitText() const {
  if (closed_) return {};
  const std::string unit = MeasuringUnitName(engine_.Modes());
  if (closePending_) return "Программа закроется, когда " + unit + " ответит на текущую команду...";
  if (engine_.Capturing()) return {};
  if (startEnabled_) {
    const std::string why = engine_.StartRefusal();
    return why.empty() ? why : "Старт недоступен: " + why;
  }
  const TBlockController* b = engine_.BlockController();
  if (b && b->CountingDown()) return "Старт недоступен: ожидается запуск программы " + unit + "...";
  if (b && b->Initialised()) {
    std::string link = LinkPanelText(engine_.LinkState());
    if (!link.empty() && link.front() == ' ') link.erase(0, 1);
    return "Старт недоступен: " + link;
  }
  return "Старт недоступен: ожидается ответ " + unit + " (инициализация)...";
}

bool TTermMainForm::CloseQuery() {
  if (closed_) return true;
  // A command under way on the block's worker ends with its answer or its
  // time-out; the close follows it instead of freezing the window meanwhile.
  if (BlockAnswering()) {
    if (!closePending_) {
      closePending_ = true;
      Changed();
    }
    return false;
  }
  const TModes& m = engine_.Modes();
  bool asked = false;
  // The question is put while the start may be pressed, and while a new
  // initialisation (each activation of the window begins one) runs on a
  // block that answered and still sends its frames. A block that no longer
  // answers (the start greyed) is not offered a power-off it cannot take.
  const bool blockAnswers = blockReady_ && engine_.LinkState() == stWork;
  TCloseAction action =
      ClosePolicy(m.ShadowMode, BlockIsOwn(), startEnabled_ || blockAnswers, TPromptResult::Cancel, asked);
  if (asked) {
    const TPromptResult answer = prompts_.MessageBox(DeviceName(m), "Выключить " + MeasuringUnitName(m) + "?",
                                                     TPromptIcon::Question, TPromptButtons::YesNoCancel);
    action = ClosePolicy(m.ShadowMode, false, true, answer, asked);
  }
  switch (action) {
    case TCloseAction::Cancel:
      return false;
    case TCloseAction::PowerOff:
      PowerOffBIV();
      break;
    case TCloseAction::StopProgram:
      StopMeasuring();
      break;
    case TCloseAction::Nothing:
      break;
  }
  return true;
}

void TTermMainForm::Close() {
  if (closed_) return;
  closed_ = true;
  engine_.Close();
  Changed();
}

void TTermMainForm::SessionEnd(bool BySignal) {
  if (closed_) return;
  // Powering the block off unasked is kept to the case the close would have
  // offered it: in shadow mode the block belongs to the leading terminal,
  // and a block that is this computer would be switched off under the
  // session. Otherwise the capture just ends with the program.
  if (!engine_.Modes().ShadowMode && !BlockIsOwn()) {
    TBlockController* b = engine_.BlockController();
    if (BySignal && b) {
      // A signal's end does not wait on a block that does not answer: the
      // commands go out and are given a moment each, without the pause.
      b->Hurry();
      StopMeasuring();
      b->ShutDownHOST();
    } else {
      PowerOffBIV();
    }
  }
  Close();
}

void TTermMainForm::StopMeasuring() {
  engine_.StopCapture(kStopClose);
  if (TBlockController* b = engine_.BlockController()) b->StopHOSTProgram();
}

void TTermMainForm::PowerOffBIV() {
  StopMeasuring();
  if (TBlockController* b = engine_.BlockController()) {
    b->Pause(200, Wait);
    b->ShutDownHOST();
  }
}

// --- Commands ---------------------------------------------------------------

bool TTermMainForm::StartEnabled() const {
  return startEnabled_ && (engine_.Capturing() || engine_.StartRefusal().empty());
}

void TTermMainForm::Start() {
  if (engine_.Capturing() || !StartEnabled()) return;
  if (!channelChosen_ && engine_.Modes().TypeWagon < 2 && AskWorkChannel) {
    const std::uint8_t chosen = AskWorkChannel() == 0 ? 0 : 1;
    if (chosen != engine_.Sets().Work_Ch) SwitchWorkChannel();
    engine_.SendWordsOfManage();
  }
  channelChosen_ = true;
  engine_.StartCapture();
  Changed();
}

void TTermMainForm::StartStop() {
  if (engine_.Capturing()) {
    engine_.StopCapture(kStopOperator);
    Changed();
  } else {
    Start();
  }
}

void TTermMainForm::Pause() {
  if (!startEnabled_) return;
  engine_.TogglePause();
  Changed();
}

bool TTermMainForm::BlockButtonsEnabled() const { return !engine_.Capturing() && engine_.BlockController(); }

bool TTermMainForm::AskIfOwnBlock(const std::string& Caption, const std::string& Question) {
  if (!BlockIsOwn()) return true;
  return prompts_.MessageBox(Caption,
                             "Сетевые адреса Терминала и блока БИВ совпадают!\r\nПри выполнении команды произойдёт " +
                                 Question,
                             TPromptIcon::Information, TPromptButtons::YesNo) == TPromptResult::Yes;
}

void TTermMainForm::RestartBlock() {
  TBlockController* b = engine_.BlockController();
  if (!b || engine_.Capturing()) return;
  StopMeasuring();
  b->Pause(200, Wait);
  b->StartHOSTProgram(nowMs_);
  Changed();
}

void TTermMainForm::RebootBlock() {
  TBlockController* b = engine_.BlockController();
  if (!b || engine_.Capturing()) return;
  if (!AskIfOwnBlock(" Перезагрузка БИВ",
                     "перезагрузка Терминала.\r\n\r\n Выполнить команду перезагрузки?"))
    return;
  StopMeasuring();
  b->Pause(200, Wait);
  b->ReStartHOST();
  b->Pause(2000, Wait);
  reinitBlock_ = true;
  Changed();
}

void TTermMainForm::PowerOffBlock() {
  if (!engine_.BlockController() || engine_.Capturing()) return;
  if (!AskIfOwnBlock(" Выключение БИВ", "выключение Терминала.\r\n\r\n Выполнить команду выключения?")) return;
  PowerOffBIV();
  Changed();
}

void TTermMainForm::SwitchWorkChannel() {
  engine_.TripParameters().SwitchWorkChannel();
  channelChosen_ = true;
  Changed();
}

void TTermMainForm::ChooseWorkChannel(std::uint8_t Channel) {
  if (kind_.WorkChannelFixed) return;
  if (Channel != engine_.Sets().Work_Ch) {
    SwitchWorkChannel();
    return;
  }
  channelChosen_ = true;
  engine_.SendWordsOfManage();
  Changed();
}

void TTermMainForm::SelectRouteSource(std::uint8_t Source) {
  if (engine_.Capturing()) return;
  try {
    engine_.SelectRouteSource(Source);
  } catch (const std::exception& e) {
    engine_.Journal().ExceptToProtocol(pesOption, petException, "выборе маршрута", e.what());
  }
  Changed();
}

void TTermMainForm::RefreshIdlePosition() {
  if (!engine_.Capturing()) ShowPosition();
}

void TTermMainForm::PositionSet() {
  ShowPosition();
  Changed();
}

void TTermMainForm::ToggleShowADC() {
  engine_.Modes().ShowADC = !engine_.Modes().ShowADC;
  Changed();
}

std::string TTermMainForm::ScreenshotPath() const {
  TTripRecorder& r = engine_.Recorder();
  return ScreenshotFileName(r.RecordFileName(), r.RecordFileExt(), ordinateText_, r.TripDir(),
                            ProgramDir);
}

// --- What the window shows ----------------------------------------------------

std::string TTermMainForm::StartHint() const { return engine_.Capturing() ? " СТОП (F11)" : " СТАРТ (F12)"; }

bool TTermMainForm::StartDown() const { return engine_.Capturing(); }

bool TTermMainForm::PauseDown() const { return engine_.RecordPaused(); }

std::string TTermMainForm::PauseHint() const {
  return PauseDown() ? " Пауза - запись не ведётся " : " Пауза - запись ведётся ";
}

std::string TTermMainForm::OrdinateCaption() const { return orb::OrdinateCaption(engine_.Modes().TypeOrdin); }

std::string TTermMainForm::WorkChannelCaption() const { return engine_.Sets().Work_Ch == 0 ? "ПК 1" : "ПК 2"; }

bool TTermMainForm::SheetVisible(TTermSheet Sheet) const {
  if (Sheet == TTermSheet::Main) return true;
  // Until the first start only the main sheet; from then on the sheets of
  // the chosen measurements, the markers and the journal.
  if (!sheetsByModes_) return false;
  const TModes& m = engine_.Modes();
  if (Sheet == TTermSheet::Markers && markersImpossible_) return false;
  switch (Sheet) {
    case TTermSheet::Markers:
    case TTermSheet::Protocol:
      return true;
    case TTermSheet::Magnet:
      return kind_.Magnetisation || m.DMP;
    default:
      break;
  }
  if (kind_.Magnetisation) return false;
  switch (Sheet) {
    case TTermSheet::ALS:
      return m.ALSN || m.ALS_EN;
    case TTermSheet::TRC:
      return m.TRC;
    case TTermSheet::SAUT:
      return m.SAUT;
    case TTermSheet::Joints:
      return m.IzS;
    case TTermSheet::Spectrum:
      return m.Spectrum;
    default:
      return false;
  }
}

bool TTermMainForm::ModeControlsEnabled() const { return !engine_.Capturing(); }

bool TTermMainForm::MarkerEnabled() const { return engine_.Capturing() && !markersImpossible_; }

void TTermMainForm::ShowPosition() {
  const TRailWagon& w = engine_.Wagon();
  try {
    ordinateText_ = w.RouteOrdinateStr(static_cast<std::uint8_t>(engine_.Modes().TypeOrdin));
  } catch (...) {
    ordinateText_.clear();
  }
  // The speed is measured from the frames of a capture: after a stop or a
  // break of the link it is not the last one seen.
  speedText_ =
      Format(CommaFormatSettings(), "%3.2F", {speedLive_ ? static_cast<double>(w.CurrentSpeed()) * 3.6 : 0.0});
  directionText_ = w.MovingDirection() == -1 ? "↓" : "↑";
}

// --- Engine events --------------------------------------------------------------

void TTermMainForm::OnFrame(const TFrameContext& Context) {
  ordinateRed_ = jumpWay_;
  speedRed_ = jumpSpeed_;
  jumpWay_ = jumpSpeed_ = false;
  if (Context.NewALSNCode && Context.ALSN) light_ = LightPictureOfCode(Context.ALSN->LatestCode().Code);
  speedLive_ = engine_.Capturing();
  ShowPosition();
  Changed();
}

void TTermMainForm::OnCaptureStarted(const std::string&) {
  engine_.Modes().ModesSelected = true;
  sheetsByModes_ = true;
  markersImpossible_ = false;
  // The page of the measurement the capture is about, when it is shown.
  const TTermSheet sheet = kind_.Magnetisation ? TTermSheet::Magnet : TTermSheet::ALS;
  if (OnActivateSheet && SheetVisible(sheet)) OnActivateSheet(sheet);
  Changed();
}

void TTermMainForm::OnCaptureStopped(std::uint8_t) {
  // The modes are released after every stop, however the capture started.
  engine_.Modes().ModesSelected = false;
  // The next start asks for the measuring channel again (kinds below 2).
  if (engine_.Modes().TypeWagon < 2) channelChosen_ = false;
  // The sheets follow the modes again, the main sheet in front.
  if (OnActivateSheet) OnActivateSheet(TTermSheet::Main);
  light_ = kLightDark;
  speedLive_ = false;
  ShowPosition();
  Changed();
}

void TTermMainForm::OnLinkState(TConnState State, const std::string&) {
  if (State == stWork) return;
  speedLive_ = false;
  ShowPosition();
  Changed();
}

}  // namespace orb
