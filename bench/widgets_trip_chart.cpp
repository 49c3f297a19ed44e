// The trip chart of a synthetic four-hour trip (240 km at 60 km/h) with over
// a million points on it (ALSN and ALS-EN traces of 504 000 points each),
// filled by the viewer's trip chart and shown through the chart facade:
// a zoom to a few kilometres, a pan along the zoomed trip, and the zoom
// undone to the whole trip, each with its repaint.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/qt_bench_main.h"
#include "viewer/core/tests/synthetic_trip.h"
#include "viewer/core/trip_chart.h"
#include "widgets/chart_widget.h"

namespace orb {
namespace {

struct TripChartView {
  TripChartView()
      : trip(testing::MakeSyntheticTrip(
            {.RailCircuits = 240, .CircuitKm = 1.0, .PointsPerCircuit = 2100, .XAxisPerPoint = 1})),
        chart(trip, {trip.Count, 3, 2, 20}, settings) {
    Put(chart, &TTripChart::DrawALSN, "Ток АЛСН", clALSN);
    Put(chart, &TTripChart::DrawALSEN, "Ток АЛС-ЕН", clALSEN);
    widget.resize(1200, 400);
    widget.SetModel(&model);
    widget.show();
    widget.replot(QCustomPlot::rpImmediateRefresh);
  }
  void Put(TTripChart& c, void (TTripChart::*draw)(TSeriesData&), const char* title, TColor color) {
    TSeriesData d;
    (c.*draw)(d);
    points += d.Count();
    TChartSeries s;
    s.Title = title;
    s.Color = color;
    s.X = std::move(d.X);
    s.Y = std::move(d.Y);
    s.Colors = std::move(d.Colors);
    model.AddSeries(std::move(s));
  }
  TViewerSettings settings;
  analysis::TInfoDB trip;
  TTripChart chart;
  TChartModel model;
  TChartWidget widget;
  std::size_t points = 0;
};

// Made on first use and ended in main, before the application object: the
// widget must not outlive it.
std::unique_ptr<TripChartView> theView;

TripChartView& View() {
  if (!theView) theView = std::make_unique<TripChartView>();
  return *theView;
}

void BM_TripChartZoom(benchmark::State& state) {
  TripChartView& v = View();
  double at = 0;
  for (auto _ : state) {
    at = at > 230 ? 0 : at + 13;
    v.model.Zoom({{axBottom, {at, at + 5}}});
    v.widget.replot(QCustomPlot::rpImmediateRefresh);
  }
  v.model.UndoZoom();
  state.counters["points"] = static_cast<double>(v.points);
}
BENCHMARK(BM_TripChartZoom)->Unit(benchmark::kMillisecond);

void BM_TripChartPan(benchmark::State& state) {
  TripChartView& v = View();
  double at = 0;
  for (auto _ : state) {
    at = at > 200 ? 0 : at + 0.5;
    v.model.SetAxisRange(axBottom, at, at + 40);
    v.widget.replot(QCustomPlot::rpImmediateRefresh);
  }
  v.model.SetAxisAutomatic(axBottom);
  state.counters["points"] = static_cast<double>(v.points);
}
BENCHMARK(BM_TripChartPan)->Unit(benchmark::kMillisecond);

void BM_TripChartWholeTrip(benchmark::State& state) {
  TripChartView& v = View();
  bool zoomed = false;
  for (auto _ : state) {
    zoomed = !zoomed;
    if (zoomed)
      v.model.Zoom({{axBottom, {100, 110}}});
    else
      v.model.UndoZoom();
    v.widget.replot(QCustomPlot::rpImmediateRefresh);
  }
  state.counters["points"] = static_cast<double>(v.points);
}
BENCHMARK(BM_TripChartWholeTrip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb

int main(int argc, char** argv) {
  // The shared view goes while the application lives.
  return orb::RunQtBenchmarks(argc, argv, [] { orb::theView.reset(); });
}
