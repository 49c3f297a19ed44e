// The live tabs' models on busy frames of a line (every kind of signal):
// one frame's update of the ALS, TRC, joints, magnetic-field and spectrum
// models together (target: 5 ms), and the spectrum tab taking the longest
// oscillogram (669 643 samples) and the 8192 bars.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/spectrum_oscillogram.h"
#include "processing/detector_findings.h"
#include "processing/dmp_points.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "terminal/core/tab_als.h"
#include "terminal/core/tab_joints.h"
#include "terminal/core/tab_magnet.h"
#include "terminal/core/tab_spectrum.h"
#include "terminal/core/tab_trc.h"
#include "testing/detectors_on_car.h"
#include "testing/signals/frame_synth.h"

namespace orb {
namespace {

// The frames come from one synthesizer in sequence, so they form one continuous run: 200 frames of
// 0.448 s are 89.6 s, inside the scenario's 2 minutes.
struct Frames {
  std::vector<std::unique_ptr<t_host2term>> list;
  Frames() {
    signals::FrameSynthesizer synth(signals::LineScenario(2, 60));
    for (int n = 0; n < 200; ++n) {
      list.push_back(std::make_unique<t_host2term>());
      synth.Next(*list.back());
    }
  }
};

// Built on the first call and then shared, so when the library calls a benchmark again to settle
// its iteration count, the synthesis is not repeated. The caller must fetch it before its timed
// loop.
const Frames& LineFrames() {
  static const Frames f;
  return f;
}

void BM_TabModelsPerFrame(benchmark::State& state) {
  const Frames& frames = LineFrames();
  TSets sets;
  TModes modes;
  modes.ALS_EN = true;
  modes.IzS = true;
  sets.EnabledCorrBD = true;
  testing::DetectorsOnCar run(sets, modes);
  test::Car& car = run.car;
  TALSNProcessing& alsn = run.detectors.alsn;
  auto& tonal = run.detectors.tonal;
  auto& joints = run.detectors.joints;
  TDMPPoints dmp;
  TSpectrum spectrum;

  TAlsTabModel als(sets, modes, alsn);
  als.Ports.Outputs = {&sets, &car.drawer, nullptr};
  als.Clear();
  TTrcTabModel trc(sets, modes);
  // The models get raw pointers to detectors and a wagon that live in run, and trc also one to the
  // graph inside als. Those owners must stay declared before their users, since locals are
  // destroyed in reverse order.
  trc.SetDetector(tonal.get());
  trc.SetRailWagon(&car.wagon);
  trc.SetAlsGraph(&als.Graph());
  TJointsTabModel sois(sets, modes);
  sois.SetDetector(joints.get());
  sois.SetRailWagon(&car.wagon);
  TMagnetTabModel magnet(sets, modes);
  magnet.ApplyTypeDMP(1);
  TSpectrumTabModel spec(modes, spectrum);
  spec.Start();

  std::size_t n = 0;
  for (auto _ : state) {
    // After the last frame the list starts over: iteration 200 takes frame 0 again, while
    // detectors and models keep the state they have built up.
    const t_host2term& f = *frames.list[n % frames.list.size()];
    ++n;
    const t_dsp2term_save& dsp = f.dsp_data.dsp_save;
    // The wagon takes the frame first, because the joint findings, the magnetic-field points and
    // the magnet drawing below are all handed it.
    car.wagon.PutData(dsp, f.syn_data, f.geo_data);
    std::vector<TAls_EN_ParamCode> slots;
    if (alsn.ReadALSENCode(dsp, &slots)) als.EvaluateALSEN(slots);
    if (alsn.ReadALSNCode(dsp)) {  // as the frame loop evaluates a new code and the tab shows it
      const TALSNEvaluation ev = alsn.EvaluateALSNCode({0, 1.0f, 101.0f}, sets.MinCurr[0], sets.MaxCurr[0]);
      als.ShowKPTChange(ev);
      PassALSNFindings(alsn, ev, als.Ports.Outputs);
      als.ShowEvaluatedCode();
    }
    if (alsn.AccumulateALSNOsc(&f.dsp_data.dsp_disp)) als.DrawOscALSN();
    tonal->PutData(dsp, f.syn_data, f.geo_data);
    trc.Step(f);
    joints->PutData(dsp, f.syn_data, f.geo_data);
    // Made anew for each frame, so that the comparison gets only the joints passed in this one.
    std::vector<TJointPoint> passed;
    PassJointFindings(*joints, &car.wagon, sois.Ports.Outputs, &passed);
    sois.ComparateSOIS(passed);
    sois.DrawOsc();
    dmp.FillDMPPoints(f.syn_data, car.wagon, sets);
    magnet.Draw(dmp.Points(), f.syn_data.DMPCount > 0, dmp.DecimationStep(), &car.wagon);
    spectrum.PutSpectrumSamples16(std::span<const std::int16_t>(dsp.ADC_Samples[PK1], kADCSamplesPerFrame));
    spec.DrawOsc();
    spectrum.CalcSpectrum(std::span<const std::int16_t>(dsp.ADC_Samples[PK1], kADCSamplesPerFrame));
    spec.DrawBPF();
    benchmark::DoNotOptimize(spec.Bars.Y.data());
  }
  state.SetLabel("target 5 ms per frame");
}
BENCHMARK(BM_TabModelsPerFrame)->Unit(benchmark::kMillisecond);

void BM_SpectrumLongestOscillogram(benchmark::State& state) {
  // A sawtooth from 0 to 976. All 23 buffers are needed: 22 hold 660 000 samples, fewer than the
  // 669 643 shown, and 23 hold 690 000. Filling them happens here, outside the timing.
  LongestOscillogram o([](std::size_t i) { return static_cast<std::int32_t>(i % 977); });
  for (auto _ : state) {
    // No samples arrive between iterations, so each one redraws the same full window.
    o.spec.DrawOsc();
    benchmark::DoNotOptimize(o.spec.Osc.Y.data());
  }
  state.SetLabel("669 643 samples");
}
BENCHMARK(BM_SpectrumLongestOscillogram)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb
