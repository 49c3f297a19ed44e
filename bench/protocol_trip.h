// The protocol of the protocol benchmarks: a trip of 300 rail circuits in
// two districts, each circuit its own block section, every one selected; the
// protocol form asks for the current charts with the magnetisation, the
// magnetisation tables and the first intervals by code.
#pragma once

#include <memory>

#include "analysis/resources_bd.h"
#include "reports/protocol_builder.h"
#include "reports/protocol_options.h"
#include "testing/temp_dir.h"
#include "viewer/core/tests/synthetic_trip.h"

namespace orb::bench {

inline analysis::TInfoDB Trip300() {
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

struct TProtocol300 {
  analysis::TInfoDB Trip = Trip300();
  testing::TempDir Dir{"bench-protocol"};
  TProtocolOptions Options{TProtocolScope{}, Dir.Path(), ""};
  TProtocolSettings Settings;
  TProtocolContext Context;

  TProtocol300() {
    for (const char* n : {"pfALSGraphCurrent", "pfMagnetShowInALS", "pfMagnetTable", "pfALSTableSeparateCodes"})
      Options.FindNode(n)->SetValueAsBool(true);
    Settings.SAUT = false;
    Context.BranchName = "Ветка";
  }
  // The protocol's parts, with pictures of Width x Height pixels standing in
  // for the charts.
  std::unique_ptr<TReportData> Build(int Width, int Height) {
    TProtocolBuilder builder(Trip, Options.OptionsTree(), Settings, Context);
    builder.Pictures.RailCircuit = [=](int, bool, bool) { return TReportBitmap(Width, Height); };
    return builder.BuildReport();
  }
};

}  // namespace orb::bench
