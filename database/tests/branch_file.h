// A branch line built in memory as a branch file holds it, every value one
// that the database keeps: three stations on an even line, two hauls, an even
// and an odd way, block sections with a translation, tonal track circuits,
// SAUT points (one of a station), an other object, and the line's direction
// with kilometres of several lengths.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/rail_objects.h"

namespace orb::dbtest {

// Fills a branch line owned by the caller with a fixed set of objects, varied only by a few
// options. Small lambdas make stations, ways and block sections with their common values, and the
// body adds what differs. Each kind has its own range of keys, and objects refer to one another by
// these keys as well as by being nested, so a changed key has to be changed wherever it recurs.
// Nothing is cleared first, so the line is expected to be empty.
struct FileBranchOptions {
  bool ThirdStation = true;
  // Any value but 1 also leaves the RoadName of the sections empty, while the line itself stays on
  // road 1.
  std::int16_t BlockRoadKey = 1;  // road of the block sections
  std::string WayName = "1";
  std::string BlockName = "1";
  std::string BranchName = "Луга - Псков";
};

inline TBranchLine& BuildFileBranch(TBranchLine& b, const FileBranchOptions& o = {}) {
  const std::string road = "Октябрьская";
  b.SetBranchType(brtpBranch);
  // The 900 and the 7 return as BranchKey and DirKey in the objects below.
  b.SetBranchParams(TBranchParams{900, 1, 3, o.BranchName, 1, 7, road});
  b.ParamsToParamsList();
  b.SetObjNameAndKey();
  // Raised once per station, giving 801, 802 and 803 in the order of the calls. The hauls name
  // these numbers outright, so the calls must not be reordered.
  int nodeKey = 800;
  auto station = [&](const std::string& name, float axis, std::int32_t key, std::int16_t autoCorrection) {
    // ++nodeKey happens here, and the AddNode that follows reads the same number without raising
    // it again. The latitude grows with the ordinate: 58.7 + 100 / 1000 = 58.8 for the first
    // station.
    TStation* st = b.AddStation(TStationParams{.StnKey = key, .Name = name, .AxisLatitude = 58.7f + axis / 1000,
                                 .AxisLongitude = 29.8f, .NodeKey = ++nodeKey, .BranchKey = 900, .AxisOrdinate = axis,
                                 .AutoCorrection = autoCorrection, .RoadName = road, .Division = 3});
    st->AddNode(TBranchNodeParams{.NodeKey = nodeKey, .StnKey = key, .BranchKey = 900, .AxisOrdinate = axis,
                 .AutoCorrection = autoCorrection, .DirKey = 7});
    return st;
  };
  // The odd end is passed before the even end, although the record has them the other way round.
  auto way = [&](THaul* h, std::int32_t key, const std::string& name, std::int16_t even, std::int16_t number, float odd,
                 float evenEnd) {
    return h->AddWay(THaulWayParams{.HaulWayKey = key, .HaulKey = h->Params().HaulKey, .Name = name, .Even = even,
                      .EvenOrdinate = evenEnd, .EvenLongitude = 29.5f, .OddOrdinate = odd, .OddLatitude = 58.75f,
                      .WayNumber = number, .RoadName = road, .Division = 3, .DirKey = 7});
  };
  auto block = [&](THaulWay* w, std::int32_t key, const std::string& name, std::int16_t signal, float begin,
                   float signalOrdinate, std::int16_t offset, std::int16_t kpt, std::int16_t autoCorrection,
                   const std::string& tcName) {
    // BlockLength is in metres while ordinates are in kilometres: from 100.1 to 105 gives 4900.
    // Rounding removes the float noise, and fabs keeps the length positive on the odd way, where
    // ordinates fall.
    TBlockParams p{
        .BlockKey = key, .WayKey = w->Params().HaulWayKey, .Name = name, .Signal = signal,
        .SignalOrdinate = signalOrdinate, .SignalLatitude = 58.8f, .SignalLongitude = 29.9f, .BeginOrdinate = begin,
        .BlockLength = static_cast<std::int32_t>(std::lround(std::fabs(static_cast<double>(signalOrdinate) - begin) * 1000)),
        .SupplyFreq = 50, .KPT = kpt, .Tonal = 1, .RoadKey = o.BlockRoadKey, .Division = 3, .SignalOffset = offset,
        .AutoCorrection = autoCorrection, .Even = w->Params().Even, .RoadName = o.BlockRoadKey == 1 ? road : ""};
    // Derived from the record, so it follows the filling of the other fields and precedes both
    // AddBlock and the track circuit, which take it over.
    p.EndOrdinate = TBlock::DeriveEndOrdinate(p);
    TBlock* bl = w->AddBlock(p);
    // The circuit spans the whole section and is only returned, not added, so that the caller can
    // shorten it first.
    TTCParams tc{.BlockKey = key, .Name = tcName, .BeginOrdinate = begin, .EndOrdinate = p.EndOrdinate,
                 .Latitude = p.SignalLatitude, .Longitude = p.SignalLongitude, .AutoCorrection = autoCorrection};
    return std::make_pair(bl, tc);
  };

  TStation* luga = station("Луга", 100, 101, 1);
  const TSautParams ss{.SautKey = 61, .ParentKey = 101, .StationsPoint = 1, .Name = "Вх. Луга",
                       .PointOrdinate = 100.2f, .F_SL1 = 19, .L_SL1 = 12};
  // Built by hand where the section's point goes through AddSaut: its parent is the station, with
  // ParentKey 101 and StationsPoint 1.
  auto* point = new TSaut(&b);
  point->SetParent(luga);
  point->SetParams(ss);
  point->ParamsToParamsList();
  luga->SautPaintsList().AddObject(ss.Name, point);
  point->SetObjNameAndKey();

  // Node 802, the even end, belongs to a station that is added only further down; the key alone
  // links them here.
  THaul* h1 = b.AddHaul(THaulParams{201, 900, 802, 801, 1, 0, "Луга - Серебрянка", 1});
  THaulWay* w1 = way(h1, 301, o.WayName, 1, 1, 100.1f, 109.9f);
  // Block section 1: a translation at 102.5 ends the first track circuit.
  auto [b1, tc0] = block(w1, 401, o.BlockName, 1, 100.1f, 105, 0, 5, 1, "1П");
  const TTranslationParams tr{.TranslKey = 501, .BlockKey = 401, .SignalNumber = 1, .TranslNumber = 1,
                              .TranslOrdinate = 102.5f, .TranslLatitude = 58.81f, .TranslLongitude = 29.91f,
                              .Enabled = 1};
  b1->AddTransl(tr);
  b1->AddJTC(TJTCParams{.JTCKey = 601, .BlockKey = 401, .JTCNumber = 1, .Name = "1 ТРЦ", .JTCGenerator = 1, .Frequency = 480,
              .Modulation = 8, .Ordinate = 103, .Latitude = 58.82f, .BeginOrdinate = 100.1f, .AutoCorrection = 1});
  // Begins at 103, the ordinate of the circuit before it, and ends with the section at 105.
  b1->AddJTC(TJTCParams{.JTCKey = 602, .BlockKey = 401, .JTCNumber = 2, .Name = "2ТРЦ", .JTCGenerator = 0, .Frequency = 580,
              .Modulation = 12, .Ordinate = 105, .Latitude = 58.82f, .Joint = 1, .BeginOrdinate = 103,
              .AutoCorrection = 1});
  b1->AddTC(TTCParams{.TranslKey = 501, .BlockKey = 401, .TCNumber = 1, .Name = "1-1П", .BeginOrdinate = 100.1f,
             .EndOrdinate = 102.5f, .Latitude = tr.TranslLatitude, .Longitude = tr.TranslLongitude,
             .AutoCorrection = 1});
  // The circuit that carries TranslKey 501 covers 100.1 to 102.5, so the section's own circuit
  // must start there, or the two would overlap.
  tc0.BeginOrdinate = 102.5f;
  b1->AddTC(tc0);
  b1->AddSaut(TSautParams{.SautKey = 62, .ParentKey = 401, .Name = "Маршрутная", .PointOrdinate = 101, .PointType = 2,
               .HaulCode = 1234, .F_SL1 = 19, .L_SL1 = 12, .F_SL2 = 23, .L_SL2 = 12.5f, .L_I = 25, .Even = 1});
  b1->SetBegSautField(1);
  b1->ParamsToParamsList();
  // Block section 2: its own signal, offset and code.
  auto [b2, tc2] = block(w1, 402, "3", 3, 105, 109.9f, 50, 7, 0, "3П");
  b2->AddTC(tc2);
  w1->AddOtherObj(TOtherObjectParams{.OthObjKey = 701, .ParentKey = 301, .Name = "Мост", .ObjOrdinate = 104, .ObjLength = 40,
                   .ObjVariant = 2});
  // The odd way: one block section from the even end.
  THaulWay* w2 = way(h1, 302, "2", 0, 2, 100.1f, 109.9f);
  // Begins at 109.9 with its signal at 100.1, so the section runs towards falling ordinates and is
  // 9800 long.
  auto [b3, tc3] = block(w2, 403, "2", 2, 109.9f, 100.1f, 0, 5, 0, "2П");
  b3->AddTC(tc3);

  station("Серебрянка", 110, 102, 0);
  if (o.ThirdStation) {
    THaul* h2 = b.AddHaul(THaulParams{202, 900, 803, 802, 2, 1, "Серебрянка - Псков", 1});
    THaulWay* w3 = way(h2, 303, "1", 1, 1, 110.1f, 120.4f);
    auto [b4, tc4] = block(w3, 404, "5", 5, 110.1f, 120.4f, 0, 0, 0, "");
    b4->AddTC(tc4);
    station("Псков", 120.5f, 103, 0);
  }
  TNodesDirection* d = b.AddDirection(TNodesDirectionParams{7, 801, o.ThirdStation ? 803 : 802, o.BranchName});
  // One whole kilometre beyond the last station's ordinate rounded down: 120.5 gives 121 and 110
  // gives 111, that is 21 or 11 kilometres.
  std::int16_t last = o.ThirdStation ? 121 : 111;
  for (std::int16_t v = 101; v <= last; ++v) {
    float length = 1000;
    if (v == 105) length = 999.5f;
    // Differs from 1000 only past the third decimal, the last one sqlUpdateKilometer writes. All
    // three special lengths lie below 111, so they are present with two stations as well.
    if (v == 108) length = 1000.0004f;
    if (v == 109) length = 1002.25f;
    d->AddKilometer(TKilometerParams{1000 + v, v, length, 7});
  }
  return b;
}

}  // namespace orb::dbtest
