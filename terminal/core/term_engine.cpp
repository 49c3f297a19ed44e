#include "terminal/core/term_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include "branches/branch_lines.h"
#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "model/rail_objects_results.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "database/trip_files.h"
#include "processing/alsn.h"
#include "processing/alsn_fall.h"
#include "processing/altitude.h"
#include "processing/branch_drawer_route.h"
#include "processing/data_to_base.h"
#include "processing/detector_findings.h"
#include "processing/joints.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"
#include "terminal/core/dialog_calibration.h"
#include "terminal/core/tab_joints.h"
#include "terminal/core/tab_trc.h"
#include "terminal/core/term_rtf.h"
#include "terminal/core/term_servsys.h"
#include "terminal/core/term_session.h"
#include "terminal/core/term_version.h"

namespace orb {

namespace {

std::string ErrorText(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "неизвестная ошибка";
  }
}

}  // namespace

TTerminalEngine::TTerminalEngine(TEngineConfig Config, IDispatcher& Dispatcher, IUserPrompts& Prompts)
    : config_(std::move(Config)), dispatcher_(Dispatcher), prompts_(Prompts), frame_(NewHostFrame()) {
  // The terminal's texts write decimals with a comma, whatever the locale.
  UserFormatSettings().DecimalSeparator = ',';
  // The journal exists before the settings are read, so that the reading
  // rules can report into it.
  settings_ = std::make_unique<TSettingsFile>(config_.IniFile, config_.InstallRoot);
  journal_ = std::make_unique<TProtocol>(settings_->Sets, settings_->Modes);
  journal_->Clock = [this] { return CurrentTime(); };
  journal_->Capturing = [this] { return capturing_; };
  journal_->Ordinate = [this] {
    try {
      return drawer_ && drawer_->Branch() ? wagon_->RouteOrdinate() : 0.0;
    } catch (...) {
      return 0.0;
    }
  };
  settings_->OnExcept = journal_->ExceptSink();
  journal_->OnWarning = [this](const std::string& text) { prompts_.ShowWarning(" " + DeviceName(Modes()), text); };
  settings_->LoadSettings();
  // The install root's data folder is made as an installer would make it.
  if (Modes().PathDataFiles == DefaultModes(config_.InstallRoot).PathDataFiles)
    ForceDirectories(Modes().PathDataFiles);

  try {
    calibr_ = std::make_unique<TORBCalibr>((config_.InstallRoot / "CALIBRATE").string());
    calibr_->Clock = [this] { return CurrentTime(); };
    CheckCalibrateFile(Sets(), Modes(), *calibr_, prompts_);
  } catch (const std::exception& e) {
    journal_->ExceptToProtocol(pesOption, petException, "чтении файла калибровок", e.what());
  }

  branches_ = std::make_unique<TORBBranches>();
  drawer_ = std::make_unique<TORBBranchDrawer>();
  drawer_->SetBranches(branches_.get());
  route_ = std::make_unique<TBranchDrawerRoute>(*drawer_);
  TDataModuleDeps deps;
  deps.RegistryFile = config_.InstallRoot / "registry.ini";
  routeChoice_ = std::make_unique<TRouteChoice>(Sets(), Modes(), *branches_, *drawer_, prompts_, std::move(deps));
  routeChoice_->ExeDir = config_.ExeDir;
  routeChoice_->OnCreateEmptyRoute = [this] { SelectNoRoute(0); };
  routeChoice_->OnRouteLoaded = [this](bool ready) {
    if (ready) ResetStartOrdinate();
  };
  routeChoice_->OnDataBaseOpened = [this](const std::string& name, int version) {
    journal_->AddVersionsBDInProtocol(version, name);
  };
  routeChoice_->OnSaveModes = [this] { settings_->SaveModes(); };
  drawer_->OnOrdinJump = [this](TORBBranchDrawer&, float jump, bool withCorrection, bool) {
    OnRouteOrdinJump(withCorrection, jump < 0, jump);
  };
  BindRouteEvents();
  tripParams_ = std::make_unique<TTripParameters>(Sets(), Modes());
  tripParams_->OnSaveGeneral = [this] { settings_->SaveSetsGeneral(); };
  tripParams_->OnHeadersChanged = [this] { UpdateRecordHeaders(); };
  tripParams_->OnSettingsBlock = [this] {
    if (capturing_) recorder_.WriteSettingsBlock();
  };
  tripParams_->OnAltitudesChanged = [this] {
    CalcAltitudeCoeffs(Modes().SourceSignalSO, Sets().TypeAntenna, Sets().Altitude);
    ApplyTRCKoeffs(tonal_.get(), Sets());
  };
  tripParams_->OnWorkChannelChanged = [this] {
    SendWordsOfManage();
    if (capturing_) journal_->ChangeWorkChannel();
  };
  routeChoice_->OnSaveDataBaseSettings = [this] {
    settings_->WriteDBSettings(Sets());
    settings_->Flush();
  };
  wagon_ = std::make_unique<TRailWagon>();
  wagon_->SetRoute(route_.get());
  wagon_->OnJumpWay = [this](std::int64_t b, std::int64_t e, float w) { PathJump(1, b, e, w); };
  wagon_->OnJumpWayDMP = [this](std::int64_t b, std::int64_t e, float w) { PathJump(2, b, e, w); };
  wagon_->OnJumpSpeed = [this](std::int64_t b, std::int64_t e, float s) { journal_->JampSpeedToProtocol(b, e, s); };
  wagon_->OnStateFIFO_DMP = [this](bool s, float v) { journal_->StateFIFO_DMPToProtocol(s, v); };
  wagon_->OnChangeResolutionDMP = [this](TResolutionDMP r, float v) {
    Sets().ResolutionDMP = r;
    SendSynchroniserWord();
    journal_->ChangeResolutionDMPToProtocol(r, v);
  };
  ApplyWagonSettings();

  findings_ = std::make_unique<TDataBlockToBase>();
  collect_ = std::make_unique<TDataToBase>(*findings_);
  collect_->SetRailWagon(wagon_.get());
  collect_->FilesCount = [this] {
    return recorder_.TripFiles() ? static_cast<std::int32_t>(recorder_.TripFiles()->FilesCount()) : 0;
  };
  collect_->Clock = [this] { return CurrentTime(); };
  collect_->BindDrawer(*drawer_);
  tonalStep_ = std::make_unique<TTonalFindingsStep>();

  recorder_.ChangeCurrentDir = false;  // threads: every path is absolute
  recorder_.Clock = [this] { return CurrentTime(); };
  recorder_.Settings = [this] {
    TTripRecordSettings r = TripRecordSettingsFrom(Sets(), Modes(), config_.ExeDir);
    r.TermVers = OwnFileVersion();
    r.StartOrdinate = wagon_->StartOrdinate();
    return r;
  };
  recorder_.FillSettings = [this](TORBSetBlock& block) {
    const TSets& s = Sets();
    TSetBlockValues v;
    v.TypeWagon = Modes().TypeWagon;
    v.DiametrWheel = s.DiametrWheel;
    v.NumImpSyn = wagon_->NumImpSyn();
    std::copy(&s.KoefALSN[0][0], &s.KoefALSN[0][0] + 6, &v.KoefALSN[0][0]);
    std::copy(s.KoefALS_EN, s.KoefALS_EN + 2, v.KoefALS_EN);
    std::copy(&s.Koef_TRC[0][0], &s.Koef_TRC[0][0] + 16, &v.Koef_TRC[0][0]);
    v.KoefDMP = s.KoefDMP;
    v.DirectOfMotion = s.DirectOfMotion;
    v.Offset_KPI = s.Offset_KPI;
    v.StartOrdinate = wagon_->StartOrdinate();
    v.ResolutionRoad = wagon_->ResolutionRoad();
    v.Work_Ch = s.Work_Ch;
    v.TypeAntenna = s.TypeAntenna;
    FillSettingsBlock(v, block);
  };
}

