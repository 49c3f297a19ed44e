// A small session for the trip-file tests: two stations, a haul with two ways,
// a block section with two track circuits and a tonal track circuit.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects.h"
#include "testing/routes.h"

namespace orb::dbtest {

// Plain pointers into the tree of the branch line that BuildTripSession fills. The struct frees
// nothing, so the line must outlive it.
struct TripSession {
  TStation* A = nullptr;
  TStation* C = nullptr;
  THaulWay* Way = nullptr;
  TBlock* Block = nullptr;
  TTC* TC0 = nullptr;
  TTC* TC1 = nullptr;
  TJTC* JTC = nullptr;
};

// RouteFile: the stations have no keys, as those of a route file.
inline TripSession BuildTripSession(TBranchLine& b, bool RouteFile = false) {
  TripSession t;
  b.SetBranchType(brtpSession);
  TSessionParams s;
  s.SnKey = -1;
  s.Name = "Луга - Псков";
  s.StartTime = "06.05.2024 10:11:12";
  b.SetSessionParams(s);
  b.ParamsToParamsList();
  b.SetObjNameAndKey();
  // For a route file both stations get key 0, so only their place in the route tells them apart
  // when a result's parent is looked up.
  t.A = b.AddStation(test::StationAt("Луга", 100, RouteFile ? 0 : 40));
  THaul* h = b.AddHaul(THaulParams{51, 5, 1, 2, 1, 0, "Луга - Псков", 1});
  THaulWayParams wp = test::WayOf("1", 1, 1, 109.9f, 100.1f);
  wp.HaulWayKey = 61;
  t.Way = h->AddWay(wp);
  wp = test::WayOf("2", 0, 2, 109.9f, 100.1f);
  wp.HaulWayKey = 62;
  h->AddWay(wp);
  TBlockParams bp = test::BlockOf("1", 100.1f, 109.9f);
  bp.BlockKey = 71;
  t.Block = t.Way->AddBlock(bp);
  TTCParams tc = test::TCOf("1П", 100.1f, 105, 1);
  // The numbered circuit is looked up by this key, 81, while the one without a number goes by its
  // BlockKey, 71.
  tc.TranslKey = 81;
  tc.BlockKey = 71;
  t.TC1 = t.Block->AddTC(tc);
  tc = test::TCOf("2П", 105, 109.9f);
  tc.BlockKey = 71;
  t.TC0 = t.Block->AddTC(tc);
  TJTCParams jp;
  jp.JTCKey = 91;
  jp.BlockKey = 71;
  jp.Name = "1ТРЦ";
  jp.BeginOrdinate = 100.1f;
  jp.Ordinate = 109.9f;
  t.JTC = t.Block->AddJTC(jp);
  t.C = b.AddStation(test::StationAt("Псков", 110, RouteFile ? 0 : 42));
  return t;
}

// The values derive from the number, so a mixed-up result shows. Number 2 gives key 302, samples
// 5000000200 to 5000000299 and ordinates 102 to 102.5. The samples exceed 32 bits, so a narrowed
// field would fail a comparison. Number 0 makes a result that CompletedResultsCount does not
// count.
inline TBlockResultsParams TripResult(std::int32_t number, std::int32_t parentType, std::int32_t parentKey) {
  TBlockResultsParams p;
  p.BlockResKey = 300 + number;
  p.ParentType = parentType;
  p.ParentKey = parentKey;
  p.BlockNumber = number;
  p.RawFileName = "2024.05.06 10-11-12.orb";
  p.RawFileBlockBeginSample = 5000000000LL + number * 100;
  p.RawFileBlockEndSample = 5000000000LL + number * 100 + 99;
  p.BeginDistance = static_cast<float>(number);
  p.EndDistance = static_cast<float>(number) + 0.5f;
  p.BeginOrdinate = 100 + p.BeginDistance;
  p.EndOrdinate = 100 + p.EndDistance;
  p.KPT = 5;
  p.StartTime = "06.05.2024 10:11:12";
  return p;
}

// For numbers 0 to 99 the sample falls within the samples of TripResult(0). Distance and ordinate
// keep the offset of 100 used there.
inline TALSNResultsParams TripALSN(std::int32_t number) {
  TALSNResultsParams p;
  p.ALSNnumber = number;
  p.ALSNSignal = "КЖ";
  p.Imp1 = 220;
  p.Int1 = 120;
  p.ALSNSample = 5000000000LL + number;
  p.ALSNDistance = 1.5f;
  p.ALSNOrdinate = 101.5f;
  p.ALSNCount = 3;
  p.ALSNI = 1.25f;
  return p;
}

}  // namespace orb::dbtest
