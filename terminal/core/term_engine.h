// The terminal engine: everything the terminal's main window does, without
// widgets. It owns the settings, the journal, the link to the measuring
// computer, the position model and the detectors, the trip recording and the
// route travel, and runs them on one loop thread (the program's main
// thread; a test's or the headless driver's own thread).
//
// Ports: the dispatcher (link threads hand frames and states to the loop
// thread), the prompts (questions and warnings to the operator), a clock
// (local time) and observers (IEngineObserver) for the models of windows and
// tabs. Timers are driven by Tick(now): the program calls it from a timer,
// tests with virtual time.
//
// Frames: the link thread hands each complete frame over inside a
// synchronised call; the engine swaps the buffer pointer with its own (no
// copy) and posts the processing of the frame to the loop. The link thread
// waits for the next hand-over until the loop has taken the call, so frames
// are processed once, in order.
//
// A capture: StartCapture makes the trip directory and the first recording
// file, opens the journal file, sends the control words and starts the
// route travel; every frame then runs the processing steps in a fixed order,
// each failure journalled on its own; StopCapture closes everything and
// copies the settings file and the journal into the trip directory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "links/commport.h"
#include "links/host_thread.h"
#include "links/multicast.h"
#include "links/orb_file_writer.h"
#include "links/svc_conn.h"
#include "platform/datetime.h"
#include "platform/dispatcher.h"
#include "platform/prompts.h"
#include "processing/notice.h"
#include "terminal/core/engine_observer.h"
#include "terminal/core/term_block.h"
#include "terminal/core/term_calibr.h"
#include "terminal/core/term_devices.h"
#include "terminal/core/term_journal.h"
#include "terminal/core/term_route.h"
#include "terminal/core/term_trip_params.h"
#include "terminal/core/term_settings.h"

namespace orb {

class TORBBranches;
class TRailObject;
struct TBlockResultsParams;
struct TRouteItemParams;
class TORBBranchDrawer;
class TBranchDrawerRoute;
class TDataToBase;
class TTonalFindingsStep;
class TSAUT;
class TTermServSysHost;

// Where the engine's files are.
struct TEngineConfig {
  std::filesystem::path IniFile;      // orbrecorder.ini
  std::filesystem::path InstallRoot;  // defaults of the data and database paths
  std::string ProgramPath;            // the program file (journal, copies)
  std::string ExeDir;                 // the program's directory
};

// Sources of a stop (the journal's stop reasons).
inline constexpr std::uint8_t kStopPathJump = 1;
inline constexpr std::uint8_t kStopOperator = 4;
inline constexpr std::uint8_t kStopRouteEnd = 5;
inline constexpr std::uint8_t kStopLinkBroken = 6;
inline constexpr std::uint8_t kStopClose = 7;
inline constexpr std::uint8_t kStopCritical = 8;

// The data time-out (Timer5), ms.
inline constexpr std::int64_t kDataTimeoutMs = 3000;

// Status-bar panels.
inline constexpr int kPanelLink = 3;
inline constexpr int kPanelData = 4;

// The link panel's text of a state of the frames' link.
std::string LinkPanelText(TConnState State);

class TTerminalEngine {
 public:
  TTerminalEngine(TEngineConfig Config, IDispatcher& Dispatcher, IUserPrompts& Prompts);
  ~TTerminalEngine();
  TTerminalEngine(const TTerminalEngine&) = delete;
  TTerminalEngine& operator=(const TTerminalEngine&) = delete;

  // --- Ports to the window (all optional).
  // A status-bar panel's text; Red for warnings.
  std::function<void(int Panel, const std::string& Text, bool Red)> OnStatus;
  // A new line of the information memo (mInfo); Replace: instead of the last.
  std::function<void(const std::string& Line, bool Replace)> OnInfo;
  // Capturing changed (start/stop look of the window).
  std::function<void(bool Capturing)> OnCaptureChanged;
  // A notice for the operator (tray balloon) of the frame loop: a КПТ
  // change or an ALSN fall (Sheet 1, the ALS page) or a track circuit found
  // (Sheet 2, the ТРЦ page); the window leaves it out while that page is in
  // front. Only when the settings show balloons.
  std::function<void(const TNotice& Notice, int Sheet)> OnNotice;
  // The warning of a link break during a capture (Show true, with its
  // caption and text); it stays until the operator closes it with OK, also
  // when the link is back at once. Unset: the warning goes to the prompts.
  std::function<void(bool Show, const std::string& Caption, const std::string& Text)> OnLinkWarning;
  // The computer's clock (Now by default).
  std::function<TDateTime()> Clock;
  // The terminal's time, of the journal, the trip's files, its session and
  // its results: the computer's clock, ahead of it by as much as a
  // capture's frames (0,448 s each from its start) ran ahead of it (frames
  // that come faster than the block measures them: the simulator at full
  // speed); the lead holds until the next start.
  TDateTime CurrentTime() const;

