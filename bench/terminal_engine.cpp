// The terminal engine's main-thread work per frame: position, every
// detector switched on, recording and route travel (no painting). The frame
// period is 448 ms; the target is 20 ms or less per frame in a busy run.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/dispatcher.h"
#include "platform/prompts.h"
#include "terminal/core/term_engine.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

void BM_EngineFrame(benchmark::State& state) {
  testing::TempDir root("orb-bench-engine");
  ManualDispatcher dispatcher;
  TUnattendedPrompts prompts;
  TEngineConfig c{root / "orbrecorder.ini", root.Path(), root.Str("orbrecorder"), root.Str()};
  TTerminalEngine engine(c, dispatcher, prompts);
  auto& m = engine.Modes();
  m.ALSN = m.ALS_EN = m.TRC = m.SAUT = m.IzS = m.DMP = true;
  engine.Settings().SaveModes();
  engine.SelectNoRoute(0);
  // A line with every kind of object, at 60 km/h.
  signals::FrameSynthesizer synth(signals::LineScenario(10.0, 60.0));
  if (!engine.StartCapture()) {
    state.SkipWithError("the capture did not start");
    return;
  }
  p_host2term buf = NewHostFrame();
  for (auto _ : state) {
    // Building the frame is the measuring computer's work, not the terminal's.
    state.PauseTiming();
    synth.Next(*buf);
    state.ResumeTiming();
    engine.OnHostDataReady(buf);
    dispatcher.Pump();
  }
  state.counters["recorded"] = static_cast<double>(engine.RecordedBlocks());
  engine.StopCapture(kStopOperator);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace orb
