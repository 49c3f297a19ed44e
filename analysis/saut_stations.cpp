/*
 * Turns a branch into a list of its stations with the places and block sections around each, then
 * walks ordered SAUT points along that list to give each its station, kind and block lengths.
 * Points and stations are compared by route kilometre, so both must belong to the same route. The
 * list keeps plain pointers to the branch's block sections, so the branch must outlive it.
 */
#include "analysis/saut_stations.h"

#include <cmath>

#include "platform/format.h"

namespace orb::analysis {

namespace {

const TBlock* BlockOfWay(const THaul* h, bool last) {
  if (!h) return nullptr;
  const THaulWay* w = h->SelectedWay();
  if (!w || w->BlocksCount() == 0) return nullptr;
  return w->GetBlock(last ? w->BlocksCount() - 1 : 0);
}

const THaul* HaulAt(const TBranchLine& b, int item) {
  if (item < 0 || item >= b.BranchItemsCount()) return nullptr;
  return dynamic_cast<const THaul*>(b.GetBranchItem(item));
}

// A negative place is one the station lacks, as at the first station, and matches no point.
bool Near(double d, double v) { return v >= 0 && d >= v - kSAUTStationWindow && d <= v + kSAUTStationWindow; }

}  // namespace

std::vector<TSAUTStation> SAUTStationsOfBranch(const TBranchLine& b) {
  std::vector<TSAUTStation> out;
  const int n = b.StationsCount();
  if (n < 2) return out;
  for (int s = 0; s < n; ++s) {
    const TStation* st = b.GetStation(s);
    TSAUTStation x;
    x.Name = st->ObjName();
    x.End = st->EndDistance();
    if (s > 0) {
      // Branch items alternate station, haul, station: station 2 is item 4, its hauls are items 3
      // and 5.
      x.BlockBefore = BlockOfWay(HaulAt(b, 2 * s - 1), true);
      x.LastBlockBegin = x.BlockBefore ? x.BlockBefore->BeginDistance() : -1;
      x.Begin = st->BeginDistance();
    }
    x.BlockAfter = BlockOfWay(HaulAt(b, 2 * s + 1), false);
    out.push_back(std::move(x));
  }
  return out;
}

void PlaceSAUTPointsAtStations(std::vector<TSAUT>& Points, const std::vector<TSAUTStation>& Stations,
                               const TSAUTBlockLength& LengthToBlockEnd) {
  // The first point no station has taken yet. A point past End + 0.15 km stops the scan and is
  // tried again at the next station; the last station takes all that remain.
  std::size_t p = 0;
  for (std::size_t s = 0; s < Stations.size(); ++s) {
    const TSAUTStation& st = Stations[s];
    const bool last = s + 1 == Stations.size();
    for (std::size_t r = p; r < Points.size(); ++r) {
      TSAUT& pt = Points[r];
      const double d = pt.Dist_SAUT;
      if (d > st.End + kSAUTStationWindow && !last) {
        p = r;
        break;
      }
      pt.Station.clear();
      pt.PointType = -1;
      if (pt.RCIndex < 0) {  // not on the route: no station of it
        p = r + 1;
        continue;
      }
      if (d >= st.LastBlockBegin - kSAUTStationWindow && d <= st.End + kSAUTStationWindow) {
        pt.Station = st.Name;
        pt.Lbu_bd = 0;
        pt.Lbu_real = 0;
        // The order settles overlapping windows. With places 10.0, 11.2 and 12.0 a point at 10.1
        // is kind 0, 11.1 kind 1, 11.9 kind 2, 11.6 kind 3, and 10.5 loses its name again.
        if (Near(d, st.LastBlockBegin)) {
          pt.PointType = 0;
          if (st.BlockBefore) {
            pt.Lbu_bd = st.BlockBefore->Params().BlockLength;
            pt.Lbu_real = LengthToBlockEnd ? LengthToBlockEnd(pt, *st.BlockBefore) : 0;
          }
        } else if (Near(d, st.Begin)) {
          pt.PointType = 1;
        } else if (Near(d, st.End) && !last) {
          pt.PointType = 2;
          if (st.BlockAfter) {
            pt.Lbu_bd = st.BlockAfter->Params().BlockLength;
            pt.Lbu_real = LengthToBlockEnd ? LengthToBlockEnd(pt, *st.BlockAfter) : 0;
          }
        } else if (st.Begin >= 0 && d > st.Begin) {
          pt.PointType = 3;
        } else {
          pt.Station.clear();
        }
        if (pt.Vnesh == 19) {
          pt.Lbu_saut2 = static_cast<std::int32_t>(RoundHalfEven(256.0 * pt.L2_meas));
          pt.Vogr = 0;
        }
        if (pt.PointType == 1 || pt.PointType == 3) {
          pt.Lbu_saut = static_cast<std::int32_t>(RoundHalfEven(65.0 * pt.L1_meas + 50.0));
        }
      }
      p = r + 1;
    }
  }
}

int RouteItemOfBlock(const TBranchLine& b, const TBlock& B) {
  for (int r = 0; r < b.BlockResultsCount(); ++r) {
    const TRailObject* parent = b.GetBlockResult(r)->RailParent();
    if (!parent) continue;
    if (parent == &B || parent->RailParent() == &B) return r;
  }
  return -1;
}

}  // namespace orb::analysis
