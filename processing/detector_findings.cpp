/*
 * Hands what the ALSN, tonal and joint detectors found to the result collection and to the route
 * drawer. The two paths are independent: a null Findings skips the first, while a null Drawer or
 * Sets, or a disabled correction kind, skips only the second. The BoundEventOf functions bring the
 * findings into one event layout, and QueueBoundEvent is the gate to the drawer. Only the tonal
 * step keeps a queue of its own between frames.
 */
#include "processing/detector_findings.h"

#include <algorithm>

#include "processing/rail_wagon.h"

namespace orb {

bool AutoCorrectionEnabled(const TSetsView& Sets, TAutoCorrectionTypeBD Kind) {
  return Sets.EnabledCorrBD && Sets.AutoCorrectionBD.Contains(Kind);
}

bool QueueBoundEvent(const TDetectorOutputs& Out, TAutoCorrectionTypeBD Kind, const TBoundEvent& Event) {
  if (!Out.Drawer || !Out.Sets || !AutoCorrectionEnabled(*Out.Sets, Kind)) return false;
  Out.Drawer->AddBoundEvent(Event);
  return true;
}

namespace {

// A sign of a kind at a place of the recording.
TBoundEvent EventAt(TBlockBoundType Type, double Distance, std::int64_t Samples, std::int64_t FileNum,
                    std::int64_t BlockNum) {
  TBoundEvent e;
  e.Distance = static_cast<float>(Distance);
  e.Samples = Samples;
  e.FileNum = static_cast<std::int32_t>(FileNum);
  e.BlockNum = BlockNum;
  e.EvntType = Type;
  return e;
}

}  // namespace

TBoundEvent BoundEventOfALSNFall(const TGrafCurrent& Point) {
  return EventAt(bndtpALSNFall, Point.Distance, Point.Samples, Point.FileNum, Point.BlockNum);
}

TBoundEvent BoundEventOfTRC(const TLinkTRC& TRC) {
  return EventAt(bndtpTonal, TRC.Distance, TRC.Sample, TRC.FileIndex, TRC.Index);
}

TBoundEvent BoundEventOfJoint(const TJointPoint& Joint) {
  return EventAt(bndtpJoint, Joint.Distance, Joint.Samples, Joint.FileIndex, Joint.BlockIndex);
}

TBoundEvent BoundEventOfKPTChange(const TGraphCurrentArray& Graph, std::int8_t Delay) {
  const auto H = static_cast<std::int64_t>(Graph.size()) - 1;
  // With 10 points and Delay 3, H is 9 and the point is 9 - 3 - 2 = 4; with 4 points H is 3, below
  // 5, so the last point is taken.
  const std::int64_t i = H < Delay + 2 ? H : H - Delay - 2;
  const TGrafCurrent& p = Graph.at(static_cast<std::size_t>(std::max<std::int64_t>(i, 0)));
  TBoundEvent e = BoundEventOfALSNFall(p);
  e.EvntType = bndtpKPT;
  return e;
}

void PassALSNFindings(const TALSNProcessing& ALSN, const TALSNEvaluation& Ev, const TDetectorOutputs& Out) {
  if (Ev.Fall) {
    if (Out.Findings) Out.Findings->ALSNFall(Ev.FallPoint, Ev.FallValue);
    QueueBoundEvent(Out, actALSNFall, BoundEventOfALSNFall(Ev.FallPoint));
  }
  if (Ev.KPTChange) {
    if (Out.Findings) Out.Findings->KPTChange(Ev.KPTDelay, ALSN.KPTHistory());
    // The place is read from the graph, so an empty one gives no event, though the change still
    // goes to Findings.
    if (!ALSN.Graph().empty()) QueueBoundEvent(Out, actKPT, BoundEventOfKPTChange(ALSN.Graph(), Ev.KPTDelay));
  }
}

bool TTonalFindingsStep::Pass(const TTonalDetector& Detector, const TDetectorOutputs& Out, TLinkTRC& Chosen) {
  for (int f = 0; f < kTonalCarriers; ++f) {
    TLinkTRC l{};
    if (Detector.GetTRC(static_cast<TTonalFreq>(f)).Detected(l) && l.Detected && l.Params.Curr > 0) {
      fPending.push_back(l);
    }
  }
  // Tested after the scan, so a detection left from an earlier frame is passed on even when no
  // carrier reports one now.
  if (fPending.empty()) return false;
  Chosen = fPending.front();
  fPending.pop_front();
  if (Out.Findings) Out.Findings->TonalCircuit(Chosen);
  QueueBoundEvent(Out, actTonal, BoundEventOfTRC(Chosen));
  return true;
}

int PassJointFindings(TJointDetector& Detector, const TRailWagon* Wagon, const TDetectorOutputs& Out,
                      std::vector<TJointPoint>* Passed) {
  int n = 0;
  while (Detector.JointsCount() > 0) {
    // Fetching before the motion test takes dropped joints off the queue too; otherwise the loop
    // would not end for a standing car.
    const TJointPoint j = Detector.FetchJoint();
    if (Wagon && !Wagon->Moving()) continue;  // joints of a standing car are dropped
    if (Out.Findings) Out.Findings->Joint(j);
    QueueBoundEvent(Out, actJoint, BoundEventOfJoint(j));
    if (Passed) Passed->push_back(j);
    ++n;
  }
  return n;
}

}  // namespace orb