TTerminalEngine::~TTerminalEngine() {
  try {
    Close();
  } catch (...) {
  }
}

void TTerminalEngine::Subscribe(IEngineObserver* Observer) {
  if (Observer && std::find(observers_.begin(), observers_.end(), Observer) == observers_.end())
    observers_.push_back(Observer);
}

void TTerminalEngine::Unsubscribe(IEngineObserver* Observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), Observer), observers_.end());
}

void TTerminalEngine::Notify(const std::function<void(IEngineObserver&)>& Fn) {
  for (IEngineObserver* o : std::vector<IEngineObserver*>(observers_)) {
    try {
      Fn(*o);
    } catch (const std::exception& e) {
      journal_->ExceptToProtocol(pesDataProcessing, petException, "отображении данных", e.what());
    }
  }
}

TNoticeSink TTerminalEngine::NoticeSink(int Sheet) {
  if (!OnNotice || !Modes().ShowBalloons) return {};
  return [this, Sheet](const TNotice& n) { OnNotice(n, Sheet); };
}

void TTerminalEngine::Status(int Panel, const std::string& Text, bool Red) {
  if (OnStatus) OnStatus(Panel, Text, Red);
}

void TTerminalEngine::Info(const std::string& Line, bool Replace) {
  if (Replace && !info_.empty()) info_.back() = Line;
  else info_.push_back(Line);
  if (OnInfo) OnInfo(Line, Replace);
}

bool TTerminalEngine::Step(TProtocolExceptSource PES, TProtocolExceptType PET, const char* Place, bool Critical,
                           const std::function<void()>& Body) {
  try {
    Body();
    return true;
  } catch (...) {
    std::string msg = ErrorText(std::current_exception());
    journal_->ExceptToProtocol(PES, PET, Place, msg);
    if (Critical) throw Exception(msg);
    return false;
  }
}

void TTerminalEngine::ApplyWagonSettings() { ApplySettingsToWagon(*wagon_, Sets(), Modes()); }

// --- Link -------------------------------------------------------------------

void TTerminalEngine::ConnectHost(const std::string& IP, std::uint16_t Port) {
  host_.reset();
  std::string ip = IP.empty() ? Modes().IP : IP;
  std::uint16_t port = Port ? Port : static_cast<std::uint16_t>(Modes().Port);
  host_ = std::make_unique<TMainHOSTThd>(
      dispatcher_, ip, port, [this](p_host2term& buf) { OnHostDataReady(buf); },
      [this](TConnState s) { OnHostConnectionState(s); });
}

void TTerminalEngine::DisconnectHost() { host_.reset(); }

void TTerminalEngine::OnHostDataReady(p_host2term& InBuf) {
  // The link fills the engine's old buffer next; the frame is never copied.
  std::swap(InBuf, frame_);
  dispatcher_.Post([this] { NewDataBuffer(); });
}

