// The live tabs' charts: the spectrum tab's oscillogram at its longest
// (5000 ms of SAUT code samples, 669 643 points) taken from the model into
// the chart and repainted, the per-pixel decimation of the line included
// (target: 30 ms); and the ALS graph's chart following one new point of a
// long capture (appended, not copied).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/qt_bench_main.h"
#include "bench/spectrum_oscillogram.h"
#include "terminal/core/tab_chart.h"
#include "terminal/core/tab_spectrum.h"
#include "widgets/chart_widget.h"

namespace orb {
namespace {

void BM_SpectrumLongestOscillogramChart(benchmark::State& state) {
  LongestOscillogram o(
      [](std::size_t i) { return static_cast<std::int32_t>(std::sin(static_cast<double>(i) * 0.01) * 2000); });
  TSpectrumTabModel& spec = o.spec;

  TTabChart chart;
  chart.Model.LegendVisible = false;
  chart.Bind(spec.Osc, ChartSeries("", TSeriesKind::FastLine, 0x800000));
  TChartWidget widget;
  widget.resize(1200, 300);
  widget.SetModel(&chart.Model);
  widget.show();
  for (auto _ : state) {
    // A frame's samples move the window on; the whole window is shown again.
    o.spectrum.PutSpectrumSamples32(o.samples);
    spec.DrawOsc();
    chart.Sync();
    widget.replot(QCustomPlot::rpImmediateRefresh);
  }
  state.counters["points"] = static_cast<double>(chart.Model.Series(0).Count());
  state.SetLabel("target 30 ms");
}
BENCHMARK(BM_SpectrumLongestOscillogramChart)->Unit(benchmark::kMillisecond);

void BM_AlsGraphChartOneNewPoint(benchmark::State& state) {
  TTabSeries alsn;
  for (int i = 0; i < 20000; ++i) alsn.Add(i * 0.45, 1.5 + std::sin(i * 0.1), i % 50 ? kTabColorDefault : 198u);
  TTabChart chart;
  chart.Bind(alsn, ChartSeries("Ток АЛСН", TSeriesKind::Line, 6363156));
  chart.Sync();
  double t = alsn.X.back();
  for (auto _ : state) {
    t += 0.45;
    alsn.Add(t, 1.5);
    chart.Sync();
    benchmark::DoNotOptimize(chart.Model.Series(0).X.data());
  }
}
BENCHMARK(BM_AlsGraphChartOneNewPoint);

}  // namespace
}  // namespace orb

int main(int argc, char** argv) { return orb::RunQtBenchmarks(argc, argv); }
