// A tab's model over its detector on a test car, beside the ALS graph drawn
// by way: what the tab tests of the joints and the tonal circuits share.
#pragma once

#include <memory>

#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "terminal/core/tab_als.h"

namespace orb::test {

template <class TSetsT, class TModesT, class TDetector, class TModel>
struct TabOnCar {
  TSetsT sets;
  TModesT modes;
  Car car{1.0};
  std::unique_ptr<TDetector> detector;
  TAlsGraphModel alsGraph;
  std::unique_ptr<TModel> model;

  // Once the test has set sets and modes: the car takes them and starts
  // afresh, MakeDetector makes the detector on the car's wagon, and the
  // model shows its findings on the car, the frame loop's outputs going to
  // the car's route.
  template <class MakeDetector>
  void Wire(MakeDetector&& Make) {
    ApplySettingsToWagon(car.wagon, sets, modes);
    car.wagon.Reset();
    detector = Make();
    model = std::make_unique<TModel>(sets, modes);
    model->SetDetector(detector.get());
    model->SetRailWagon(&car.wagon);
    model->SetAlsGraph(&alsGraph);
    alsGraph.Options().DrawingByTime = false;
    model->Ports.Outputs = {&sets, &car.drawer, nullptr};
  }
};

}  // namespace orb::test
