// The terminal's main window without widgets: what the window shows and
// what its commands do, over the engine.
//
// The model subscribes to the engine and turns its events into the window's
// state: the five status panels, the information memo, the ordinate and
// speed labels, the ALSN light picture, the start and pause button looks,
// which sheets are shown, the captions of the terminal kind. The Qt form
// reads that state after each change (OnChanged) and forwards the
// operator's commands here: start/stop, pause, the block buttons, the
// activation of the window and its close.
//
//   TTermMainForm form(engine, prompts);
//   form.OnChanged = [&] { window.Refresh(); };
//   form.Activate(nowMs);              // the window became active
//   form.StartStop();                  // F12 / the start button
//   if (form.CloseQuery()) form.Close();
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "processing/notice.h"
#include "terminal/core/engine_observer.h"

namespace orb {

class TTerminalEngine;

// The pages of the main window, in their order.
enum class TTermSheet { Main, ALS, TRC, SAUT, Magnet, Joints, Spectrum, Markers, Protocol };
inline constexpr int kTermSheetCount = 9;
// The page titles (" Главная ", " АЛС ", ...).
const char* TermSheetTitle(TTermSheet Sheet);
// The page of a title (blanks around it do not count, nor words after the
// page's own: " Метки оператора" is the markers' page); false when none.
bool TermSheetOfTitle(const std::string& Title, TTermSheet& Sheet);

// What a terminal kind changes on the main window. The kind is tested only
// as below 2, equal to 2, above 1 and equal to 100: 0 acts as kind 1 and any
// other value as kind 3.
// The program's title: the application's, and the caption of the messages
// about failures that reach the event loop.
inline constexpr const char* kTerminalTitle = "Терминал ОРБ-АЛС";

struct TKindLook {
  bool WorkChannelFixed = false;  // channel "ПК1", its choice disabled
  bool AntennaHeights = false;    // the antenna-height panel
  bool Multicast = false;         // the multicast panel (kind 2)
  bool Magnetisation = false;     // kind 100: measurement choice and trip block hidden
  std::string OffsetCaption, OffsetHint;
  std::string StateCaption, RestartCaption, RebootCaption, PowerOffCaption, AddressCaption;
  // The window caption: the product's full name (ProductLine, as the About
  // box names it), for every kind but 100 followed by " (ОРБ)", then a blank
  // and the version.
  std::string Caption;
};
TKindLook KindLook(std::uint8_t TypeWagon, const std::string& Version);

// The ordinate caption by the notation (TModes::TypeOrdin).
std::string OrdinateCaption(std::int32_t TypeOrdin);

// The status-bar panels and their widths in pixels.
inline constexpr int kStatusPanelCount = 5;
inline constexpr std::array<int, kStatusPanelCount> kStatusPanelWidths = {225, 200, 150, 190, 150};

// ALSN light pictures: 0 white (no code), 1 red-yellow (КЖ), 2 yellow (Ж),
// 3 green (З), 4 dark (before the first code).
inline constexpr int kLightPictureCount = 5;
inline constexpr int kLightDark = 4;
// The picture of a decoded ALSN code; out-of-range indexes give 0.
int LightPictureOfCode(std::int32_t Code);

// The smallest size of the main window.
inline constexpr int kMainMinWidth = 1024;
inline constexpr int kMainMinHeight = 742;

// What the window does at close (the power-off question of the block).
enum class TCloseAction { Nothing, PowerOff, StopProgram, Cancel };
// The close policy: the question is asked only outside shadow mode, when the
// block is not this computer and the start button is enabled; Yes powers the
// block off, No stops its measuring program, Cancel keeps the program open.
// Asked: whether the question is put (Answer is only read then).
TCloseAction ClosePolicy(bool ShadowMode, bool BlockIsOwn, bool StartEnabled, TPromptResult Answer, bool& Asked);

// Where a screenshot of the window goes: the recording file's name without
// its extension (anywhere in the name), or "ORB_ScreenShot" before the first
// recording; then " - " + the ordinate text + " км." when an ordinate is
// shown; ".png". The folder is the trip directory of the current or last
// capture, else "DataFiles" in the program's directory. A taken name gets
// "(n)" before ".png".
std::string ScreenshotFileName(const std::string& RecordFileName, const std::string& RecordExt,
                               const std::string& OrdinateText, const std::string& TripDir,
                               const std::string& ExeDir);

struct TStatusPanel {
  std::string Text;
  bool Red = false;
};

class TTermMainForm : public IEngineObserver {
 public:
  TTermMainForm(TTerminalEngine& Engine, IUserPrompts& Prompts);
  ~TTermMainForm() override;
  TTermMainForm(const TTermMainForm&) = delete;
  TTermMainForm& operator=(const TTermMainForm&) = delete;

