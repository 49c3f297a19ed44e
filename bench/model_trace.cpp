// Conversions between ordinate and distance along a route. The terminal
// converts about a thousand distances per frame, the viewer far more; each
// conversion should stay well below a microsecond on a long route.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/rail_objects.h"

namespace orb {
namespace {

// A route of 500 km: 250 km rising on one direction (ordinates 100 .. 350),
// a junction, then 250 km falling on another (600 .. 350); 51 stations, 50
// hauls with a way of 20 block sections of one track circuit each (about
// 2100 objects), kilometres of 950 to 1040 m.
std::unique_ptr<TBranchLine> LongRoute() {
  auto b = std::make_unique<TBranchLine>(nullptr);
  b->SetBranchType(brtpRoute);
  TNodesDirection* up = b->AddDirection(TNodesDirectionParams{1, 0, 0, "up"});
  TNodesDirection* down = b->AddDirection(TNodesDirectionParams{2, 0, 0, "down"});
  for (int v = 101; v <= 351; ++v)
    up->AddKilometer(TKilometerParams{0, static_cast<std::int16_t>(v), 950.0f + (v % 7) * 15, 1});
  for (int v = 351; v <= 601; ++v)
    down->AddKilometer(TKilometerParams{0, static_cast<std::int16_t>(v), 950.0f + (v % 5) * 20, 2});
  auto ordinateOf = [](int station) { return station <= 25 ? 100.0 + 10 * station : 600.0 - 10 * (station - 25); };
  for (int i = 0; i <= 50; ++i) {
    TStationParams sp;
    sp.Name = "S" + std::to_string(i);
    sp.AxisOrdinate = static_cast<float>(ordinateOf(i));
    sp.Nodal = i == 25 ? 1 : 0;
    TStation* st = b->AddStation(sp);
    if (i <= 25) st->AddNode(TBranchNodeParams{2 * i + 1, 0, 0, static_cast<float>(ordinateOf(i)), 0, 0, 0, 1});
    if (i >= 25) st->AddNode(TBranchNodeParams{2 * i + 2, 0, 0, i == 25 ? 600.0f : sp.AxisOrdinate, 0, 0, 0, 2});
    if (i == 50) break;
    THaulParams hp;
    hp.Name = "H" + std::to_string(i);
    hp.Even = 1;
    THaul* h = b->AddHaul(hp);
    double from = i < 25 ? ordinateOf(i) : (i == 25 ? 600.0 : ordinateOf(i));
    double to = ordinateOf(i + 1);
    THaulWayParams wp;
    wp.Name = "1";
    wp.Even = 1;
    wp.WayNumber = 1;
    wp.OddOrdinate = static_cast<float>(from);
    wp.EvenOrdinate = static_cast<float>(to);
    wp.DirKey = i < 25 ? 1 : 2;
    THaulWay* w = h->AddWay(wp);
    for (int k = 0; k < 20; ++k) {
      TBlockParams bp;
      bp.Name = std::to_string(k);
      bp.BeginOrdinate = static_cast<float>(from + (to - from) * k / 20);
      bp.SignalOrdinate = static_cast<float>(from + (to - from) * (k + 1) / 20);
      bp.EndOrdinate = bp.SignalOrdinate;
      TBlock* blk = w->AddBlock(bp);
      TTCParams tp;
      tp.Name = "П";
      tp.BeginOrdinate = bp.BeginOrdinate;
      tp.EndOrdinate = bp.SignalOrdinate;
      blk->AddTC(tp);
    }
    h->SetSelWayNumber(0);
  }
  b->CalculateRouteTrace(false);
  return b;
}

const TBranchLine& Route() {
  static std::unique_ptr<TBranchLine> route = LongRoute();
  return *route;
}

void BM_DistanceToOrdin(benchmark::State& state) {
  const TBranchLine& b = Route();
  double length = b.MainLen() / 1000;
  std::vector<double> distances(4096);
  for (std::size_t i = 0; i < distances.size(); ++i) distances[i] = length * static_cast<double>(i * 2654435761u % 4096) / 4096;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.DistanceToOrdin(distances[i]));
    i = (i + 1) & 4095;
  }
  state.counters["sectors"] = b.Sectors().Count();
  state.counters["kilometres"] = b.Sectors().Kilometres().KMCount();
  state.counters["objects"] = b.ComponentCount();
}
BENCHMARK(BM_DistanceToOrdin);

void BM_OrdinToDistance(benchmark::State& state) {
  const TBranchLine& b = Route();
  struct Point {
    int sector;
    double ordinate;
  };
  std::vector<Point> points(4096);
  for (std::size_t i = 0; i < points.size(); ++i) {
    double f = static_cast<double>(i * 2654435761u % 4096) / 4096;
    points[i] = i % 2 == 0 ? Point{0, 100 + 250 * f} : Point{1, 600 - 250 * f};
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.OrdinToDistance(points[i].sector, points[i].ordinate));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_OrdinToDistance);

// Every track circuit's begin and end, as the viewer draws a whole route.
void BM_CircuitDistances(benchmark::State& state) {
  const TBranchLine& b = Route();
  std::vector<const TRailObject*> circuits;
  for (int i = 0; i < b.ComponentCount(); ++i)
    if (auto* o = dynamic_cast<const TTC*>(b.Components(i))) circuits.push_back(o);
  for (auto _ : state)
    for (const TRailObject* c : circuits) benchmark::DoNotOptimize(c->BeginDistance() + c->EndDistance());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * circuits.size()));
}
BENCHMARK(BM_CircuitDistances);

// The viewer's per-sample search of the circuit under the car, distances in
// the order of travel; Args: 0 the line unchanged between samples (the
// searches keep their distances and start from the last answer), 1 a change
// noted before each sample (each search works its distances out again, as a
// search from the start would).
void BM_CircuitSearchAlongTheRoute(benchmark::State& state) {
  static std::unique_ptr<TBranchLine> route = LongRoute();
  TBranchLine& b = *route;
  const bool changing = state.range(0) != 0;
  const double length = b.MainLen() / 1000;
  double d = 0;
  int found = 0;
  for (auto _ : state) {
    if (changing) b.NoteChange();
    int item = -1, block = -1, tc = -1;
    b.FindTCIndex(d, item, block, tc);
    found += tc >= 0;
    d += 0.0073;
    if (d > length) d = 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CircuitSearchAlongTheRoute)->Arg(0)->Arg(1);

}  // namespace
}  // namespace orb

BENCHMARK_MAIN();
