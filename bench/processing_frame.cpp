// Per-frame costs of the measurement processing: the spectrum transform, the
// car position model and the magnetisation points. A frame arrives every
// 0.448 s.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/bench_drawer.h"
#include "bench/reference.h"
#include "processing/dmp_points.h"
#include "processing/filters_orb.h"
#include "processing/rail_wagon.h"
#include "processing/spectrum.h"

namespace orb {
namespace {

// The route follows the car by each step of its travel; a step back or of
// more than 5 cm is not followed.
class BenchDrawer : public BenchDrawerBase {
 public:
  double prevTravel = 0;
  void SetTravelDistanceAndSamples(double TravelDist, std::int64_t, std::int64_t, std::int32_t) override {
    const double delta = TravelDist - prevTravel;
    if (delta >= 0 && delta <= 0.05) distance += delta;
    prevTravel = TravelDist;
  }
};

// The bare library's time for one real-input transform of n prepared points
// with the same kind of plan, nothing else: the reference of the transforms.
double BareFftwSeconds(int n) {
  double* in = fftw_alloc_real(static_cast<std::size_t>(n));
  fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  for (int i = 0; i < n; ++i) in[i] = 3000 * std::sin(0.0117 * i) + i % 97;
  constexpr int kRuns = 200;
  const double s = bench::MedianSeconds([&] {
    for (int k = 0; k < kRuns; ++k) {
      fftw_execute(plan);
      benchmark::DoNotOptimize(out);
    }
  });
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
  return s / kRuns;
}

// The loop's time is read before the reference runs: read after it, the
// reference's own runs would count as the loop's.
void PutFftwReference(benchmark::State& state, const bench::TLoopClock& loop) {
  const double perIteration =
      state.iterations() > 0 ? loop.Seconds() / static_cast<double>(state.iterations()) : 0;
  bench::PutReference(state, "bare FFTW r2c of " + std::to_string(state.range(0)),
                      BareFftwSeconds(static_cast<int>(state.range(0))), perIteration);
}

// The spectrum display's transform: 12000 new ADC samples into an N-point
// Hann-windowed register (32768 in the terminal, 65536 in the trip viewer),
// N/4 magnitudes out.
void BM_SpectrumTransform(benchmark::State& state) {
  TSpectrum spectrum;
  spectrum.CreateSpectrumFilter(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::int16_t> frame(12000);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    frame[i] = static_cast<std::int16_t>(std::lround(3000 * std::sin(2 * std::numbers::pi * 50 * i / 26785.714)));
  }
  const bench::TLoopClock loop;
  for (auto _ : state) {
    spectrum.CalcSpectrum(frame);
    benchmark::DoNotOptimize(spectrum.Magnitudes().data());
  }
  PutFftwReference(state, loop);
}
BENCHMARK(BM_SpectrumTransform)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

// The transform alone on a full register: window, transform and N/4 magnitudes.
void BM_TransformOnly(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  TBPFVarnel f(n, wf_henning);
  std::vector<double> fill(n);
  for (std::size_t i = 0; i < n; ++i) fill[i] = 3000 * std::sin(0.0117 * i) + static_cast<double>(i % 97);
  std::vector<double> out(n / 4);
  f.Calculate(fill, out);
  std::vector<double> none;
  const bench::TLoopClock loop;
  for (auto _ : state) {
    f.Calculate(none, out);
    benchmark::DoNotOptimize(out.data());
  }
  PutFftwReference(state, loop);
}
BENCHMARK(BM_TransformOnly)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

// The bare library: one real-input transform of N prepared points with the
// same kind of plan, nothing else. The transforms above are held to 1.3 times
// this (their x_ref).
void BM_BareFftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double* in = fftw_alloc_real(static_cast<std::size_t>(n));
  fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  for (int i = 0; i < n; ++i) in[i] = 3000 * std::sin(0.0117 * i) + i % 97;
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
}
BENCHMARK(BM_BareFftw)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

// Frames of a car at 30 m/s with the worst case of 560 ДМП points: the
// position model (way, speed, ДМП way, four ordinate axes) and the
// magnetisation points of the frame.
void BM_PositionModelAndMagnetisationPerFrame(benchmark::State& state) {
  BenchDrawer drawer;
  TRailWagon wagon;
  wagon.SetRoute(&drawer);
  wagon.CalculateDistanceKoeff();
  wagon.Reset();
  auto frame = std::make_unique<t_host2term>();
  TSetsView sets;
  sets.KoefDMP = 0.0244f;
  sets.DMPScreenKm = 0.0005f;  // a small thinning step
  TDMPPoints points;
  std::int64_t count = 0;
  std::int64_t dmp = 0;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < kDMPMaxPoints; ++i) {
      frame->syn_data.ADC1[j][i] = static_cast<std::uint16_t>(2048 + (i * 7) % 300);
      frame->syn_data.ADC2[j][i] = static_cast<std::uint16_t>(2048 - (i * 5) % 200);
      frame->syn_data.ADC3[j][i] = static_cast<std::uint16_t>(2048 + (i * 3) % 100);
    }
  }
  frame->syn_data.Speed = 12000;
  frame->syn_data.State = 1;
  frame->syn_data.DMPCount = kDMPMaxPoints;
  for (auto _ : state) {
    for (int i = 0; i < kSubSamples; ++i) frame->dsp_data.dsp_save.Imp_DP[i] = static_cast<std::uint32_t>(count + 16 * i);
    count += 16 * kSubSamples;
    for (int i = 0; i < kDMPMaxPoints; ++i) frame->syn_data.DMPDistance[i] = static_cast<std::uint32_t>(dmp + i);
    dmp += kDMPMaxPoints;
    wagon.PutData(*frame);
    points.FillDMPPoints(frame->syn_data, wagon, sets);
    // The charts fetch the marks each frame.
    for (TOrdinateAxis* axis :
         {&wagon.OrdinAxisALS(), &wagon.OrdinAxisTRC(), &wagon.OrdinAxisSOIS(), &wagon.OrdinAxisDMP()}) {
      while (axis->KMsCount() > 0) axis->FetchKM();
      while (axis->PicketsCount() > 0) axis->FetchPicket();
    }
    benchmark::DoNotOptimize(points.Points().data());
  }
}
BENCHMARK(BM_PositionModelAndMagnetisationPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orb
