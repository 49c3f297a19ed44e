/*
 * Builds two small branch lines in memory with the builders of the tests' routes, then writes one
 * as a text file or stores either in a database. The fill functions only change the line they are
 * given; the store functions fill a local line, hand it to the data module and throw if it gives
 * back no positive key. The route needs a second step after its line is stored, because it is made
 * from the keys of the stored hauls.
 */
#include "tools/demo/demo_route.h"

#include "branches/branch_lines.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/exception.h"
#include "testing/routes.h"

namespace orb {

void FillDemoRoute(TBranchLine& b, const TDemoRouteNames& names) {
  // Hands back the added station, so that a node can be added to it in the same statement.
  auto station = [&](const std::string& name, float axis) {
    TStationParams p = test::StationAt(name, axis);
    p.AutoCorrection = 1;
    return b.AddStation(p);
  };
  const std::string route = names.A + " - " + names.C;
  b.SetRailStructVersion(kRailStructVersion);
  b.SetBranchType(brtpRoute);
  b.SetRouteParams(TRouteParams{3, route});
  b.ParamsToParamsList();
  b.SetName("DemoLine");
  station(names.A, 0.0f)->AddNode(test::NodeOf(1, 1, 0.0f));
  THaul* h1 = b.AddHaul(test::HaulOf(names.A + " - " + names.B, 1));
  // WayOf takes the larger ordinate first (1.3, then 0.1), while BlockOf and TCOf take the smaller
  // first.
  h1->AddWay(test::WayOf("1", 1, 1, 1.3f, 0.1f, 1));
  station(names.B, 1.4f)->AddNode(test::NodeOf(2, 1, 1.4f));
  THaul* h2 = b.AddHaul(test::HaulOf(names.B + " - " + names.C, 1));
  h2->AddWay(test::WayOf("1", 1, 1, 2.0f, 1.5f, 1));
  station(names.C, 2.1f)->AddNode(test::NodeOf(3, 1, 2.1f));
  // Three kilometres of 1000 m each reach past the line's last ordinate, 2.1.
  test::AddKilometres(b.AddDirection(TNodesDirectionParams{1, 1, 3, route}), 1, {{1, 1000}, {2, 1000}, {3, 1000}});
  // Each haul has its way selected before the route trace is calculated over them.
  h1->SetSelWayNumber(0);
  h2->SetSelWayNumber(0);
  b.CalculateRouteTrace(false);
  TTCParams c1 = test::TCOf("1П", 0.1f, 0.7f);
  c1.BlockKey = 101;
  h1->GetWay(0)->AddBlock(test::BlockOf("1", 0.1f, 0.7f))->AddTC(c1);
  TJTCParams t;
  t.JTCKey = 202;
  t.Name = "2Т";
  t.BeginOrdinate = 0.7f;
  t.Ordinate = 1.3f;
  t.JTCGenerator = 1;
  t.Frequency = 480;
  t.Modulation = 12;
  // Begins at 0.7, where block 1 ends, and runs to 1.3, so the two blocks fill the way from 0.1 to
  // 1.3 without a gap.
  h1->GetWay(0)->AddBlock(test::BlockOf("2", 0.7f, 1.3f))->AddJTC(t);
  TTCParams c9 = test::TCOf(names.LastCircuit, 1.5f, 2.0f, 1);
  c9.TranslKey = 909;
  h2->GetWay(0)->AddBlock(test::BlockOf("9", 1.5f, 2.0f))->AddTC(c9);
}

void WriteDemoRoute(const std::string& FileName) {
  TBranchLine line(nullptr);
  FillDemoRoute(line);
  WriteComponentToTextFile(&line, FileName);
}

void FillDemoWorkLine(TBranchLine& b) {
  auto station = [&](const std::string& name, float axis) {
    TStationParams p = test::StationAt(name, axis);
    p.AutoCorrection = 1;
    return b.AddStation(p);
  };
  b.SetRailStructVersion(kRailStructVersion);
  b.SetName("DemoWorkLine");
  b.BranchParams().Even = 1;  // from D to F, as its hauls run
  station("D", 3.0f);
  THaul* de = b.AddHaul(test::HaulOf("D - E", 1));
  TWay* way = de->AddWay(test::WayOf("1", 1, 1, 4.3f, 3.1f));
  station("E", 4.4f);
  THaul* ef = b.AddHaul(test::HaulOf("E - F", 1));
  ef->AddWay(test::WayOf("1", 1, 1, 5.7f, 4.5f));
  station("F", 5.8f);
  // Adds to the way of haul D - E, the only one captured here, which is how E - F stays without
  // blocks.
  auto block = [&](const std::string& name, std::int16_t signal, float begin, float end, std::int16_t joint,
                   std::int16_t tonal) {
    TBlockParams p = test::BlockOf(name, begin, end);
    p.Signal = signal;
    p.SupplyFreq = 50;
    p.DielectricJoint = joint;
    p.Tonal = tonal;
    p.Even = 1;
    return way->AddBlock(p);
  };
  block("11", 11, 3.1f, 3.5f, 1, 0)->AddTC(test::TCOf("11/0", 3.1f, 3.5f));
  TBlock* b13 = block("13", 13, 3.5f, 3.9f, 1, 0);
  // The translation at 3.7 divides block 13 in two: circuit 13/1 runs from 3.5 to 3.7 and is tied
  // to it by the key 1301, and 13/0 covers the rest to 3.9 with no translation key set here. A
  // change of the key or the ordinate has to be made in both places.
  b13->AddTransl(TTranslationParams{.TranslKey = 1301, .SignalNumber = 13, .TranslNumber = 1, .TranslOrdinate = 3.7f,
                                    .Enabled = 1});
  TTCParams c131 = test::TCOf("13/1", 3.5f, 3.7f, 1);
  c131.TranslKey = 1301;
  b13->AddTC(c131);
  b13->AddTC(test::TCOf("13/0", 3.7f, 3.9f));
  block("15", 15, 3.9f, 4.3f, 0, 1);
}

int StoreDemoWorkLine(TdtmdlORB& DataModule) {
  RegisterRailObjectClasses();
  TBranchLine line(nullptr);
  FillDemoWorkLine(line);
  const int key = DataModule.BranchLineToBD(line);
  if (key <= 0) throw Exception("the demo's second line was not stored");
  return key;
}

int StoreDemoRoute(TdtmdlORB& DataModule) {
  RegisterRailObjectClasses();
  TBranchLine line(nullptr);
  FillDemoRoute(line);
  if (DataModule.BranchLineToBD(line) <= 0) throw Exception("the demo line was not stored");
  // Read after the line is stored, so that the list of hauls can include the two just added.
  DataModule.GetRouteView("", -1, -1);
  const TRouteHauls& hauls = DataModule.RouteSelHauls();
  std::string keys;
  // These names must match those FillDemoRoute builds from its default station names; after a
  // renaming the lookup would fail and throw.
  for (const char* name : {"A - B", "B - C"}) {
    const int i = hauls.IndexOf(name);
    if (i < 0) throw Exception(std::string("the demo line has no haul ") + name);
    // The keys are joined with single spaces in travelling order: 5 and 6 become "5 6".
    keys += (keys.empty() ? "" : " ") + std::to_string(hauls.Objects(i)->RouteHaulParams().HaulKey);
  }
  return DataModule.RouteToBase(keys, kDemoRouteName);
}

}  // namespace orb
