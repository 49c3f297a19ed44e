// A loaded trip made up in memory for the viewer's tests and benchmarks:
// rail circuits of equal length along a straight route, ALSN points at a
// steady speed, ALS-EN and magnetic points, tonal frames and the time axis.
#pragma once

#include <cmath>

#include "analysis/resources_bd.h"

namespace orb::testing {

// Sizes of the made-up trip. PointsPerCircuit and SpeedMs are divisors and must not be 0, and the
// point total times XAxisPerPoint divides the axis length. The defaults give 10 circuits, 200
// points and 10 km.
struct SyntheticTripShape {
  int RailCircuits = 10;
  double CircuitKm = 1.0;
  int PointsPerCircuit = 20;
  double SpeedMs = 16.6667;  // 60 km/h
  int XAxisPerPoint = 25;
  TDateTime Start = 45000.5;
};

inline analysis::TInfoDB MakeSyntheticTrip(const SyntheticTripShape& s = {}) {
  using namespace analysis;
  TInfoDB t;
  t.PathFile = "/data/2024.05.06 07-08/";
  t.SessName = "Сеанс";
  t.Count = s.RailCircuits;
  const double kmPerPoint = s.CircuitKm / s.PointsPerCircuit;
  // Times count in days: at 16.6667 m/s a kilometre takes 60 s, about 0.000694 of a day.
  const double daysPerKm = 1000.0 / s.SpeedMs / 86400.0;
  for (int i = 0; i < s.RailCircuits; ++i) {
    TBlockResultsParams a;
    a.BeginDistance = static_cast<float>(i * s.CircuitKm);
    a.EndDistance = static_cast<float>((i + 1) * s.CircuitKm);
    a.BeginOrdinate = a.BeginDistance + 100;
    // Circuits 0, 3, 6 and so on get type 0 and a station name, the ones between get type 3.
    a.ParentType = i % 3 == 0 ? 0 : 3;
    t.ArrObj.push_back(a);
    TNumObj o;
    o.RCIndex = i;
    o.ParentType = a.ParentType;
    o.NameObj = i % 3 == 0 ? "Станция " + std::to_string(i) : "Перегон";
    o.NameBU = i % 3 == 0 ? "" : std::to_string(i / 3) + "П";
    o.NameRC = std::to_string(i) + "СП";
    o.FullName = o.NameObj + " " + o.NameRC;
    o.Traction = static_cast<std::int16_t>(i % 3);
    o.Falsn = 1;
    t.NumObj.push_back(o);
    TData d;
    d.BlockResNumber = i;
    // Taken before the circuit's points are added, while DataPointEnd is size - 1 afterwards, so
    // both ends are inclusive: 0..19, then 20..39.
    d.DataPointBegin = static_cast<int>(t.DataPoint.size());
    for (int k = 0; k < s.PointsPerCircuit; ++k) {
      TDataPoint p;
      // Points sit in the middle of their steps, at 0.025, 0.075 km and so on by default, so none
      // falls on a circuit boundary.
      p.KPIDist = static_cast<float>(i * s.CircuitKm + (k + 0.5) * kmPerPoint);
      p.KPIOrd = p.KPIDist + 100;
      p.Time = s.Start + p.KPIDist * daysPerKm;
      p.Speed = static_cast<float>(s.SpeedMs);
      p.ALSN.Curr = 2.0 + std::sin(p.KPIDist);
      p.ALSN.FrTp = 25;
      p.ALSN.Code = static_cast<TALSNColor>(1 + (i + k) % 3);
      p.ALSN.Kcal = 1.0f;
      p.ALSN.Cir = 1600;
      // Marks the fourth point of a circuit, so a shape with fewer than four points per circuit
      // has no such error.
      if (k == 3) p.ALSNErr.Include(alsnerrCurrentBelow);
      // The size before the push is the index of the entry added just below; moving this after the
      // push would point one too far.
      p.ALSENBGN = p.ALSENEND = static_cast<std::int32_t>(t.ALSEN.size());
      TALSEN en;
      en.KPIDist = p.KPIDist;
      en.Time = p.Time;
      en.Curr = 0.5f + 0.1f * k;
      t.ALSEN.push_back(en);
      t.DataPoint.push_back(p);
      TPointDMP r;
      r.Distance = p.KPIDist;
      r.Time = p.Time;
      r.Magn = static_cast<float>(1 + k % 4);
      t.DMPPointsR.push_back(r);
      // The left channel reuses the right record with half the magnitude.
      r.Magn *= 0.5f;
      t.DMPPointsL.push_back(r);
    }
    d.DataPointEnd = static_cast<int>(t.DataPoint.size()) - 1;
    // ALS-EN and both magnetic arrays grow by one entry per data point, so the same index range
    // fits them all.
    d.DataPointBeginEN = d.DataPointBegin;
    d.DataPointEndEN = d.DataPointEnd;
    d.DMPBeginIndR = d.DMPBeginIndL = d.DataPointBegin;
    d.DMPEndIndR = d.DMPEndIndL = d.DataPointEnd;
    t.Data.push_back(d);
  }
  const int xs = static_cast<int>(t.DataPoint.size()) * s.XAxisPerPoint;
  const double total = s.RailCircuits * s.CircuitKm;
  // Both ends are included: 200 points times 25 give 5001 samples from 0 to the full length.
  for (int i = 0; i <= xs; ++i) {
    const double dist = total * i / xs;
    t.XAxis.push_back({s.Start + dist * daysPerKm, dist});
  }
  for (int c = 0; c < kTonalCarriers; ++c)
    for (int i = 0; i < s.RailCircuits * 4; ++i) {
      TLinkTRC l{};
      // Four frames per circuit; the carriers are shifted against each other by less than a
      // quarter of the frame spacing, so their distances don't coincide.
      l.Distance = static_cast<float>((i + 0.25 * c / kTonalCarriers) * s.CircuitKm / 4);
      l.Time = s.Start + l.Distance * daysPerKm;
      l.Params.Curr = static_cast<float>(0.3 + 0.1 * ((i + c) % 5));
      t.TRCArr.Append(c, l);
    }
  return t;
}

}  // namespace orb::testing
