/*
 * Ties the measured points of a loaded trip to its entries, groups the entries into block sections
 * and districts, and answers questions about them by index, distance or time. Two index spaces
 * meet here: Data and ArrObj are indexed by entry, while NumObj is a shorter or equal view whose
 * RCIndex names the entry. BindDataToPoints writes the point ranges into Data that the range
 * checks read, and BuildBUList fills the BUList that the block section checks walk, so both must
 * run before those checks. The rest turns code timings into text and decides whether a session
 * line read earlier still matches its file.
 */
#include "analysis/resources_bd.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "media/orb_markers.h"
#include "model/rail_objects.h"

namespace orb::analysis {

namespace {

// Checked element access for vectors, const or not. The index is signed and tested before the
// cast, so a -1 meaning "none" raises ERangeError instead of becoming a huge unsigned index.
template <class V>
auto& At(V& v, long long i, const char* what) {
  if (i < 0 || i >= static_cast<long long>(v.size())) ThrowIndexError<ERangeError>(what, i);
  return v[static_cast<std::size_t>(i)];
}

// Ranges are inclusive at both ends. An empty one is stored either as -1..-1 or as b..b-1, and
// both fail here: 5..4 breaks e >= b, and 0..-1 breaks e >= 0.
bool RangeInside(std::int32_t b, std::int32_t e, std::size_t size) {
  return b >= 0 && e >= 0 && e >= b && static_cast<std::size_t>(e) < size;
}

// Signed on purpose: an empty list gives -1, so loops up to High do not run.
int High(const auto& v) { return static_cast<int>(v.size()) - 1; }

template <class Flags, class List>
void SetAddToReport(List& list, const Flags& flags) {
  // Too few flags raise the error before any element is changed; surplus flags are ignored.
  if (flags.size() < list.size()) ThrowIndexError<ERangeError>("флагов отчёта", static_cast<long long>(flags.size()));
  for (std::size_t i = 0; i < list.size(); ++i) list[i].AddToReport = flags[i];
}

// This exact overload wins for TDataPoint; the other point types fall to the generic one below and
// are never fillers.
bool IsFiller(const TDataPoint& p) { return p.Filler; }
bool IsFiller(const auto&) { return false; }

// One running pass of BindDataToPoints over the entries. A break's filler
// points go to the break, wherever their distance lies: a circuit's range
// ends before them.
template <class Points, class Key, class Setter>
void BindPass(TInfoDB& Trip, const Points& points, Key key, Setter set) {
  // Requires the points in ascending key order and Data and ArrObj to hold at least Count
  // elements, since neither is checked. With ends 1.0 and 2.0 and points at 0.5, 1.0, 1.5 and 2.5,
  // the first entry gets 0..1 (a point on the end belongs to it) and the last gets 2..3, although
  // 2.5 lies beyond its end.
  const int n = static_cast<int>(points.size());
  int a = 0;
  for (int i = 0; i < Trip.Count; ++i) {
    const double end = Trip.ArrObj[static_cast<std::size_t>(i)].EndDistance;
    const bool gap = Trip.Data[static_cast<std::size_t>(i)].RouteBreak;
    auto takes = [&](int j) {
      const auto& p = points[static_cast<std::size_t>(j)];
      // A filler stops the run of an ordinary entry, and it and the points after it wait for the
      // next break or for the last entry.
      if (IsFiller(p)) return gap;
      return !(key(p) > end);
    };
    // Each entry starts where the one before stopped, so the ranges neither overlap nor leave
    // gaps. When no point is taken, j stays at a and the stored range is a..a-1, which reads as
    // empty.
    int j = a;
    while (j < n && takes(j)) ++j;
    if (i == Trip.Count - 1) j = n;  // the last entry takes the rest
    set(Trip.Data[static_cast<std::size_t>(i)], a, j - 1);
    a = j;
  }
}

// Finds the axis record at or just before x and returns its other coordinate, without
// interpolating. The axis must ascend in the key; x outside it gives the first or last record, and
// an empty axis gives 0.
template <class Field>
TDateTime AxisLookup(const TXAxis& axis, double x, Field key, bool wantTime) {
  if (axis.empty()) return 0;
  auto result = [&](std::size_t k) { return wantTime ? axis[k].Time : axis[k].Distance; };
  std::size_t lo = 0;
  if (key(axis[0]) >= x) return result(0);
  std::size_t hi = axis.size() - 1;
  if (key(axis[hi]) <= x) return result(hi);
  // Throughout the loop key(lo) < x <= key(hi). For keys 0, 1, 2, 3 and x = 1.5 it ends with lo =
  // 1 and hi = 2.
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (key(axis[mid]) >= x) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // The upper record is taken only when it equals x: x = 2 gives record 2, but x = 1.5 gives
  // record 1.
  return key(axis[hi]) <= x ? result(hi) : result(lo);
}

std::string Range(const std::string& a, const std::string& b) { return "(" + a + ".." + b + ")"; }

// A value of 0 or less means not measured and must not pull the mean down: 350 and 0 give 350, not
// 175. Two measured values use integer division, so 350 and 381 give 365.
int MeanOfPositive(int a, int b) {
  if (a > 0 && b > 0) return (a + b) / 2;
  if (a > 0) return a;
  if (b > 0) return b;
  return 0;
}

// A plain minimum would let an unmeasured 0 win over a real value; 0 is returned only when neither
// is positive.
int MinOfPositive(int a, int b) {
  if (a > 0 && b > 0) return std::min(a, b);
  if (a > 0) return a;
  if (b > 0) return b;
  return 0;
}

}  // namespace

void SetDistrictsAddToReport(TInfoDB& Trip, const std::vector<bool>& Flags) { SetAddToReport(Trip.Districts, Flags); }

void SetRCsAddToReport(TInfoDB& Trip, const std::vector<bool>& Flags) { SetAddToReport(Trip.NumObj, Flags); }

int InsertTripMarker(TInfoDB& Trip, const std::string& Text, TDateTime TripTime) {
  if (!Trip.Markers) throw ERangeError("Метки поездки не открыты");
  return Trip.Markers->InsertMarker(TripTime, Text);
}

namespace {

// Whether Holds answers true for any rail circuit of block section i; false
// outside the list.
template <class Holds>
bool AnyRCOfBU(const TInfoDB& Trip, int i, Holds holds) {
  if (i < 0 || i >= static_cast<int>(Trip.BUList.size())) return false;
  const TBU& bu = Trip.BUList[static_cast<std::size_t>(i)];
  // BegObj and EndObj are NumObj indexes, both inclusive, so Holds receives a NumObj index and not
  // an entry index.
  for (int k = bu.BegObj; k <= bu.EndObj; ++k) {
    if (holds(k)) return true;
  }
  return false;
}

}  // namespace

bool BUHasFailures(const TInfoDB& Trip, int i) {
  return AnyRCOfBU(Trip, i, [&](int k) { return RCHasFailures(Trip, k); });
}

bool BUAddToReport(const TInfoDB& Trip, int i) {
  return AnyRCOfBU(Trip, i, [&](int k) { return At(Trip.NumObj, k, "NumObj").AddToReport; });
}

bool DataPointAtRCEdge(const TInfoDB& Trip, int i, int j) {
  const TData& d = At(Trip.Data, i, "Data");
  // The first three and last three points of the range count as edge: for 10..20 only 13..17 are
  // inner. A range of fewer than seven points is all edge, and a point outside the range also
  // answers true.
  return !(d.DataPointBegin + 3 <= j && j <= d.DataPointEnd - 3);
}

bool ALSENPointAtRCEdge(const TInfoDB& Trip, int i, int j) {
  const TData& d = At(Trip.Data, i, "Data");
  return !(d.DataPointBeginEN + 3 <= j && j <= d.DataPointEndEN - 3);
}

bool TrackCircuitHasData(const TInfoDB& Trip, int i) {
  const TData& d = At(Trip.Data, i, "Data");
  // The range alone is not enough: an entry with a negative BlockResNumber has no route item and
  // answers false even if points were bound to it.
  return d.BlockResNumber >= 0 && RangeInside(d.DataPointBegin, d.DataPointEnd, Trip.DataPoint.size());
}

bool RCHasALSENData(const TInfoDB& Trip, int i) {
  const TData& d = At(Trip.Data, i, "Data");
  return d.BlockResNumber >= 0 && RangeInside(d.DataPointBeginEN, d.DataPointEndEN, Trip.ALSEN.size());
}

bool DMPIndexInRCRight(const TInfoDB& Trip, int i, int j) {
  const TData& d = At(Trip.Data, i, "Data");
  return d.DMPBeginIndR <= j && j <= d.DMPEndIndR;
}

bool DataPointHasALSEN(const TInfoDB& Trip, int j) {
  const TDataPoint& p = At(Trip.DataPoint, j, "DataPoint");
  return p.ALSENBGN >= 0 && p.ALSENEND >= 0 && p.ALSENEND >= p.ALSENBGN;
}

bool DataPointInRC(const TInfoDB& Trip, int i, int j) {
  const TData& d = At(Trip.Data, i, "Data");
  return d.DataPointBegin <= j && j <= d.DataPointEnd;
}

bool RCWithoutALSNSupply(const TInfoDB& Trip, const TBranchLine* Branch, int i) {
  const TData& d = At(Trip.Data, i, "Data");
  // Whatever cannot be resolved, from a null branch to a result without a block above it, counts
  // as having no supply.
  if (!Branch || d.BlockResNumber < 0 || d.BlockResNumber >= Branch->BlockResultsCount()) return true;
  const TBlockResults* res = Branch->GetBlockResult(d.BlockResNumber);
  const TRailObject* parent = res ? res->RailParent() : nullptr;
  // A result may hang below a rocTC or rocJTC object; the block is then looked for one level
  // higher. The dynamic_cast of a null parent gives null, which the return handles.
  if (parent && (parent->ObjType() == rocTC || parent->ObjType() == rocJTC)) parent = parent->RailParent();
  const auto* block = dynamic_cast<const TBlock*>(parent);
  return !block || block->Params().SupplyFreq == 0;
}

bool RCHasFailures(const TInfoDB& Trip, int i) {
  // Here i is a NumObj index, unlike in the checks above that take an entry index; RCIndex leads
  // to the entry holding the failure sets.
  const TNumObj& n = At(Trip.NumObj, i, "NumObj");
  const TData& d = At(Trip.Data, n.RCIndex, "Data");
  return !d.ALSNFail.Empty() || !d.ALSENFail.Empty() || !d.SautFail.Empty();
}

bool SAUTPointInDistrict(const TInfoDB& Trip, int i, int j) {
  const TSAUT& s = At(Trip.AllSAUT, i, "AllSAUT");
  const TDistrict& d = At(Trip.Districts, j, "Districts");
  // District bounds are NumObj indexes while the point stores an entry index, so the bounds are
  // translated through RCIndex before comparing.
  return At(Trip.NumObj, d.BegObj, "NumObj").RCIndex <= s.RCIndex &&
         s.RCIndex <= At(Trip.NumObj, d.EndObj, "NumObj").RCIndex;
}

TDateTime DistanceToTime(const TInfoDB& Trip, double x) {
  return AxisLookup(Trip.XAxis, x, [](const TXAxisValue& v) { return v.Distance; }, true);
}

double TimeToDistance(const TInfoDB& Trip, TDateTime t) {
  return AxisLookup(Trip.XAxis, t, [](const TXAxisValue& v) { return v.Time; }, false);
}

std::string ObjectCaption(const TNumObj& Entry) {
  // An entry whose own name equals its previous station is captioned as a station; any other is
  // captioned as a block section of a line between stations.
  if (Entry.NameObj == Entry.PrevStation) return Format("станции %S", {Entry.NameObj});
  return Format("БУ %S перегона %S", {Entry.NameBU, Entry.NameObj});
}

void BuildBUList(TInfoDB& Trip) {
  Trip.BUList.clear();
  if (Trip.NumObj.empty()) return;
  auto start = [&](int k) {
    const TNumObj& n = Trip.NumObj[static_cast<std::size_t>(k)];
    return TBU{k, k, n.NameBU, ObjectCaption(n)};
  };
  TBU cur = start(0);
  for (int k = 1; k <= High(Trip.NumObj); ++k) {
    // Only neighbours with the same NameBU are joined, so a name that returns later opens a new
    // section. Names A, A, B give sections 0..1 and 2..2, each captioned from its first entry.
    if (Trip.NumObj[static_cast<std::size_t>(k)].NameBU != cur.Name) {
      cur.EndObj = k - 1;
      Trip.BUList.push_back(cur);
      cur = start(k);
    }
  }
  // The loop closes a section only on a change of name, so the last one is closed here.
  cur.EndObj = High(Trip.NumObj);
  Trip.BUList.push_back(cur);
}

void BindDataToPoints(TInfoDB& Trip) {
  if (Trip.Count <= 0) return;
  BindPass(Trip, Trip.DataPoint, [](const TDataPoint& p) { return static_cast<double>(p.KPIDist); },
           [](TData& d, int b, int e) { d.DataPointBegin = b, d.DataPointEnd = e; });
  BindPass(Trip, Trip.ALSEN, [](const TALSEN& p) { return static_cast<double>(p.KPIDist); },
           [](TData& d, int b, int e) { d.DataPointBeginEN = b, d.DataPointEndEN = e; });
  BindPass(Trip, Trip.DMPPointsR, [](const TPointDMP& p) { return static_cast<double>(p.Distance); },
           [](TData& d, int b, int e) { d.DMPBeginIndR = b, d.DMPEndIndR = e; });
  BindPass(Trip, Trip.DMPPointsL, [](const TPointDMP& p) { return static_cast<double>(p.Distance); },
           [](TData& d, int b, int e) { d.DMPBeginIndL = b, d.DMPEndIndL = e; });
}

// Cuts NumObj into districts wherever road, division, traction or parity changes. Fewer than two
// elements give none.
void BuildDistricts(TInfoDB& Trip) {
  Trip.Districts.clear();
  const int high = High(Trip.NumObj);
  if (high <= 0) return;
  const auto& n = Trip.NumObj;
  auto at = [&](int k) -> const TNumObj& { return n[static_cast<std::size_t>(k)]; };
  TDistrict cur;
  // Element r is the one the following elements are compared with. It usually equals cur.BegObj,
  // but moves ahead of it when a district is refused.
  int r = 0;
  // Adds the district when its two station names differ; true when added.
  auto offer = [&](int k) {
    cur.Name = at(cur.BegObj).PrevStation + " - " + at(cur.EndObj).NextStation;
    if (at(cur.BegObj).PrevStation != at(cur.EndObj).NextStation) {
      Trip.Districts.push_back(cur);
      return true;
    }
    // A refused stretch is not lost: BegObj stays, so it becomes the start of the next district,
    // while r moves to k so that the same change is not found again at every element.
    cur.Name.clear();
    r = k;
    cur.EndObj = 0;
    return false;
  };
  // Elements without a road or with division "0" never close a district, because a change counts
  // only between two known elements.
  auto known = [&](const TNumObj& o) { return !o.RoadName.empty() && o.Division != "0"; };
  for (int k = 1; k <= high; ++k) {
    const TNumObj& a = at(r);
    const TNumObj& b = at(k);
    if (known(a) && known(b) &&
        (a.RoadName != b.RoadName || a.Division != b.Division || a.TypeTraction != b.TypeTraction ||
         a.Even != b.Even)) {
      cur.EndObj = k - 1;
      if (offer(k)) {
        cur = TDistrict{};
        cur.BegObj = k;
        r = k;
      }
    }
    // The last element closes the district it belongs to, also when it
    // starts one of its own.
    if (k == high) {
      // With elements 0..3 and a change at 3, the step above offers 0..2 and this one then offers
      // 3..3. If the two station names are equal here, nothing is added.
      cur.EndObj = k;
      offer(k);
    }
  }
}

int NearestSAUTPoint(const TInfoDB& Trip, double x) {
  double best = 2147483647.0;
  int result = -1;
  for (std::size_t i = 0; i < Trip.AllSAUT.size(); ++i) {
    const double d = std::fabs(x - Trip.AllSAUT[i].Dist_SAUT);
    // The strict comparison keeps the first of equally near points. The list need not be sorted,
    // and an empty one gives -1.
    if (d < best) {
      best = d;
      result = static_cast<int>(i);
    }
  }
  return result;
}

int ALSENCount(const TInfoDB& Trip) { return static_cast<int>(Trip.ALSEN.size()); }

int DataPointsCount(const TInfoDB& Trip) { return static_cast<int>(Trip.DataPoint.size()); }

void ClearDataArrays(TInfoDB& Trip) {
  Trip.DataPoint.clear();
  Trip.ALSEN.clear();
  Trip.DMPPointsR.clear();
  Trip.DMPPointsL.clear();
  // The ranges must go together with the points they index; -1 makes the data checks answer false
  // until BindDataToPoints runs again. SAUT points, sections and districts are left as they are.
  for (TData& d : Trip.Data) {
    d.DataPointBegin = d.DataPointEnd = -1;
    d.DataPointBeginEN = d.DataPointEndEN = -1;
    d.DMPBeginIndR = d.DMPEndIndR = -1;
    d.DMPBeginIndL = d.DMPEndIndL = -1;
  }
}

int NumObjOfEntry(const TInfoDB& Trip, int i) {
  // The binary search relies on NumObj ascending by RCIndex. An entry that no element refers to
  // gives -1.
  auto it = std::lower_bound(Trip.NumObj.begin(), Trip.NumObj.end(), i,
                             [](const TNumObj& n, int v) { return n.RCIndex < v; });
  if (it == Trip.NumObj.end() || it->RCIndex != i) return -1;
  return static_cast<int>(it - Trip.NumObj.begin());
}

void GetBURCRange(const TInfoDB& Trip, int i, int& First, int& Last) {
  // Called only for its range check.
  At(Trip.Data, i, "Data");
  const int n = NumObjOfEntry(Trip, i);
  if (n < 0) {
    // An entry absent from NumObj has no block section and forms a range of its own.
    First = Last = i;
    return;
  }
  const std::string& name = Trip.NumObj[static_cast<std::size_t>(n)].NameBU;
  int a = n;
  int b = n;
  while (a > 0 && Trip.NumObj[static_cast<std::size_t>(a - 1)].NameBU == name) --a;
  while (b < High(Trip.NumObj) && Trip.NumObj[static_cast<std::size_t>(b + 1)].NameBU == name) ++b;
  // The result is in entry indexes. If RCIndex runs 0, 1, 3 under one NameBU, entry 3 gives 0..3,
  // while entry 2, absent from NumObj, gives 2..2.
  First = Trip.NumObj[static_cast<std::size_t>(a)].RCIndex;
  Last = Trip.NumObj[static_cast<std::size_t>(b)].RCIndex;
}

int EntryOfRouteItem(const TInfoDB& Trip, int r) {
  for (int i = 0; i < Trip.Count; ++i) {
    // The first match wins; an entry whose BlockResKey is -1 is passed over even when its number
    // matches.
    if (Trip.Data[static_cast<std::size_t>(i)].BlockResNumber == r && Trip.ArrObj[static_cast<std::size_t>(i)].BlockResKey != -1) {
      return i;
    }
  }
  return -1;
}

std::int64_t BUEndSample(const TInfoDB& Trip, int k) {
  const std::string& name = At(Trip.NumObj, k, "NumObj").NameBU;
  // Only the later neighbours matter, as the end sample is that of the section's last element; k
  // may be any element of the section.
  int last = k;
  while (last < High(Trip.NumObj) && Trip.NumObj[static_cast<std::size_t>(last + 1)].NameBU == name) ++last;
  return At(Trip.ArrObj, Trip.NumObj[static_cast<std::size_t>(last)].RCIndex, "ArrObj").RawFileBlockEndSample;
}

int AverPulse1(const TTimeParamALSN& p) { return MeanOfPositive(p.Pulse1AverGr, p.Pulse1AverYl); }
int AverInt1(const TTimeParamALSN& p) { return MeanOfPositive(p.Int1AverGr, p.Int1AverYl); }
// The plain maximum is enough here, since an unmeasured 0 loses to any positive value.
int MaxPulse1(const TTimeParamALSN& p) { return std::max(p.Pulse1MaxGr, p.Pulse1MaxYl); }
int MaxInt1(const TTimeParamALSN& p) { return std::max(p.Int1MaxGr, p.Int1MaxYl); }
int MinPulse1(const TTimeParamALSN& p) { return MinOfPositive(p.Pulse1MinGr, p.Pulse1MinYl); }
int MinInt1(const TTimeParamALSN& p) { return MinOfPositive(p.Int1MinGr, p.Int1MinYl); }

std::string TimeParamText(int ms, const TFormatSettings& fs) {
  // An unmeasured value prints as a dash, so ranges may read "(-..-)". Dividing by 1000.0 keeps
  // the fraction: 350 ms gives 0.35 s.
  if (ms <= 0) return "-";
  return Format(fs, "%.2f", {ms / 1000.0});
}

std::string AverPulse1Text(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(AverPulse1(p), fs); }
std::string Pulse1AverGrText(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(p.Pulse1AverGr, fs); }
std::string Pulse1AverYlText(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(p.Pulse1AverYl, fs); }
std::string AverInt1Text(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(AverInt1(p), fs); }
std::string Int1AverGrText(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(p.Int1AverGr, fs); }
std::string Int1AverYlText(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(p.Int1AverYl, fs); }
std::string MaxPulse1Text(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(MaxPulse1(p), fs); }
std::string MaxInt1Text(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(MaxInt1(p), fs); }
std::string MinPulse1Text(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(MinPulse1(p), fs); }
std::string MinInt1Text(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(MinInt1(p), fs); }
std::string Int1MaxGrText(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(p.Int1MaxGr, fs); }
std::string Int1MaxYlText(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(p.Int1MaxYl, fs); }
std::string Int1MinGrText(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(p.Int1MinGr, fs); }
std::string Int1MinYlText(const TTimeParamALSN& p, const TFormatSettings& fs) { return TimeParamText(p.Int1MinYl, fs); }

std::string Int1RangeText(const TTimeParamALSN& p, const TFormatSettings& fs) {
  return Range(MinInt1Text(p, fs), MaxInt1Text(p, fs));
}
std::string Int1GrRangeText(const TTimeParamALSN& p, const TFormatSettings& fs) {
  return Range(Int1MinGrText(p, fs), Int1MaxGrText(p, fs));
}
std::string Int1YlRangeText(const TTimeParamALSN& p, const TFormatSettings& fs) {
  return Range(Int1MinYlText(p, fs), Int1MaxYlText(p, fs));
}

// ---------------------------------------------------------------------------
// A session file read before the load.

bool FileStampOf(const std::string& FileName, TFileStamp& Stamp) {
  struct stat st;
  // On failure Stamp is left untouched, so it may be read only after a true result.
  if (::stat(FileName.c_str(), &st) != 0) return false;
  // Seconds are widened to 64 bits before the multiplication, which keeps full nanosecond
  // precision.
  auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  Stamp.Device = static_cast<std::uint64_t>(st.st_dev);
  Stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
  Stamp.Size = static_cast<std::int64_t>(st.st_size);
  Stamp.Modified = ns(st.st_mtim);
  // The change time is kept beside the modification time because a program can set the latter back
  // after rewriting a file.
  Stamp.Changed = ns(st.st_ctim);
  return true;
}

const TBranchLine* SessionLineOf(const TSessionRead* Read, const std::string& FileName) {
  if (!Read || !Read->Line || FileName.empty()) return nullptr;
  TFileStamp now;
  // The earlier line is handed out only while device, inode, size and both times still match;
  // otherwise null tells the caller there is no usable line. Read keeps ownership, so the pointer
  // must not outlive its Line.
  return FileStampOf(FileName, now) && now == Read->Stamp ? Read->Line.get() : nullptr;
}

}  // namespace orb::analysis