void TTerminalEngine::OnHostConnectionState(TConnState State) {
  linkState_ = State;
  // A broken link is tried again and again (a closed port answers at once):
  // the break reaches the memo and the journal once, the retries only the
  // status panel, and the link's return once, with the number of attempts.
  bool quiet = false;
  int attempts = 0;
  if (State == stConnBreak) {
    quiet = linkDown_;
    if (linkDown_) ++linkRetries_;
    linkDown_ = true;
  } else if (linkDown_) {
    quiet = State != stWork;
    if (State == stWork) {
      attempts = linkRetries_ + 1;
      linkDown_ = false;
      linkRetries_ = 0;
    }
  }
  // The c after "Терминала" is the Latin letter, as the memo always had it.
  const std::string unit = MeasuringUnitName(Modes());
  std::string panel, line;
  switch (State) {
    case stConnect:
      panel = " Ожидание соединения...";
      line = " Ожидание соединения Терминала c " + unit;
      break;
    case stWaitConn:
    case stWaitOpen:
      panel = " Установка соединения...";
      line = " Установка соединения Терминала c " + unit + "...";
      break;
    case stWork:
      panel = " Соединение установлено.";
      line = " Соединение Терминала c " + unit + " установлено.";
      break;
    case stConnBreak:
      panel = "Соединение разорвано.";
      line = "Соединение Терминала c " + unit + " разорвано.";
      break;
  }
  Status(kPanelLink, panel, State == stConnBreak);
  Notify([&](IEngineObserver& o) { o.OnLinkState(State, panel); });
  if (quiet) return;
  if (attempts > 0) line += " Попыток соединения: " + std::to_string(attempts) + ".";
  Info(line);
  if (capturing_ && graphPointCount_ > 0) {
    journal_->ThreadOnStatusInProtocol(State, static_cast<float>(journal_->Ordinate()), attempts);
    if (State == stConnBreak) {
      Info(" ВНИМАНИЕ! " + line, true);
      journal_->DisconnectBIV(line);
      // The warning waits for the operator on the loop, never inside the
      // link thread's call.
      std::string caption = " Соединение Терминала с " + unit;
      std::string text = "ВНИМАНИЕ! " + line +
                         "\r\n\r\nОстановите Рабочую программу,\r\nпроверьте сетевое соединение\r\nи СТАРТУЙТЕ ПОВТОРНО!";
      dispatcher_.Post([this, caption, text] { prompts_.ShowWarning(caption, text); });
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
  SetJointsModeWord();
  SendWordsOfManage();
  settings_->SaveSetsGeneral();
  settings_->SaveModes();
  if (capturing_ && Sets().Offset_KPI != Before.Offset_KPI) recorder_.WriteSettingsBlock();
  if (Sets().TrackingLength_SAUT != Before.TrackingLength_SAUT) ApplyTrackingLengthSAUT();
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
  // controller's worker. A stand-in answers at once, on the loop.
  blockController_ = std::make_unique<TBlockController>(*block_, Sets(), Modes(),
                                                        Block || !blockOnWorker_ ? nullptr : &dispatcher_);
  blockController_->OnInfo = [this](const std::string& line, bool replace) { Info(line, replace); };
  blockController_->BlockIsLocal = [ip] { return IsOwnAddress(ip); };
  blockController_->NetworkPresent = [ip] { return IsOwnAddress(ip) || orb::NetworkPresent(); };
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

// --- Route ------------------------------------------------------------------

void TTerminalEngine::SelectNoRoute(float StartOrdinate) {
  Modes().SelectRoute = 0;
  branches_->FreeEmptyRoute();
  const float dir = Sets().DirectOfMotion < 0 ? -1.0f : 1.0f;
  branches_->CreateEmptyRoute(StartOrdinate, StartOrdinate + dir * 10000.0f);
  wagon_->SetStartOrdinate(StartOrdinate);
}

void TTerminalEngine::SelectRouteFile(const std::string& FileName) {
  branches_->FreeEmptyRoute();
  branches_->LoadSingleBranch(FileName);
  if (!branches_->CurrentBranch()) throw Exception("Маршрут не загружен: " + FileName);
  Modes().SelectRoute = kRouteDataBase;
  ResetStartOrdinate();
}

std::uint8_t TTerminalEngine::SelectRouteSource(std::uint8_t Source) {
  if (capturing_) return Modes().SelectRoute;
  return routeChoice_->SelectRouteSource(Source);
}

void TTerminalEngine::ResetStartOrdinate() {
  if (drawer_->Branch() && !branches_->EmptyRouteActive())
    wagon_->SetStartOrdinate(static_cast<float>(drawer_->Ordin()));
}

void TTerminalEngine::CompleteRouteItems() {
  const TRouteItems& items = drawer_->RouteItems();
  for (int i = 0; i < items.Count(); ++i) {
    const TRouteItemParams item = items.Item(i);
    journal_->ChangeRouteItem(item.MsgText);
    ProcessRouteItemResults(item);
    if (drawer_->Travel() || i < items.Count() - 1) collect_->BeginObjectResults(drawer_->WaitObject(), -1);
  }
  // The session file follows the results as they are made (written whole
  // and renamed into place): a terminal killed or crashed later loses at
  // most the object under way.
  if (items.Count() > 0 && capturing_)
    Step(pesSaveDataTC, petException, "сохранении файла сеанса", false, [&] {
      TBranchLine* branch = branches_->CurrentBranch();
      const std::string tripDir = recorder_.TripDir();
      if (!branch || tripDir.empty()) return;
      TSessionParams p = branch->SessionParams();
      p.FinishTime = SessionTimeText(CurrentTime());
      branch->SetSessionParams(p);
      SaveSessionFile(*branch, tripDir);
    });
  // So does the rich-text copy of the journal.
  if (items.Count() > 0 && capturing_)
    Step(pesSaveDataTC, petException, "сохранении протокола RTF", false, [&] { SaveRtfJournal(); });
  if (multicast_) multicast_->SetStartSending(Modes().TypeWagon == kKindStenvar);
}

void TTerminalEngine::TravelStep() {
  if (!drawer_->Travel()) return;
  if (drawer_->TravelProc()) CompleteRouteItems();
  // The end of the route stops the capture.
  if (!drawer_->Travel() && capturing_) dispatcher_.Post([this] { StopCapture(kStopRouteEnd); });
}

// --- Calibration ---------------------------------------------------------------

void TTerminalEngine::CalibrationAccepted() {
  if (!calibr_) return;
  SettingsFromCalibr(Sets(), *calibr_);
  ApplyTRCKoeffs(tonal_.get(), Sets());
  SendWordsOfManage();
  journal_->DrawCalibrateInProtocol();
  settings_->SaveSets();
  CopyIntoTrip(config_.IniFile.string());
  CopyCalibrateFile();
}

void TTerminalEngine::UpdateRecordHeaders() {
  ApplyWagonSettings();
  if (!capturing_ || !recorder_.TripFiles()) return;
  Step(pesOption, petException, "обновлении заголовка файла записи", false, [&] {
    TORBHeaderBlock header;
    recorder_.FillRecordHeader(*frame_, header);
    TORBExtraHeaderBlock extra;
    recorder_.FillExtraHeader(extra);
    recorder_.TripFiles()->SetHeader(header);
    recorder_.TripFiles()->SetExtraHeader(extra);
  });
  if (graphPointCount_ > 0) journal_->DrawSettingsInProtocol();
}

void TTerminalEngine::GetNewCalibrate(TCalibrateSource Source) {
  if (!calibr_) return;
  calibr_->SetCalibrateSource(Source);
  CalibrFromSettings(Sets(), *calibr_);
  calibr_->SetCalibrateSource(clbrsrcManual);
  Modes().CalibrFileName = calibr_->CurrentFilename();
}

void TTerminalEngine::GetNewCalibrate(TCalibrateSource Source, std::uint8_t Channel, std::uint8_t Index) {
  if (!calibr_) return;
  calibr_->SetCalibrateSource(Source);
  CalibrItemFromSettings(Sets(), *calibr_, Channel, Index);
  calibr_->SetCalibrateSource(clbrsrcManual);
  Modes().CalibrFileName = calibr_->CurrentFilename();
}

// --- Trip session ------------------------------------------------------------

void TTerminalEngine::OpenTripSession() {
  float startDistance = -1;
  TBranchLine* branch = branches_->CurrentBranch();
  collect_->ResetResultCollectors();
  if (Modes().SelectRoute == kRouteContinue) {
    // The session file of the trip is kept as its backup; the block results
    // go on with the numbers the session has.
    TTripFiles::BackupORBSN(recorder_.TripDir());
    std::int32_t last = 0;
    for (int i = 0; branch && i < branch->ComponentCount(); ++i)
      if (const auto* r = dynamic_cast<const TBlockResults*>(branch->Components(i)))
        last = std::max(last, r->Params().BlockNumber);
    collect_->BlockResultsParams().BlockNumber = last;
    // So do the results of each kind measured now; ordinate jumps always.
    if (branch) {
      const TModes& m = Modes();
      const struct {
        TSignalsType Kind;
        std::int32_t Last;
        bool Measured;
      } kinds[] = {{sgntpALSN, branch->LastALSNNumber, m.ALSN},
                   {sgntpALSNFall, branch->LastALSNFallNumber, m.ALSN},
                   {sgntpKPT, branch->LastKPTChangeNumber, m.ALSN},
                   {sgntpALSEN, branch->LastALSENNumber, m.ALS_EN},
                   {sgntpTRC, branch->LastJTCResNumber, m.TRC},
                   {sgntpSAUT, branch->LastSautResNumber, m.SAUT},
                   {sgntpJoint, branch->LastJointNumber, m.IzS},
                   {sgntpJump, branch->LastOrdinJumpNumber, true}};
      for (const auto& k : kinds)
        if (k.Measured) collect_->SetResultsNumber(k.Kind, k.Last);
    }
    startDistance = static_cast<float>(drawer_->Distance());
    StartRouteTravel();
  } else {
    const std::string guid = NewSessionGUIDText();
    StartRouteTravel();
    // The copy of the session at the start only helps a later repair: a
    // failure to write it is no reason to stop.
    try {
      const std::string results = TTripFiles::CheckResultsDir(recorder_.TripDir());
      if (branch) {
        TSessionParams p = branch->SessionParams();
        p.SnKey = -1;
        p.Name = branch->ObjName();
        p.StartTime = p.FinishTime = SessionTimeText(CurrentTime());
        p.SnGUID = guid;
        p.SnFilesPath = recorder_.TripDir();
        p.Closed = 0;
        p.BDVersion = TdtmdlORB::CurrentBDVersion();
        p.StructVersion = branch->RailStructVersion();
        branch->SetSessionParams(p);
        SaveSessionFile(*branch, results);
      }
    } catch (const std::exception&) {
    }
  }
  findings_->Clear();
  collect_->BeginObjectResults(drawer_->WaitObject(), startDistance);
  collect_->StampResultsTime();
  collect_->ClearFrameEvents();
  journal_->TypeSessionBD(*branches_);
}

void TTerminalEngine::CloseTripSession() {
  const std::string tripDir = recorder_.TripDir();
  Step(pesCloseSessionBD, petException, "", false, [&] {
    TBranchLine* branch = branches_->CurrentBranch();
    if (!branch || tripDir.empty()) return;
    // The empty route is kept as the stretch its trip measured.
    if (branch->EmptyRoute() && branch->BlockResultsCount() > 0) {
      const TBlockResultsParams& last = branch->GetBlockResult(branch->BlockResultsCount() - 1)->Params();
      branch->ChangeEmptyRouteOrdins(last.BeginOrdinate, last.EndOrdinate);
    }
    TSessionParams p = branch->SessionParams();
    p.FinishTime = SessionTimeText(CurrentTime());
    branch->SetSessionParams(p);
    SaveSessionFile(*branch, tripDir, true);
    collect_->ResetResultCollectors();
    switch (Modes().SelectRoute) {
      case kRouteNone: SelectNoRoute(wagon_->StartOrdinate()); break;
      case kRouteDataBase:
        // The next capture continues this trip.
        if (!branches_->EmptyRouteActive()) routeChoice_->SelectRouteSource(kRouteContinue);
        break;
      case kRouteContinue: routeChoice_->RefreshRouteSelection(); break;
    }
  });
}

// --- Capture ----------------------------------------------------------------

void TTerminalEngine::ClearMeasureArrays(bool Restart) {
  if (alsn_) {
    alsn_->ResetALSNOscAccum();
    alsn_->ResetALSENOscAccum();
    alsn_->ClearALSNCurrentGraph();
    alsn_->ResetKPTHoldOff();
  }
  if (!Restart) {
    captureStart_ = CurrentTime();
    blockCounter_ = 0;
  }
  graphPointCount_ = 0;
}

void TTerminalEngine::StartJournalFile(std::size_t FirstLine) {
  // The journal file is made once the recording's name is known; the header
  // lines already shown are written into it first.
  journal_->CreateProtocolFile(recorder_.RecordFilePath());
  const auto& lines = journal_->Lines();
  for (std::size_t i = FirstLine; i < lines.size(); ++i) journal_->AddDataInProtocolFile(lines[i].Text);
}

bool TTerminalEngine::StartCapture() {
  if (capturing_) return true;
  capturing_ = true;
  Status(kPanelData, "", false);
  StartTimer5(nowMs_);
  passed_.clear();
  recordedBlocks_ = 0;
  lostBlocks_ = 0;
  rtfFile_.clear();
  try {
    const auto S = pesStartMeasurings;
    Step(S, petException, "чтении файла настроек", false, [&] { settings_->LoadSettings(); });
    journalHeaderLine_ = journal_->Lines().size();
    Step(S, petException, "первичном заполнении протокола", false, [&] {
      journal_->AddHeaderInProtocol();
      journal_->AddModeTerminalInProtocol();
      // What the block told at its initialisation: the loop never waits
      // for the block.
      std::optional<std::string> versions;
      std::optional<std::int32_t> runTime;
      if (blockController_) {
        versions = blockController_->BlockVersions();
        runTime = blockController_->BlockRunTime();
      }
      const std::string dir = ExtractFileDir(config_.ProgramPath);
      journal_->AddVersionsInProtocol(versions, runTime, OwnVersionText(), config_.ProgramPath,
                                      GetFileVersionText(JoinPath(dir, "orbatlas")),
                                      GetFileVersionText(JoinPath(dir, "orbview")));
      // The trip's journal names the database its route came from.
      journal_->AddVersionsBDInProtocol(routeChoice_->DataBaseVersion(), routeChoice_->DataBaseName());
      journal_->DrawORB_MN();
      journal_->DrawORB_Type();
      if (Modes().TypeWagon != kKindTOLM) {
        journal_->DrawType_KSKP();
        journal_->DrawType_UOR();
        journal_->DrawCalibrateInProtocol();
      }
      journal_->DrawType_DMP();
      journal_->DrawSettingsInProtocol();
    });
    Step(S, petError, "чтении параметров движения", true, [&] {
      ApplyWagonSettings();
      wagon_->Reset();
      wagon_->ResetTime();
      Sets().DirectOfMotion = static_cast<std::int8_t>(wagon_->DirectOfMotion() < 0 ? -1 : 1);
    });
    Step(S, petException, "при первичных настройках графиков", false, [&] {
      Sets().CountLabelUser = 0;
      Sets().CountLabelKPT = 0;
      // Every capture starts paused until the car moves.
      autoPause_ = true;
      manualPause_ = false;
      pauseWay_ = wagon_->CurrentWay();
    });
    if (Modes().SAUT &&
        !Step(S, petException, "иницализации САУТ", false, [&] {
        saut_ = std::make_unique<TSAUT>(Sets(), Modes());
        saut_->SetRailWagon(wagon_.get());
        saut_->ProgramDir = config_.ExeDir;
        // A point file names the recording file that holds its frames.
        saut_->RecordingInfo = [this] {
          return TSAUTRecordingInfo{0, recorder_.RecordFileName(), recorder_.RecordFileExt()};
        };
      }))
      SwitchModeOff(Modes().SAUT);
    if (Modes().TRC)
      Step(S, petException, "инициализации объекта Г-ТРЦ", false, [&] {
        tonal_ = CreateTonalDetector(Sets(), wagon_.get());
        tonalStep_->Clear();
        collect_->ClearLastTRCLink();
      });
    Step(S, petException, "очистке массивов", false, [&] {
      if (Modes().ALSN || Modes().ALS_EN) {
        alsn_ = std::make_unique<TALSNProcessing>(Sets(), Modes());
        alsn_->SetRailWagon(wagon_.get());
        alsn_->SetALSNFallParams();
        alsn_->SetClock([this] { return CurrentTime(); });
        collect_->SetALSN(alsn_.get());
      }
      ClearMeasureArrays(false);
      if (alsn_) alsn_->SetMeasurementStart(captureStart_);
    });
    Step(S, petError, "создании каталога для поездки", true, [&] {
      if (!DirectoryExists(Modes().PathDataFiles)) settings_->CheckDataDirectory(prompts_, config_.ExeDir);
      std::string caption;
      if (Modes().SelectRoute == kRouteDataBase && branches_->CurrentBranch())
        caption = ReplaceBadFileChars(branches_->CurrentBranch()->ObjName());
      else
        caption = Format(TerminalFormat(), "%.3F", {static_cast<double>(wagon_->StartOrdinate())});
      // A continued trip records into its own directory.
      const std::string given = Modes().SelectRoute == kRouteContinue ? Modes().LastTripPath : std::string();
      std::string dir;
      if (!recorder_.PrepareTripDir(given, caption, dir))
        throw Exception("Не удалось создать каталог для поездки в " + Modes().PathDataFiles);
      recorder_.SetTripDir(dir);
    });
    Step(S, petError, "создании файлового потока для поездки", true, [&] {
      recorder_.CreateTripFiles();
      recorder_.SelectRecordFileExt();
      recorder_.StartTripFile(*frame_);
      recorder_.WriteSettingsBlock();
      StartJournalFile(journalHeaderLine_);
      collect_->SetTripDir(recorder_.TripDir());
      if (saut_) saut_->SetTripDir(recorder_.TripDir());
    });
    Step(S, petError, "отправке управляющего слова ХОСТ-машине", true, [&] { SendWordsOfManage(); });
    Step(S, petException, "настройке интерфейса", false,
         [&] { Info(" Терминал " + DeviceName(Modes()) + " запущен."); });
    if (Modes().IzS &&
        !Step(S, petException, "создании объекта \"ИзоСтык\"", false, [&] {
          // The holds are running means over the correlation interval: one
          // that is no positive number would fail every frame.
          const double interval = Sets().ModeUOR.CorrelationIntervalSOIS;
          if (!std::isfinite(interval) || interval <= 0)
            throw Exception(Format(TerminalFormat(), "Интервал корреляции СОИС вне допуска: %.2F", {interval}));
          joints_ = CreateJointDetector(Sets(), Modes(), wagon_.get());
        }))
      SwitchModeOff(Modes().IzS);
    if (saut_ &&
        !Step(S, petException, "иницализации САУТ", false, [&] {
        std::uint32_t err = saut_->InitSAUTProcessing(&dispatcher_, [this](TSAUTMsg m) {
          if (!saut_) return;
          if (m == WMSAUT_MSG) {
            const TSAUTOutInf& p = saut_->Out().SAUTInf;
            const auto ordinate = static_cast<float>(drawer_->DistanceToOrdin(p.Km));
            collect_->SAUTPoint(p, ordinate);
            // The point's file in the trip directory, whoever shows it.
            Step(pesDataProcessing, petException, "САУТ", false, [&] { saut_->SaveSAUTPoint(ordinate); });
            journal_->DrawParametersSAUTInProtocol(p, ordinate);
            // The observers take copies: the next point reuses the arrays.
            TSAUTArrays arrays;
            for (int k = 0; k <= kSAUTCarriers; ++k)
              if (const auto* a = saut_->Out().Array(k)) arrays[static_cast<std::size_t>(k)] = *a;
            Notify([&](IEngineObserver& o) { o.OnSautPoint(p, arrays, ordinate); });
          } else {
            journal_->SAUTErrorToProtocol(1135 + (static_cast<std::uint32_t>(m) - WMSAUT_MSG_ERR1),
                                          saut_->Out().Err_Message);
          }
        });
        if (err != 0) throw Exception(Format("Ошибка инициализации САУТ: %D", {err}));
      }))
      SwitchModeOff(Modes().SAUT);
    if (Modes().TypeWagon == kKindStenvar)
      Step(S, petException, "создании потока многоадресной рассылки", false, [&] { StartMulticast(); });
    Step(S, petException, "открытии сессии работы с БД", true, [&] { OpenTripSession(); });
    Step(S, petException, "создание классов Raw-САУТ", false, [&] { CreateRawSAUTFiles(); });
    Step(S, petException, "первичном заполнении протокола", false, [&] {
      journal_->DrawStartRecordInProtocol(recorder_.TripDir(), recorder_.RecordFileName());
      journal_->DrawModesInProtocol();
    });
    Step(S, petException, "копировании файла настроек в каталог с поездкой", false,
         [&] { CopyIntoTrip(config_.IniFile.string()); });
    Step(S, petException, "копировании файла калибровок в каталог с поездкой", false, [&] { CopyCalibrateFile(); });
  } catch (const std::exception& e) {
    AbortStart(e.what());
    return false;
  }
  if (OnCaptureChanged) OnCaptureChanged(true);
  Notify([&](IEngineObserver& o) { o.OnCaptureStarted(recorder_.TripDir()); });
  return true;
}

void TTerminalEngine::FreeCaptureObjects() {
  tonal_.reset();
  if (saut_) {
    saut_->SAUTDone();
    saut_.reset();
  }
  recorder_.FreeTripFiles();
  joints_.reset();
}

void TTerminalEngine::AbortStart(const std::string& Message) {
  capturing_ = false;
  timer5Due_ = -1;
  Step(pesStartMeasurings, petException, "аварийном закрытии классов", false, [&] { FreeCaptureObjects(); });
  journal_->ExceptToProtocol(pesStartMeasurings, petError, "аварийное завершение старта", Message);
  journal_->DrawStopRecordInProtocol(kStopCritical, recorder_.RecordFileName());
  journal_->Close();
  try {
    SendWordsOfManage();
  } catch (...) {
  }
  if (drawer_->Travel()) drawer_->StopTravel();
  Info(" Терминал " + DeviceName(Modes()) + " остановлен.");
  if (OnCaptureChanged) OnCaptureChanged(false);
}

void TTerminalEngine::SaveBlock(std::string& Label, std::string& StopText, std::string& StartText) {
  // The operator-marker label goes with the block (taken once).
  Notify([&](IEngineObserver& o) {
    if (Label.empty()) Label = o.TakeBlockLabel();
  });
  recorder_.RecordFrame(*frame_, Label, StopText, StartText);
}

bool TTerminalEngine::SaveBlockQuietly(std::string& Label, std::string& StopText, std::string& StartText) {
  try {
    SaveBlock(Label, StopText, StartText);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TTerminalEngine::SaveRtfJournal(const std::string& TripDir, const std::string& RecordPath) {
  // The file is named once per capture, after its recording file; later
  // writes replace it whole.
  const std::string dir = TripDir.empty() ? recorder_.TripDir() : TripDir;
  if (dir.empty()) return;
  if (rtfFile_.empty()) {
    const std::string record = RecordPath.empty() ? recorder_.RecordFilePath() : RecordPath;
    const std::string stem = RemoveAllSubstr(ExtractFileName(record), ExtractFileExt(record));
    rtfFile_ = MakeUniqueFileName(JoinPath(dir, stem + ".rtf"));
  }
  SaveJournalRtf(journal_->Lines(), rtfFile_);
}

void TTerminalEngine::StopCapture(std::uint8_t Source) {
  if (!capturing_) return;
  if (lostBlocks_ > 0)
    journal_->ExceptToProtocol(pteStopMeasurings, petError, "сохранение блоков с данными",
                               "не записано блоков с данными: " + std::to_string(lostBlocks_) + " из " +
                                   std::to_string(lostBlocks_ + recordedBlocks_));
  capturing_ = false;
  Status(kPanelData, "", false);
  timer5Due_ = -1;
  const auto S = pteStopMeasurings;
  const std::string tripDir = recorder_.TripDir();
  const std::string recordName = recorder_.RecordFileName();
  const std::string recordPath = recorder_.RecordFilePath();
  Step(S, petException, "сохранении данных маршрута", false, [&] {
    Modes().LastTripPath = Modes().SelectRoute == 0 ? std::string() : tripDir;
    if (!drawer_->Travel()) return;
    drawer_->StopTravel();
    if (branches_->EmptyRouteActive()) {
      CloseEmptyRouteResults();
      return;
    }
    if (drawer_->TravelProc()) CompleteRouteItems();
  });
  Step(S, petException, "закрытии класса Г-ТРЦ", false, [&] { tonal_.reset(); });
  Step(S, petException, "очистке файлового потока RAW-САУТ", false, [&] {
    if (saut_) saut_->FreeSAUTRawFiles();
  });
  Step(S, petException, "закрытии класса САУТ", false, [&] {
    if (saut_) {
      saut_->Processing().WaitProcessed();
      // The points already posted to the loop are taken before the end.
      bool drained = false;
      dispatcher_.Post([&drained] { drained = true; });
      dispatcher_.WaitPumping([&drained] { return drained; });
      saut_->SAUTDone();
      saut_.reset();
    }
  });
  Step(S, petException, "очистке файлового потока", false, [&] { recorder_.FreeTripFiles(); });
  Step(S, petException, "очистке интерфейса", false,
       [&] { Info(" Терминал " + DeviceName(Modes()) + " остановлен."); });
  Step(S, petException, "очистке объекта \"ИзоСтык\"", false, [&] { joints_.reset(); });
  Step(S, petException, "записи и закрытии протокола", false, [&] {
    journal_->DrawStopRecordInProtocol(Source, recordName);
    journal_->Close();
  });
  Step(S, petException, "отправке слова управления ХОСТ-машине", false, [&] { SendWordsOfManage(); });
  // The session closes after the stop record: without a route it moves the
  // empty route back to the start ordinate, which the record must not show.
  CloseTripSession();
  Step(S, petException, "сохранении протокола RTF", false, [&] { SaveRtfJournal(tripDir, recordPath); });
  rtfFile_.clear();
  Step(S, petException, "копировании ini-файла в каталог с поездкой", false, [&] {
    settings_->SaveModes();
    CopyIntoTrip(config_.IniFile.string());
  });
  Step(S, petException, "копировании файла калибровок в каталог с поездкой", false, [&] { CopyCalibrateFile(); });
  if (OnCaptureChanged) OnCaptureChanged(false);
  Notify([&](IEngineObserver& o) { o.OnCaptureStopped(Source); });
}

void TTerminalEngine::CopyIntoTrip(const std::string& File) {
  const std::string& dir = recorder_.TripDir();
  if (dir.empty() || !FileExists(File)) return;
  std::filesystem::copy_file(File, std::filesystem::path(dir) / ExtractFileName(File),
                             std::filesystem::copy_options::overwrite_existing);
}

void TTerminalEngine::CopyCalibrateFile() {
  if (calibr_ && !calibr_->CurrentFilename().empty()) CopyIntoTrip(calibr_->CalibrPath(calibr_->CurrentFilename()));
}

void TTerminalEngine::RestartMainProcess(std::uint8_t Source) {
  if (!capturing_) return;
  journal_->DrawStopRecordInProtocol(Source, recorder_.RecordFileName());
  settings_->LoadSettings();
  ApplyWagonSettings();
  ClearMeasureArrays(true);
  recorder_.StartTripFile(*frame_);
  recorder_.WriteSettingsBlock();
  Info(" Терминал " + DeviceName(Modes()) + " перезапущен.");
  journal_->DrawStartRecordInProtocol(recorder_.TripDir(), recorder_.RecordFileName());
  Notify([](IEngineObserver& o) { o.OnMeasurementRestarted(); });
}

void TTerminalEngine::TogglePause() {
  // While the car moves the operator's command changes nothing.
  if (autoPause_) manualPause_ = !manualPause_;
  pauseWay_ = wagon_->CurrentWay();
  if (capturing_) journal_->DrawPauseRecordInProtocol(autoPause_ != manualPause_ ? 1 : 0, recorder_.RecordFileName());
}

bool TTerminalEngine::IsRecordPaused() {
  const float way = wagon_->CurrentWay();
  const bool standing = way == pauseWay_;
  if (autoPause_ != standing) {
    autoPause_ = !autoPause_;
    if (!autoPause_) manualPause_ = false;
    if (capturing_)
      journal_->DrawPauseRecordInProtocol(autoPause_ != manualPause_ ? 1 : 0, recorder_.RecordFileName());
  }
  pauseWay_ = way;
  return autoPause_ != manualPause_;
}

// --- Frame loop ---------------------------------------------------------------

void TTerminalEngine::Tick(std::int64_t Now) {
  nowMs_ = Now;
  if (blockController_) blockController_->Tick(Now);
  if (timer5Due_ >= 0 && Now >= timer5Due_) {
    timer5Due_ = Now + kDataTimeoutMs;
    Status(kPanelData, "Данные не приняты!", true);
    if (capturing_ && blockCounter_ > 1)
      journal_->ExceptToProtocol(pesDataProcessing, petException, "ожидании данных",
                                 "Время ожидания данных превысило 3 сек.");
  }
}

void TTerminalEngine::NewDataBuffer() {
  if (!capturing_) return;
  ++blockCounter_;
  // The frames of the grace count after a send are not journalled; the
  // count is looked at before it is used up.
  const bool grace = echoGraceCount_ > 0;
  if (grace) --echoGraceCount_;
  if (blockCounter_ < 2) return;
  timer5Due_ = -1;
  const std::uint32_t reInf = frame_->dsp_data.dsp_save.ReInf[0];
  const std::uint32_t inf0 = host_ ? host_->WordOfManage().Inf_0 : reInf;
  if (reInf == inf0 || Modes().ShadowMode) {
    Status(kPanelData, "Данные приняты", false);
  } else {
    Status(kPanelData, "Не подтвержд. получение упр. слова!", true);
    if (!grace)
      journal_->ExceptToProtocol(
          pesDataProcessing, petException, "чтении ReInf",
          "БИВ не подвердил получение слова управления." +
              Format(TerminalFormat(), " Inf: %8u ReInf: %8u. Блок данных № %1D.", {inf0, reInf, blockCounter_}));
  }
  StartTimer5(nowMs_);
  ProcessDataBlock();
}

bool TTerminalEngine::CalcMovement() {
  try {
    const std::int32_t files = recorder_.TripFiles() ? recorder_.TripFiles()->FilesCount() : 1;
    wagon_->SetIndexes(files - 1, static_cast<std::int32_t>(blockCounter_));
    wagon_->PutData(*frame_);
  } catch (const std::exception& e) {
    throw Exception(std::string("Ошибка при вычислении пути и скорости: ") + e.what());
  }
  return (wagon_->Error().Bits & 1u) != 0;
}

void TTerminalEngine::ProcessDataBlock() {
  const auto P = pesDataProcessing;
  const auto E = petException;
  const t_dsp2term_save& dsp = frame_->dsp_data.dsp_save;
  const t_dsp2term_disp* disp = &frame_->dsp_data.dsp_disp;
  TDetectorOutputs out{&Sets(), route_.get(), collect_.get()};
  bool newCode = false;
  bool recorded = false;
  std::string label;
  collect_->SetFrameCounter(blockCounter_);

  Step(P, E, "датчика пути", false, [&] {
    if (CalcMovement()) RestartMainProcess(kStopPathJump);
  });
  if (Modes().ALSN && alsn_)
    Step(P, E, "АЛСН", false, [&] {
      alsn_->SetFrameCounter(blockCounter_);
      alsn_->AccumulateALSNOsc(disp);
      alsn_->ReadALSNFrequency(dsp);
      if (!alsn_->ReadALSNCode(dsp)) return;
      newCode = true;
      const std::int32_t files = recorder_.TripFiles() ? recorder_.TripFiles()->FilesCount() : 1;
      const TALSNPlace place{files - 1, static_cast<float>(wagon_->KPIRouteDistance()),
                             static_cast<float>(wagon_->KPIRouteOrdinate())};
      const std::uint8_t t = TractionIndex(Sets());
      const TALSNEvaluation ev = alsn_->EvaluateALSNCode(place, Sets().MinCurr[t], Sets().MaxCurr[t]);
      Notify([&](IEngineObserver& o) { o.OnALSNCode(*alsn_, ev); });
      PassALSNFindings(*alsn_, ev, out);
      collect_->CollectALSNResult();
      graphPointCount_ = alsn_->GraphLastIndex() + 1;
      if (ev.Fall) {
        FormatALSNFallNote(NoticeSink(1), ev.FallValue, ev.FallPoint.Ordinate);
        journal_->DrawALSNFall(ev.FallPoint.Ordinate, ev.FallValue);
      }
      if (ev.KPTChange) {
        alsn_->ShowKPTChangeBalloon(NoticeSink(1), place.Ordinate);
        const TKPTHistory& h = alsn_->KPTHistory();
        const int old = std::min<int>(Sets().NumExeptCyclKPT + 3, 12);
        journal_->DrawChangeKPT(place.Ordinate, h[old].KPT, h[0].KPT);
      }
    });
  if (Modes().ALS_EN && alsn_)
    Step(P, E, "АЛС-ЕН", false, [&] {
      if (alsn_->ReadALSENCode(dsp)) collect_->CollectALSENResult();
    });
  if ((Modes().ALSN || Modes().ALS_EN) && alsn_)
    Step(P, E, "отображении АЛСН, АЛС-ЕН", false, [&] { alsn_->AccumulateALSENOsc(disp); });
  if (Modes().TRC && tonal_)
    Step(P, E, "ТРЦ", false, [&] {
      tonal_->PutData(dsp, frame_->syn_data, frame_->geo_data);
      TLinkTRC chosen{};
      if (!tonalStep_->Pass(*tonal_, out, chosen)) return;
      // A КТСМ circuit found on a kind-2 terminal is announced on the car's
      // network at once (not held back until the next passed object).
      if (Modes().TypeWagon == kKindStenvar && chosen.KTSM && multicast_) {
        const tMCBuffer msg = MakeKTSMMessage(chosen, branches_->CurrentObject());
        multicast_->AddMessage(msg);
        multicast_->SetStartSending(true);
        journal_->AddSendMessageMulticast(chosen.Ordinate, msg);
      }
      ShowTRCBalloon(chosen, NoticeSink(2));
      journal_->DrawGenTRC(chosen.Ordinate, chosen.Params.Freq, chosen.Params.Modulation, chosen.Params.Freq_Real,
                             chosen.Params.Freq_Mod_Real, chosen.Params.Curr, chosen.KTSM);
    });
  if (Modes().IzS && joints_)
    Step(P, E, "УОИС", false, [&] {
      joints_->PutData(dsp, frame_->syn_data, frame_->geo_data);
      std::vector<TJointPoint> passed;
      PassJointFindings(*joints_, wagon_.get(), out, &passed);
      for (const TJointPoint& j : passed)
        journal_->DrawParametersJoint(j.JointCurr[0] >= 0, j.JointCurr[1] >= 0, j.Ordinate);
      if (!passed.empty()) Notify([&](IEngineObserver& o) { o.OnJoints(*joints_, passed); });
      if (joints_->ReadyChangeSOIS())
        journal_->ExceptToProtocol(P, E, "УОИС",
                                   joints_->ReadyDataSOIS() ? " Восстановлен приём данных от УОИС."
                                                            : " Прекратился приём данных от УОИС.");
    });
  if (Modes().SAUT && saut_) Step(P, E, "САУТ", false, [&] { saut_->ProcessSAUTFrame(*frame_); });
  {
    const bool paused = IsRecordPaused();
    collect_->SetRecordPaused(paused);
    if (!paused) {
      // A block that cannot be written (a full disk) is counted: the journal
      // names the first failure and, at the stop, how many blocks were lost.
      std::string stopText, startText;
      const bool saved = lostBlocks_ > 0 ? SaveBlockQuietly(label, stopText, startText)
                                         : Step(P, E, "сохранение блока с данными", false, [&] {
                                             SaveBlock(label, stopText, startText);
                                           });
      if (saved) {
        recorded = true;
        ++recordedBlocks_;
        Step(P, E, "сохранение блока с данными", false, [&] {
          journal_->DrawPause(stopText, startText);
          WriteRawSAUTBlock();
        });
      } else {
        ++lostBlocks_;
      }
    }
  }
  // The last letter of the place is the Latin e, as the journal always had it.
  Step(P, E, "работe с ПДВ", false, [&] { PollButtonBoxStep(); });
  Step(P, E, "сохранении в базу данных", false, [&] {
    // The results of the objects passed name the recording file that holds them.
    collect_->BlockResultsParams().RawFileName = recorder_.RecordFileName();
    if (Modes().SelectRoute != 0 || branches_->EmptyRouteActive()) TravelStep();
  });

  double ordinate = 0;
  try {
    ordinate = wagon_->RouteOrdinate();
  } catch (...) {
  }
  TFrameContext ctx{*frame_, blockCounter_, recorded, newCode, *wagon_, ordinate, wagon_->CurrentSpeed(),
                    alsn_.get(), tonal_.get(), joints_.get(), saut_ ? &saut_->Processing() : nullptr,
                    findings_.get(), Sets(), Modes(), label};
  Notify([&](IEngineObserver& o) { o.OnFrame(ctx); });
  collect_->ClearFrameEvents();
}

void TTerminalEngine::Close() {
  if (closed_) return;
  closed_ = true;
  StopCapture(kStopClose);
  // Every thread ends before anything it could call into is freed.
  host_.reset();
  multicast_.reset();
  StopDevices();
  if (blockController_) {
    // The block's last answers (a stop of its program) reach the memo.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    dispatcher_.WaitPumping(
        [&] { return !blockController_->Busy() || std::chrono::steady_clock::now() > end; });
    blockController_.reset();
  }
  // The calibration session ends before the settings are written, so the
  // settings keep the name of the dated file.
  if (calibr_) {
    try {
      calibr_->ReSave();
      Modes().CalibrFileName = calibr_->CurrentFilename();
    } catch (const std::exception& e) {
      journal_->ExceptToProtocol(pesOption, petException, "сохранении файла калибровок", e.what());
    }
  }
  settings_->SaveSettings();
}

}  // namespace orb
