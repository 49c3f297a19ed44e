// The per-frame steps that take the detectors' findings: each finding goes
// to the result collection (IDetectorFindings) and, when the settings let
// detected signs correct the route travel, becomes a bound event on the
// route drawer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "processing/alsn.h"
#include "processing/bound_event.h"
#include "processing/joints.h"
#include "processing/process_settings.h"
#include "processing/route_drawer.h"
#include "processing/tonal.h"

namespace orb {

// Where the findings go for the result collection.
class IDetectorFindings {
 public:
  virtual ~IDetectorFindings() = default;
  // A fall (or rise) of the ALSN current: the graph point before it and its
  // depth in A (negative for a fall).
  virtual void ALSNFall(const TGrafCurrent& Point, float Value) = 0;
  // A change of КПТ: Index as DetectKPTChange gave it; the change lies
  // between History[Index + 2] (the last old value) and History[Index + 1];
  // History[0] holds the new value.
  virtual void KPTChange(std::int8_t Index, const TKPTHistory& History) = 0;
  virtual void TonalCircuit(const TLinkTRC& TRC) = 0;
  virtual void Joint(const TJointPoint& Joint) = 0;
};

struct TDetectorOutputs {
  const TSetsView* Sets = nullptr;           // EnabledCorrBD, AutoCorrectionBD
  IRouteDrawer* Drawer = nullptr;            // no bound events without one
  IDetectorFindings* Findings = nullptr;     // no findings without one
};

// EnabledCorrBD is set and Kind is in AutoCorrectionBD.
bool AutoCorrectionEnabled(const TSetsView& Sets, TAutoCorrectionTypeBD Kind);
// Queues Event on the drawer when the correction of its kind is enabled;
// true when it was queued.
bool QueueBoundEvent(const TDetectorOutputs& Out, TAutoCorrectionTypeBD Kind, const TBoundEvent& Event);

// The bound events of the findings.
TBoundEvent BoundEventOfALSNFall(const TGrafCurrent& Point);
TBoundEvent BoundEventOfTRC(const TLinkTRC& TRC);
TBoundEvent BoundEventOfJoint(const TJointPoint& Joint);
// A КПТ change of delay D is placed at graph point H - D - 2 (H the last
// index), or at H when H < D + 2. The graph must not be empty.
TBoundEvent BoundEventOfKPTChange(const TGraphCurrentArray& Graph, std::int8_t Delay);

// After EvaluateALSNCode: the fall and the КПТ change of the evaluation.
void PassALSNFindings(const TALSNProcessing& ALSN, const TALSNEvaluation& Ev, const TDetectorOutputs& Out);

// After the tonal detector took a frame: the carriers are asked in order
// 420 .. 5555 Hz; every detection with Detected set and a current above 0 is
// queued, and one detection a frame is passed on (to the findings and as a
// bound event), the oldest first. A second carrier that ends a circuit in the
// same frame is thus passed on the next frame instead of being lost when the
// trackers take that frame.
class TTonalFindingsStep {
 public:
  // True with the detection passed on in this frame.
  bool Pass(const TTonalDetector& Detector, const TDetectorOutputs& Out, TLinkTRC& Chosen);
  std::size_t PendingCount() const { return fPending.size(); }
  void Clear() { fPending.clear(); }

 private:
  std::deque<TLinkTRC> fPending;
};

// After the joint detector took a frame: every queued joint is fetched;
// while the position model (when given) reports no motion the joint is
// dropped; the others go to the findings and the bound events and are
// appended to Passed (when given). Returns how many were passed.
int PassJointFindings(TJointDetector& Detector, const TRailWagon* Wagon, const TDetectorOutputs& Out,
                      std::vector<TJointPoint>* Passed = nullptr);

}  // namespace orb