  void Subscribe(IEngineObserver* Observer);
  void Unsubscribe(IEngineObserver* Observer);

  TSettingsFile& Settings() { return *settings_; }
  TSets& Sets() { return settings_->Sets; }
  TModes& Modes() { return settings_->Modes; }
  TProtocol& Journal() { return *journal_; }
  const std::vector<std::string>& InfoLines() const { return info_; }
  // A line for the information memo (the tabs' reports).
  void AddInfo(const std::string& Line) { Info(Line); }
  TRailWagon& Wagon() { return *wagon_; }
  TORBBranches& Branches() { return *branches_; }
  TORBBranchDrawer& Drawer() { return *drawer_; }
  TTripRecorder& Recorder() { return recorder_; }
  TDataBlockToBase& Findings() { return *findings_; }
  // The calibration history (null when its folder could not be made).
  TORBCalibr* Calibration() { return calibr_.get(); }

  // --- Link.
  // Starts the link to the measuring computer (the settings' IP and Port
  // unless given). The link's address holds as long as the link does: the
  // settings file read again at a start (or a new recording file) keeps it
  // in Modes, so the status line and the journal show it.
  void ConnectHost(const std::string& IP = {}, std::uint16_t Port = 0);
  void DisconnectHost();
  TMainHOSTThd* Host() const { return host_.get(); }
  TConnState LinkState() const { return linkState_; }
  // The link thread's callbacks (called on the loop thread).
  void OnHostDataReady(p_host2term& InBuf);
  void OnHostConnectionState(TConnState Status);

  // --- Measuring block.
  // Points the remote control at the block (the settings' IP unless given)
  // and starts its initialisation and ping. Block: a stand-in for tests
  // (null: the links' remote control).
  void InitBlock(const std::string& IP = {}, std::uint16_t MsgPort = 3002, std::uint16_t StmPort = 4005,
                 IBlockControl* Block = nullptr);
  TBlockController* BlockController() { return blockController_.get(); }
  // The remote commands run on the block controller's worker, their answers
  // taken on the loop (set before InitBlock); off: they run inline.
  void SetBlockCommandsOnWorker(bool On) { blockOnWorker_ = On; }

  // --- Devices (made once, after the window or the driver exists).
  // The push-button box when the settings use it (UsedPDV): its port is
  // "COM" + the settings' number, or ButtonBoxDevice when given (a device
  // path); and the service-system server on the settings' PortSS, or on
  // ServSysPort when it is 0 or more (0: any free port). A device that
  // cannot be had is journalled; the terminal goes on without it. A box
  // device given is in use for this run whatever the settings say (UsedPDV
  // is neither changed nor written), and the server's port is the one in
  // Modes; both hold over the settings file's re-reading.
  void StartDevices(const std::string& ButtonBoxDevice = {}, int ServSysPort = -1);
  // The box is polled: the settings use it, or a device was given.
  bool ButtonBoxInUse() const { return devices_->ButtonBoxInUse(); }
  // Null when not in use, not opened, or dropped after a failure.
  c_CommPort* ButtonBox() const { return devices_->ButtonBox(); }
  // Null when the server could not start.
  TServSysThread* ServSys() const { return devices_->ServSys(); }

  // --- Route.
  // No route: an empty route from the ordinate, 10000 km in the direction of
  // motion (SelectRoute 0).
  void SelectNoRoute(float StartOrdinate);
  // A route from a route file ("*.orbrt"), as route source 1.
  void SelectRouteFile(const std::string& FileName);
  // The operator's choice of the route source (none, database, continue a
  // trip) with its fallbacks; the source that holds.
  std::uint8_t SelectRouteSource(std::uint8_t Source);
  // The route list, filter, scale and texts of the route choice.
  TRouteChoice& RouteChoice() { return *routeChoice_; }
  // The chosen route source has its route: always without a route; with a
  // route from the database or a continued trip, while the catalogue holds
  // that route (a filter that leaves the list empty leaves none). A start
  // without it is refused.
  bool RouteChosen() const;
  // Why a start is refused now (empty: it is not): no route of the chosen
  // source, or a continued trip whose route was travelled to its end.
  std::string StartRefusal() const;

