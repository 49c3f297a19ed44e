// The frame loop's detectors on a test car: the ALSN processing, the tonal
// circuit detector and the joint detector, all on the car's position model.
#pragma once

#include <memory>

#include "processing/alsn.h"
#include "processing/joints.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "processing/tonal.h"

namespace orb::testing {

struct DetectorsOnCar {
  // The car, from StartKm, takes Sets and Modes and starts afresh; the
  // detectors are made on its wagon.
  DetectorsOnCar(const TSetsView& Sets, const TModesView& Modes, double StartKm = 1.0) : car(StartKm), alsn(Sets, Modes) {
    ApplySettingsToWagon(car.wagon, Sets, Modes);
    car.wagon.Reset();
    alsn.SetRailWagon(&car.wagon);
    tonal = CreateTonalDetector(Sets, &car.wagon);
    joints = CreateJointDetector(Sets, Modes, &car.wagon);
  }

  test::Car car;
  TALSNProcessing alsn;
  std::unique_ptr<TTonalDetector> tonal;
  std::unique_ptr<TJointDetector> joints;
};

}  // namespace orb::testing
