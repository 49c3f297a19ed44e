// The analysis detector tests' run of a synthesised scenario: every frame
// goes through the car's position model first, then to the detectors.
#pragma once

#include <cstdint>
#include <memory>

#include "processing/tests/detector_support.h"
#include "testing/signals/frame_synth.h"

namespace orb::test {

// Synthesises the scenario frame by frame; `each` gets a frame once the car
// has placed it.
template <class F>
void RunScenario(const signals::Scenario& sc, Car& car, F each) {
  signals::FrameSynthesizer synth(sc);
  auto frame = std::make_unique<t_host2term>();
  for (std::int64_t n = 0; n < sc.FrameCount(); ++n) {
    synth.Next(*frame);
    car.wagon.SetIndexes(0, static_cast<std::int32_t>(n));
    car.wagon.PutData(frame->dsp_data.dsp_save, frame->syn_data, frame->geo_data);
    each(*frame);
  }
}

}  // namespace orb::test
