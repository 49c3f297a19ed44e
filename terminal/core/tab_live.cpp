/*
 * Carries each engine callback to the tab models. Start, stop and frame callbacks switch the ALS,
 * tonal and joint models between an idle state (the idle ALSN object or a null detector) and the
 * engine's own processing objects, which they borrow and must let go before the engine frees them.
 * OnFrame runs the ALS, tonal, joint, magnetic and spectrum steps in turn, the flags of TModes
 * skipping some of them, and then tells the views. The trip's markers live from OpenMarkers to
 * CloseMarkers, and a change in their number goes on to the ALS graph and the label counter.
 */
#include "terminal/core/tab_live.h"

#include <span>
#include <stdexcept>

#include "media/media_errors.h"
#include "processing/joints.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"

namespace orb {

// Members are made in the order the header declares them, so fIdleALSN, fSautPoints and fSpectrum
// exist before the tab models that are given references to them. Moving a declaration in the
// header can break this even if the list here stays the same.
TLiveTabs::TLiveTabs(TSets& Sets, TModes& Modes, TRailWagon& Wagon, TSAUT& Saut, IUserPrompts& Prompts,
                     IDispatcher* Dispatcher)
    : fSets(Sets),
      fModes(Modes),
      fWagon(Wagon),
      fIdleALSN(Sets, Modes),
      fSautPoints(Saut),
      fDispatcher(Dispatcher),
      fAls(Sets, Modes, fIdleALSN),
      fTrc(Sets, Modes),
      fSaut(Sets, Modes, fSautPoints),
      fJoints(Sets, Modes),
      fSpectrumTab(Modes, fSpectrum),
      fMagnet(Sets, Modes),
      fMarkers(Prompts) {
  fTrc.SetAlsGraph(&fAls.Graph());
  fTrc.SetRailWagon(&fWagon);
  fJoints.SetAlsGraph(&fAls.Graph());
  fJoints.SetRailWagon(&fWagon);
  fAls.Clear();
  fTrc.Clear();
  fSaut.Clear();
  fJoints.Clear();
  fMagnet.Clear();
  // The sink looks up Notice at each call, so the owner may set or replace it after construction.
  // Like the other lambdas here it holds this, which fits a class that cannot be copied.
  const TNoticeSink notice = [this](const TNotice& n) {
    if (Notice) Notice(n);
  };
  fTrc.Ports.Notice = notice;
  fSaut.Ports.Notice = notice;
  fJoints.Ports.Notice = notice;
  fSaut.SautPageActive = [this] { return SheetActive(3); };
  fJoints.JointsPageActive = [this] { return SheetActive(5); };
  // The trip time counts the measurement's frames (0.448 s each), as the
  // recording does.
  fMarkers.TripTime = [this] { return fWagon.Time(); };
  fMarkers.RouteOrdinate = [this] { return fWagon.RouteOrdinate(); };
}

// Must run while both members are alive: fMarkers holds a plain pointer to the object fTripMarkers
// owns.
TLiveTabs::~TLiveTabs() { CloseMarkers(); }

// Only kind 1 restarts the joint series; the magnetic graph starts again after a jump of whatever
// kind.
void TLiveTabs::OnPathJump(int Kind, std::int64_t, std::int64_t) {
  if (Kind == 1) fJoints.ClearGraphSOIS();
  fMagnet.ClearGraph();
  Changed();
}

// The SAUT tab, the trip's markers and fCaptureStart are left as they are, unlike at a capture
// start.
void TLiveTabs::OnMeasurementRestarted() {
  PressStartButton();
  fAls.Clear();
  fTrc.Clear();
  fMagnet.Clear();
  fJoints.Clear();
  Changed();
}

// An empty TripDir leaves the trip without markers. A failure on the way ends in the same state,
// with its text passed to OnMarkersError, so the capture start itself does not fail.
void TLiveTabs::OpenMarkers(const std::string& TripDir) {
  CloseMarkers();
  if (TripDir.empty()) return;
  try {
    TSoundWindow wnd;
    wnd.Dispatcher = fDispatcher;
    wnd.Handler = [this](unsigned Msg) {
      if (Msg != WM_WAVE_END) return;
      fMarkers.EndOfPlayback();
      Changed();
    };
    const TSoundDevices& sound = fModes.SoundDevices;
    // A negative index stands for no chosen device. The throw goes to the catch below, so markers
    // are given up as a whole when either device is absent.
    if (sound.InputDevice < 0 || sound.OutputDevice < 0) throw EMarkersError("не выбрано звуковое устройство");
    fTripMarkers = std::make_unique<TORBMarkers>(TripDir, wnd);
    fTripMarkers->OnChangeMarkersCount = [this] { MarkersCountChanged(); };
    ApplySound(sound);
  } catch (const std::exception& e) {
    fTripMarkers.reset();
    if (OnMarkersError) OnMarkersError(e.what());
  }
  // After a failure this passes null, and ClearMarkers then empties the list and disables the
  // controls.
  fMarkers.SetMarkers(fTripMarkers.get());
  fMarkers.ClearMarkers();
}

// Does nothing while no trip is open; OpenMarkers applies the stored choices later. Negative
// device indexes are skipped because the cast to unsigned would turn -1 into a huge index.
void TLiveTabs::ApplySound(const TSoundDevices& Devices) {
  if (!fTripMarkers) return;
  fTripMarkers->SetUseDirectSound(Devices.DirectSound);
  if (Devices.InputDevice >= 0) fTripMarkers->SetInDeviceIndex(static_cast<unsigned>(Devices.InputDevice));
  if (Devices.OutputDevice >= 0) fTripMarkers->SetOutDeviceIndex(static_cast<unsigned>(Devices.OutputDevice));
  fTripMarkers->SetInputLevel(Devices.InputLevel);
  fTripMarkers->SetOutputLevel(Devices.OutputLevel);
}

// The order matters: the model lets go of the markers before reset() destroys them. The false
// means that text still being edited in the memo is not committed.
void TLiveTabs::CloseMarkers() {
  if (!fTripMarkers) return;
  fMarkers.CloseMarkers(false);
  fMarkers.SetMarkers(nullptr);
  fTripMarkers.reset();
}

// Called by fTripMarkers itself, so the pointer is set here. The complete list of times is rebuilt
// on each call, and the graph gets it together with the capture start.
void TLiveTabs::MarkersCountChanged() {
  std::vector<double> created;
  for (int i = 0; i < fTripMarkers->MarkersCount(); ++i) created.push_back(fTripMarkers->GetMarker(i).Time);
  fAls.MarkersChanged(created, fCaptureStart);
  ++fSets.CountLabelUser;
  if (OnLabelUser) OnLabelUser();
  Changed();
}

void TLiveTabs::PressStartButton() {
  // Both oscillograms scale themselves while a measurement runs.
  fModes.AutoScaleALSN = fModes.AutoScaleALS_EN = true;
}

void TLiveTabs::OnCaptureStarted(const std::string& TripDir) {
  // Taken before OpenMarkers, since MarkersCountChanged passes it to the ALS graph.
  fCaptureStart = Time();
  PressStartButton();
  // Makes the carrier in force at the start the known one, so the first frame does not take it for
  // a change and call AfterChangeFreqALSN.
  fShownHz = fSets.SelectHz;
  // The engine made new processing objects; until the first frame hands
  // them over the tabs read none of the old ones.
  fAls.SetProcessing(fIdleALSN);
  fTrc.SetDetector(nullptr);
  fJoints.SetDetector(nullptr);
  fAls.Clear();
  fTrc.Clear();
  fSaut.Clear();
  fJoints.Clear();
  fMagnet.Clear();
  fDMP.ClearDMPPoints();
  // Stays false when the spectrum is off at the start; FrameSpectrum then starts the tab on the
  // first frame after the mode is switched on.
  fSpectrumStarted = false;
  if (fModes.Spectrum) {
    fSpectrumTab.Start();
    fSpectrumStarted = true;
  }
  OpenMarkers(TripDir);
  Changed();
}

void TLiveTabs::OnCaptureStopped(std::uint8_t) {
  // The engine frees its detectors and processing now.
  fAls.SetProcessing(fIdleALSN);
  fTrc.SetDetector(nullptr);
  fJoints.SetDetector(nullptr);
  CloseMarkers();
  Changed();
}

void TLiveTabs::OnALSNCode(TALSNProcessing& ALSN, const TALSNEvaluation& Evaluation) {
  if (!fModes.ALSN) return;
  // This callback can be the first to bring the new capture's object, ahead of FrameALS. The
  // address test keeps SetProcessing to real changes of object.
  if (&fAls.Processing() != &ALSN) fAls.SetProcessing(ALSN);
  fAls.ShowKPTChange(Evaluation);
}

void TLiveTabs::OnJoints(TJointDetector& Detector, const std::vector<TJointPoint>& Joints) {
  if (!fModes.IzS) return;
  fJoints.SetDetector(&Detector);
  fJoints.ComparateSOIS(Joints);
}

void TLiveTabs::OnSautPoint(const TSAUTOutInf& Inf, const TSAUTArrays& Arrays, float Ordinate) {
  fSaut.NewPoint(TSautPoint{Inf, Arrays}, Ordinate);
  if (FeedSAUT) FeedSAUT(fSaut.CalibrationTexts());
  Changed();
}

std::string TLiveTabs::TakeBlockLabel() { return fAls.CurrentLabelUser(); }

void TLiveTabs::FrameALS(const TFrameContext& C) {
  if (!C.ALSN) return;
  if (&fAls.Processing() != C.ALSN) fAls.SetProcessing(*C.ALSN);
  TALSNProcessing& p = *C.ALSN;
  const t_dsp2term_save& dsp = C.Frame.dsp_data.dsp_save;
  // Over ordinate the graph's window is 1.5 km of path either side of the
  // newest point, in samples of the wheel as it is now.
  fAls.Graph().Options().WindowSamples = fWagon.DistanceToSamples(kAlsOrdinateHalfWindowKm, 0);
  // A carrier changed by any means (dialog, route, service system): the
  // measured frequency of the old one goes.
  if (fSets.SelectHz != fShownHz) {
    fShownHz = fSets.SelectHz;
    fAls.AfterChangeFreqALSN();
  }
  if (fModes.ALSN) {
    if (C.FrequencyFound && p.MeasuredFrequency() > 0) fAls.DrawFrequency(p.MeasuredFrequency());
    // A counter of 0 also holds before the first samples arrive, so the emptiness test keeps an
    // unfilled oscillogram from being drawn.
    if (C.NewALSNCode) fAls.ShowEvaluatedCode();
    // A completed accumulator starts over at its first frame slot.
    if (p.ALSNOsc().Counter == 0 && !p.ALSNOsc().Samples.empty()) fAls.DrawOscALSN();
  }
  if (fModes.ALS_EN) {
    // Reading the frame's slots again gives what the engine read.
    std::vector<TAls_EN_ParamCode> slots;
    if (p.ReadALSENCode(dsp, &slots)) fAls.EvaluateALSEN(slots);
  }
  if ((fModes.ALSN || fModes.ALS_EN) && p.ALSENOsc().Counter == 0 && !p.ALSENOsc().Samples.empty())
    fAls.DrawOscALSEN();
  if (!fAls.Graph().Options().DrawingByTime) {
    // Both queues are emptied here, so a mark reaches the graph once, at its own sample position.
    TOrdinateAxis& axis = fWagon.OrdinAxisALS();
    while (axis.KMsCount() >= 1) {
      const TOrdAxisValue v = axis.FetchKM();
      fAls.Graph().AddKm(static_cast<double>(v.Samples), v.GetValue());
    }
    while (axis.PicketsCount() >= 1) {
      const TOrdAxisValue v = axis.FetchPicket();
      fAls.Graph().AddPicket(static_cast<double>(v.Samples), v.GetValue());
    }
  }
}

// The tab may be started here in the middle of a capture. The frame's samples are viewed in place
// through a span, without a copy, so they hold only for this call.
void TLiveTabs::FrameSpectrum(const TFrameContext& C) {
  if (!fModes.Spectrum) return;
  if (!fSpectrumStarted) {
    fSpectrumTab.Start();
    fSpectrumStarted = true;
  }
  const t_dsp2term_save& dsp = C.Frame.dsp_data.dsp_save;
  // A working channel outside the coils falls back to coil 0, which keeps the index inside
  // ADC_Samples.
  const std::size_t coil = fSets.Work_Ch < kCoils ? fSets.Work_Ch : 0;
  const std::span<const std::int16_t> samples(dsp.ADC_Samples[coil], kADCSamplesPerFrame);
  // The oscillogram shows the chosen source; the spectrum is always the coil's.
  if (fSpectrumTab.Source() == 0) {
    fSpectrum.PutSpectrumSamples16(samples);
  } else if (fModes.RecSAUTRaw) {
    SAUTCodeRawSamples(C.Frame.dsp_data.dsp_disp, fSAUTRaw);
    fSpectrum.PutSpectrumSamples16(fSAUTRaw);
  } else {
    SAUTCodeWords(C.Frame.dsp_data.dsp_disp, fSAUTWords);
    fSpectrum.PutSpectrumSamples32(fSAUTWords);
  }
  fSpectrumTab.DrawOsc();
  fSpectrum.CalcSpectrum(samples);
  fSpectrumTab.DrawBPF();
}

// Detector pointers are handed over again on each frame, which ends the null state left by
// OnCaptureStarted. The magnetic steps depend on their order: scale first, then the points made
// with those settings, then the drawing.
void TLiveTabs::OnFrame(const TFrameContext& C) {
  FrameALS(C);
  if (fModes.TRC && C.Tonal) {
    fTrc.SetDetector(C.Tonal);
    fTrc.Step(C.Frame);
    if (FeedTRC) FeedTRC(fTrc.CalibrationTexts());
  }
  if (fModes.IzS && C.Joints) {
    fJoints.SetDetector(C.Joints);
    fJoints.DrawOsc();
    fJoints.TakeCounts();
    fJoints.DrawCurrentHold();
    fJoints.SelfTest(C.Frame.dsp_data.dsp_save, C.BlockCounter);
  }
  // The ДМП scale follows the sensor type the measuring block reported
  // (none reported: the default sensor's).
  if (fSets.KoefDMP == 0 || fSets.TypeDMP != fScaledTypeDMP) {
    fMagnet.ApplyTypeDMP(fSets.TypeDMP);
    fScaledTypeDMP = fSets.TypeDMP;
  }
  // "Без учёта движ." goes off once recording goes on.
  fMagnet.RecordingPaused(C.RecordPaused);
  fDMP.FillDMPPoints(C.Frame.syn_data, fWagon, fSets);
  fMagnet.Draw(fDMP.Points(), C.Frame.syn_data.DMPCount > 0, fDMP.DecimationStep(), &fWagon);
  FrameSpectrum(C);
  Changed();
}

}  // namespace orb
