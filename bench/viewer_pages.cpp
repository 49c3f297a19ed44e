// The viewer's signal pages on a trip recorded from the simulator: the
// oscillogram page (six blocks read, 72 000 samples, a 65 536-point spectrum
// and its 16 384 bars), and the magnetisation detail window (±0.75 km at
// full resolution) the first time and while the position moves inside the
// kept stretch.
#include <benchmark/benchmark.h>

#include "viewer/core/signal_pages.h"
#include "viewer/core/tests/recorded_trip.h"

namespace {

using namespace orb;

testing::RecordedViewerTrip& Trip() {
  static testing::RecordedViewerTrip trip(150);  // 2.5 km
  return trip;
}

TSignalPages::TPosition At(const testing::RecordedViewerTrip& t, double km) {
  TSignalPages::TPosition p;
  const int j = t.PointAt(km);
  p.Record = {0, j};
  for (int i = 0; i < t.trip.Count; ++i)
    if (analysis::DataPointInRC(t.trip, i, j)) p.Record.NData = i;
  p.Distance = t.trip.DataPoint[static_cast<std::size_t>(j)].KPIDist;
  return p;
}

// The signal pages over the trip's signals, with the viewer's default settings.
struct TripPages {
  TViewerSettings settings;
  TSignalPages pages{Trip().trip, settings};
  TripPages() { pages.SetSignals(Trip().Signals.get(), Trip().loader->DataCount()); }
};

void BM_OscillogramPage(benchmark::State& state) {
  TripPages v;
  TSignalPages& pages = v.pages;
  const auto p = At(Trip(), 0.3);
  for (auto _ : state) {
    pages.DrawOscillograms(pgSpectrum, p);
    pages.DrawOscillograms(pgALS, p);
    benchmark::DoNotOptimize(pages.Osc.ChartBPF.Series(0).Count());
  }
}
BENCHMARK(BM_OscillogramPage)->Unit(benchmark::kMillisecond);

void BM_MagnetWindowFirstTime(benchmark::State& state) {
  TripPages v;
  TSignalPages& pages = v.pages;
  const auto p = At(Trip(), 1.2);
  for (auto _ : state) {
    pages.Magnet.Reader.Forget();
    pages.DrawOscillograms(pgMagnet, p);
  }
}
BENCHMARK(BM_MagnetWindowFirstTime)->Unit(benchmark::kMillisecond);

void BM_MagnetWindowMovingInside(benchmark::State& state) {
  TripPages v;
  TSignalPages& pages = v.pages;
  const auto a = At(Trip(), 1.2), b = At(Trip(), 1.25);
  pages.DrawOscillograms(pgMagnet, a);
  bool flip = false;
  for (auto _ : state) {
    pages.DrawOscillograms(pgMagnet, flip ? a : b);
    flip = !flip;
  }
}
BENCHMARK(BM_MagnetWindowMovingInside)->Unit(benchmark::kMillisecond);

}  // namespace
