// The terminal engine's making and ending: the parts wired together at
// construction, the devices started, the observers, the status and
// information lines, the guarded steps, and the close.
#include "terminal/core/term_engine.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "database/engine_errors.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "processing/altitude.h"
#include "processing/branch_drawer_route.h"
#include "processing/data_to_base.h"
#include "processing/detector_findings.h"
#include "processing/alsn.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"
#include "terminal/core/term_servsys.h"

namespace orb {

namespace {

// The SAUT processing's point messages through the link to the measuring
// computer; nothing while there is no link.
class THostSAUTStream final : public ISAUTHostStream {
 public:
  // Takes the owning pointer by reference, not the link itself: the engine builds this object
  // while host_ is still null, and each call then sees whichever link exists at that moment. The
  // referred pointer must outlive this object.
  explicit THostSAUTStream(const std::unique_ptr<TMainHOSTThd>& Host) : host_(Host) {}
  void BeginStream(std::uint32_t Sig) override {
    if (host_) host_->BeginStream(Sig);
  }
  void WriteStream(const void* Buf, int Count) override {
    if (host_) host_->WriteStream(Buf, Count);
  }
  void EndStream() override {
    if (host_) host_->EndStream();
  }

 private:
  const std::unique_ptr<TMainHOSTThd>& host_;
};

}  // namespace

namespace {

// Rethrows the stored exception to reach its type, since an exception_ptr cannot be inspected
// directly. The pointer must not be null. Something thrown that is not a std::exception gets the
// fixed text.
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

// The order of construction matters: settings and journal first, then the parts built on them,
// each made before the ones that take it by pointer or reference. Most hooks capture this and read
// the members when called, so they may name parts that are made further down.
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
  // Loading the settings can already write journal lines, when drawer_ is still null, so the check
  // on drawer_ comes first. Without a branch the ordinate is 0, and an exception also gives 0, so
  // that noting one failure does not raise another.
  journal_->Ordinate = [this] {
    try {
      return drawer_ && drawer_->Branch() ? wagon_->RouteOrdinate() : 0.0;
    } catch (...) {
      return 0.0;
    }
  };
  // What reading the settings mends is journalled when it is found; the
  // journal file of each trip gets those lines as well.
  settings_->OnExcept = [this, sink = journal_->ExceptSink()](TProtocolExceptSource PES, TProtocolExceptType PET,
                                                             const std::string& Where, const std::string& What) {
    // Taken before the sink writes, the count is the index the new line will get: with 5 lines in
    // the journal, 5 is stored and the sixth line is the notice.
    settingsNotices_.push_back(journal_->Lines().size());
    sink(PES, PET, Where, What);
  };
  // Nothing is opened here. The devices keep a reference to the modes, so they see the values
  // loaded below although they are made before the loading.
  devices_ = std::make_unique<TTerminalDevices>(
      dispatcher_, *journal_, Modes(),
      TTerminalDevices::TBoxCommands{.GoToNearestKM = [this] { GoToNearestKM(); }, .MarkBound = [this] { MarkBound(); }});
  journal_->OnWarning = [this](const std::string& text) { prompts_.ShowWarning(" " + DeviceName(Modes()), text); };
  // Must stay behind the journal's hooks and OnExcept, and ahead of the parts below, which take
  // their values from the loaded Sets and Modes.
  settings_->LoadSettings();
  // The install root's data folder is made as an installer would make it.
  if (Modes().PathDataFiles == DefaultModes(config_.InstallRoot).PathDataFiles)
    ForceDirectories(Modes().PathDataFiles);

