/*
 * Builds a route of evenly spaced stations and hauls in memory, then saves it or describes a run
 * over it. The line's skeleton comes first: stations, hauls with one way each, the direction and
 * its kilometres. Block sections are added after the route trace is calculated, through the haul
 * pointers collected on the way.
 */
#include "tools/demo/long_line.h"

#include "branches/branch_lines.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "testing/routes.h"
#include "testing/signals/scenario.h"

namespace orb {

void FillLongLine(TBranchLine& b) {
  const std::string route = "Станция 1 - Станция " + std::to_string(kLongLineStations);
  b.SetRailStructVersion(kRailStructVersion);
  b.SetBranchType(brtpRoute);
  b.SetRouteParams(TRouteParams{1, route});
  b.ParamsToParamsList();
  b.SetName("LongLine");
  std::vector<THaul*> hauls;
  int circuit = 0;
  for (int i = 0; i < kLongLineStations; ++i) {
    const std::string name = "Станция " + std::to_string(i + 1);
    const float axis = 10.0f * static_cast<float>(i);
    TStationParams p = test::StationAt(name, axis);
    p.AutoCorrection = 1;
    b.AddStation(p)->AddNode(test::NodeOf(i + 1, 1, axis));
    // The last station has no haul after it, so 26 stations give 25 hauls.
    if (i + 1 == kLongLineStations) break;
    THaul* h = b.AddHaul(test::HaulOf(name + " - Станция " + std::to_string(i + 2), 1));
    h->AddWay(test::WayOf("1", 1, 1, axis + 9.5f, axis + 0.5f, 1));
    hauls.push_back(h);
  }
  TNodesDirection* d = b.AddDirection(TNodesDirectionParams{1, 1, kLongLineStations, route});
  // Runs one past the length, to kilometre 251 for a 250 km line.
  for (int km = 1; km <= static_cast<int>(kLongLineKm) + 1; ++km) {
    d->AddKilometer(TKilometerParams{0, static_cast<std::int16_t>(km), 1000, 1});
  }
  for (THaul* h : hauls) h->SetSelWayNumber(0);
  b.CalculateRouteTrace(false);
  for (std::size_t i = 0; i < hauls.size(); ++i) {
    for (int k = 0; k < kLongLineBlocksPerHaul; ++k) {
      // Haul index 12 and k = 3 give 120 + 0.5 + 3 = 123.5 km, and circuit number 12 * 9 + 4 =
      // 112.
      const float begin = 10.0f * static_cast<float>(i) + 0.5f + static_cast<float>(k);
      ++circuit;
      TTCParams c = test::TCOf(std::to_string(circuit) + "П", begin, begin + 1.0f);
      c.BlockKey = circuit;
      hauls[i]->GetWay(0)->AddBlock(test::BlockOf(std::to_string(k + 1), begin, begin + 1.0f))->AddTC(c);
    }
  }
}

void WriteLongLineRoute(const std::string& FileName) {
  TBranchLine line(nullptr);
  FillLongLine(line);
  WriteComponentToTextFile(&line, FileName);
}

std::string LongLineScenarioText(double Hours) {
  signals::Scenario s = signals::LineScenario(Hours * 60.0, kLongLineKmh, 50);
  // The duration went in as minutes: 4 hours became 240.
  s.Name = "long-line";
  return signals::ScenarioText(s);
}

}  // namespace orb
