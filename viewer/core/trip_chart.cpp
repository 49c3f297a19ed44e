/*
 * Turns a loaded trip into point series for the chart: signal traces on two axes and marker layers
 * along the route. Each drawing method clears its series and refills it from the trip's arrays,
 * placing points by route distance or trip time according to SelKmSc. The trace methods also store
 * the full-scale value of their signal, which FullScale and AxisMaximum read later, so a trace has
 * to be drawn before its axis is sized. Route breaks become NaN points that interrupt the line.
 * The trip and settings are held by reference, the loader's figures by copy.
 */
#include "viewer/core/trip_chart.h"

#include <algorithm>
#include <limits>

#include "platform/datetime.h"
#include "platform/format.h"
#include "processing/rail_wagon.h"
#include "viewer/core/chart_helpers.h"

namespace orb {

using namespace analysis;

namespace {

// Rows are indexed by the TDrawSignal value, so their order must follow the enumeration. The last
// row serves dwsgnlNull.
const TDrawSignalInfo kSignals[] = {
    {"АЛСН", true, "Доп. АЛСН", "Ток АЛСН, А"},
    {"АЛС-ЕН", true, "Доп. АЛС-ЕН", "Ток АЛС-ЕН, А"},
    {"ТРЦ", false, "", "Ток ТГ, А"},
    {"МАГН.", true, "Доп. магн.", "Магнитная индукция, мТл"},
    {"СКОР.", false, "", "Скорость, км / ч"},
    {"--", false, "", ""},
};

}  // namespace

// The conversion turns an unknown number, such as 6, into dwsgnlNull, which keeps the index inside
// the table.
const TDrawSignalInfo& DrawSignalInfo(TDrawSignal s) { return kSignals[DrawSignalFromInt(s)]; }

TColor CodeColor(TALSNColor Code) {
  switch (Code) {
    case C_RED_YELLOW: return clCodeRed;
    case C_YELLOW: return clCodeYellow;
    case C_GREEN: return clCodeGreen;
    default: return clGray;
  }
}

// The values are matched by position to TRC, SAUT, Blocks, RCs, KPT, Joints, Markers, Limits. All
// are bool, so a swapped pair would still compile and switch the wrong layer.
TLayerSwitches TLayerSwitches::FromSettings(const TViewerSettings& S) {
  return {S.EnableDrawTRC, S.EnableDrawSAUT,   S.EnableDrawBlocks,  S.EnableDrawRCs,
          S.EnableDrawKPT, S.EnableDrawJoints, S.EnableDrawMarkers, S.EnableDrawLimits};
}

void TLayerSwitches::ToSettings(TViewerSettings& S) const {
  S.EnableDrawTRC = TRC;
  S.EnableDrawSAUT = SAUT;
  S.EnableDrawBlocks = Blocks;
  S.EnableDrawRCs = RCs;
  S.EnableDrawKPT = KPT;
  S.EnableDrawJoints = Joints;
  S.EnableDrawMarkers = Markers;
  S.EnableDrawLimits = Limits;
}

// Gives one result per NumObj entry, in the same order. ParentType 2 yields a block without a
// track name, 3 to 5 yield both, and other types neither.
std::vector<TRouteResult> RouteResultsOf(const TInfoDB& Trip) {
  std::vector<TRouteResult> out;
  for (const TNumObj& o : Trip.NumObj) {
    TRouteResult r;
    // An index outside ArrObj leaves both distances at 0; the entry is still added.
    if (o.RCIndex >= 0 && o.RCIndex < static_cast<int>(Trip.ArrObj.size())) {
      r.BeginDistance = Trip.ArrObj[o.RCIndex].BeginDistance;
      r.EndDistance = Trip.ArrObj[o.RCIndex].EndDistance;
    }
    // The block is named by NameBU, with NameObj standing in when that is empty.
    if (o.ParentType == 2 || (o.ParentType >= 3 && o.ParentType <= 5)) r.Block = o.NameBU.empty() ? o.NameObj : o.NameBU;
    if (!r.Block.empty()) r.SignalOffset = o.SignalOffset;
    if (o.ParentType == 3 || o.ParentType == 4 || o.ParentType == 5) r.TrackName = o.NameRC;
    out.push_back(std::move(r));
  }
  return out;
}

// Trip and Settings must outlive the chart, and later changes to them show at the next drawing.
// New loader figures need a new chart, because they are copied.
TTripChart::TTripChart(const TInfoDB& Trip, const TLoaderValues& Loader, const TViewerSettings& Settings)
    : fTrip(Trip), fLoader(Loader), fSettings(Settings) {}

std::string TTripChart::OrdinateLabel(float KPIOrd, const std::string& KPIOrdP) const {
  if (fSettings.SelectOrdinateP) return KPIOrdP;
  return FloatToStrF(KPIOrd, TFloatFormat::ffFixed, 6, 2, UserFormatSettings());
}

std::string TTripChart::TimeLabel(TDateTime t) const { return FormatDateTime("hh:nn:ss", t); }

// In time mode a distance is converted through the trip; otherwise it passes unchanged. Layers
// that know just a distance use this to follow the axis.
double TTripChart::ToAxis(double Distance) const {
  return SelKmSc == mSc ? DistanceToTime(fTrip, Distance) : Distance;
}

// Calls Visit with the entry, the point's index and the point. Entries without data are skipped,
// except route breaks with a valid point range, so that the callers can put gaps there.
template <class F>
void TTripChart::ForEachDataPoint(F Visit) const {
  // The smaller of the loader's count and the array's size keeps the index valid if the two
  // differ.
  const int n = std::min<int>(fLoader.DataCount, static_cast<int>(fTrip.Data.size()));
  const int points = static_cast<int>(fTrip.DataPoint.size());
  for (int i = 0; i < n; ++i) {
    const TData& d = fTrip.Data[i];
    // A break's own points are its filler points: the lines break there.
    const bool gap = d.RouteBreak && d.DataPointBegin >= 0 && d.DataPointBegin <= d.DataPointEnd && d.DataPointEnd < points;
    if (!gap && !TrackCircuitHasData(fTrip, i)) continue;
    for (int j = d.DataPointBegin; j <= d.DataPointEnd; ++j) Visit(d, j, fTrip.DataPoint[j]);
  }
}

// With no data or with ALS hidden, the series is left empty and the earlier full scale stays.
void TTripChart::DrawALSN(TSeriesData& S) {
  S.Clear();
  if (fLoader.DataCount == 0 || !VisibleALS) return;
  // Both current traces take the larger of the two maxima plus 0.6, so they share one full scale.
  // Maxima of 2.4 and 1.0 give 3.0 for either.
  fMaxALSN = std::max(fLoader.MaxCurrALSN, fLoader.MaxCurrALSEN) + 0.6;
  ForEachDataPoint([&](const TData& d, int, const TDataPoint& p) {
    // The order sets the priority: traffic-light colouring hides the wrong and fault marks, and a
    // wrong point is grey even when it also has an error.
    const TColor c = ColorTrafficLight ? CodeColor(p.ALSN.Code)
                     : p.Wrong         ? clGray
                     : !p.ALSNErr.Empty() ? clALSNFault
                                          : clALSN;
    if (d.RouteBreak) {
      S.AddGap(ToAxis(p.KPIDist), c);
    } else if (SelKmSc == mKm) {
      S.Add(p.KPIDist, p.ALSN.Curr, c, OrdinateLabel(p.KPIOrd, p.KPIOrdP));
    } else {
      S.Add(DistanceToTime(fTrip, p.KPIDist), p.ALSN.Curr, c, TimeLabel(p.Time));
    }
  });
}

void TTripChart::DrawALSEN(TSeriesData& S) {
  S.Clear();
  if (!VisibleALS) return;
  fMaxALSEN = std::max(fLoader.MaxCurrALSEN, fLoader.MaxCurrALSN) + 0.6;
  ForEachDataPoint([&](const TData& d, int j, const TDataPoint& p) {
    // Tested before the sample check: a filler point without ALS-EN samples would otherwise return
    // early and the line would run across the break.
    if (d.RouteBreak) {
      S.AddGap(SelKmSc == mKm ? static_cast<double>(p.KPIDist) : p.Time, clALSEN);
      return;
    }
    if (!DataPointHasALSEN(fTrip, j)) return;
    // ALSENBGN and ALSENEND are inclusive indexes into the trip's ALSEN array, so one data point
    // can add several chart points.
    for (int k = p.ALSENBGN; k <= p.ALSENEND; ++k) {
      const TALSEN& e = fTrip.ALSEN[k];
      const TColor c = e.Wrong ? clGray : !e.ALSENErr.Empty() ? clALSENFault : clALSEN;
      if (SelKmSc == mKm) S.Add(e.KPIDist, e.Curr, c, OrdinateLabel(e.KPIOrd, e.KPIOrdP));
      else S.Add(e.Time, e.Curr, c, TimeLabel(e.Time));
    }
  });
}

// Walks the carrier lists with one position each; they must be ordered by distance. The current
// carrier's next record sets a reference distance, the others are consumed up to it, and the
// strongest current wins and becomes the current carrier. Say carrier 0 holds 0.5 A at 1 km and
// carrier 1 holds 0.8 A at 0.9 km: the reference is 1 km, carrier 1 wins, and one point at 0.9 km
// comes out.
std::vector<TLinkTRC> TTripChart::TRCMerge(const analysis::TTonalRecords& Lists) {
  std::vector<TLinkTRC> out;
  std::array<std::size_t, kTonalCarriers> pos{};
  std::array<bool, kTonalCarriers> exhausted{};
  int c = 0;
  auto pending = [&](int h) { return pos[h] < Lists[h].size(); };
  while (true) {
    TLinkTRC chosen{};
    chosen.Params.Curr = -1;
    double ref;
    if (!exhausted[c] && pending(c)) {
      chosen = Lists[c][pos[c]++];
    } else {
      // The current list has run out: the lowest-numbered carrier with records left takes over,
      // and empty ones met on the way are marked so that later passes skip them.
      if (!pending(c)) exhausted[c] = true;
      int found = -1;
      for (int h = 0; h < kTonalCarriers && found < 0; ++h) {
        if (h == c || exhausted[h]) continue;
        if (pending(h)) found = h;
        else exhausted[h] = true;
      }
      // No carrier has a record left, which is the loop's sole exit.
      if (found < 0) break;
      c = found;
      chosen = Lists[c][pos[c]++];
    }
    // Fixed before the scan, because chosen may change to a record at a smaller distance while the
    // other carriers must still be read up to the original one.
    ref = chosen.Distance;
    for (int h = 0; h < kTonalCarriers; ++h) {
      if (h == c || exhausted[h]) continue;
      const analysis::TTonalTrack list = Lists[h];
      while (pending(h) && list.Distance(pos[h]) <= ref) {
        if (std::fabs(list.Current(pos[h])) > chosen.Params.Curr) {
          chosen = list[pos[h]];
          c = h;
        }
        // Weaker records are passed over as well, so they cannot come back as a point of their
        // own.
        ++pos[h];
      }
    }
    if (chosen.Params.Curr >= 0) out.push_back(chosen);
  }
  return out;
}

void TTripChart::DrawTRC(TSeriesData& S) {
  S.Clear();
  float maxY = 0;
  for (const TLinkTRC& r : TRCMerge(fTrip.TRCArr)) {
    // A break's filler frames hold nothing but their place: the line breaks.
    if (r.Time == 0 && r.Ordinate == 0 && r.Params.Curr == 0) {
      S.AddGap(ToAxis(r.Distance), clTRC);
      continue;
    }
    if (SelKmSc == mKm)
      S.Add(r.Distance, r.Params.Curr, clTRC, FloatToStrF(r.Ordinate, TFloatFormat::ffFixed, 6, 2, UserFormatSettings()));
    else S.Add(r.Time, r.Params.Curr, clTRC, TimeLabel(r.Time));
    // A copy: the records are packed, their fields not aligned for a reference.
    const float curr = r.Params.Curr;
    maxY = std::max(maxY, curr);
  }
  // Rounds up with some headroom to a whole number: a peak of 2.3 makes 2.85 and then 3. Without
  // records the scale is 1, not 0.
  fMaxTG = static_cast<double>(RoundHalfEven(maxY + 0.55));
}

// Both rails feed one maximum, so the two lines are drawn to the same scale. Gap points do not
// count towards it.
void TTripChart::DrawMagnet(TSeriesData& Right, TSeriesData& Left) {
  Right.Clear();
  Left.Clear();
  const int n = std::min<int>(fLoader.DataCount, static_cast<int>(fTrip.Data.size()));
  float maxY = 0;
  auto run = [&](const std::vector<TPointDMP>& pts, int b, int e, bool brk, TSeriesData& S, TColor c) {
    // A negative begin or an end before the begin means that the entry has no points on this rail.
    // The end is inclusive and is cut to the last point below.
    if (b < 0 || e < b) return;
    e = std::min(e, static_cast<int>(pts.size()) - 1);
    for (int k = b; k <= e; ++k) {
      const TPointDMP& p = pts[k];
      if (brk) {
        S.AddGap(SelKmSc == mKm ? p.Distance : p.Time, c);
      } else {
        if (SelKmSc == mKm) S.Add(p.Distance, p.Magn, c, FloatToStrF(p.Ordinate, TFloatFormat::ffFixed, 6, 2, UserFormatSettings()));
        else S.Add(p.Time, p.Magn, c, TimeLabel(p.Time));
        maxY = std::max(maxY, p.Magn);
      }
    }
  };
  for (int i = 0; i < n; ++i) {
    const TData& d = fTrip.Data[i];
    run(fTrip.DMPPointsR, d.DMPBeginIndR, d.DMPEndIndR, d.RouteBreak, Right, clMagnetR);
    run(fTrip.DMPPointsL, d.DMPBeginIndL, d.DMPEndIndL, d.RouteBreak, Left, clMagnetL);
  }
  fMaxMP = static_cast<double>(RoundHalfEven(maxY + 0.55));
}

void TTripChart::DrawSpeed(TSeriesData& S) {
  S.Clear();
  // Speeds are multiplied by 3.6 to get km/h, and the scale adds 5: a maximum of 20 gives 72 and
  // then 77. It is set even when there is nothing to draw.
  fMaxSpeed = fLoader.MaxSpeed * 3.6 + 5;
  const int n = std::min<int>(fLoader.DataCount, static_cast<int>(fTrip.Data.size()));
  for (int i = 0; i < n; ++i) {
    const TData& d = fTrip.Data[i];
    // A break of the route: its record is never filled by a block (0 km,
    // 0 km/h) and its two gap points stand for no travel; the line breaks.
    if (d.RouteBreak) {
      // The gap's place comes from ArrObj at the same index as Data; without such an object no gap
      // is added.
      if (i < static_cast<int>(fTrip.ArrObj.size())) S.AddGap(ToAxis(fTrip.ArrObj[i].BeginDistance), clSpeed);
      continue;
    }
    // A circuit without data points still gets one point from its own entry, so the speed line
    // goes on where the current traces have nothing.
    if (!TrackCircuitHasData(fTrip, i)) {
      S.Add(ToAxis(d.KPIDist), d.Speed * 3.6, clSpeed,
            SelKmSc == mKm ? OrdinateLabel(d.KPIOrd, d.KPIOrdP) : TimeLabel(d.Time));
      continue;
    }
    for (int j = d.DataPointBegin; j <= d.DataPointEnd; ++j) {
      const TDataPoint& p = fTrip.DataPoint[j];
      S.Add(ToAxis(p.KPIDist), p.Speed * 3.6, clSpeed,
            SelKmSc == mKm ? OrdinateLabel(p.KPIOrd, p.KPIOrdP) : TimeLabel(p.Time));
    }
  }
}

// Each value is 0 until the matching trace has been drawn.
double TTripChart::FullScale(TDrawSignal Signal) const {
  switch (Signal) {
    case dwsgnlALSN: return fMaxALSN;
    case dwsgnlALSEN: return fMaxALSEN;
    case dwsgnlTRC: return fMaxTG;
    case dwsgnlMagnet: return fMaxMP;
    case dwsgnlSpeed: return fMaxSpeed;
    default: return 0;
  }
}

double TTripChart::AxisMaximum(TDrawSignal Signal, int Scale, double Previous) const {
  if (DrawSignalFromInt(Signal) == dwsgnlNull) return Previous;
  // Scale is a percentage: a full scale of 3.0 at 50 gives 1.5. The floor of 0.001 keeps the axis
  // from having zero height when the full scale is still 0.
  return std::max(Scale * FullScale(Signal) / 100.0, 0.001);
}

// A block's mark is added when the next result has another block or none, so the last block of the
// route gets no mark.
void TTripChart::DrawRCLayer(const std::vector<TRouteResult>& Results, TSeriesData& RC, TSeriesData& Names,
                             TSeriesData& BU) const {
  RC.Clear();
  Names.Clear();
  BU.Clear();
  if (Results.empty()) return;
  // Points at the previous result while it lies in a block, and is null otherwise. It refers into
  // Results, which must not change during the loop.
  const TRouteResult* prevBlock = Results[0].Block.empty() ? nullptr : &Results[0];
  for (std::size_t i = 0; i < Results.size(); ++i) {
    const TRouteResult& r = Results[i];
    RC.Add(ToAxis(r.EndDistance), 100, clChartLayer);
    // The name stands at the middle of the circuit: from 10.0 to 10.5 it is placed at 10.25.
    if (!r.TrackName.empty()) Names.Add(ToAxis((r.BeginDistance + r.EndDistance) / 2), 20, clChartLayer, r.TrackName);
    const TRouteResult* cur = r.Block.empty() ? nullptr : &r;
    // The offset is in metres and the distance in kilometres: an end at 12.5 with an offset of 50
    // puts the mark at 12.45.
    if (i > 0 && prevBlock && (!cur || cur->Block != prevBlock->Block))
      BU.Add(ToAxis(Results[i - 1].EndDistance - prevBlock->SignalOffset / 1000.0), 0, clChartLayer, prevBlock->Block);
    prevBlock = cur;
  }
}

void TTripChart::DrawSAUTLayer(TSeriesData& S) const {
  S.Clear();
  if (!VisibleSaut) return;
  for (const TSAUT& p : fTrip.AllSAUT) S.Add(ToAxis(p.Dist_SAUT), 0, clSAUT, "   ");
}

void TTripChart::DrawJointsLayer(TSeriesData& S) const {
  S.Clear();
  if (!VisibleJoints) return;
  const int n = std::min<int>(fLoader.DataCount, static_cast<int>(fTrip.Data.size()));
  for (int i = 0; i < n; ++i)
    for (float j : fTrip.Data[i].Joins) S.Add(ToAxis(j), 0, clChartLayer, "  ");
}

// The empty result for other changes is also the signal by which DrawKPTLayer leaves a point out.
std::string TTripChart::KPTLabel(analysis::TKPTChange Change) {
  if (Change == kptch57) return "КПТ5  КПТ7";
  if (Change == kptch75) return "КПТ7  КПТ5";
  return {};
}

void TTripChart::DrawKPTLayer(TSeriesData& S) const {
  S.Clear();
  if (!VisibleALS) return;
  const int n = std::min<int>(fLoader.DataCount, static_cast<int>(fTrip.Data.size()));
  for (int i = 0; i < n; ++i) {
    // Guards the point range read below; entries without data have no range to rely on.
    if (!TrackCircuitHasData(fTrip, i)) continue;
    for (int j = fTrip.Data[i].DataPointBegin; j <= fTrip.Data[i].DataPointEnd; ++j) {
      const auto& k = fTrip.DataPoint[j].KPTChange;
      std::string label = KPTLabel(k.ChangeType);
      if (!label.empty()) S.Add(ToAxis(k.ChangeDistance), 100, clChartLayer, std::move(label));
    }
  }
}

void TTripChart::DrawTRCCodeLayer(TSeriesData& S) const {
  S.Clear();
  if (!VisibleTRC) return;
  for (const TTG& g : fTrip.TG)
    if (!g.Code.empty()) S.Add(ToAxis(g.Dist), 0, clChartLayer, g.Code);
}

std::string TTripChart::MarkerLabel(int Number) {
  std::string s = IntToStr(Number);
  // Pads to six characters, so 7 gets five spaces in front. The size test also prevents the
  // unsigned subtraction from wrapping for longer numbers.
  if (s.size() < 6) s.insert(0, 6 - s.size(), ' ');
  return s;
}

// Markers are stored by trip time, so here the distance axis needs the conversion, the reverse of
// ToAxis. Labels count from 1, and a null Markers leaves the series empty.
void TTripChart::DrawMarker(TORBMarkers* Markers, TSeriesData& S) const {
  S.Clear();
  if (!Markers) return;
  for (int k = 0; k < Markers->MarkersCount(); ++k) {
    const TDateTime t = Markers->GetMarker(k).TripTime;
    S.Add(SelKmSc == mSc ? t : TimeToDistance(fTrip, t), 0, clChartLayer, MarkerLabel(k + 1));
  }
}

// Sets both L and U on each path, since DrawLimits adds them without a check. TRC and the null
// signal get 0 for both.
void TTripChart::Limits(TDrawSignal s, const TNumObj& rc, float& L, float& U) const {
  switch (DrawSignalFromInt(s)) {
    case dwsgnlALSN:
      try {
        L = GetTractionValue(fSettings.MinLimits(), rc.Traction, rc.Falsn);
        U = GetTractionValue(fSettings.MaxLimits(), rc.Traction, rc.Falsn);
      } catch (const ETractionError&) {
        // A circuit of an unknown traction has no limits: a gap in the lines.
        L = U = std::numeric_limits<float>::quiet_NaN();
      }
      break;
    case dwsgnlALSEN:
      L = static_cast<float>(fSettings.MinLimitCurrentALS_EN);
      U = static_cast<float>(fSettings.MaxLimitCurrentALS_EN);
      break;
    case dwsgnlMagnet:
      L = -1;
      U = static_cast<float>(fSettings.DMP_Threshold);
      break;
    case dwsgnlSpeed:
      L = 0;
      U = 250;
      break;
    default: L = U = 0;
  }
}

// The points are filled in even for a side whose signal has no limits; the two flags tell the
// caller whether its lower line should show.
void TTripChart::DrawLimits(TSeriesData& LeftMin, TSeriesData& LeftMax, TSeriesData& RightMin, TSeriesData& RightMax,
                            bool& LeftMinActive, bool& RightMinActive) const {
  // A side's lower line follows its signal (switching back to a signal with
  // limits shows it again).
  LeftMinActive = Layers.Limits && DrawSignalInfo(LeftDrawSignal).HasLimits;
  RightMinActive = Layers.Limits && DrawSignalInfo(RightDrawSignal).HasLimits;
  for (TSeriesData* s : {&LeftMin, &LeftMax, &RightMin, &RightMax}) s->Clear();
  for (const TNumObj& rc : fTrip.NumObj) {
    if (rc.RCIndex < 0 || rc.RCIndex >= static_cast<int>(fTrip.ArrObj.size())) continue;
    float ll, lu, rl, ru;
    Limits(LeftDrawSignal, rc, ll, lu);
    Limits(RightDrawSignal, rc, rl, ru);
    // Adding the same limits at the circuit's begin and end makes a level stretch. Where the next
    // circuit starts at that distance with other limits, the line steps straight up or down.
    for (double d : {static_cast<double>(fTrip.ArrObj[rc.RCIndex].BeginDistance),
                     static_cast<double>(fTrip.ArrObj[rc.RCIndex].EndDistance)}) {
      const double x = ToAxis(d);
      LeftMin.Add(x, ll, clChartLayer);
      LeftMax.Add(x, lu, clChartLayer);
      RightMin.Add(x, rl, clChartLayer);
      RightMax.Add(x, ru, clChartLayer);
    }
  }
}

// In time mode the marks stay empty and just the title is set.
void TTripChart::DrawOrdinAxis(double MainLen, const TRouteAxis& Route, TSeriesData& Km, TSeriesData& Pk,
                               std::string& Title) const {
  Km.Clear();
  Pk.Clear();
  if (SelKmSc == mSc) {
    Title = "Время, ч:м:с";
    return;
  }
  Title = "Ордината, км";
  TOrdinateAxis axis;
  // The length in km is counted in 0.1 km steps and rounded up to cover the last part: 12.34 gives
  // 124.
  FeedOrdinateAxis(axis, Route, 0, static_cast<long long>(std::ceil(MainLen / 0.1)));
  // The loop relies on each fetch taking its mark off the axis; otherwise the count would not
  // reach zero.
  while (axis.KMsCount() > 0) {
    TOrdAxisValue v = axis.FetchKM();
    Km.Add(v.Distance, 0, clChartLayer, v.GetValue());
  }
  while (axis.PicketsCount() > 0) {
    TOrdAxisValue v = axis.FetchPicket();
    // The picket's text is worked out from the route's ordinate at the mark, while a kilometre
    // uses the text the mark carries.
    Pk.Add(v.Distance, 0, clChartLayer, PicketMarkText(Route.Ordin(v.Distance)));
  }
}

}  // namespace orb