  // --- Route travel: the operator's corrections and marks.
  // The ordinate dialog's OK: the ordinate put into a sector of the route
  // (-1: the current one); before a trip without route the empty route
  // starts there.
  void SetOrdinate(double Ordinate, int SectorIndex = -1);
  // Ctrl+Enter: the ordinate goes to the nearest kilometre post.
  void GoToNearestKM();
  // Ctrl+Space: a joint when a station is awaited, else a signal point.
  void MarkBound();
  // The mark button's hint: what it marks now (a joint or a signal point).
  std::string MarkButtonHint() const;
  // The event messages of a kind-2 terminal: the sending thread (made at
  // the first activation and at a capture start when missing) and the
  // test button.
  void StartMulticast();
  void SendTestMulticast();
  // The address of the interface the event messages go out on; empty (the
  // default): the system's choice.
  void SetMulticastInterface(std::string Address) { multicastInterface_ = std::move(Address); }
  tMCThread* Multicast() const { return multicast_.get(); }
  // Where a screenshot goes: "<recording or ORB_ScreenShot>[ - <ordinate>
  // км.].png" in the trip directory (else the program's DataFiles), the
  // first free name.
  std::string ScreenshotFileName(const std::string& OrdinateText) const;

  // --- Trip parameters of the main sheet.
  TTripParameters& TripParameters() { return *tripParams_; }

  // --- Calibration.
  // The calibration dialog ended with OK: the table's coefficients into the
  // settings, to the tonal detector and the block; journalled and copied
  // into the trip.
  void CalibrationAccepted();
  // The calibration dialog opens: the calibration file current now and the
  // temporary file as it is are kept for a cancel.
  void CalibrationOpened();
  // The dialog ended with Cancel (or its close command), after its settings
  // went back to the opening's: the settings are written, the temporary file
  // is put back as it was at the opening (a cancelled correction never
  // becomes a calibration file of its own, nor the current one at the next
  // start), the kept file is current again and its coefficients reach the
  // settings and the block.
  void CalibrationCancelled();
  // The settings' coefficients (all, or one cell) into the calibration
  // table from a source (the service system's or the operator's).
  void GetNewCalibrate(TCalibrateSource Source);
  void GetNewCalibrate(TCalibrateSource Source, std::uint8_t Channel, std::uint8_t Index);
  // The calibration table's current file into the settings' coefficients
  // ("Применить" of a calibration file, the calibration dialog's cancel).
  void SetNewCalibrate();
  // A trip parameter changed (locomotive, train, offset, heights): the
  // position model takes the settings and, while capturing, the recording's
  // headers are written again.
  void UpdateRecordHeaders();
  // The collection of results (numbers of each kind, block results).
  const TDataToBase& ResultsCollector() const { return *collect_; }
  // The block results completed in this capture: the route objects passed;
  // on a trip without route the one result of the whole trip, at the stop.
  struct TPassedItem {
    std::string ObjectName;
    std::string ResultsFile;
    // What its block result holds.
    int ALSN = 0, ALSEN = 0, TonalCircuits = 0, Joints = 0, SAUT = 0, KPTChanges = 0, ALSNFalls = 0;
  };
  const std::vector<TPassedItem>& PassedItems() const { return passed_; }
  // --- Route displays.
  // The ALSN frequency or the traction changed (the frequency dialog, the
  // service system, the route): the tabs show the settings again (the ALS
  // tab's limit lines).
  std::function<void()> OnRouteSettingsChanged;

  // --- Capture.
  bool Capturing() const { return capturing_; }
  // The start (button or F12); false when the start was aborted.
  bool StartCapture();
  void StopCapture(std::uint8_t Source);
  // A new recording file in the same trip (path jump).
  void RestartMainProcess(std::uint8_t Source);
  // The operator's pause command (only while the car stands).
  void TogglePause();
  // The recording pauses while the car stands, the operator's command turning
  // that round (RecordPaused); IsRecordPaused, once a frame, first takes the
  // car's movement since the last frame.
  bool IsRecordPaused();
  bool RecordPaused() const { return autoPause_ != manualPause_; }
  bool AutoPause() const { return autoPause_; }
  bool ManualPause() const { return manualPause_; }
  std::int64_t BlockCounter() const { return blockCounter_; }
  std::int64_t GraphPointCount() const { return graphPointCount_; }
  std::int64_t RecordedBlocks() const { return recordedBlocks_; }
  // Blocks of the capture that could not be written (a full disk).
  std::int64_t LostBlocks() const { return lostBlocks_; }
  std::uint8_t EchoGraceCount() const { return echoGraceCount_; }
  const std::string& TripDir() const { return recorder_.TripDir(); }

