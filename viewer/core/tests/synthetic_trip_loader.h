// A trip loader for the viewer's window tests: the trip it loads is the
// synthetic one of the given shape, kept in the folder it was opened from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/orb_markers.h"
#include "viewer/core/tests/synthetic_trip.h"
#include "viewer/core/trip_open.h"

namespace orb::testing {

struct SyntheticTripLoader : ITripLoader {
  SyntheticTripLoader(analysis::TInfoDB& t, SyntheticTripShape s) : trip(&t), shape(s) {}

  analysis::TInfoDB* trip;
  SyntheticTripShape shape;
  std::function<void()> onExecute;  // the user's doings while it loads
  std::string markersDir;           // the trip's markers are kept there (none when empty)
  bool markersInFolder = false;     // ... or in the trip's folder
  bool noRoute = false;             // a trip recorded without a route

  std::int64_t DataBlocksCount() const override { return 100; }
  void Execute(bool) override {
    if (onExecute) onExecute();
    const std::string path = trip->PathFile;
    *trip = MakeSyntheticTrip(shape);
    trip->PathFile = path;
    const std::string markers = markersInFolder ? path : markersDir;
    if (!markers.empty()) trip->Markers = std::make_shared<TORBMarkers>(markers, TSoundWindow{});
    if (noRoute) {
      trip->ArrObj.clear();
      trip->NumObj.clear();
    }
  }
  int DataCount() const override { return trip->Count; }
  void Rebind(analysis::TInfoDB& t) override { trip = &t; }
  double MaxCurrALSN() const override { return 3; }
  double MaxCurrALSEN() const override { return 1.5; }
  double MaxSpeed() const override { return 17; }
  double BeginDistance() const override { return 0; }
  double EndDistance() const override { return shape.RailCircuits * shape.CircuitKm; }
  int Channel() const override { return 0; }
  void SetChannel(int) override {}
};

}  // namespace orb::testing
