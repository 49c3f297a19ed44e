// The live tabs over the terminal engine: the models of the ALS, TRC, SAUT,
// joints, spectrum, magnetic-field and markers tabs, fed from the engine's
// frames (IEngineObserver). The engine has already evaluated the frame and
// passed its findings on (results, bound events, journal lines); the tabs
// show what it found and what the frame carried: codes and currents, the
// oscillograms, the carrier grid and graphs, the joint receiver's levels, the
// spectrum and the magnetisation. The spectrum and the ДМП points are made
// here from the frame, as the engine does not keep them. A capture opens the
// trip's operator markers for the markers tab; their changes become the ALS
// graph's marker bars.
//
//   TLiveTabs tabs(engine.Sets(), engine.Modes(), engine.Wagon(), engine.Saut(), prompts);
//   engine.Subscribe(&tabs);
//   tabs.OnChanged = [&] { views.Refresh(); };
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/orb_markers.h"
#include "platform/datetime.h"
#include "platform/dispatcher.h"
#include "platform/prompts.h"
#include "processing/alsn.h"
#include "processing/dmp_points.h"
#include "processing/spectrum.h"
#include "terminal/core/engine_observer.h"
#include "terminal/core/tab_als.h"
#include "terminal/core/tab_joints.h"
#include "terminal/core/tab_magnet.h"
#include "terminal/core/tab_markers.h"
#include "terminal/core/tab_saut.h"
#include "terminal/core/tab_spectrum.h"
#include "terminal/core/tab_trc.h"

namespace orb {

class TLiveTabs : public IEngineObserver {
 public:
  // Dispatcher (may be null) carries the end of a marker clip's playback to
  // the loop thread.
  // Saut: the SAUT processing whose point files the SAUT tab pages through.
  TLiveTabs(TSets& Sets, TModes& Modes, TRailWagon& Wagon, TSAUT& Saut, IUserPrompts& Prompts,
            IDispatcher* Dispatcher = nullptr);
  ~TLiveTabs() override;
  TLiveTabs(const TLiveTabs&) = delete;
  TLiveTabs& operator=(const TLiveTabs&) = delete;

  TAlsTabModel& Als() { return fAls; }
  TTrcTabModel& Trc() { return fTrc; }
  TSautTabModel& Saut() { return fSaut; }
  ISautPointStore& SautPoints() { return fSautPoints; }
  TJointsTabModel& Joints() { return fJoints; }
  TSpectrumTabModel& Spectrum() { return fSpectrumTab; }
  TMagnetTabModel& Magnet() { return fMagnet; }
  TMarkersTabModel& Markers() { return fMarkers; }
  TModes& Modes() { return fModes; }
  TSets& Sets() { return fSets; }

  // After every frame, start and stop: the views bring themselves up to the models.
  std::function<void()> OnChanged;
  // The local time (Now when empty): the markers' trip time.
  std::function<TDateTime()> Clock;
  // A notice of a tab for the operator (the tabs leave out the ones their
  // own page shows while it is in front).
  TNoticeSink Notice;
  // The index of the main window's page in front (0 the main sheet, 3
  // САУТ, 5 joints ...); none: no page counts as in front.
  std::function<int()> ActiveSheet;
  // The calibration dialog's live values: after each frame the last
  // current of each tonal carrier, after each SAUT point its loop currents
  // (texts as the dialog shows them, "" for none).
  std::function<void(const std::array<std::string, kTonalCarriers>& TRC)> FeedTRC;
  std::function<void(const std::array<std::string, kSAUTCarriers>& SAUT)> FeedSAUT;
  // The trip's markers could not be opened (the capture runs without them).
  std::function<void(const std::string& Error)> OnMarkersError;
  // The operator's markers changed in number: the journal's marker line
  // (TSets::CountLabelUser is already its number).
  std::function<void()> OnLabelUser;

  // The sound devices and levels of the options (TModes::SoundDevices) to
  // the trip's markers; also when a capture opens them.
  void ApplySound(const TSoundDevices& Devices);

  void OnFrame(const TFrameContext& Context) override;
  void OnCaptureStarted(const std::string& TripDir) override;
  void OnCaptureStopped(std::uint8_t StopSource) override;
  // As they happen in a frame: the КПТ bars of a new code, the joints passed
  // on, a decoded SAUT point; the operator-marker label of a recorded block.
  void OnALSNCode(TALSNProcessing& ALSN, const TALSNEvaluation& Evaluation) override;
  void OnJoints(TJointDetector& Detector, const std::vector<TJointPoint>& Joints) override;
  void OnSautPoint(const TSAUTOutInf& Inf, const TSAUTArrays& Arrays, float Ordinate) override;
  std::string TakeBlockLabel() override;
  // A path jump clears the joints' and the magnetic field's graphs; a
  // restart of the measurement clears the displays.
  void OnPathJump(int Kind, std::int64_t BeginCount, std::int64_t EndCount) override;
  void OnMeasurementRestarted() override;

 private:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  void FrameALS(const TFrameContext& Context);
  // The start (and restart) of a measurement: both "Автомасштаб" boxes ticked.
  void PressStartButton();
  void FrameSpectrum(const TFrameContext& Context);
  TDateTime Time() const { return Clock ? Clock() : Now(); }
  void OpenMarkers(const std::string& TripDir);
  void CloseMarkers();
  bool SheetActive(int Sheet) const { return ActiveSheet && ActiveSheet() == Sheet; }
  void MarkersCountChanged();

  TSets& fSets;
  TModes& fModes;
  TRailWagon& fWagon;
  // The ALS tab reads this one while no capture gives it the engine's.
  TALSNProcessing fIdleALSN;
  // Before the SAUT tab, whose making clears it.
  TSautProcessingStore fSautPoints;
  TSpectrum fSpectrum;
  TDMPPoints fDMP;
  // The frame's SAUT code channel for the spectrum tab's oscillogram.
  std::vector<std::int16_t> fSAUTRaw;
  std::vector<std::int32_t> fSAUTWords;
  IDispatcher* fDispatcher = nullptr;
  std::unique_ptr<TORBMarkers> fTripMarkers;
  TDateTime fCaptureStart = 0;

  TAlsTabModel fAls;
  TTrcTabModel fTrc;
  TSautTabModel fSaut;
  TJointsTabModel fJoints;
  TSpectrumTabModel fSpectrumTab;
  TMagnetTabModel fMagnet;
  TMarkersTabModel fMarkers;
  bool fSpectrumStarted = false;
  std::int32_t fScaledTypeDMP = 0;
  // The working carrier the ALS tab's measured frequency belongs to.
  int fShownHz = 0;
};

}  // namespace orb