  // --- Frame loop.
  // The frame the engine holds (the newest complete one).
  const t_host2term& Frame() const { return *frame_; }
  // Processes the held frame as a new frame of the link.
  void NewDataBuffer();
  // Timers: call with the loop's time (ms, monotonic).
  void Tick(std::int64_t NowMs);

  // Program close: stops the capture (source 7), ends the link and writes
  // the settings file.
  void Close();

  // The synchroniser's control word (ДМП resolution, drawing by time) now.
  void SendSynchroniserWord();
  // The joint receiver's mode word into the control words (sent with them).
  void SetJointsModeWord();
  // Send the control words now (they are also sent at each start and stop).
  void SendWordsOfManage();

  // --- After a dialog ended with OK.
  // Options (Before: the settings before the dialog): the position model and
  // the measuring computer take the settings, the general settings and the
  // modes are written, an offset change reaches the running recording, the
  // journal notes the settings and the settings file is copied into the trip.
  void AfterOptions(const TSets& Before);
  // The wheel diameter (the path-code step on kinds 2 and 100) of the
  // settings: journalled when it differs from the value the capture knew.
  void JournalWheelChange();
  // A new ALSN carrier (frequency dialog, service system, route): the
  // control words are sent, the general settings written and the tabs told
  // (OnRouteSettingsChanged).
  void AfterChangeFreqALSN();
  // The SAUT tracking length of the settings to the running SAUT
  // processing; the modes are written.
  void ApplyTrackingLengthSAUT();
  // The SAUT coefficients of the working channel and the antenna height
  // factors of the settings to the running SAUT processing (after the
  // options, a SAUT calibration, the working channel or the antenna heights
  // changed); nothing while SAUT is not measured.
  void ApplySAUTSettings();
  // The SAUT processing: made with the engine, running from the start of a
  // capture that measures SAUT to its stop; its point files and their list
  // stay for paging until the next start.
  TSAUT& Saut() { return *saut_; }

 private:
  // Writes the frame's block to the recording; SaveBlockQuietly: false on failure, nothing journalled.
  void SaveBlock(std::string& Label, std::string& StopText, std::string& StartText);
  bool SaveBlockQuietly(std::string& Label, std::string& StopText, std::string& StartText);
  // The journal's rich-text copy in the trip directory (written as the
  // capture goes and at its stop); empty: the current trip and recording.
  void SaveRtfJournal(const std::string& TripDir = {}, const std::string& RecordPath = {});
  void Status(int Panel, const std::string& Text, bool Red);
  void Info(const std::string& Line, bool Replace = false);
  // One guarded step: a failure is journalled (PES, PET, Place) and, for a
  // critical step, raised again.
  bool Step(TProtocolExceptSource PES, TProtocolExceptType PET, const char* Place, bool Critical,
            const std::function<void()>& Body);
  void ProcessDataBlock();
  bool CalcMovement();
  void TravelStep();
  void CompleteRouteItems();
  // Opens the block result of the stretch now under way (from Distance when
  // above 0, else from its object's begin): it names the recording file and
  // the ordinate it begins at, so that a trip stopped on it shows where its
  // data lie.
  void BeginStretchResults(float Distance);
  // The capture's session: made at the start, saved at the stop.
  void OpenTripSession();
  void CloseTripSession();
  void ResetStartOrdinate();
  void SetStartOrdinate(float Jump);
  void OnRouteOrdinJump(bool WithCorrection, bool Backward, float JumpValue);
  bool WaitsForStation() const;
  // The route's catalogue and drawer events (term_route_events.cpp).
  void BindRouteEvents();
  void CatalogueObjectChanged();
  void RoutePositionChanged();
  void RouteAxisOrdinChanged();
  void RouteTractionChanged(std::int16_t OldTraction, std::int16_t NewTraction);
  // Block results of passed route items (term_route_results.cpp).
  void ProcessRouteItemResults(const TRouteItemParams& Item);
  void CorrectResultDistances(const TRouteItemParams& Passed, const TRouteItemParams& Current, int& Actual);
  bool SplitStationByBound(const TRouteItemParams& Passed, TRouteItemParams& Current, bool First, int SplitPos,
                           int Actual, int& StationNumber, int& Take);
  std::int16_t FullMeasure(const TRailObject& Object, const TBlockResultsParams& P, bool First, bool Last);
  void CloseEmptyRouteResults();
  void StartRouteTravel();
  void FillMulticastMessage(const TRouteItemParams& Item);
  void AbortStart(const std::string& Message);
  // A measurement whose start failed is switched off for good: the modes
  // are written and the window shows it unchecked.
  void SwitchModeOff(bool& Mode);
  void FreeCaptureObjects();
  void ClearMeasureArrays(bool Restart);
  void ApplyWagonSettings();
  void StartJournalFile(std::size_t FirstLine);
  void CopyIntoTrip(const std::string& File);
  void CopyCalibrateFile();
  void StartTimer5(std::int64_t NowMs) { timer5Due_ = NowMs + kDataTimeoutMs; }
  std::int64_t NowMs() const { return nowMs_; }
  TDateTime ComputerTime() const { return Clock ? Clock() : Now(); }
  void Notify(const std::function<void(IEngineObserver&)>& Fn);
  TNoticeSink NoticeSink(int Sheet);
  // The raw SAUT files of a capture (made at its start, one block per
  // recorded frame).
  void CreateRawSAUTFiles();
  void WriteRawSAUTBlock();
  // After the settings file was read again: the link's address, the service
  // system's port and the box given to StartDevices back into Modes.
  void KeepAddressInUse();
  // A path jump of the position model (Kind 1 the route, 2 the ДМП sensor).
  void PathJump(int Kind, std::int64_t BeginCount, std::int64_t EndCount, float Jump);

