// Per-frame cost of the four detectors together (ALSN codes with the
// current-fall detector, tonal track circuits, insulated joints) on a busy
// live frame: ALSN codes on both coils in every sub-sample with ALS-EN, tones
// on all eight carriers whose currents change in every sub-sample, joint
// currents with dips. A frame arrives every 0.448 s; the detectors must stay
// well under 2 ms of it. The argument is the car's speed in cm/s: the slower
// the car, the longer the joint detector's running means.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/bench_drawer.h"
#include "processing/alsn.h"
#include "processing/detector_findings.h"
#include "processing/filters_orb.h"
#include "processing/joints.h"
#include "processing/rail_wagon.h"
#include "processing/tonal.h"
#include "testing/detectors_on_car.h"

namespace orb {
namespace {

class BenchDrawer : public BenchDrawerBase {
 public:
  double start = 10;
  std::int64_t events = 0;
  void SetTravelDistanceAndSamples(double TravelDist, std::int64_t, std::int64_t, std::int32_t) override {
    distance = start + TravelDist;
  }
  void AddBoundEvent(const TBoundEvent&) override { ++events; }
};

class NullFindings : public IDetectorFindings {
 public:
  std::int64_t count = 0;
  void ALSNFall(const TGrafCurrent&, float) override { ++count; }
  void KPTChange(std::int8_t, const TKPTHistory&) override { ++count; }
  void TonalCircuit(const TLinkTRC&) override { ++count; }
  void Joint(const TJointPoint&) override { ++count; }
};

// The frame of step n: everything that changes from frame to frame.
void Fill(t_host2term& f, std::int64_t n, double& position, double metresPerSecond, double metresPerCount) {
  t_dsp2term_save& s = f.dsp_data.dsp_save;
  for (int i = 0; i < kSubSamples; ++i) {
    position += metresPerSecond * 0.01792;
    s.Imp_DP[i] = static_cast<std::uint32_t>(1000000 + std::floor(position / metresPerCount));
    const std::int64_t k = n * kSubSamples + i;
    // ALSN code З on both coils and ALS-EN in every sub-sample; КПТ 7 and
    // КПТ 5 by turns of 20 frames, the current falling now and then.
    s.Inf[i] = (1u << 1) | (1u << 2) | (1u << 15) | (1u << 18) | (1u << 21) | (1u << 22);
    const bool kpt7 = (n / 20) % 2 == 0;
    for (int c = 0; c < kCoils; ++c) {
      s.Code_ALSN[c][i] = 3;
      const int d7[6] = {400, 130, 250, 130, 250, 700};
      const int d5[6] = {350, 120, 220, 120, 220, 570};
      for (int j = 0; j < 6; ++j) s.TP_ALSN[c][i][j] = kpt7 ? d7[j] : d5[j];
      s.Crnt_ALSN[c][i] = (n / 7) % 3 == 0 ? 600 : 1200;
      s.Crnt_No_Code[c][i] = 100;
      s.freq_25[c][i] = 25010;
      s.Code_ALS_EN[c][i] = static_cast<std::int32_t>(k % 256);
      s.Crnt_ALS_EN[c][i] = 3000;
    }
    // Tones on every carrier: 40 sub-samples on, 20 off, the carriers
    // shifted against each other; the current changes in every sub-sample.
    for (int t = 0; t < kTonalCarriers; ++t) {
      const bool on = (k + 7 * t) % 60 < 40;
      const std::uint32_t hz = t < 5 ? kTonalFreqHz[t] * 10 : kTonalFreqHz[t];
      s.TonalRes.TonalResPK1[t][i] = on ? (1u | (hz << 1) | (1u << 16) | (8000u << 18)) : 0u;
      s.TonalRes.TonalResPK2[t][i] = 0;
      s.TonalRes.AmplitudesPK1[t][i] = on ? static_cast<std::uint32_t>(5000 + (k * 13 + t) % 97) : 5 + k % 2;
      s.TonalRes.AmplitudesPK2[t][i] = static_cast<std::uint32_t>(k % 3);
    }
    // Joint currents with a dip of 40 sub-samples every 500.
    const std::uint32_t j = (k % 500) < 40 ? 800 : 2000;
    s.Stk.DistanceArr[i] = s.Imp_DP[i];
    s.Stk.ADCR[i] = j + static_cast<std::uint32_t>(k % 5);
    s.Stk.ADCL[i] = j + static_cast<std::uint32_t>(k % 3);
    s.Stk.Term[i] = 1500;
  }
}

void RunDetectors(benchmark::State& state, bool withDetectors) {
  const double speed = static_cast<double>(state.range(0)) / 100.0;  // m/s
  TSetsView sets;
  TModesView modes;
  sets.SelectHz = 25;
  sets.EnabledCorrBD = true;
  sets.AutoCorrectionBD = TAutoCorrectionTypesBD::FromBits(0x1F);
  sets.ModeUOR.AutoHold = true;  // the heavier hold
  modes.ALS_EN = true;
  BenchDrawer drawer;
  TRailWagon wagon;
  wagon.SetRoute(&drawer);
  testing::FrameDetectors detectors(wagon, sets, modes);
  TALSNProcessing& alsn = detectors.alsn;
  NullFindings findings;
  const TDetectorOutputs out{&sets, &drawer, &findings};

  auto frame = std::make_unique<t_host2term>();
  for (int c = 0; c < kCoils; ++c) {
    for (int i = 0; i < kOscALSNSamples; ++i) frame->dsp_data.dsp_disp.Osc_ALSN[c][i] = i;
    for (int i = 0; i < kOscALSENSamples; ++i) frame->dsp_data.dsp_disp.Osc_ALS_EN[c][i] = i;
  }
  frame->syn_data.Speed =
      speed > 0 ? static_cast<std::uint32_t>(std::lround(std::numbers::pi * static_cast<double>(0.916f) / (speed * 8e-6)))
                : 0;
  frame->syn_data.State = 1;
  const double metresPerCount = wagon.Ks() * 1000;
  double position = 0;
  std::int64_t n = 0;
  std::vector<TAls_EN_ParamCode> slots;
  for (auto _ : state) {
    Fill(*frame, n, position, speed, metresPerCount);
    const t_dsp2term_save& dsp = frame->dsp_data.dsp_save;
    wagon.SetIndexes(0, static_cast<std::int32_t>(n));
    wagon.PutData(*frame);
    if (withDetectors) {
      alsn.SetFrameCounter(n);
      alsn.AccumulateALSNOsc(&frame->dsp_data.dsp_disp);
      alsn.AccumulateALSENOsc(&frame->dsp_data.dsp_disp);
      alsn.ReadALSNFrequency(dsp);
      alsn.ReadALSENCode(dsp, &slots);
      detectors.PassALSNCode(dsp, out);
      detectors.PassTonalAndJoints(out, *frame);
    }
    ++n;
  }
  state.counters["findings"] = static_cast<double>(findings.count);
  state.counters["events"] = static_cast<double>(drawer.events);
}

// The position model alone, for reference.
void BM_PositionModelOnly(benchmark::State& state) { RunDetectors(state, false); }
// The position model and the four detectors.
void BM_FourDetectorsPerFrame(benchmark::State& state) { RunDetectors(state, true); }

// 60 km/h, 2 km/h, crawls of 0.1 and 0.01 m/s (below about 0.08 m/s the joint
// detector's means are at their longest: 3000 and 9000 values), and at rest.
BENCHMARK(BM_PositionModelOnly)->Arg(1667)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourDetectorsPerFrame)->Arg(1667)->Arg(55)->Arg(10)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The tonal trackers as the viewer runs them on a recorded trip: a block's
// tonal results through the eight trackers, then every entry the block
// added read back calibrated, and the detections. The blocks are those of
// the busy frame above (every carrier's current changing in every
// sub-sample), sixty of them in turn.
void BM_TonalTrackersPerBlock(benchmark::State& state) {
  TSetsView sets;
  TModesView modes;
  BenchDrawer drawer;
  TRailWagon wagon;
  wagon.SetRoute(&drawer);
  testing::FrameDetectors detectors(wagon, sets, modes);
  TTonalDetector& tonal = *detectors.tonal;
  auto frame = std::make_unique<t_host2term>();
  frame->syn_data.Speed = 2000;
  frame->syn_data.State = 1;
  const double metresPerCount = wagon.Ks() * 1000;
  double position = 0;
  constexpr int kBlocks = 60;
  std::vector<t_dsp2term_save> blocks(kBlocks);
  for (int n = 0; n < kBlocks; ++n) {
    Fill(*frame, n, position, 16.67, metresPerCount);
    blocks[static_cast<std::size_t>(n)] = frame->dsp_data.dsp_save;
  }
  wagon.PutData(*frame);
  std::int64_t n = 0;
  double sink = 0;
  std::int64_t entries = 0, found = 0;
  for (auto _ : state) {
    tonal.PutData(blocks[static_cast<std::size_t>(n % kBlocks)], frame->syn_data, frame->geo_data);
    for (int c = 0; c < kTonalCarriers; ++c) {
      const TTRC& trc = tonal.GetTRC(static_cast<TTonalFreq>(c));
      for (std::int32_t f = 0; f < trc.CadrCount(); ++f) {
        const TLinkTRC l = trc.GetCadrTRC(f);
        sink += l.Params.Curr + l.Distance;
        ++entries;
      }
      TLinkTRC d{};
      if (trc.Detected(d)) ++found;
    }
    ++n;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["entries"] = benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kAvgIterations);
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TonalTrackersPerBlock)->Unit(benchmark::kMicrosecond);

// The joint detector's running means alone at a crawl, both rails side by
// side as the detector runs them: a frame of 25 currents a rail into the
// mean over one base (3000 values) and the hold's (9000 values), and the
// automatic hold's mean and deviation over 9000.
void BM_RunningMeansPerFrame(benchmark::State& state) {
  TAverageN base[2] = {TAverageN(1, 3000), TAverageN(1, 3000)};
  TAverageN hold[2] = {TAverageN(1, 9000), TAverageN(1, 9000)};
  std::vector<double> in[2], out[2];
  std::uint64_t x = 7;
  auto frame = [&] {
    for (int side = 0; side < 2; ++side) {
      in[side].resize(kSubSamples);
      out[side].resize(kSubSamples);
      for (double& v : in[side]) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        v = static_cast<double>(1700 + (x >> 54)) * 0.00122;
      }
    }
  };
  for (int f = 0; f < 400; ++f) {
    frame();
    TAverageN::CalculatePair(base[0], in[0], out[0], base[1], in[1], out[1], 3000);
    TAverageN::CalculatePair(hold[0], in[0], out[0], hold[1], in[1], out[1], 9000);
  }
  const int part = static_cast<int>(state.range(0));
  for (auto _ : state) {
    frame();
    if (part & 1) TAverageN::CalculatePair(base[0], in[0], out[0], base[1], in[1], out[1], 3000);
    if (part & 2) TAverageN::CalculatePair(hold[0], in[0], out[0], hold[1], in[1], out[1], 9000);
    if (part & 4) {
      TExtended avg[2] = {}, sd[2] = {};
      TAverageN::GetAVGAndStdDevPair(hold[0], hold[1], 9000, avg[0], sd[0], avg[1], sd[1], true);
      benchmark::DoNotOptimize(sd);
    }
    benchmark::DoNotOptimize(out[0].data());
    benchmark::DoNotOptimize(out[1].data());
  }
}
// 1: the means over a base, 2: the holds', 4: the holds' deviations, 7: all.
BENCHMARK(BM_RunningMeansPerFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

// Runs a benchmark with the summing kernel of 256-bit vectors (the
// processor's best one is taken otherwise), and puts the best one back.
template <class Run>
void WithAvx2Kernel(benchmark::State& state, Run run) {
  if (!SumKernelAvailable(TSumKernel::Avx2)) {
    state.SkipWithError("the processor lacks AVX2");
    return;
  }
  const TSumKernel best = CurrentSumKernel();
  SetSumKernel(TSumKernel::Avx2);
  run();
  SetSumKernel(best);
}

// The means on processors without AVX-512.
void BM_RunningMeansPerFrameAvx2(benchmark::State& state) {
  WithAvx2Kernel(state, [&] { BM_RunningMeansPerFrame(state); });
}
BENCHMARK(BM_RunningMeansPerFrameAvx2)->Arg(1)->Arg(2)->Arg(7)->Unit(benchmark::kMicrosecond);

// The four detectors at a crawl of 0.1 m/s with the AVX2 kernel.
void BM_FourDetectorsPerFrameAvx2(benchmark::State& state) {
  WithAvx2Kernel(state, [&] { RunDetectors(state, true); });
}
BENCHMARK(BM_FourDetectorsPerFrameAvx2)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orb
