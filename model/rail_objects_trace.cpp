#include "model/rail_objects_trace.h"

#include <algorithm>
#include <cmath>

#include "model/geo_operations.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_node.h"
#include "model/rail_objects_station.h"
#include "platform/format.h"

namespace orb {
namespace {

constexpr double kKMSearchSlack = 0.002;   // km accepted before the first and after the last kilometre
constexpr double kLengthEpsilon = 0.0005;  // metres: a shorter kilometre has no scale of its own
constexpr double kOrdinLimit = 10000;      // sector ordinate limits
constexpr double kJumpThreshold = 0.0005;  // km: smaller ordinate jumps are ignored
constexpr std::int16_t kDefaultKMLength = 1000;

// Kilometre number of an ordinate (trunc + 1) without a 16-bit limit.
long long KMNumber(double Ordinate) { return Trunc(Ordinate) + 1; }

// The record of a kilometre, read only (the writable one counts as a change).
const TKilometerParams& ParamsOf(const TKilometer* aKM) { return aKM->Params(); }

// +1 for a difference above 0, -1 otherwise.
int Sign(double Difference) { return Difference > 0 ? 1 : -1; }

// The first index of [Lo, Hi) at which Reached holds (Hi when none), where
// Reached holds on a tail of the range: a binary search.
template <class TReached>
int FirstIndexWhere(int Lo, int Hi, const TReached& Reached) {
  while (Lo < Hi) {
    const int mid = Lo + (Hi - Lo) / 2;
    if (Reached(mid))
      Hi = mid;
    else
      Lo = mid + 1;
  }
  return Lo;
}

}  // namespace

double RouteKMLength(const TKilometerParams& aKM) {
  return aKM.KMLength < kUnknownKMLengthLimit ? kDefaultKMLength : aKM.KMLength;
}

// --- TRouteKilometres ---

TRouteKilometres::TRouteKilometres() = default;
TRouteKilometres::~TRouteKilometres() = default;

int TRouteKilometres::KMCount() const { return static_cast<int>(fKMList.size()); }

TKilometer* TRouteKilometres::KM(int Index) const {
  if (!IsValidIndex(KMCount(), Index)) ThrowIndexError<ERailObjError>("KMList", Index);
  return fKMList[static_cast<std::size_t>(Index)].second;
}

const std::string& TRouteKilometres::KMText(int Index) const {
  if (!IsValidIndex(KMCount(), Index)) ThrowIndexError<ERailObjError>("KMList", Index);
  return fKMList[static_cast<std::size_t>(Index)].first;
}

// A kilometre of unknown length counts 1000 m, so the route never shrinks.
void TRouteKilometres::AddKM(TKilometer* aKM) {
  TKilometerParams& p = aKM->Params();
  p.KMBeginDist = static_cast<float>(fLength / 1000.0);
  double part = (static_cast<double>(p.KMEnd) - p.KMBegin) * RouteKMLength(p);
  fLength += static_cast<std::int32_t>(RoundHalfEven(part));
  p.KMEndDist = static_cast<float>(fLength / 1000.0);
  fKMList.emplace_back(IntToStr(p.KMValue), aKM);
  fOrder.store(kOrderUnknown, std::memory_order_relaxed);
}

// Parts are fractions of each kilometre in the order of travel: from the
// kilometre's lower end on a rising stretch, from its upper end on a falling
// one. A stretch inside one kilometre takes just its own part of it.
void TRouteKilometres::AddKMs(double StartOrdinate, double EndOrdinate, TNodesDirection* NodeDir) {
  if (!NodeDir) return;
  std::int16_t s = TKilometerParams::KMValueOfOrdinate(StartOrdinate);
  std::int16_t e = TKilometerParams::KMValueOfOrdinate(EndOrdinate);
  double fs = Frac(StartOrdinate);
  double fe = Frac(EndOrdinate);
  int count = NodeDir->KilometresCount();
  auto add = [this](TKilometer* km, double begin, double end) {
    km->Params().KMBegin = static_cast<float>(begin);
    km->Params().KMEnd = static_cast<float>(end);
    km->SetNumber(KMCount());
    AddKM(km);
  };
  if (e < s) {
    for (int i = count - 1; i >= 0; --i) {
      TKilometer* km = NodeDir->GetKilometer(i);
      std::int16_t v = km->Params().KMValue;
      if (v < e || v > s) continue;
      if (v == s)
        add(km, 1 - fs, 1);
      else if (v == e)
        add(km, 0, 1 - fe);
      else
        add(km, 0, 1);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    TKilometer* km = NodeDir->GetKilometer(i);
    std::int16_t v = km->Params().KMValue;
    if (v < s || v > e) continue;
    if (s == e) {
      if (EndOrdinate < StartOrdinate)
        add(km, 1 - fs, 1 - fe);
      else
        add(km, fs, fe);
    } else if (v == s) {
      add(km, fs, 1);
    } else if (v == e) {
      add(km, 0, fe);
    } else {
      add(km, 0, 1);
    }
  }
}

void TRouteKilometres::Clear() {
  fKMList.clear();
  fLength = 0;
  fOrder.store(kOrderUnknown, std::memory_order_relaxed);
  fLastKM.store(0, std::memory_order_relaxed);
}

bool TRouteKilometres::Ordered() const {
  int order = fOrder.load(std::memory_order_relaxed);
  if (order == kOrderUnknown) {
    order = kOrdered;
    for (std::size_t i = 0; i < fKMList.size() && order == kOrdered; ++i) {
      const TKilometerParams& p = ParamsOf(fKMList[i].second);
      if (!(p.KMBeginDist <= p.KMEndDist) ||
          (i + 1 < fKMList.size() && !(p.KMEndDist <= ParamsOf(fKMList[i + 1].second).KMBeginDist)))
        order = kUnordered;
    }
    fOrder.store(order, std::memory_order_relaxed);
  }
  return order == kOrdered;
}

int TRouteKilometres::DefineKMIndex(double Distance) const {
  const int n = KMCount();
  if (n == 0) return -1;
  if (Ordered()) {
    // Strictly inside one of ordered kilometres: that one is the only one to
    // hold the distance, and bisection finds it as well.
    const int last = std::clamp(fLastKM.load(std::memory_order_relaxed), 0, n - 1);
    for (int k : {last, last + 1, last - 1}) {
      if (k < 0 || k >= n) continue;
      const TKilometerParams& p = ParamsOf(fKMList[static_cast<std::size_t>(k)].second);
      if (static_cast<double>(p.KMBeginDist) < Distance && Distance < static_cast<double>(p.KMEndDist)) {
        if (k != last) fLastKM.store(k, std::memory_order_relaxed);
        return k;
      }
    }
  }
  const int k = BisectKMIndex(Distance);
  if (k >= 0) fLastKM.store(k, std::memory_order_relaxed);
  return k;
}

int TRouteKilometres::BisectKMIndex(double Distance) const {
  int n = KMCount();
  if (n == 0) return -1;
  auto beg = [this](int i) {
    return static_cast<double>(ParamsOf(fKMList[static_cast<std::size_t>(i)].second).KMBeginDist);
  };
  auto end = [this](int i) {
    return static_cast<double>(ParamsOf(fKMList[static_cast<std::size_t>(i)].second).KMEndDist);
  };
  if (Distance < beg(0) - kKMSearchSlack || Distance > end(n - 1) + kKMSearchSlack) return -1;
  if (n == 1) return 0;
  int lo = 0;
  int hi = n - 1;
  do {
    int mid = (lo + hi) / 2;
    double tlo = lo == 0 ? kKMSearchSlack : 0;
    if (beg(lo) - tlo <= Distance && Distance <= end(lo)) return lo;
    if (beg(mid) <= Distance && Distance <= end(mid)) return mid;
    double thi = hi == n - 1 ? kKMSearchSlack : 0;
    if (beg(hi) <= Distance && Distance <= end(hi) + thi) return hi;
    if (end(mid) >= Distance)
      hi = mid;
    else
      lo = mid;
  } while (hi - lo > 1);
  return -1;
}

TKilometer* TRouteKilometres::KMByDistance(double Distance) const {
  int i = DefineKMIndex(Distance);
  return i < 0 ? nullptr : KM(i);
}

// --- TRouteSectors ---

TRouteSectors::TRouteSectors() = default;
TRouteSectors::~TRouteSectors() = default;

int TRouteSectors::Count() const { return static_cast<int>(fSectors.size()); }

int TRouteSectors::EnabledCount() const {
  int n = 0;
  for (const auto& s : fSectors)
    if (s.second.Enabled) ++n;
  return n;
}

TRouteSectorList TRouteSectors::SectorsList() const {
  TRouteSectorList list;
  for (const auto& s : fSectors) list.AddObject(s.first, &s.second);
  return list;
}

TRouteSectorList TRouteSectors::EnabledSectorsList() const {
  TRouteSectorList list;
  for (const auto& s : fSectors)
    if (s.second.Enabled) list.AddObject(s.first, &s.second);
  return list;
}

void TRouteSectors::AddSector(const TRouteSector& aSector) {
  std::string text =
      Format(UserFormatSettings(), "от %.3f до %.3f км", {aSector.SectorBegOrdin, aSector.SectorEndOrdin});
  fSectors.emplace_back(std::move(text), aSector);
  fKMSorted.push_back(false);
  Examine(Count() - 1);
}

void TRouteSectors::Clear() {
  ClearTrace();
  fMadeDirections.clear();
}

void TRouteSectors::ClearTrace() {
  fSectors.clear();
  fKMSorted.clear();
  fDistancesSorted = true;
  fKilometres.Clear();
}

int TRouteSectors::FindEnabledIndex(int SectorIndex) const {
  int position = 0;
  for (const auto& s : fSectors) {
    if (!s.second.Enabled) continue;
    if (s.second.SectorIndex == SectorIndex) return position;
    ++position;
  }
  return -1;
}

TRouteSector TRouteSectors::GetSector(int Index) const { return Sector(Index); }

const TRouteSector& TRouteSectors::Sector(int Index) const {
  if (!IsValidIndex(*this, Index)) ThrowIndexError<ERailObjError>("Sectors", Index);
  return fSectors[static_cast<std::size_t>(Index)].second;
}

void TRouteSectors::SetSector(int Index, const TRouteSector& aSector) {
  if (!IsValidIndex(*this, Index)) ThrowIndexError<ERailObjError>("Sectors", Index);
  fSectors[static_cast<std::size_t>(Index)].second = aSector;
  fDistancesSorted = true;
  for (int i = 0; i < Count(); ++i) Examine(i);
}

// Notes whether sector Index keeps the orders the searches bisect: its
// kilometre numbers monotonic in its direction, and the sector distances not
// falling from the previous sector.
void TRouteSectors::Examine(int Index) {
  const TRouteSector& s = fSectors[static_cast<std::size_t>(Index)].second;
  bool sorted = true;
  int b = std::max(s.BeginKMIndex, 0);
  int e = std::min(s.EndKMIndex, fKilometres.KMCount() - 1);
  for (int i = b; i < e && sorted; ++i) {
    int d = ParamsOf(fKilometres.KM(i + 1)).KMValue - ParamsOf(fKilometres.KM(i)).KMValue;
    sorted = s.Direct == 1 ? d >= 0 : d <= 0;
  }
  fKMSorted[static_cast<std::size_t>(Index)] = sorted;
  if (s.SectorEndDistance < s.SectorBegDistance) fDistancesSorted = false;
  if (Index > 0) {
    const TRouteSector& p = fSectors[static_cast<std::size_t>(Index) - 1].second;
    if (s.SectorBegDistance < p.SectorBegDistance || s.SectorEndDistance < p.SectorEndDistance)
      fDistancesSorted = false;
  }
}

TKilometer* TRouteSectors::KMByOrdin(int SectorIndex, double aOrdinate) const {
  if (SectorIndex < 0 || SectorIndex >= Count()) return nullptr;
  const TRouteSector& s = fSectors[static_cast<std::size_t>(SectorIndex)].second;
  int b = std::max(s.BeginKMIndex, 0);
  int e = std::min(s.EndKMIndex, fKilometres.KMCount() - 1);
  if (b > e) return nullptr;
  auto value = [this](int i) -> long long { return ParamsOf(fKilometres.KM(i)).KMValue; };
  long long k = KMNumber(aOrdinate);
  long long first = value(b);
  long long last = value(e);
  if (s.Direct == 1) {
    if (k < first) return fKilometres.KM(b);
    if (k > last) return fKilometres.KM(e);
  } else {
    if (k > first) return fKilometres.KM(b);
    if (k < last) return fKilometres.KM(e);
  }
  if (fKMSorted[static_cast<std::size_t>(SectorIndex)]) {
    // The first index whose number has reached k in the direction of travel.
    const int lo = FirstIndexWhere(b, e + 1, [&](int i) { return s.Direct == 1 ? value(i) >= k : value(i) <= k; });
    if (lo <= e && value(lo) == k) return fKilometres.KM(lo);
  }
  // Unordered kilometres (or numbers changed since): the plain scan.
  for (int i = b; i <= e; ++i)
    if (value(i) == k) return fKilometres.KM(i);
  return nullptr;
}

int TRouteSectors::SectorOfDistance(double Distance) const {
  int n = Count();
  if (n == 0) return -1;
  auto sector = [this](int i) -> const TRouteSector& { return fSectors[static_cast<std::size_t>(i)].second; };
  bool valid = !std::isnan(Distance);
  // The distance compared with a boundary to the metre's thousandth, as
  // rounded half to even: a difference d (in thousandths) rounds to 0 or more
  // exactly when d >= -0.5, and to 0 or less exactly when d <= 0.5. A
  // difference too large to round still goes through the rounding, which
  // refuses it.
  auto sideOf = [](double d, bool before) {
    if (std::isfinite(d) && std::abs(d) < 1e15) return before ? d >= -0.5 : d <= 0.5;
    return before ? RoundHalfEven(d) >= 0 : RoundHalfEven(d) <= 0;
  };
  auto notBefore = [&](int i) { return valid && sideOf((Distance - sector(i).SectorBegDistance) * 1000, true); };
  auto notBeyond = [&](int i) { return valid && sideOf((Distance - sector(i).SectorEndDistance) * 1000, false); };
  if (fDistancesSorted) {
    const int lo = FirstIndexWhere(0, n, notBeyond);
    if (lo < n && notBefore(lo)) return lo;
  } else {
    for (int i = 0; i < n; ++i)
      if (notBefore(i) && notBeyond(i)) return i;
  }
  if (Distance <= sector(0).SectorBegDistance) return 0;
  if (Distance >= sector(n - 1).SectorEndDistance) return n - 1;
  throw Exception(Format("Не найден сектор по дистанции %.3f!", {Distance}));
}

int TRouteSectors::SectorOfKM(int KMIndex) const {
  for (int i = 0; i < Count(); ++i) {
    const TRouteSector& s = fSectors[static_cast<std::size_t>(i)].second;
    if (s.BeginKMIndex <= KMIndex && KMIndex <= s.EndKMIndex) return i;
  }
  return -1;
}

void TRouteSectors::RememberDirection(TNodesDirection* aDirection) {
  fMadeDirections.push_back({aDirection, aDirection->Name()});
}

std::vector<TRouteSectors::TMadeDirection> TRouteSectors::TakeMadeDirections() {
  std::vector<TMadeDirection> made;
  made.swap(fMadeDirections);
  return made;
}

// --- the route trace of the branch line ---

namespace {

TRouteSector MakeSector(int Index, int BeginNumber, int EndNumber, double BegOrdin, double EndOrdin) {
  TRouteSector s;
  s.SectorIndex = Index;
  s.BeginNumber = BeginNumber;
  s.EndNumber = EndNumber;
  s.SectorBegOrdin = BegOrdin;
  s.SectorEndOrdin = EndOrdin;
  s.Direct = EndOrdin - BegOrdin >= 0 ? 1 : -1;
  s.LeftOrdinLimit = s.Direct * -kOrdinLimit;
  s.RightOrdinLimit = s.Direct * kOrdinLimit;
  s.Enabled = true;
  return s;
}

// Removes the directions an earlier calculation made, with their
// kilometres. A remembered direction that left the branch's list (its
// content was removed) is not touched.
void RemoveMadeDirections(TBranchLine& Branch) {
  std::vector<TRouteSectors::TMadeDirection> made = Branch.Sectors().TakeMadeDirections();
  if (made.empty()) return;
  TRailObjList& list = Branch.NodesDirectionsList();
  for (const auto& m : made) {
    int index = list.IndexOfObject(m.Direction);
    if (index < 0 || m.Direction->Name() != m.ComponentName) continue;
    TNodesDirection* dir = m.Direction;
    list.Delete(index);
    for (int i = dir->KilometresCount() - 1; i >= 0; --i) {
      TKilometer* km = dir->GetKilometer(i);
      if (Branch.CurrentKilometer() == km) Branch.SetCurrentKilometer(nullptr);
      delete km;
    }
    dir->KilometresList().Clear();
    if (Branch.CurrentDirection() == dir) Branch.SetCurrentDirection(nullptr);
    delete dir;
  }
  for (int i = 0; i < list.Count(); ++i) list.Objects(i)->SetNumber(i);
}

// One sector over the ordinates of an empty route (one ordinate kilometre
// counts as one kilometre of distance) and a direction of 1000 m kilometres
// covering them. The direction replaces the one of the previous calculation.
void EmptyRouteTrace(TBranchLine& Branch) {
  RemoveMadeDirections(Branch);
  double s = Branch.StartOrdin();
  double e = Branch.EndOrdin();
  TRouteSector sector = MakeSector(0, 0, 0, s, e);
  sector.SectorBegDistance = 0;
  sector.SectorEndDistance = std::fabs(e - s);

  std::int16_t ks = TKilometerParams::KMValueOfOrdinate(s);
  std::int16_t ke = TKilometerParams::KMValueOfOrdinate(e);
  std::int16_t lower = std::min(ks, ke);
  std::int16_t higher = std::max(ks, ke);
  auto* dir = new TNodesDirection(&Branch);
  dir->SetParent(&Branch);
  TNodesDirectionParams dp;
  dp.DirName = FixedText(Format(PointFormatSettings(), "%D - %D", {lower, higher}), kDirNameCapacity);
  dir->SetParams(dp);
  Branch.IncCount(rocNodesDirection);
  dir->SetNumber(Branch.NodesDirectionsList().AddObject(Branch.GetOwnParamValue("Name"), dir));
  Branch.SetCurrentDirection(dir);
  dir->SetObjNameAndKey();
  Branch.Sectors().RememberDirection(dir);
  for (int v = lower; v <= higher; ++v) {
    TKilometerParams kp;
    kp.KMValue = static_cast<std::int16_t>(v);
    kp.KMLength = kDefaultKMLength;
    kp.KMBegin = 0;
    kp.KMEnd = 1;
    dir->AddKilometer(kp);
  }
  TRouteKilometres& kms = Branch.Sectors().Kilometres();
  kms.AddKMs(s, e, dir);
  sector.BeginKMIndex = 0;
  sector.EndKMIndex = kms.KMCount() - 1;
  Branch.Sectors().AddSector(sector);
}

// The station walk: sectors between the stations where the ordinate changes
// its system or direction, route kilometres from the directions of the
// stations' nodes. With Rebuild the walk makes the directions, their
// kilometres and the stations' nodes itself (replacing those it made
// before).
class TStationWalk {
 public:
  TStationWalk(TBranchLine& aBranch, bool aRebuild) : b(aBranch), rebuild(aRebuild) {}

  void Run() {
    int n = kinds::StationSlots(b);
    for (int i = 0; i < n; ++i) {
      TStation* st = kinds::StationAt(b, i);
      if (!st) return;  // not a line of stations and hauls: no trace
      stations.push_back(st);
    }
    if (rebuild)
      RemoveMadeDirections(b);
    else
      b.UpdateNodes(-1, -1);
    prevEnd = stations[0]->EndAxis();
    stretchStart = stations[0]->EndAxis();
    for (int i = 0; i < n; ++i) Station(i, n);
    MeasureWithoutKilometres();
  }

 private:
  TStation* StationNo(int i) const { return stations[static_cast<std::size_t>(i)]; }

  void Station(int i, int n) {
    TStation* st = StationNo(i);
    bool last = i == n - 1;
    bool newDir = false;
    if (rebuild) {
      newDir = st->Params().OutAxisOrdinate >= 0;
      if (!newDir && st->Params().Nodal == 1 && i > 0 && !last) {
        TStation* prev = StationNo(i - 1);
        TStation* next = StationNo(i + 1);
        newDir = Sign(st->BeginAxis() - prev->EndAxis()) != Sign(next->BeginAxis() - st->EndAxis());
      }
      if (newDir || last) {
        TurnStretch(s0, i);
        b.UpdateNodes(s0, i);
        s0 = i;
      }
    }
    if (st->ChangeOrdin() && st->Params().OutAxisOrdinate < 0) st->Params().OutAxisOrdinate = st->Params().AxisOrdinate;
    // The first station opens the route: it adds kilometres and closes a
    // sector only when it is the route's only station.
    bool opening = i == 0 && !last;
    if (!opening && (st->ChangeNodeDir() || newDir || last)) {
      TNodesDirection* dir = DirectionOf(*st);
      b.Sectors().Kilometres().AddKMs(prevEnd, st->BeginAxis(), dir);
      prevEnd = st->EndAxis();
    }
    if (!opening && (st->ChangeOrdin() || newDir || last)) CloseSector(i, *st);
  }

  // The direction of a station's kilometres: that of its begin node. A
  // station without one (the first station) takes that of its end node, of
  // its first node, else the direction made last; none gives no kilometres.
  TNodesDirection* DirectionOf(const TStation& st) const {
    if (TBranchNode* node = st.BeginNode()) {
      TNodesDirection* dir = FindDirection(node->Params().DirKey);
      if (!dir) throw ERailObjError("не найдено направление движения");
      return dir;
    }
    if (TBranchNode* node = st.EndNode()) return FindDirection(node->Params().DirKey);
    if (st.BranchNodesCount() > 0) return FindDirection(st.GetBranchNode(0)->Params().DirKey);
    return b.CurrentDirection();
  }

  // A rebuilding walk uses the directions it has just made, whatever other
  // directions of the same keys the branch holds.
  TNodesDirection* FindDirection(std::int32_t aDirKey) const {
    if (rebuild && aDirKey >= 1 && aDirKey <= static_cast<std::int32_t>(made.size()))
      return made[static_cast<std::size_t>(aDirKey) - 1];
    return b.FindDirection(aDirKey);
  }

  void CloseSector(int i, const TStation& st) {
    TRouteSectors& sectors = b.Sectors();
    TRouteKilometres& kms = sectors.Kilometres();
    TStation* begin = StationNo(sectorBeginItem / 2);
    TRouteSector s = MakeSector(sectors.Count(), sectorBeginItem, 2 * i, begin->EndAxis(), st.BeginAxis());
    s.BeginKMIndex = lastKM + 1;
    s.EndKMIndex = kms.KMCount() - 1;
    s.SectorBegDistance = lastSectorEnd;
    s.SectorEndDistance = kms.KMCount() > 0 ? kms.KM(kms.KMCount() - 1)->Params().KMEndDist : lastSectorEnd;
    sectors.AddSector(s);
    lastKM = s.EndKMIndex;
    lastSectorEnd = s.SectorEndDistance;
    sectorBeginItem = 2 * i;
  }

  // Stations first .. last become a direction of their own, with kilometres
  // of 1000 m (shortened around ordinate jumps) and a node at each station.
  void TurnStretch(int first, int last) {
    TStation* a = StationNo(first);
    TStation* z = StationNo(last);
    ++dirKey;
    TNodesDirectionParams dp;
    dp.DirKey = dirKey;
    dp.DirName = FixedText(a->ObjName() + " - " + z->ObjName(), kDirNameCapacity);
    TNodesDirection* dir = b.AddDirection(dp);
    b.Sectors().RememberDirection(dir);
    made.push_back(dir);
    std::int16_t k1 = TKilometerParams::KMValueOfOrdinate(stretchStart);
    std::int16_t k2 = TKilometerParams::KMValueOfOrdinate(z->BeginAxis());
    for (int v = std::min(k1, k2); v <= std::max(k1, k2); ++v) {
      TKilometerParams kp;
      kp.KMValue = static_cast<std::int16_t>(v);
      kp.KMLength = kDefaultKMLength;
      kp.DirKey = dirKey;
      dir->AddKilometer(kp);
    }
    for (int item = 2 * first; item <= 2 * last; ++item) {
      TRailObject* o = b.GetBranchItem(item);
      if (auto* haul = dynamic_cast<THaul*>(o)) {
        for (int w = 0; w < haul->WaysCount(); ++w) haul->GetWay(w)->Params().DirKey = dirKey;
        ApplyJumps(*haul, *dir);
      } else if (auto* st = dynamic_cast<TStation*>(o)) {
        TBranchNodeParams np;
        np.NodeKey = ++nodeKey;
        np.StnKey = item;
        np.BranchKey = b.ObjKey();
        np.AxisOrdinate = item == 2 * first ? static_cast<float>(stretchStart) : st->Params().AxisOrdinate;
        np.DirKey = dirKey;
        st->AddNode(np);
      }
    }
    stretchStart = z->EndAxis();
  }

  // Each block section of the selected way whose ordinate jumps by J from c
  // to f = c + J leaves out the ordinates between: kilometre trunc(c) + 1
  // keeps frac(c) x 1000 m, kilometre trunc(f) + 1 keeps (1 - frac(f)) x
  // 1000 m, the kilometres between them get 0. A jump inside one kilometre
  // keeps both of its parts.
  static void ApplyJumps(const THaul& haul, TNodesDirection& dir) {
    THaulWay* way = haul.SelectedWay();
    if (!way) return;
    for (int j = 0; j < way->BlocksCount(); ++j) {
      const TBlockParams& p = way->GetBlock(j)->Params();
      if (p.JumpOrdinValue <= kJumpThreshold) continue;
      double c = p.BeginOrdinate;
      double f = c + p.JumpOrdinValue;
      long long k2 = KMNumber(c);
      long long k1 = KMNumber(f);
      bool set1 = false, set2 = k1 == k2;
      for (int i = 0; i < dir.KilometresCount() && !(set1 && set2); ++i) {
        TKilometerParams& km = dir.GetKilometer(i)->Params();
        long long v = km.KMValue;
        if (v < k2 || v > k1) continue;
        if (v == k1) {
          km.KMLength = static_cast<float>((1 - Frac(f) + (k1 == k2 ? Frac(c) : 0)) * 1000);
          set1 = true;
        } else if (v == k2) {
          km.KMLength = static_cast<float>(Frac(c) * 1000);
          set2 = true;
        } else {
          km.KMLength = 0;
        }
      }
    }
  }

  // A route none of whose stations leads to a direction has no kilometres:
  // its sectors are measured by their ordinates (one ordinate kilometre as
  // one kilometre of distance).
  void MeasureWithoutKilometres() {
    TRouteSectors& sectors = b.Sectors();
    if (sectors.Kilometres().KMCount() > 0) return;
    double distance = 0;
    for (int i = 0; i < sectors.Count(); ++i) {
      TRouteSector s = sectors.GetSector(i);
      s.SectorBegDistance = distance;
      distance += std::fabs(s.SectorEndOrdin - s.SectorBegOrdin);
      s.SectorEndDistance = distance;
      sectors.SetSector(i, s);
    }
  }

  TBranchLine& b;
  bool rebuild;
  std::vector<TStation*> stations;
  std::vector<TNodesDirection*> made;  // by key - 1
  std::int32_t dirKey = 0;
  std::int32_t nodeKey = 0;
  int s0 = 0;
  double prevEnd = 0;
  double stretchStart = 0;
  int sectorBeginItem = 0;
  int lastKM = -1;
  double lastSectorEnd = 0;
};

}  // namespace

// A branch without stations (and not an empty route) has nothing to trace:
// its trace stays empty. The owner of the branch line plays no part.
//
// While a stream is being loaded, the directions, kilometres and nodes the
// trace makes (or replaces) count as loaded already, like everything the
// branch owned before the read, so the load still completes.
void TBranchLine::CalculateRouteTrace(bool CreateDirection) {
  if (!NeedCalcLength()) return;
  struct CountMade {
    TBranchLine& b;
    int before;
    ~CountMade() {
      if (!b.fLoadedFull) b.fLoadedCount += b.ComponentCount() - before;
    }
  } countMade{*this, ComponentCount()};
  Sectors().ClearTrace();
  if (EmptyRoute()) {
    EmptyRouteTrace(*this);
  } else {
    if (StationsCount() == 0) return;
    TStationWalk(*this, RailStructVersion() < kRailStructVersion || CreateDirection).Run();
  }
  SetTraceCalculated(true);
}

double TBranchLine::OrdinToDistance(int SectorNumber, double aOrdinate) const {
  const TRouteSectors& sectors = Sectors();
  if (sectors.Count() == 0) return 0;
  SectorNumber = std::clamp(SectorNumber, 0, sectors.Count() - 1);
  const TRouteSector& s = sectors.Sector(SectorNumber);
  TKilometer* km = EmptyRoute() || !TraceCalculated() ? nullptr : sectors.KMByOrdin(SectorNumber, aOrdinate);
  if (!km) return (aOrdinate - s.SectorBegOrdin) * s.Direct + s.SectorBegDistance;
  // The position in the kilometre, in the order of travel, counted from the
  // kilometre's own number (beyond 0..1 for ordinates outside it).
  const TKilometerParams& p = ParamsOf(km);
  double position = s.Direct == 1 ? aOrdinate - (p.KMValue - 1) : p.KMValue - aOrdinate;
  return (position - p.KMBegin) * RouteKMLength(p) / 1000 + p.KMBeginDist;
}

double TBranchLine::DistanceToOrdin(double aDistance) const {
  const TRouteSectors& sectors = Sectors();
  int s = sectors.SectorOfDistance(aDistance);
  const TRouteKilometres& kms = sectors.Kilometres();
  int k = kms.DefineKMIndex(aDistance);
  if (k >= 0) {
    const TKilometerParams& p = ParamsOf(kms.KM(k));
    // The direction of the kilometre's own sector (at a sector boundary the
    // kilometre found may begin the next one).
    int ks = s >= 0 && sectors.Sector(s).BeginKMIndex <= k && k <= sectors.Sector(s).EndKMIndex
                 ? s
                 : sectors.SectorOfKM(k);
    int direct = ks >= 0 ? sectors.Sector(ks).Direct : 1;
    double length = RouteKMLength(p);
    double scale = length > kLengthEpsilon ? 1000 / length : 1;
    if (direct == 1) return (p.KMValue - 1) + static_cast<double>(p.KMBegin) + (aDistance - p.KMBeginDist) * scale;
    return (p.KMValue - 1) + 1 - static_cast<double>(p.KMEnd) + (p.KMEndDist - aDistance) * scale;
  }
  if (s < 0) return 0;
  const TRouteSector& sector = sectors.Sector(s);
  if (aDistance <= sector.SectorEndDistance)
    return (aDistance - sector.SectorBegDistance) * sector.Direct + sector.SectorBegOrdin;
  return (aDistance - sector.SectorEndDistance) * sector.Direct + sector.SectorEndOrdin;
}

int TBranchLine::FindSector(double Distance) const { return Sectors().SectorOfDistance(Distance); }

int TBranchLine::FindSector(int ItemIndex, bool SelectRight) const {
  if (ItemIndex < 0) return 0;
  int item = ItemIndex + (SelectRight ? 1 : 0);
  const TRouteSectors& sectors = Sectors();
  for (int i = 0; i < sectors.Count(); ++i) {
    const TRouteSector& s = sectors.Sector(i);
    if (s.BeginNumber <= item && item <= s.EndNumber) return i;
  }
  return 0;
}

void TBranchLine::FindKMByDistance(double aDistance) {
  SetCurrentKilometer(Sectors().Kilometres().KMByDistance(aDistance));
}

// --- distances of branch items ---

namespace {

// The ordinates where branch item i begins and ends along the route, and
// whether the end of a station lies in the sector after it.
struct TItemOrdinates {
  double Begin = 0;
  double End = 0;
  bool EndInNextSector = false;
};

// Where a haul begins and ends along the route: the selected way's odd and
// even ends in the haul's direction.
bool HaulEnds(const TRailObject* item, double& Begin, double& End) {
  const THaul* haul = item && item->ObjType() == rocHaul ? static_cast<const THaul*>(item) : nullptr;
  const THaulWay* way = haul ? haul->SelectedWay() : nullptr;
  if (!way) return false;
  bool even = haul->Params().Even == 1;
  Begin = even ? way->Params().OddOrdinate : way->Params().EvenOrdinate;
  End = even ? way->Params().EvenOrdinate : way->Params().OddOrdinate;
  return true;
}

// A haul without a selected way spans from the end of the station before it
// to the begin of the station after it, and the end of a station that
// changes its ordinate lies in the sector after it, so that at such a
// station both sides are measured in their own ordinate system.
TItemOrdinates ItemOrdinates(const TBranchLine& b, int i) {
  TItemOrdinates r;
  int count = b.BranchItemsCount();
  const TRailObject* item = b.GetBranchItem(i);
  auto stationAt = [&](int j) -> const TStation* {
    const TRailObject* o = j >= 0 && j < count ? b.GetBranchItem(j) : nullptr;
    return o && o->ObjType() == rocStation ? static_cast<const TStation*>(o) : nullptr;
  };
  if (item->ObjType() != rocStation) {
    if (!HaulEnds(item, r.Begin, r.End)) {
      const TStation* before = stationAt(i - 1);
      const TStation* after = stationAt(i + 1);
      r.Begin = before ? before->EndAxis() : 0;
      r.End = after ? after->BeginAxis() : 0;
    }
    return r;
  }
  const auto* st = static_cast<const TStation*>(item);
  double haulBegin = 0, haulEnd = 0;
  if (i == 0)
    r.Begin = st->EndAxis();
  else if (HaulEnds(b.GetBranchItem(i - 1), haulBegin, haulEnd))
    r.Begin = haulEnd;
  else
    r.Begin = st->BeginAxis();
  if (i == count - 1) {
    r.End = st->BeginAxis();
  } else {
    if (HaulEnds(b.GetBranchItem(i + 1), haulBegin, haulEnd))
      r.End = haulBegin;
    else
      r.End = st->EndAxis();
    r.EndInNextSector = st->ChangeOrdin();
  }
  return r;
}

}  // namespace

double TRailObject::ItemBeginDistance(int i) const {
  TBranchLine* b = RailOwner();
  if (!b || i < 0 || i >= b->BranchItemsCount()) return 0;
  TItemOrdinates o = ItemOrdinates(*b, i);
  return b->OrdinToDistance(b->FindSector(i, false), o.Begin);
}

double TRailObject::ItemEndDistance(int i) const {
  TBranchLine* b = RailOwner();
  if (!b || i < 0 || i >= b->BranchItemsCount()) return 0;
  TItemOrdinates o = ItemOrdinates(*b, i);
  return b->OrdinToDistance(b->FindSector(i, o.EndInNextSector), o.End);
}

}  // namespace orb