  TEngineConfig config_;
  IDispatcher& dispatcher_;
  IUserPrompts& prompts_;
  std::unique_ptr<TSettingsFile> settings_;
  std::unique_ptr<TProtocol> journal_;
  std::unique_ptr<TORBCalibr> calibr_;
  // The calibration session's opening state (CalibrationOpened).
  std::string calibrOpenedFile_;
  TORBCalibr::TTempState calibrOpenedTemp_;
  double wheelJournalled_ = 0;  // the wheel value the capture's journal holds
  std::vector<IEngineObserver*> observers_;
  std::vector<std::string> info_;

  std::unique_ptr<TMainHOSTThd> host_;
  std::unique_ptr<TRemoteBlockControl> remote_;
  IBlockControl* block_ = nullptr;
  std::unique_ptr<TBlockController> blockController_;
  TConnState linkState_ = stConnect;
  bool linkDown_ = false;  // a break was reported and the link has not come back
  p_host2term frame_;

  std::unique_ptr<TORBBranches> branches_;
  std::unique_ptr<TORBBranchDrawer> drawer_;
  std::unique_ptr<TBranchDrawerRoute> route_;
  std::unique_ptr<TRouteChoice> routeChoice_;
  std::unique_ptr<TTripParameters> tripParams_;
  std::unique_ptr<TRailWagon> wagon_;
  std::unique_ptr<TALSNProcessing> alsn_;
  std::unique_ptr<TTonalDetector> tonal_;
  std::unique_ptr<TTonalFindingsStep> tonalStep_;
  std::unique_ptr<TJointDetector> joints_;
  // The SAUT points' messages to the measuring computer (kind-2 terminals),
  // before the SAUT processing that sends them.
  std::unique_ptr<ISAUTHostStream> sautStream_;
  std::unique_ptr<TSAUT> saut_;
  std::unique_ptr<TDataBlockToBase> findings_;
  std::unique_ptr<TDataToBase> collect_;
  TTripRecorder recorder_;
  std::vector<TPassedItem> passed_;
  std::unique_ptr<tMCThread> multicast_;
  std::unique_ptr<TTermServSysHost> servSysHost_;
  // The button box and the service-system server (ended before the host
  // their queries go to).
  std::unique_ptr<TTerminalDevices> devices_;
  std::string multicastInterface_;
  bool blockOnWorker_ = false;

  bool capturing_ = false;
  bool autoPause_ = true;
  bool manualPause_ = false;
  float pauseWay_ = 0;
  std::int64_t blockCounter_ = 0;
  // The trip the route's end stopped and where the car stood then.
  std::string routeEndTrip_;
  double routeEndDistance_ = 0;
  std::int64_t graphPointCount_ = 0;
  std::int64_t recordedBlocks_ = 0;
  std::int64_t lostBlocks_ = 0;
  std::string rtfFile_;  // the journal's rich-text copy of this capture, once named
  std::uint8_t echoGraceCount_ = 0;
  TDateTime captureStart_ = 0;
  // How far the last capture's frames ran ahead of the computer's clock (days).
  double framesLead_ = 0;
  std::int64_t nowMs_ = 0;
  std::int64_t timer5Due_ = -1;  // -1: disabled
  std::size_t journalHeaderLine_ = 0;
  std::vector<std::size_t> settingsNotices_;  // journal lines of the settings' mends
  // How the last block result ended: 0 whole, 1 partial, 2 after an
  // ordinate jump without correction, 3 a station part after such a jump.
  std::uint8_t partState_ = 0;
  bool closed_ = false;
};

}  // namespace orb
