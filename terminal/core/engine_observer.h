// What the terminal engine tells the models of its windows and tabs.
//
// The engine runs every frame of a capture on its loop thread: position,
// the detectors of the switched-on measurements, recording, route travel.
// After the steps of a frame it hands each subscribed observer a
// TFrameContext: the frame itself, the position model after the frame and
// the processing objects that took it (null when a measurement is switched
// off or not yet made). Everything in the context is valid only during the
// call; an observer that needs values later copies them. Observers run on
// the engine's loop thread, in the order they subscribed, and must not
// block. An exception an observer raises is journalled by the engine as a
// failure of that frame's processing and does not stop the other observers.
//
// Besides frames, observers hear of the capture's start and stop and of the
// link state; every hook has an empty default so a model overrides only
// what it needs.
#pragma once

#include <cstdint>
#include <string>

#include "links/host_conn.h"
#include "processing/frame_records.h"

namespace orb {

class TRailWagon;
class TALSNProcessing;
class TTonalDetector;
class TJointDetector;
class TSAUTProcessing;
class TDataBlockToBase;
struct TSets;
struct TModes;

struct TFrameContext {
  const t_host2term& Frame;
  // Frames received since the capture started (the first one is dropped, so
  // the first context carries 2).
  std::int64_t BlockCounter = 0;
  // The frame was written to the recording (false while recording is paused).
  bool Recorded = false;
  // The ALSN step read a new code from this frame.
  bool NewALSNCode = false;
  // Position and speed after the frame; RouteOrdinate is the car's route
  // ordinate (km) and Speed in m/s.
  const TRailWagon& Wagon;
  double RouteOrdinate = 0;
  float Speed = 0;
  // The processing of the switched-on measurements (null when off).
  TALSNProcessing* ALSN = nullptr;
  TTonalDetector* Tonal = nullptr;
  TJointDetector* Joints = nullptr;
  TSAUTProcessing* SAUT = nullptr;
  // The findings collected for the route travel (block results).
  TDataBlockToBase* Findings = nullptr;
  const TSets& Sets;
  const TModes& Modes;
};

class IEngineObserver {
 public:
  virtual ~IEngineObserver() = default;
  // After the processing steps of a captured frame.
  virtual void OnFrame(const TFrameContext& Context) { (void)Context; }
  // A capture started (trip directory and first recording file made) or stopped.
  virtual void OnCaptureStarted(const std::string& TripDir) { (void)TripDir; }
  virtual void OnCaptureStopped(std::uint8_t StopSource) { (void)StopSource; }
  // The host link's state and the status text shown for it.
  virtual void OnLinkState(TConnState State, const std::string& Text) {
    (void)State;
    (void)Text;
  }
};

}  // namespace orb
