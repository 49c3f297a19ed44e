// The viewer on a synthetic trip of four hours (240 km at 60 km/h, one ALSN
// point per recorded block): a navigation step, a full rebuild of the trip
// chart's traces and layers, and the oscillogram page's display processing
// with its 65536-point spectrum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "viewer/core/display_filter.h"
#include "viewer/core/display_spectrum.h"
#include "viewer/core/navigation.h"
#include "viewer/core/tests/synthetic_trip.h"
#include "viewer/core/trip_chart.h"

namespace {

using namespace orb;

// Built on the first call and then shared, so the cost of making the trip falls on no second
// benchmark. 240 circuits of 134 points give 32 160 points; at one kilometre a minute that is a
// point about every 0.45 s. Being static, it outlives the scheme and the charts that refer to it.
const analysis::TInfoDB& FourHourTrip() {
  static const analysis::TInfoDB trip =
      testing::MakeSyntheticTrip({.RailCircuits = 240, .CircuitKm = 1.0, .PointsPerCircuit = 134});
  return trip;
}

// A bare range that stands in for a chart's axis, so that navigation runs without a widget.
struct Axis : IChartXAxis {
  double a = 0, b = 5;
  double Minimum() const override { return a; }
  double Maximum() const override { return b; }
  void SetRange(double x, double y) override { a = x, b = y; }
};

void BM_NavigationStep(benchmark::State& state) {
  const auto& trip = FourHourTrip();
  TRouteScheme scheme;
  Axis axis;
  scheme.SetTrip(&trip);
  const int km = analysis::mKm;
  TNavLine line(trip, scheme, axis, km);
  TNavigationController nav(scheme, axis);
  nav.SetNavLine(&line);
  // Both callbacks capture nav by reference and are set before the first scaling, so whatever the
  // scheme reports from then on reaches the controller.
  scheme.OnChangeLabelPosition = [&] { nav.SchemeLabelChanged(); };
  scheme.OnDraw = [&](double b, double e) { nav.SchemeDrawn(b, e); };
  scheme.ScaleByDistance(0, 5);
  line.SetPosition({0, 0});
  for (auto _ : state) {
    // Wrapping at the last position lets the loop run for as many iterations as the benchmark
    // library asks, whatever the trip's length.
    if (line.IsLast()) line.MoveFirst();
    line.MoveNext();
    nav.ChartClicked(line.Distance() + 0.01);
    benchmark::DoNotOptimize(line.Position());
  }
}
BENCHMARK(BM_NavigationStep)->Unit(benchmark::kMicrosecond);

void BM_TripChartRebuild(benchmark::State& state) {
  const auto& trip = FourHourTrip();
  TViewerSettings settings;
  TTripChart chart(trip, {trip.Count, 3, 2, 20}, settings);
  chart.SelKmSc = state.range(0) ? analysis::mSc : analysis::mKm;
  // Declared outside the loop so that the counts of the last rebuild are still there for the
  // points counter.
  TSeriesData alsn, alsen, lmin, lmax, rmin, rmax, rc, names, bu;
  const auto results = RouteResultsOf(trip);
  for (auto _ : state) {
    bool a, b;
    chart.DrawLimits(lmin, lmax, rmin, rmax, a, b);
    chart.DrawALSN(alsn);
    chart.DrawALSEN(alsen);
    chart.DrawRCLayer(results, rc, names, bu);
    benchmark::DoNotOptimize(alsn.Count() + alsen.Count());
  }
  state.counters["points"] = static_cast<double>(alsn.Count() + alsen.Count());
}
BENCHMARK(BM_TripChartRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OscillogramPage(benchmark::State& state) {
  TDisplayFilter filter;
  TDisplaySpectrum spectrum;
  // The spectrum and its time axis are set up outside the timed loop: only the page's processing
  // is measured.
  spectrum.SpectrumInit(65536);
  spectrum.MakeTimeAxisMs(2240, kRawSampleRate);
  std::vector<double> raw(72000);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = 500 * std::sin(2 * std::numbers::pi * 420 * i / kRawSampleRate);
  TSignalArr alsn(2750), en1(8250), en2(8250);
  for (auto _ : state) {
    // The filter's input is refilled on each pass, so this copy is part of the measured time; raw
    // must hold at least RawLen samples.
    std::copy(raw.begin(), raw.begin() + TDisplayFilter::RawLen, filter.Raw().begin());
    filter.TakeALSNDisplayInput();
    filter.SelectDisplayCarrier(25);
    filter.FillALSNDisplay(alsnSrcBandPass, alsn, 100, 2000, 1.0f);
    filter.DemodulateALSEN();
    filter.FillALSENDisplay(alsenSrcPhase, en1, en2, 300, 6000, 1.0f);
    spectrum.CalcDisplaySpectrum(raw);
    benchmark::DoNotOptimize(spectrum.Amplitudes().data());
  }
}
BENCHMARK(BM_OscillogramPage)->Unit(benchmark::kMillisecond);

}  // namespace
