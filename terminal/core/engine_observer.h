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
// link state, and, as they happen during a frame's steps, of what the
// detectors found: each evaluated ALSN code (with its КПТ change), the joints
// passed on, each decoded SAUT point. Before a block is recorded the engine
// asks the observers for the operator-marker label it carries. Every hook
// has an empty default so a model overrides only what it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/host_conn.h"
#include "processing/frame_records.h"
#include "processing/saut_process_files.h"

namespace orb {

class TRailWagon;
class TALSNProcessing;
class TTonalDetector;
class TJointDetector;
class TSAUTProcessing;
class TDataBlockToBase;
struct TALSNEvaluation;
struct TJointPoint;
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
  // The operator-marker label recorded with this frame's block ("" none).
  std::string BlockLabel;
  // The ALSN step found the working carrier's frequency in this frame.
  bool FrequencyFound = false;
  // Recording pauses at this frame (the car stands, or the operator's pause).
  bool RecordPaused = false;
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
  // The ALSN step evaluated a new code (its graph point stored, КПТ change
  // and fall judged); before its findings are passed on.
  virtual void OnALSNCode(TALSNProcessing& ALSN, const TALSNEvaluation& Evaluation) {
    (void)ALSN;
    (void)Evaluation;
  }
  // The joints the joint step passed on in this frame (found while moving).
  virtual void OnJoints(TJointDetector& Detector, const std::vector<TJointPoint>& Joints) {
    (void)Detector;
    (void)Joints;
  }
  // A decoded SAUT point: copies of its record and arrays (carrier order,
  // then the length axis) and the route ordinate of its start.
  virtual void OnSautPoint(const TSAUTOutInf& Inf, const TSAUTArrays& Arrays, float Ordinate) {
    (void)Inf;
    (void)Arrays;
    (void)Ordinate;
  }
  // A path jump of the position model during a capture (Kind 1 the route's
  // path, 2 the ДМП sensor's), with the path counts at its begin and end.
  virtual void OnPathJump(int Kind, std::int64_t BeginCount, std::int64_t EndCount) {
    (void)Kind;
    (void)BeginCount;
    (void)EndCount;
  }
  // The measurement restarted in the same trip (a new recording file after
  // a path jump): the displays start again.
  virtual void OnMeasurementRestarted() {}
  // The operator-marker label for the block about to be recorded, taken
  // once: "" when there is none. The first observer that gives one wins.
  virtual std::string TakeBlockLabel() { return {}; }
};

}  // namespace orb
