// The frame loop's detectors: the ALSN processing, the tonal circuit detector
// with its findings step and the joint detector, all on one position model;
// and the same on a test car.
#pragma once

#include <memory>

#include "processing/alsn.h"
#include "processing/detector_findings.h"
#include "processing/frame_records.h"
#include "processing/joints.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "processing/tonal.h"

namespace orb::testing {

struct FrameDetectors {
  // The wagon takes Sets and Modes and starts afresh; the detectors are made
  // on it.
  FrameDetectors(TRailWagon& Wagon, const TSetsView& Sets, const TModesView& Modes)
      : wagon(Wagon), sets(Sets), alsn(Sets, Modes) {
    ApplySettingsToWagon(wagon, Sets, Modes);
    wagon.Reset();
    alsn.SetRailWagon(&wagon);
    tonal = CreateTonalDetector(Sets, &wagon);
    joints = CreateJointDetector(Sets, Modes, &wagon);
  }

  // The frame's ALSN code, when it holds one, evaluated at the receiver coils
  // against the first current limits; its findings go to Out. False when the
  // frame held no code.
  bool PassALSNCode(const t_dsp2term_save& Dsp, const TDetectorOutputs& Out) {
    if (!alsn.ReadALSNCode(Dsp)) return false;
    const TALSNPlace place{0, static_cast<float>(wagon.KPIRouteDistance()),
                           static_cast<float>(wagon.KPIRouteOrdinate())};
    PassALSNFindings(alsn, alsn.EvaluateALSNCode(place, sets.MinCurr[0], sets.MaxCurr[0]), Out);
    return true;
  }

  // A frame through the tonal and the joint detectors: a live frame
  // (t_host2term) or its recorded parts (dsp, syn, geo), as PutData takes
  // them; their findings go to Out.
  template <class... Frame>
  void PassTonalAndJoints(const TDetectorOutputs& Out, const Frame&... Parts) {
    tonal->PutData(Parts...);
    TLinkTRC chosen{};
    tonalStep.Pass(*tonal, Out, chosen);
    joints->PutData(Parts...);
    PassJointFindings(*joints, &wagon, Out);
  }

  TRailWagon& wagon;
  const TSetsView& sets;
  TALSNProcessing alsn;
  std::unique_ptr<TTonalDetector> tonal;
  TTonalFindingsStep tonalStep;
  std::unique_ptr<TJointDetector> joints;
};

// The detectors on a test car from StartKm.
struct DetectorsOnCar {
  DetectorsOnCar(const TSetsView& Sets, const TModesView& Modes, double StartKm = 1.0)
      : car(StartKm), detectors(car.wagon, Sets, Modes) {}

  test::Car car;
  FrameDetectors detectors;
};

}  // namespace orb::testing