  // Something the window shows changed.
  std::function<void()> OnChanged;
  // A sheet is to be brought to the front (at a capture's start the ALS
  // sheet, for the magnetisation device its magnetic-field sheet; after a
  // stop the main sheet).
  std::function<void(TTermSheet Sheet)> OnActivateSheet;
  // A tray balloon of the journal (failures while capturing).
  std::function<void(const std::string& Title, const std::string& Text, bool Error)> OnBalloon;
  // The page in front (a TTermSheet as a number; -1 none).
  std::function<int()> ActiveSheet;
  // A notice for the operator through OnBalloon; left out while the page
  // Sheet (-1: none) is in front.
  void ShowNotice(const TNotice& Notice, int Sheet);
  // The block's remote-control ports (tests point them at a simulator).
  std::uint16_t BlockMsgPort = 3002;
  std::uint16_t BlockStmPort = 4005;
  // The block stand-in of tests (null: the engine's remote control).
  class IBlockControl* BlockStandIn = nullptr;
  // The pauses between block commands (200 ms, 2 s after a reboot); they
  // pass where the block's commands run (TBlockController::Pause), never
  // on the window's loop when the commands run on their worker. Tests make
  // them nothing.
  std::function<void(int Ms)> Wait;
  // The program's folder (screenshots before the first capture).
  std::string ProgramDir;
  // The measuring-channel question before a start, asked on the kinds below
  // 2 when no channel is chosen (after a stop): 0 for "ПК1", 1 for "ПК2".
  std::function<int()> AskWorkChannel;
  // The own-address check of the block's address (IsOwnAddress by default).
  std::function<bool(const std::string& IP)> IsOwnAddress;

  TTerminalEngine& Engine() { return engine_; }
  IUserPrompts& Prompts() { return prompts_; }
  const TKindLook& Kind() const { return kind_; }

  // --- Window life.
  // The window is shown: the link to the measuring computer starts.
  void Show();
  // The window became active: outside a capture the block's initialisation
  // and ping start again.
  void Activate(std::int64_t NowMs);
  // The loop's timer: the engine's timers and the button states.
  void Tick(std::int64_t NowMs);
  // The close question; false: the program stays open. While the block
  // answers a command the close waits for the answer (the window stays
  // responsive and WaitText says so); OnCloseReady then closes the window.
  bool CloseQuery();
  std::function<void()> OnCloseReady;
  // The end of the close (capture stopped, threads ended, settings written).
  void Close();
  // The desktop session ends: no question is asked. The block is powered off
  // only where closing could have offered it (not in shadow mode, not when
  // the block is this computer); the settings are written. BySignal: the
  // end of a signal, which waits on the block's answers only briefly.
  void SessionEnd(bool BySignal = false);

