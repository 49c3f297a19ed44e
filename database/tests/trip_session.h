// A small session for the trip-file tests: two stations, a haul with two ways,
// a block section with two track circuits and a tonal track circuit.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects.h"

namespace orb::dbtest {

struct TripSession {
  TStation* A = nullptr;
  TStation* C = nullptr;
  THaulWay* Way = nullptr;
  TBlock* Block = nullptr;
  TTC* TC0 = nullptr;
  TTC* TC1 = nullptr;
  TJTC* JTC = nullptr;
};

inline TripSession BuildTripSession(TBranchLine& b) {
  TripSession t;
  b.SetBranchType(brtpSession);
  TSessionParams s;
  s.SnKey = -1;
  s.Name = "Луга - Псков";
  s.StartTime = "06.05.2024 10:11:12";
  b.SetSessionParams(s);
  b.ParamsToParamsList();
  b.SetObjNameAndKey();
  TStationParams sp;
  sp.StnKey = 40;
  sp.Name = "Луга";
  sp.AxisOrdinate = 100;
  t.A = b.AddStation(sp);
  THaul* h = b.AddHaul(THaulParams{51, 5, 1, 2, 1, 0, "Луга - Псков", 1});
  THaulWayParams wp;
  wp.HaulWayKey = 61;
  wp.Name = "1";
  wp.Even = 1;
  wp.WayNumber = 1;
  wp.OddOrdinate = 100.1f;
  wp.EvenOrdinate = 109.9f;
  t.Way = h->AddWay(wp);
  wp.HaulWayKey = 62;
  wp.Name = "2";
  wp.Even = 0;
  wp.WayNumber = 2;
  h->AddWay(wp);
  TBlockParams bp;
  bp.BlockKey = 71;
  bp.Name = "1";
  bp.BeginOrdinate = 100.1f;
  bp.SignalOrdinate = bp.EndOrdinate = 109.9f;
  t.Block = t.Way->AddBlock(bp);
  TTCParams tc;
  tc.TranslKey = 81;
  tc.BlockKey = 71;
  tc.TCNumber = 1;
  tc.Name = "1П";
  tc.BeginOrdinate = 100.1f;
  tc.EndOrdinate = 105;
  t.TC1 = t.Block->AddTC(tc);
  tc.TranslKey = 0;
  tc.TCNumber = 0;
  tc.Name = "2П";
  tc.BeginOrdinate = 105;
  tc.EndOrdinate = 109.9f;
  t.TC0 = t.Block->AddTC(tc);
  TJTCParams jp;
  jp.JTCKey = 91;
  jp.BlockKey = 71;
  jp.Name = "1ТРЦ";
  jp.BeginOrdinate = 100.1f;
  jp.Ordinate = 109.9f;
  t.JTC = t.Block->AddJTC(jp);
  sp.StnKey = 42;
  sp.Name = "Псков";
  sp.AxisOrdinate = 110;
  t.C = b.AddStation(sp);
  return t;
}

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