  // A failure here does not stop the engine. When the folder cannot be made, calibr_ stays null,
  // so code that uses it has to test it first, as Close does.
  try {
    calibr_ = std::make_unique<TORBCalibr>((config_.InstallRoot / "CALIBRATE").string());
    calibr_->Clock = [this] { return CurrentTime(); };
    calibr_->OnOutOfRange = [this](const std::string& Row) {
      journal_->ExceptToProtocol(pesOption, petException, "чтении файла калибровок",
                                 "При чтении файла калибровок " + Row + " оказался вне допуска");
    };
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
  deps.LockFolder = config_.InstallRoot / "run";  // the lock of this install root
  routeChoice_ = std::make_unique<TRouteChoice>(Sets(), Modes(), *branches_, *drawer_, prompts_, std::move(deps));
  routeChoice_->ExeDir = config_.ExeDir;
  routeChoice_->OnCreateEmptyRoute = [this] { SelectNoRoute(0); };
  routeChoice_->OnRouteLoaded = [this](bool ready) {
    if (ready) ResetStartOrdinate();
  };
  routeChoice_->OnDataBaseOpened = [this](const std::string& name, int version) {
    journal_->AddVersionsBDInProtocol(version, name);
  };
  // The database engine's own texts of the failures the operator is told
  // (with their reason, in a box): a server that does not answer or a wait
  // the operator ended is the operator's situation, not the program's fault,
  // so the journal keeps the line and no one is asked to tell the developers.
  SetEngineErrorLog([this](const std::string& line) { journal_->DataBaseEngineNote(line); });
  routeChoice_->OnSaveModes = [this] { settings_->SaveModes(); };
  // The sign of the jump supplies the direction: a jump of -0.2 is passed on as backward with the
  // value -0.2, and a jump of 0 counts as forward.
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
  // The height factors are worked out first, because the tonal detector and the SAUT processing
  // are then given the results from the settings.
  tripParams_->OnAltitudesChanged = [this] {
    CalcAltitudeCoeffs(Modes().SourceSignalSO, Sets().TypeAntenna, Sets().Altitude);
    ApplyTRCKoeffs(tonal_.get(), Sets());
    ApplySAUTSettings();
  };
  tripParams_->OnWorkChannelChanged = [this] {
    ApplySAUTSettings();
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
  // The setting is changed before the word is sent, since the synchroniser's word carries the
  // resolution; the other way round the block would be sent the old one.
  wagon_->OnChangeResolutionDMP = [this](TResolutionDMP r, float v) {
    Sets().ResolutionDMP = r;
    SendSynchroniserWord();
    journal_->ChangeResolutionDMPToProtocol(r, v);
  };
  ApplyWagonSettings();
  saut_ = std::make_unique<TSAUT>(Sets(), Modes());
  saut_->SetRailWagon(wagon_.get());
  sautStream_ = std::make_unique<THostSAUTStream>(host_);
  saut_->SetHostStream(sautStream_.get());
  saut_->ProgramDir = config_.ExeDir;
  saut_->Clock = [this] { return CurrentTime(); };
  // A point file names the recording file that holds its frames.
  saut_->RecordingInfo = [this] {
    return TSAUTRecordingInfo{0, recorder_.RecordFileName(), recorder_.RecordFileExt()};
  };

  // The collector keeps working on findings_, so findings_ is made first; its earlier place among
  // the members also means it is freed after the collector.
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
  // Evaluated at each request, so a recording gets the settings and the start ordinate of that
  // moment, not those of the engine's construction.
  recorder_.Settings = [this] {
    TTripRecordSettings r = TripRecordSettingsFrom(Sets(), Modes(), config_.ExeDir);
    r.TermVers = OwnFileVersion();
    r.StartOrdinate = wagon_->StartOrdinate();
    return r;
  };
  // The pulse number, the start ordinate and the road resolution come from the position model, the
  // other values from the settings and modes. The two-dimensional tables are copied as flat runs
  // of 6 and 16 numbers, so source and target must agree in size and element order; a change to
  // either array has to be followed here.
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
  // The log hook is set through a free function and captures this, so it must be cleared before
  // the journal it writes to is freed.
  SetEngineErrorLog(nullptr);
  // An exception leaving a destructor would end the program, so whatever Close raises is dropped
  // here. After an earlier Close this call does nothing.
  try {
    Close();
  } catch (...) {
  }
}

// Null and repeated observers are ignored, so one observer is told once per event. The engine does
// not own them: an observer has to unsubscribe before it is destroyed.
void TTerminalEngine::Subscribe(IEngineObserver* Observer) {
  if (Observer && std::find(observers_.begin(), observers_.end(), Observer) == observers_.end())
    observers_.push_back(Observer);
}

void TTerminalEngine::Unsubscribe(IEngineObserver* Observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), Observer), observers_.end());
}

// Runs over a copy of the list, so an observer may subscribe or unsubscribe from inside its
// callback. One removed during the round is still called in it and must live until the round ends.
// A failing observer is journalled and the next ones still get their turn.
void TTerminalEngine::Notify(const std::function<void(IEngineObserver&)>& Fn) {
  for (IEngineObserver* o : std::vector<IEngineObserver*>(observers_)) {
    try {
      Fn(*o);
    } catch (const std::exception& e) {
      journal_->ExceptToProtocol(pesDataProcessing, petException, "отображении данных", e.what());
    }
  }
}

