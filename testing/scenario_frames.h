// A run's frames as the measuring computer sends them, passed through a car's
// position model: the frame loop of the tab and detector tests and of the
// benchmarks.
#pragma once

#include <cstdint>
#include <memory>

#include "processing/frame_records.h"
#include "processing/rail_wagon.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"

namespace orb::testing {

// Every frame of Run, synthesised in turn: frame n (from 0) reaches Wagon as
// block n, then OnFrame(frame, n).
template <class Each>
void RunFrames(const signals::Scenario& Run, TRailWagon& Wagon, Each&& OnFrame) {
  signals::FrameSynthesizer synth(Run);
  auto frame = std::make_unique<t_host2term>();
  for (std::int64_t n = 0; n < Run.FrameCount(); ++n) {
    synth.Next(*frame);
    Wagon.SetIndexes(0, static_cast<std::int32_t>(n));
    Wagon.PutData(frame->dsp_data.dsp_save, frame->syn_data, frame->geo_data);
    OnFrame(*frame, n);
  }
}

}  // namespace orb::testing
