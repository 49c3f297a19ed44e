// The chart facade's repaint costs: a million-point line with colour runs and
// gaps after a range change, moving the overlay's navigation bar, and the
// spectrum oscillogram's 133 929-point fast line replaced and repainted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/qt_bench_main.h"
#include "widgets/chart_widget.h"

namespace orb {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 400;

// A shown chart of one line of n points: colour runs of 500 points, a NaN
// gap every 10 000.
struct LineChart {
  explicit LineChart(int n) {
    int s = model.AddSeries({.Title = "Ток АЛСН", .Kind = TSeriesKind::Line, .Color = 6363156});
    std::vector<double> x(n);
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = i * 0.001;
      y[i] = (i % 10000 == 5000) ? NAN : float(std::sin(i * 0.01) * 10 + 12);
    }
    model.Assign(s, std::move(x), std::move(y));
    TChartSeries& series = model.EditSeries(s);
    series.Colors.resize(n);
    for (int i = 0; i < n; ++i) series.Colors[i] = (i / 500) % 2 ? 198u : clChartDefault;
    model.AddOverlayLine({.Vertical = true, .Value = 10, .Color = 0xFF0000});
    widget.resize(kWidth, kHeight);
    widget.SetModel(&model);
    widget.show();
    widget.replot(QCustomPlot::rpImmediateRefresh);
  }
  TChartModel model;
  TChartWidget widget;
};

void BM_MillionPointRangeChange(benchmark::State& state) {
  LineChart chart(1000000);
  double begin = 0;
  for (auto _ : state) {
    begin = begin > 500 ? 0 : begin + 7;
    chart.model.SetAxisRange(axBottom, begin, begin + 400);
    chart.widget.replot(QCustomPlot::rpImmediateRefresh);
  }
}
BENCHMARK(BM_MillionPointRangeChange)->Unit(benchmark::kMillisecond);

void BM_MillionPointWholeRange(benchmark::State& state) {
  LineChart chart(1000000);
  bool zoomed = false;
  for (auto _ : state) {
    zoomed = !zoomed;
    if (zoomed)
      chart.model.SetAxisRange(axBottom, 0, 999.999);
    else
      chart.model.SetAxisAutomatic(axBottom);
    chart.widget.replot(QCustomPlot::rpImmediateRefresh);
  }
}
BENCHMARK(BM_MillionPointWholeRange)->Unit(benchmark::kMillisecond);

void BM_OverlayBarMove(benchmark::State& state) {
  LineChart chart(1000000);
  double x = 0;
  for (auto _ : state) {
    x = x > 990 ? 0 : x + 1.5;
    chart.model.SetOverlayX(0, x);  // renders the overlay layer only
    chart.widget.repaint();         // and puts the layers on screen
  }
}
BENCHMARK(BM_OverlayBarMove)->Unit(benchmark::kMillisecond);

void BM_SpectrumFastLineReplace(benchmark::State& state) {
  constexpr int n = 133929;
  TChartModel model;
  int s = model.AddSeries({.Title = "Отсчёты", .Kind = TSeriesKind::FastLine, .Color = 0x800000});
  TChartWidget widget;
  widget.resize(kWidth, kHeight);
  widget.SetModel(&model);
  widget.show();
  int frame = 0;
  for (auto _ : state) {
    std::vector<double> x(n);
    std::vector<float> y(n);
    ++frame;
    for (int i = 0; i < n; ++i) {
      x[i] = i * (1000.0 / 26785.714);
      y[i] = float(std::sin(i * 0.05 + frame) * 100);
    }
    model.Assign(s, std::move(x), std::move(y));
    widget.replot(QCustomPlot::rpImmediateRefresh);
  }
}
BENCHMARK(BM_SpectrumFastLineReplace)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb

int main(int argc, char** argv) { return orb::RunQtBenchmarks(argc, argv); }