// An empty sink means that no notices are wanted. The balloon setting is read when the sink is
// made, so a later change counts from the next sink on.
TNoticeSink TTerminalEngine::NoticeSink(int Sheet) {
  if (!OnNotice || !Modes().ShowBalloons) return {};
  return [this, Sheet](const TNotice& n) { OnNotice(n, Sheet); };
}

void TTerminalEngine::Status(int Panel, const std::string& Text, bool Red) {
  if (OnStatus) OnStatus(Panel, Text, Red);
}

void TTerminalEngine::Info(const std::string& Line, bool Replace) {
  // With an empty memo there is no last line to replace, so the line is appended even when Replace
  // is set.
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
    // Only the text travels on: the caller of a critical step catches an Exception, whatever type
    // was thrown in Body. A non-critical failure shows only in the false result.
    if (Critical) throw Exception(msg);
    return false;
  }
}

void TTerminalEngine::StartDevices(const std::string& ButtonBoxDevice, int ServSysPort) {
  // A repeated start first ends the old server, because its queries go through servSysHost_, which
  // is replaced below.
  devices_->Stop();
  TTermServSysHost::TLive live;
  // The detectors are looked up anew at each query, since the pointers can change between queries.
  // The SAUT object exists from construction on, so its initialised state, not its pointer, tells
  // whether it can be offered.
  live.ALSN = [this] { return alsn_.get(); };
  live.Tonal = [this] { return tonal_.get(); };
  live.SAUT = [this] { return saut_->Processing().Initialized() ? saut_.get() : nullptr; };
  live.Applied = [this](TServSysMeasurement m) {
    switch (m) {
      case ssmALSN: settings_->SaveALSNKoefs(); break;
      case ssmALS_EN: settings_->SaveALSENKoefs(); break;
      case ssmTRC:
      case ssmSAUT: settings_->SaveSets(); break;
      default:
        CopyIntoTrip(config_.IniFile.string());
        CopyCalibrateFile();
    }
  };
  servSysHost_ = std::make_unique<TTermServSysHost>(*this, std::move(live));
  TServSysSettings ss = ServSysSettingsFrom(Modes());
  if (ServSysPort >= 0) ss.Port = ServSysPort;
  devices_->Start(ButtonBoxSettingsFrom(Sets(), Modes()), ButtonBoxDevice, ss,
                  [this](TRawFrame& frame) { servSysHost_->Query(frame); });
  // Has to follow Start: when port 0 was asked for, the port really taken is known only from the
  // running server.
  KeepAddressInUse();
}

void TTerminalEngine::KeepAddressInUse() {
  if (host_) {
    Modes().IP = host_->IP();
    Modes().Port = host_->Port();
  }
  if (TServSysThread* servSys = devices_->ServSys()) Modes().PortSS = servSys->Port();
}

void TTerminalEngine::PathJump(int Kind, std::int64_t BeginCount, std::int64_t EndCount, float Jump) {
  journal_->JampDistToProtocol(static_cast<std::uint8_t>(Kind), BeginCount, EndCount, Jump);
  Notify([&](IEngineObserver& o) { o.OnPathJump(Kind, BeginCount, EndCount); });
}

void TTerminalEngine::ApplyWagonSettings() { ApplySettingsToWagon(*wagon_, Sets(), Modes()); }

void TTerminalEngine::Close() {
  if (closed_) return;
  // Set before the work begins, so that a call arriving while the loop is pumped below, or the
  // destructor after a failed close, does not run it again.
  closed_ = true;
  // Comes before the link is ended, because stopping a capture still sends control words to the
  // measuring computer.
  StopCapture(kStopClose);
  // Every thread ends before anything it could call into is freed.
  DisconnectHost();
  multicast_.reset();
  devices_->Stop();
  if (blockController_) {
    // The block's last answers (a stop of its program) reach the memo.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The answers are taken on this loop thread, so a plain blocking wait would never see them
    // arrive. The wait ends when the controller is idle or after 5 seconds, whichever comes first;
    // the steady clock keeps that limit independent of changes to the computer's time.
    dispatcher_.WaitPumping(
        [&] { return !blockController_->Busy() || std::chrono::steady_clock::now() > end; });
    blockController_.reset();
  }
  // The calibration session ends before the settings are written, so the
  // settings keep the name of the dated file.
  if (calibr_) {
    // If the renaming fails, the assignment is skipped and the modes keep their previous file
    // name; the failure is journalled and the settings are still written.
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
