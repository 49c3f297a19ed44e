// The measurement protocol of a trip with 300 rail circuits on the recording
// office (no suite): the parts built from the trip (ALSN and magnetisation
// tables per block section, a chart picture per section) and written out
// through the writer wrapper. Target: well under 1 s per protocol.
#include <benchmark/benchmark.h>

#include "platform/office/office_recorder.h"
#include "reports/protocol_builder.h"
#include "reports/protocol_options.h"
#include "testing/temp_dir.h"
#include "viewer/core/tests/synthetic_trip.h"

namespace orb {
namespace {

analysis::TInfoDB Trip300() {
  testing::SyntheticTripShape shape;
  shape.RailCircuits = 300;
  shape.PointsPerCircuit = 20;
  analysis::TInfoDB t = testing::MakeSyntheticTrip(shape);
  for (auto& n : t.NumObj) {
    n.AddToReport = true;
    n.RoadName = "Южная";
    n.Traction = 0;
  }
  for (auto& a : t.ArrObj) a.MeasureLength = 1.0f;
  t.Districts = {{"А - Б", 0, 149, true}, {"Б - В", 150, 299, true}};
  analysis::BuildBUList(t);
  return t;
}

void BM_Protocol300Circuits(benchmark::State& state) {
  const analysis::TInfoDB trip = Trip300();
  testing::TempDir dir("bench-protocol");
  TProtocolOptions options(TProtocolScope{}, dir.Path(), "");
  for (const char* n : {"pfALSGraphCurrent", "pfMagnetShowInALS", "pfMagnetTable", "pfALSTableSeparateCodes"})
    options.FindNode(n)->SetValueAsBool(true);
  TProtocolSettings settings;
  settings.SAUT = false;
  TProtocolContext context;
  context.BranchName = "Ветка";
  long long calls = 0;
  int parts = 0;
  for (auto _ : state) {
    TRecordingOffice office;
    TProtocolBuilder builder(trip, options.OptionsTree(), settings, context);
    builder.Charts = [](TChartModel&, int w, int h) { return TReportBitmap(w / 4, h / 4); };
    auto report = builder.BuildReport();
    parts = report->PartsCount();
    report->InsertToOODoc({&office, {}}, dir.Str("p.doc"), opoLandscape);
    calls = static_cast<long long>(office.Calls().size());
  }
  state.counters["parts"] = parts;
  state.counters["suite_calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_Protocol300Circuits)->Unit(benchmark::kMillisecond);

// The parts alone (tables filled, charts built and drawn by a stand-in).
void BM_ProtocolParts300Circuits(benchmark::State& state) {
  const analysis::TInfoDB trip = Trip300();
  testing::TempDir dir("bench-protocol");
  TProtocolOptions options(TProtocolScope{}, dir.Path(), "");
  for (const char* n : {"pfALSGraphCurrent", "pfMagnetShowInALS", "pfMagnetTable", "pfALSTableSeparateCodes"})
    options.FindNode(n)->SetValueAsBool(true);
  TProtocolSettings settings;
  settings.SAUT = false;
  for (auto _ : state) {
    TProtocolBuilder builder(trip, options.OptionsTree(), settings, {});
    builder.Charts = [](TChartModel&, int w, int h) { return TReportBitmap(w / 4, h / 4); };
    benchmark::DoNotOptimize(builder.BuildReport());
  }
}
BENCHMARK(BM_ProtocolParts300Circuits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb
