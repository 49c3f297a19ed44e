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

struct FileBranchOptions {
  bool ThirdStation = true;
  std::int16_t BlockRoadKey = 1;  // road of the block sections
  std::string WayName = "1";
  std::string BlockName = "1";
  std::string BranchName = "Луга - Псков";
};

inline TBranchLine& BuildFileBranch(TBranchLine& b, const FileBranchOptions& o = {}) {
  const std::string road = "Октябрьская";
  b.SetBranchType(brtpBranch);
  b.SetBranchParams(TBranchParams{900, 1, 3, o.BranchName, 1, 7, road});
  b.ParamsToParamsList();
  b.SetObjNameAndKey();
  int nodeKey = 800;
  auto station = [&](const std::string& name, float axis, std::int32_t key, std::int16_t autoCorrection) {
    TStationParams s;
    s.StnKey = key;
    s.Name = name;
    s.AxisOrdinate = axis;
    s.AxisLatitude = 58.7f + axis / 1000;
    s.AxisLongitude = 29.8f;
    s.NodeKey = ++nodeKey;
    s.BranchKey = 900;
    s.AutoCorrection = autoCorrection;
    s.RoadName = road;
    s.Division = 3;
    TStation* st = b.AddStation(s);
    TBranchNodeParams n;
    n.NodeKey = s.NodeKey;
    n.StnKey = key;
    n.BranchKey = 900;
    n.AxisOrdinate = axis;
    n.AutoCorrection = autoCorrection;
    n.DirKey = 7;
    st->AddNode(n);
    return st;
  };
  auto way = [&](THaul* h, std::int32_t key, const std::string& name, std::int16_t even, std::int16_t number, float odd,
                 float evenEnd) {
    THaulWayParams w;
    w.HaulWayKey = key;
    w.HaulKey = h->Params().HaulKey;
    w.Name = name;
    w.Even = even;
    w.WayNumber = number;
    w.OddOrdinate = odd;
    w.EvenOrdinate = evenEnd;
    w.OddLatitude = 58.75f;
    w.EvenLongitude = 29.5f;
    w.RoadName = road;
    w.Division = 3;
    w.DirKey = 7;
    return h->AddWay(w);
  };
  auto block = [&](THaulWay* w, std::int32_t key, const std::string& name, std::int16_t signal, float begin,
                   float signalOrdinate, std::int16_t offset, std::int16_t kpt, std::int16_t autoCorrection,
                   const std::string& tcName) {
    TBlockParams p;
    p.BlockKey = key;
    p.WayKey = w->Params().HaulWayKey;
    p.Name = name;
    p.Signal = signal;
    p.SignalOrdinate = signalOrdinate;
    p.SignalLatitude = 58.8f;
    p.SignalLongitude = 29.9f;
    p.BeginOrdinate = begin;
    p.BlockLength = static_cast<std::int32_t>(std::lround(std::fabs(static_cast<double>(signalOrdinate) - begin) * 1000));
    p.SupplyFreq = 50;
    p.KPT = kpt;
    p.Tonal = 1;
    p.RoadKey = o.BlockRoadKey;
    p.Division = 3;
    p.SignalOffset = offset;
    p.AutoCorrection = autoCorrection;
    p.Even = w->Params().Even;
    p.RoadName = o.BlockRoadKey == 1 ? road : "";
    p.EndOrdinate = TBlock::DeriveEndOrdinate(p);
    TBlock* bl = w->AddBlock(p);
    TTCParams tc;
    tc.BlockKey = key;
    tc.Name = tcName;
    tc.BeginOrdinate = begin;
    tc.EndOrdinate = p.EndOrdinate;
    tc.Latitude = p.SignalLatitude;
    tc.Longitude = p.SignalLongitude;
    tc.AutoCorrection = autoCorrection;
    return std::make_pair(bl, tc);
  };

  TStation* luga = station("Луга", 100, 101, 1);
  TSautParams ss;
  ss.SautKey = 61;
  ss.ParentKey = 101;
  ss.StationsPoint = 1;
  ss.Name = "Вх. Луга";
  ss.PointOrdinate = 100.2f;
  ss.F_SL1 = 19;
  ss.L_SL1 = 12;
  auto* point = new TSaut(&b);
  point->SetParent(luga);
  point->SetParams(ss);
  point->ParamsToParamsList();
  luga->SautPaintsList().AddObject(ss.Name, point);
  point->SetObjNameAndKey();

  THaul* h1 = b.AddHaul(THaulParams{201, 900, 802, 801, 1, 0, "Луга - Серебрянка", 1});
  THaulWay* w1 = way(h1, 301, o.WayName, 1, 1, 100.1f, 109.9f);
  // Block section 1: a translation at 102.5 ends the first track circuit.
  auto [b1, tc0] = block(w1, 401, o.BlockName, 1, 100.1f, 105, 0, 5, 1, "1П");
  TTranslationParams tr;
  tr.TranslKey = 501;
  tr.BlockKey = 401;
  tr.SignalNumber = 1;
  tr.TranslNumber = 1;
  tr.TranslOrdinate = 102.5f;
  tr.TranslLatitude = 58.81f;
  tr.TranslLongitude = 29.91f;
  tr.Enabled = 1;
  b1->AddTransl(tr);
  TJTCParams j;
  j.JTCKey = 601;
  j.BlockKey = 401;
  j.JTCNumber = 1;
  j.Name = "1 ТРЦ";
  j.JTCGenerator = 1;
  j.Frequency = 480;
  j.Modulation = 8;
  j.Ordinate = 103;
  j.Latitude = 58.82f;
  j.BeginOrdinate = 100.1f;
  j.AutoCorrection = 1;
  b1->AddJTC(j);
  j.JTCKey = 602;
  j.JTCNumber = 2;
  j.Name = "2ТРЦ";
  j.JTCGenerator = 0;
  j.Frequency = 580;
  j.Modulation = 12;
  j.Ordinate = 105;
  j.BeginOrdinate = 103;
  j.Joint = 1;
  b1->AddJTC(j);
  TTCParams tc1;
  tc1.TranslKey = 501;
  tc1.BlockKey = 401;
  tc1.TCNumber = 1;
  tc1.Name = "1-1П";
  tc1.BeginOrdinate = 100.1f;
  tc1.EndOrdinate = 102.5f;
  tc1.Latitude = tr.TranslLatitude;
  tc1.Longitude = tr.TranslLongitude;
  tc1.AutoCorrection = 1;
  b1->AddTC(tc1);
  tc0.BeginOrdinate = 102.5f;
  b1->AddTC(tc0);
  TSautParams sp;
  sp.SautKey = 62;
  sp.ParentKey = 401;
  sp.Name = "Маршрутная";
  sp.PointOrdinate = 101;
  sp.PointType = 2;
  sp.HaulCode = 1234;
  sp.F_SL1 = 19;
  sp.L_SL1 = 12;
  sp.F_SL2 = 23;
  sp.L_SL2 = 12.5f;
  sp.L_I = 25;
  sp.Even = 1;
  b1->AddSaut(sp);
  b1->SetBegSautField(1);
  b1->ParamsToParamsList();
  // Block section 2: its own signal, offset and code.
  auto [b2, tc2] = block(w1, 402, "3", 3, 105, 109.9f, 50, 7, 0, "3П");
  b2->AddTC(tc2);
  TOtherObjectParams op;
  op.OthObjKey = 701;
  op.ParentKey = 301;
  op.Name = "Мост";
  op.ObjOrdinate = 104;
  op.ObjLength = 40;
  op.ObjVariant = 2;
  w1->AddOtherObj(op);
  // The odd way: one block section from the even end.
  THaulWay* w2 = way(h1, 302, "2", 0, 2, 100.1f, 109.9f);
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
  std::int16_t last = o.ThirdStation ? 121 : 111;
  for (std::int16_t v = 101; v <= last; ++v) {
    float length = 1000;
    if (v == 105) length = 999.5f;
    if (v == 108) length = 1000.0004f;
    if (v == 109) length = 1002.25f;
    d->AddKilometer(TKilometerParams{1000 + v, v, length, 7});
  }
  return b;
}

}  // namespace orb::dbtest