  // --- Commands.
  // The start: the block is ready and the chosen route source has its
  // route (the stop of a running capture always).
  bool StartEnabled() const;
  bool PauseEnabled() const { return startEnabled_; }
  // The start/stop button and F12: a stop while capturing, else a start.
  void StartStop();
  // A start (nothing while capturing).
  void Start();
  // The pause button and F10.
  void Pause();
  // The block buttons: restart of its program, reboot, power-off. The
  // reboot and the power-off of a block that is this computer ask first.
  void RestartBlock();
  // The reboot waits 2 s on the block's worker; the next Tick after the
  // block's answers initialises it again.
  void RebootBlock();
  void PowerOffBlock();
  bool BlockButtonsEnabled() const;
  // F7 and the work-channel button: the other receiver channel (F7 also on
  // the kinds whose button is locked to the first channel). The settings
  // are written, the control words sent, and a capture's journal notes it.
  void SwitchWorkChannel();
  // The channel radio of the trip parameters (kinds below 2): the chosen
  // channel (switched as F7 does when it differs); the control words are
  // sent.
  void ChooseWorkChannel(std::uint8_t Channel);
  // Whether a receiver channel is chosen (none after a stop on the kinds
  // below 2, until the channel is switched or the question answered).
  bool WorkChannelChosen() const { return channelChosen_; }
  // The route source chosen on the main sheet (none, database, continue a
  // trip; TModes::SelectRoute tells the one that held). Not while capturing.
  void SelectRouteSource(std::uint8_t Source);
  // Ctrl+Alt+K: the tabs show the raw converter values or not.
  void ToggleShowADC();
  // The multicast test button (kind 2): a test message on the car's
  // network; a failure goes to the journal.
  void SendTestMulticast();
  // The trip's operator markers could not be made: journalled, the markers
  // page hidden and the marker command off until the next capture.
  void MarkersImpossible(const std::string& Error);
  // The operator-marker button ("Метка", Ctrl+E): on while a capture runs
  // with the trip's markers; off before the first start and after a stop.
  bool MarkerEnabled() const;
  // The ШЧ division of the route's current object ("" without a route or
  // division: the label is hidden).
  std::string DivisionText() const;
  // The file of the next screenshot (ScreenshotFileName for this moment).
  std::string ScreenshotPath() const;
  // The ordinate was set by the operator (F8, the nearest kilometre): the
  // ordinate, speed and direction are shown anew at once.
  void PositionSet();
  // Before the window shows the position: while no capture runs (no frame
  // moves it) the position is read anew, so that the ordinate follows the
  // route's choices (the source, the continued trip, the route's combo
  // boxes) at once.
  void RefreshIdlePosition();

  // --- What the window shows.
  const std::array<TStatusPanel, kStatusPanelCount>& Panels() const { return panels_; }
  const std::vector<std::string>& InfoLines() const;
  std::string StartHint() const;  // " СТАРТ (F12)" / " СТОП (F11)"
  // What the program waits for before the start can be pressed or before it
  // closes, for the status line ("" when it waits for nothing).
  std::string WaitText() const;
  bool StartDown() const;
  bool PauseDown() const;
  std::string PauseHint() const;
  int LightPicture() const { return light_; }
  std::string OrdinateCaption() const;
  const std::string& OrdinateText() const { return ordinateText_; }
  const std::string& SpeedText() const { return speedText_; }
  const std::string& DirectionText() const { return directionText_; }
  bool OrdinateRed() const { return ordinateRed_; }
  bool SpeedRed() const { return speedRed_; }
  std::string WorkChannelCaption() const;
  // Whether a sheet is shown: only the main sheet until the first start,
  // then by the kind and the chosen measurements.
  bool SheetVisible(TTermSheet Sheet) const;
  // The measurement choice may be changed (not while the modes are locked).
  bool ModeControlsEnabled() const;

  // IEngineObserver
  void OnFrame(const TFrameContext& Context) override;
  void OnCaptureStarted(const std::string& TripDir) override;
  void OnCaptureStopped(std::uint8_t StopSource) override;
  void OnLinkState(TConnState State, const std::string& Text) override;

 private:
  void Changed();
  bool BlockAnswering() const;
  void ShowPosition();
  void StopMeasuring();
  void PowerOffBIV();
  bool BlockIsOwn() const;
  bool AskIfOwnBlock(const std::string& Caption, const std::string& Question);

  TTerminalEngine& engine_;
  IUserPrompts& prompts_;
  TKindLook kind_;
  bool closePending_ = false;
  std::string waitText_;
  std::array<TStatusPanel, kStatusPanelCount> panels_;
  bool startEnabled_ = false;
  // The block answered its initialisation since the program began (the
  // close asks whether to power it off, whatever it is doing now).
  bool blockReady_ = false;
  // The position model's speed is this capture's (a frame came since the
  // start, and no stop or break of the link since).
  bool speedLive_ = false;
  bool channelChosen_ = true;
  int light_ = kLightDark;
  std::string ordinateText_, speedText_, directionText_ = "↑";
  bool ordinateRed_ = false, speedRed_ = false;
  bool jumpWay_ = false, jumpSpeed_ = false;
  std::int64_t nowMs_ = 0;
  bool sheetsByModes_ = false;
  bool markersImpossible_ = false;
  bool closed_ = false;
  bool reinitBlock_ = false;  // the block is initialised again once it has answered
};

}  // namespace orb
