/*
 * Turns a route distance, or the index of a SAUT point, into filled chart models. Each constructor
 * fixes the series, axes and marks once, and the later Draw calls only replace points, ranges and
 * the position line, so series numbers stay valid for the life of a chart. Tonal currents and SAUT
 * envelopes come straight from the loaded trip, while magnetisation and joint currents are
 * processed again block by block through the trip's signals, which need StartEntry before the
 * first block and EndRun after the last. The trip, settings and signals are held by reference and
 * must outlive the charts.
 */
#include "viewer/core/detail_charts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "links/orb_file_records.h"
#include "platform/format.h"
#include "processing/rail_wagon.h"
#include "viewer/core/axis_helpers.h"
#include "viewer/core/chart_helpers.h"

namespace orb {

using namespace analysis;

namespace {

// The index ties together the colour, the title, the series number and fTrip.TRCArr, so a carrier
// has to keep the same place in each of them.
constexpr TChartColor kTRCColors[kTonalCarriers] = {0x0000C0, 0x008000, 0xC00000, 0x008080,
                                                    0x800080, 0x000080, 0x808000, 0x404040};
const char* const kTRCTitles[kTonalCarriers] = {"420 Гц", "480 Гц", "580 Гц", "720 Гц",
                                                "780 Гц", "4545 Гц", "5000 Гц", "5555 Гц"};
// Same order as the sig and flags arrays in TSAUTDetail::Draw; moving a loop here alone would put
// its curve under another loop's title.
constexpr TChartColor kSAUTColors[5] = {0x808000, 0x0000FF, 0x008000, 0xFF0000, 0x800080};
const char* const kSAUTTitles[5] = {"13 кГц", "19 кГц", "23 кГц", "27 кГц", "31 кГц"};

// Marks only carry positions and label texts for an axis, so they are kept out of the legend. The
// returned index is what Draw later clears and refills.
int AddMarks(TChartModel& c, const char* title, int axis = axBottom) {
  TChartSeries s = MakeSeries(title, TSeriesKind::Points, 0x000000, axis);
  s.ShowInLegend = false;
  return c.AddSeries(std::move(s));
}

int AddNavLine(TChartModel& c) {
  TChartOverlayLine l;
  l.Color = 0x0000FF;
  // Far to the left of the shown stretch, so the line stays out of sight until Draw sets a
  // position.
  l.Value = -100000;
  return c.AddOverlayLine(l);
}

// Undoes the zoom when D left the bottom axis's range.
void KeepInView(TChartModel& c, double D) {
  if (!c.Zoomed()) return;
  const auto r = c.EffectiveRange(axBottom);
  if (D < r.first || D > r.second) c.UndoZoom();
}

// An empty series counts as 0, which SeriesActive then treats as below its 0.1 limit, leaving the
// decision to the loop's flag.
double MaxY(const TChartModel& c, int s) {
  const TChartExtents e = c.Extents(s);
  return e.Empty ? 0.0 : e.MaxY;
}

// The first entry whose range reaches the distance (the last one beyond).
int EntryAt(const TInfoDB& t, double D) {
  // A distance equal to an entry's end still belongs to that entry, not to the next one. With no
  // entries the result is -1, so callers check Count first.
  for (int i = 0; i < t.Count && i < static_cast<int>(t.ArrObj.size()); ++i)
    if (D <= t.ArrObj[static_cast<std::size_t>(i)].EndDistance) return i;
  return t.Count - 1;
}

}  // namespace

// ---------------------------------------------------------------- TRC

TTRCDetail::TTRCDetail(const TInfoDB& Trip) : fTrip(Trip) {
  Chart.Axis(axBottom).Title = "Путь, км";
  Chart.Axis(axLeft).Title = "Ток, А";
  // The carriers are added before the marks so that they get the numbers 0..7, which Draw, Clear
  // and SetPointsVisible use directly as carrier indices.
  for (int i = 0; i < kTonalCarriers; ++i) {
    TChartSeries s = MakeSeries(kTRCTitles[i], TSeriesKind::Line, kTRCColors[i]);
    s.Pointer = true;
    Chart.AddSeries(std::move(s));
  }
  KmSeries = AddMarks(Chart, "Км");
  PicketSeries = AddMarks(Chart, "Пикеты");
  UseOrdinateMarks(Chart.Axis(axBottom), KmSeries, PicketSeries);
  NavLine = AddNavLine(Chart);
}

void TTRCDetail::Window(const analysis::TTonalTrack& List, double D, int& First, int& Last) {
  const int n = static_cast<int>(List.size());
  First = 0;
  // An empty list gives First = 0 and Last = -1, so a loop from First to Last runs zero times.
  Last = n - 1;
  // Without a record at or before D - 0.75 the list's first record opens the
  // window, without one at or after D + 0.75 its last closes it.
  for (int i = 0; i < n; ++i)
    if (List.Distance(static_cast<std::size_t>(i)) <= D - kDetailHalfWindow) First = i;
  // For distances 10.0, 10.5, 11.0, 11.5, 12.0, 12.5 and D = 11.25 the first loop ends at index 1
  // (10.5) and this one stops at index 4 (12.0). The bracketing records are included, so a curve
  // reaches the window's edges instead of stopping short of them.
  for (int i = 0; i < n; ++i)
    if (List.Distance(static_cast<std::size_t>(i)) >= D + kDetailHalfWindow) {
      Last = i;
      break;
    }
}

void TTRCDetail::Clear() {
  // Draw calls this within its own update, so the Begin and End pairs nest. The mark series are
  // left alone here; Draw empties them itself.
  Chart.BeginUpdate();
  for (int i = 0; i < kTonalCarriers; ++i) Chart.Clear(i);
  Chart.SetOverlayX(NavLine, -100000);
  Chart.EndUpdate();
}

void TTRCDetail::Draw(double D) {
  Chart.BeginUpdate();
  Clear();
  double top = 0;
  for (int i = 0; i < kTonalCarriers; ++i) {
    const analysis::TTonalTrack list = fTrip.TRCArr[static_cast<std::size_t>(i)];
    int first = 0, last = -1;
    Window(list, D, first, last);
    TChartSeries& s = Chart.EditSeries(i);
    for (int k = first; k <= last; ++k) {
      const float curr = list.Current(static_cast<std::size_t>(k));
      s.X.push_back(list.Distance(static_cast<std::size_t>(k)));
      s.Y.push_back(curr);
      top = std::max<double>(top, curr);
    }
  }
  Chart.Clear(KmSeries);
  Chart.Clear(PicketSeries);
  // Both ends are rounded outwards to a tenth of a kilometre: D = 12.34 asks for 11.59..13.09 and
  // feeds 11.5..13.1. The feeding points therefore stay on one grid however D moves.
  AddOrdinateMarks(fTrip, std::floor((D - kDetailHalfWindow) / 0.1) * 0.1, std::ceil((D + kDetailHalfWindow) / 0.1) * 0.1,
                   Chart, KmSeries, PicketSeries);
  Chart.SetOverlayX(NavLine, D);
  // A largest current of 5 A gives a top of 5.5, while 2 A gives 4.0, so weak currents are not
  // stretched to full height. The small negative minimum keeps a zero curve off the chart's edge.
  Chart.SetAxisRange(axLeft, -0.05, AxisMaximum(top));
  KeepInView(Chart, D);
  // The points were written directly into the series through EditSeries, so the change has to be
  // reported to the chart.
  Chart.Changed(TChartChange::Data);
  Chart.EndUpdate();
}

void TTRCDetail::SetPointsVisible(bool Visible) {
  for (int i = 0; i < kTonalCarriers; ++i) Chart.EditSeries(i).Pointer = Visible;
  Chart.Changed(TChartChange::Structure);
}

// ---------------------------------------------------------------- SAUT

void DecimateByStep(const std::vector<float>& X, const std::vector<float>& Y, double Step, std::vector<double>& OutX,
                    std::vector<float>& OutY) {
  OutX.clear();
  OutY.clear();
  // Samples without a partner in the other vector are dropped.
  const std::size_t n = std::min(X.size(), Y.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The distance is measured from the last kept X, not from the previous sample, so a slow drift
    // cannot extend a run without end. With Step 1, X = 0, 0.4, 0.8, 1.2 and Y = 1, 5, 2, 3 give
    // (0, 5) and (1.2, 3). The absolute value also starts a new run when X falls back by Step or
    // more.
    if (!OutX.empty() && std::fabs(X[i] - OutX.back()) < Step) {
      OutY.back() = std::max(OutY.back(), Y[i]);
      continue;
    }
    OutX.push_back(X[i]);
    OutY.push_back(Y[i]);
  }
}

TSAUTDetail::TSAUTDetail(const TInfoDB& Trip, const TViewerSettings& Settings) : fTrip(Trip), fSettings(Settings) {
  Chart.Axis(axBottom).Title = "Путь, м";
  Chart.Axis(axLeft).Title = "Ток, А";
  // The five loops take the numbers 0..4, so the limit added next gets 5, the value of
  // LimitSeries.
  for (int i = 0; i < 5; ++i) Chart.AddSeries(MakeSeries(kSAUTTitles[i], TSeriesKind::Line, kSAUTColors[i]));
  TChartSeries limit = MakeSeries("Допуск 1 А", TSeriesKind::Line, 0x0000FF);
  limit.Style = TChartPenStyle::Dash;
  Chart.AddSeries(std::move(limit));
  ApplyBottomAxis();
}

std::string TSAUTDetail::ManualScaleCaption(int MaxMetres) { return Format("Показать до %2D м", {MaxMetres}); }

void TSAUTDetail::ApplyBottomAxis() {
  // The lower bound of 1 keeps the manual range from being empty or reversed when the setting is
  // zero or negative.
  if (fSettings.SAUTGraphBottomAxisManual)
    Chart.SetAxisRange(axBottom, 0, std::max(fSettings.SAUTGraphBottomAxisMax, 1));
  else
    Chart.SetAxisAutomatic(axBottom);
}

void TSAUTDetail::Draw(int SautIndex) {
  if (SautIndex < 0 || SautIndex >= static_cast<int>(fTrip.AllSAUT.size())) {
    // No point: no curve of another point or trip stays, and no loop is
    // offered as shown (no legend, every loop off).
    Chart.BeginUpdate();
    ClearAllSeries(Chart);
    for (int k = 0; k <= LimitSeries; ++k) Chart.SetVisible(k, false);
    Chart.LegendVisible = false;
    Chart.EndUpdate();
    return;
  }
  const TSAUT& p = fTrip.AllSAUT[static_cast<std::size_t>(SautIndex)];
  Chart.BeginUpdate();
  Chart.LegendVisible = true;
  // Applied on each draw as well as in the constructor, so a changed setting takes effect with the
  // next point shown.
  ApplyBottomAxis();
  const std::vector<float>* sig[5] = {&p.S13, &p.S19, &p.S23, &p.S27, &p.S31};
  const bool flags[5] = {p.F13, p.F19, p.F23, p.F27, p.F31};
  double top = 0;
  for (int k = 0; k < 5; ++k) {
    std::vector<double> x;
    std::vector<float> y;
    // Without UseF13 the 13 kHz loop gets empty vectors, which still replace the previous point's
    // curve.
    if (k > 0 || p.UseF13) DecimateByStep(p.DF, *sig[k], 0.001, x, y);
    Chart.Assign(k, std::move(x), std::move(y));
    const double m = MaxY(Chart, k);
    top = std::max(top, m);
    // A loop peaking at 0.3 is shown whatever its flag says; one peaking at 0.05 is shown only
    // when its flag is set. This also restores loops that the branch for a missing point switched
    // off.
    Chart.SetVisible(k, (k > 0 || p.UseF13) && SeriesActive(m, flags[k]));
  }
  Chart.Clear(LimitSeries);
  // Up to 1 A the axis is fixed at 0..1, so small noise does not fill the chart, and the limit
  // line is hidden. Above that the axis follows the data and the limit is drawn as two points,
  // from the first to the last distance.
  if (top <= 1) {
    Chart.SetAxisRange(axLeft, 0, 1);
    Chart.SetVisible(LimitSeries, false);
  } else {
    Chart.SetAxisAutomatic(axLeft);
    Chart.SetVisible(LimitSeries, true);
    if (!p.DF.empty()) {
      Chart.Add(LimitSeries, p.DF.front(), 1.0f);
      Chart.Add(LimitSeries, p.DF.back(), 1.0f);
    }
  }
  Chart.EndUpdate();
}

// ---------------------------------------------------------------- magnetisation

bool TMagnetReader::BlockRange(double Lo, double Hi, std::int64_t& First, std::int64_t& Last, int& Entry) const {
  // Translates a distance range into block numbers by way of the right rail's points. Both binary
  // searches rely on these points being sorted by distance.
  const auto& pts = fTrip.DMPPointsR;
  if (fTrip.Count <= 0 || fTrip.ArrObj.empty() || pts.empty()) return false;
  if (Lo > fTrip.ArrObj[static_cast<std::size_t>(fTrip.Count - 1)].EndDistance ||
      Hi < fTrip.ArrObj.front().BeginDistance)
    return false;
  const auto lo = std::upper_bound(pts.begin(), pts.end(), Lo, [](double v, const TPointDMP& p) {
    return v < p.Distance;
  });
  // The upper bound is the first point beyond Lo, so the one before it is the last at or before
  // Lo. For points 1.0, 1.25, 1.5, 1.75 and the range 1.3..1.5, s is 1 (1.25) and e is 2 (1.5).
  // Past either end of the points the nearest existing one is used.
  const std::size_t s = lo == pts.begin() ? 0 : static_cast<std::size_t>(lo - pts.begin()) - 1;
  const auto hi = std::lower_bound(pts.begin(), pts.end(), Hi, [](const TPointDMP& p, double v) {
    return p.Distance < v;
  });
  const std::size_t e = hi == pts.end() ? pts.size() - 1 : static_cast<std::size_t>(hi - pts.begin());
  First = pts[s].BlockIndex;
  Last = std::max(First, pts[e].BlockIndex);
  Entry = 0;
  // The entry holding the starting point is needed to start the signals there; entry 0 stands when
  // none claims the point.
  for (int r = 0; r < fTrip.Count; ++r)
    if (DMPIndexInRCRight(fTrip, r, static_cast<int>(s))) {
      Entry = r;
      break;
    }
  return true;
}

void TMagnetReader::Process(std::int64_t First, std::int64_t Last, int Entry, double StartDistance) {
  // The kept stretch is replaced, not extended, so the map holds one unbroken run of block
  // numbers. Read's check of the first and last key depends on that.
  fBlocks.clear();
  ITripSignals& sig = *fSignals;
  std::vector<TPointDMP> r0, l0;
  sig.StartEntry(Entry, StartDistance);
  int r = Entry;
  try {
    for (std::int64_t b = First; b <= Last; ++b) {
      if (b > std::numeric_limits<std::int32_t>::max()) throw ERangeError("Range check error");
      // A loop rather than a single step, because one block may lie several entries further on.
      // Each entry passed is started at its own beginning; the last entry also takes blocks beyond
      // its end.
      while (r + 1 < fTrip.Count && b > fTrip.Data[static_cast<std::size_t>(r)].EndBlockNumber) {
        ++r;
        sig.StartEntry(r, fTrip.ArrObj[static_cast<std::size_t>(r)].BeginDistance);
      }
      sig.MagnetBlock(b, r0, l0);
      // A record is made even for a block without points, so that it counts as read.
      TBlockPoints& bp = fBlocks[b];
      auto keep = [](const std::vector<TPointDMP>& from, std::vector<TPoint>& to) {
        to.resize(from.size());
        for (std::size_t k = 0; k < from.size(); ++k)
          to[k] = {from[k].Distance, from[k].Magn, from[k].MagnX, from[k].MagnY, from[k].MagnZ};
      };
      keep(r0, bp.R);
      keep(l0, bp.L);
      ++fProcessed;
    }
  } catch (...) {
    sig.EndRun();
    // A partly filled map would pass for a shorter kept stretch, so a failed run leaves nothing
    // behind and the next Read starts afresh.
    fBlocks.clear();
    throw;
  }
  sig.EndRun();
}

bool TMagnetReader::Read(double Lo, double Hi, std::vector<TPointDMP>& Right, std::vector<TPointDMP>& Left) {
  Right.clear();
  Left.clear();
  std::vector<const TBlockPoints*> blocks;
  // Uses the pointer overload below, so both share the same kept blocks; only the five kept fields
  // of a point are filled in.
  if (!Read(Lo, Hi, blocks)) return false;
  auto put = [](const std::vector<TPoint>& from, std::vector<TPointDMP>& to) {
    for (const TPoint& p : from) {
      TPointDMP d;
      d.Distance = p.Distance;
      d.Magn = p.Magn;
      d.MagnX = p.MagnX;
      d.MagnY = p.MagnY;
      d.MagnZ = p.MagnZ;
      to.push_back(d);
    }
  };
  for (const TBlockPoints* b : blocks) {
    put(b->R, Right);
    put(b->L, Left);
  }
  return true;
}

bool TMagnetReader::Read(double Lo, double Hi, std::vector<const TBlockPoints*>& Blocks) {
  // The pointers handed out refer to fBlocks and are valid only until a later Read processes
  // another stretch or Forget is called.
  Blocks.clear();
  std::int64_t first = 0, last = -1;
  int entry = 0;
  if (!fSignals || !BlockRange(Lo, Hi, first, last, entry)) return false;
  // Blocks are recognised by number alone, which is why Forget is needed when the trip or channel
  // changes.
  bool kept = !fBlocks.empty() && fBlocks.begin()->first <= first && fBlocks.rbegin()->first >= last;
  if (!kept) {
    std::int64_t wf = first, wl = last;
    int we = entry;
    // With a margin of 0.75, asking for 19.25..20.75 reads 18.5..21.5, so a move to 19.75..21.25
    // is served from what is kept.
    BlockRange(Lo - Margin, Hi + Margin, wf, wl, we);
    wf = std::min(wf, first);
    wl = std::max(wl, last);
    // The starting entry must match the first block processed, so the widened range's entry is
    // taken only when that range really begins earlier.
    if (wf < first) entry = we;
    const double start = std::max(Lo - Margin, static_cast<double>(fTrip.ArrObj.front().BeginDistance));
    Process(wf, wl, entry, start);
  }
  for (auto it = fBlocks.lower_bound(first); it != fBlocks.end() && it->first <= last; ++it) Blocks.push_back(&it->second);
  return true;
}

bool DrawGraphicsMagnet(TMagnetReader& Reader, TChartModel& Chart, const TMagnetSeries& S, double D, double MinDistance,
                        double MaxDistance, bool LightLeft) {
  // Each bound is replaced on its own when negative; TMagnetDetail::Draw passes -1 for both to get
  // the window around D.
  const double lo = MinDistance >= 0 ? MinDistance : D - kDetailHalfWindow;
  const double hi = MaxDistance >= 0 ? MaxDistance : D + kDetailHalfWindow;
  Chart.BeginUpdate();
  // Emptied before reading, so a failed read or a stretch outside the trip leaves no curve of an
  // earlier position.
  for (int s : {S.R, S.RX, S.RY, S.RZ, S.L, S.LX, S.LY, S.LZ})
    if (s >= 0) Chart.Clear(s);
  std::vector<const TMagnetReader::TBlockPoints*> blocks;
  bool ok = false;
  try {
    ok = Reader.Read(lo, hi, blocks);
  } catch (...) {
    // The update must be closed before the exception goes on, or the Begin above would stay
    // unmatched.
    Chart.EndUpdate();
    throw;
  }
  using TP = TMagnetReader::TPoint;
  using TB = TMagnetReader::TBlockPoints;
  // One routine serves the eight series: member pointers choose the rail and the component. Points
  // are counted first so that X and Y are sized once and keep equal lengths.
  auto fill = [&](std::vector<TP> TB::*rail, int s, float TP::*f, TChartColor colour) {
    if (s < 0) return;
    std::size_t n = 0;
    for (const TB* b : blocks) n += (b->*rail).size();
    TChartSeries& ser = Chart.EditSeries(s);
    ser.X.resize(n);
    ser.Y.resize(n);
    std::size_t k = 0;
    for (const TB* b : blocks)
      for (const TP& p : b->*rail) {
        ser.X[k] = p.Distance;
        ser.Y[k++] = p.*f;
      }
    ser.Color = colour;
  };
  fill(&TB::R, S.R, &TP::Magn, clMagnetRight);
  fill(&TB::R, S.RX, &TP::MagnX, clMagnetRight);
  fill(&TB::R, S.RY, &TP::MagnY, clMagnetRight);
  fill(&TB::R, S.RZ, &TP::MagnZ, clMagnetRight);
  const TChartColor left = LightLeft ? clMagnetLeftLight : clMagnetLeft;
  fill(&TB::L, S.L, &TP::Magn, left);
  fill(&TB::L, S.LX, &TP::MagnX, left);
  fill(&TB::L, S.LY, &TP::MagnY, left);
  fill(&TB::L, S.LZ, &TP::MagnZ, left);
  Chart.Changed(TChartChange::Data);
  Chart.EndUpdate();
  return ok;
}

TMagnetAxis MagnetAxis(const std::vector<std::pair<TChartExtents, bool>>& Series) {
  std::vector<TAxisValue> mins, maxs;
  for (const auto& [e, active] : Series) {
    // An inactive or empty series contributes 0 to both lists, so it can pull the range towards
    // zero but not beyond it.
    const long double k = active ? 1 : 0;
    mins.emplace_back(static_cast<long double>(e.Empty ? 0 : e.MinY) * k);
    maxs.emplace_back(static_cast<long double>(e.Empty ? 0 : e.MaxY) * k);
  }
  TMagnetAxis a;
  a.Min = static_cast<double>(MinOfValues(mins));
  a.Max = static_cast<double>(MaxOfValues(maxs));
  auto sign = [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; };
  // The sign makes each end move outwards: -2..5 becomes -2.4..6, and a positive minimum of 2
  // drops to 1.6. An end at zero stays there.
  a.Min *= 1 - sign(a.Min) * 0.2;
  a.Max *= 1 + sign(a.Max) * 0.2;
  return a;
}

TMagnetDetail::TMagnetDetail(const TInfoDB& Trip, const TViewerSettings& Settings, ITripSignals*& Signals)
    : Reader(Trip, Signals), fTrip(Trip), fSettings(Settings) {
  Chart.Title = Title;
  Chart.Axis(axBottom).Title = "Путь, км";
  Chart.Axis(axLeft).Title = "Магнитная индукция, мТл";
  // The same induction in Gs on the right (ten times the mT), the
  // threshold line drawn against it.
  Chart.Axis(axRight).Visible = true;
  Chart.Axis(axRight).Title = "Магнитная индукция, Гс";
  Chart.Axis(axRight).Grid = false;
  auto add = [&](const char* title, TChartColor c, bool visible) {
    TChartSeries s = MakeSeries(title, TSeriesKind::Line, c);
    s.Visible = visible;
    return Chart.AddSeries(std::move(s));
  };
  Series.R = add("Правый рельс", clMagnetRight, true);
  Series.RX = add("Правый X", 0x804000, false);
  Series.RY = add("Правый Y", 0x408000, false);
  Series.RZ = add("Правый Z", 0x004080, false);
  Series.L = add("Левый рельс", clMagnetLeft, true);
  Series.LX = add("Левый X", 0xC08040, false);
  Series.LY = add("Левый Y", 0x40C080, false);
  Series.LZ = add("Левый Z", 0x4080C0, false);
  TChartSeries hold = MakeSeries("Порог", TSeriesKind::HorizontalLine, 0x0000FF, axBottom, axRight);
  hold.Style = TChartPenStyle::Dash;
  Threshold = Chart.AddSeries(std::move(hold));
  KmSeries = AddMarks(Chart, "Км");
  PicketSeries = AddMarks(Chart, "Пикеты");
  UseOrdinateMarks(Chart.Axis(axBottom), KmSeries, PicketSeries);
  NavLine = AddNavLine(Chart);
}

void TMagnetDetail::SetAxisMagnet(double D) {
  std::vector<std::pair<TChartExtents, bool>> s;
  for (int i : {Series.R, Series.RX, Series.RY, Series.RZ, Series.L, Series.LX, Series.LY, Series.LZ})
    s.emplace_back(Chart.Extents(i), Chart.Series(i).Visible);
  TMagnetAxis a = MagnetAxis(s);
  // With nothing read or nothing visible both ends are 0; the range then becomes 0..1, and 0..10
  // on the right axis.
  if (a.Max <= a.Min) a.Max = a.Min + 1;
  Chart.BeginUpdate();
  Chart.Title = Title;
  Chart.SetAxisRange(axLeft, a.Min, a.Max);
  Chart.SetAxisRange(axRight, 10 * a.Min, 10 * a.Max);
  Chart.SetAxisRange(axBottom, D - kDetailHalfWindow, D + kDetailHalfWindow);
  Chart.Changed(TChartChange::Structure);
  Chart.EndUpdate();
}

void TMagnetDetail::Draw(double D) {
  Chart.BeginUpdate();
  DrawGraphicsMagnet(Reader, Chart, Series, D, -1, -1, false);
  // Has to follow the filling, since the ranges are taken from the extents of the new points.
  SetAxisMagnet(D);
  Chart.SetOverlayX(NavLine, D);
  KeepInView(Chart, D);
  Chart.Clear(KmSeries);
  Chart.Clear(PicketSeries);
  AddOrdinateMarks(fTrip, std::floor((D - kDetailHalfWindow) / 0.1) * 0.1, std::ceil((D + kDetailHalfWindow) / 0.1) * 0.1,
                   Chart, KmSeries, PicketSeries);
  // The right axis is in Gs, ten times the left axis's mT.
  Chart.EditSeries(Threshold).LineY = 10 * fSettings.DMP_Threshold;
  Chart.Changed(TChartChange::Data);
  Chart.EndUpdate();
}

// ---------------------------------------------------------------- joints (SOIS)

TSOISDetail::TSOISDetail(const TInfoDB& Trip, ITripSignals*& Signals) : fTrip(Trip), fSignals(Signals) {
  Chart.Title = "Токи в рельсах";
  Chart.Axis(axBottom).Title = "Путь";
  Chart.Axis(axLeft).Title = "Ток, А";
  // The samples of the shown blocks run along both axes: the bottom one
  // names the route's kilometres and pickets where the car passed them, the
  // top one the seconds from the window's start.
  Chart.Axis(axTop).Visible = true;
  Chart.Axis(axTop).Title = "Время, с";
  Right = Chart.AddSeries(MakeSeries("Правый рельс", TSeriesKind::Line, 0x800040));
  Left = Chart.AddSeries(MakeSeries("Левый рельс", TSeriesKind::Line, 0x7800F0));
  KmSeries = AddMarks(Chart, "Километры");
  PicketSeries = AddMarks(Chart, "Пикеты");
  TimeSeries = AddMarks(Chart, "Время", axTop);
  UseOrdinateMarks(Chart.Axis(axBottom), KmSeries, PicketSeries);
  Chart.Axis(axTop).LabelStyle = TAxisLabelStyle::SeriesLabels;
  Chart.Axis(axTop).LabelSeries = TimeSeries;
  NavLine = AddNavLine(Chart);
  SetScale(1);
}

void TSOISDetail::Window(std::int64_t N, std::int64_t Count, std::int64_t& First, std::int64_t& Last) {
  // For 1000 blocks, N = 20 gives 0..70 and N = 990 gives 940..999: the window is cut at the
  // trip's ends, not shifted. A count of 0 yields block 0, so Draw rejects that case beforehand.
  First = std::clamp<std::int64_t>(N - HalfBlocks, 0, std::max<std::int64_t>(Count - 1, 0));
  Last = std::clamp<std::int64_t>(N + HalfBlocks, 0, std::max<std::int64_t>(Count - 1, 0));
}

// Position 1 gives a top of 99 and position 99 a top of 1, so a higher position magnifies the
// curves.
void TSOISDetail::SetScale(int Position) { Chart.SetAxisRange(axLeft, -0.1, 100 - std::clamp(Position, 1, 100)); }

void TSOISDetail::Draw(double D) {
  Chart.BeginUpdate();
  for (int s : {Right, Left, KmSeries, PicketSeries, TimeSeries}) Chart.Clear(s);
  ITripSignals* sig = fSignals;
  if (!sig || fTrip.Count <= 0 || fTrip.XAxis.empty() || sig->DataBlocksCount() <= 0) {
    Chart.EndUpdate();
    return;
  }
  const TDateTime start = fTrip.XAxis.front().Time;
  const double off = sig->OffsetKPI();
  // The offset is added on the way from distance to time and taken off again when the first
  // block's time is turned back into a distance for StartEntry.
  const std::int64_t n = TimeToDataBlockNumber(DistanceToTime(fTrip, D + off) - start);
  std::int64_t first = 0, last = 0;
  Window(n, sig->DataBlocksCount(), first, last);
  sig->StartEntry(EntryAt(fTrip, D), TimeToDistance(fTrip, start + DataBlockNumberToTime(first)) - off);
  TOrdinateAxis axis;
  bool primed = false;
  std::int64_t c = 0;
  TJointBlock blk;
  TChartSeries& r = Chart.EditSeries(Right);
  TChartSeries& l = Chart.EditSeries(Left);
  try {
    for (std::int64_t b = first; b <= last; ++b) {
      sig->JointBlock(b, blk);
      for (int i = 0; i < kSubSamples; ++i) {
        // Advanced before the points are stored, so the first X is SampleStep, which is also where
        // both horizontal axes begin.
        c += SampleStep;
        r.X.push_back(static_cast<double>(c));
        r.Y.push_back(static_cast<float>(blk.Right[static_cast<std::size_t>(i)]));
        l.X.push_back(static_cast<double>(c));
        l.Y.push_back(static_cast<float>(blk.Left[static_cast<std::size_t>(i)]));
      }
      if (!primed) {
        // Gives the axis a previous ordinate before its first PutOrdinate, taken from the first
        // block itself.
        axis.SetPrevOrdinate(blk.Ordinate);
        primed = true;
      }
      axis.PutOrdinate(c, blk.Distance, blk.Ordinate, blk.Direction);
      while (axis.KMsCount() > 0) {
        const TOrdAxisValue v = axis.FetchKM();
        if (v.GetValue() == "0") continue;
        Chart.Add(KmSeries, static_cast<double>(v.Samples), 0, clChartDefault, v.GetValue());
        // The blank label gives the kilometre a point among the pickets without a second text
        // beside its number.
        Chart.Add(PicketSeries, static_cast<double>(v.Samples), 0, clChartDefault, " ");
      }
      while (axis.PicketsCount() > 0) {
        const TOrdAxisValue v = axis.FetchPicket();
        // The text comes from the current block's ordinate, so the waiting pickets must be fetched
        // before the next block overwrites blk.
        Chart.Add(PicketSeries, static_cast<double>(v.Samples), 0, clChartDefault, PicketMarkText(blk.Ordinate));
      }
    }
  } catch (...) {
    sig->EndRun();
    Chart.EndUpdate();
    throw;
  }
  sig->EndRun();
  // A label every 2 s of the shown blocks (0.448 s each).
  Chart.SetOverlayX(NavLine, (static_cast<double>(n - first) + 0.5) * kSubSamples * SampleStep);
  const int labels = static_cast<int>(std::ceil(static_cast<double>(last - first + 1) * 0.448 / 2.0));
  // The top axis counts 1000 X units to a second, so the label 2 stands at 2000. A full window of
  // 101 blocks lasts 45.248 s and gets 23 labels, 2 to 46.
  for (int i = 1; i <= labels; ++i) Chart.Add(TimeSeries, i * 2000.0, 0, clChartDefault, IntToStr(i * 2));
  // Both axes get the same range, so that times and kilometres line up over the same samples; the
  // maximum keeps the range from being empty.
  Chart.SetAxisRange(axBottom, SampleStep, std::max<double>(static_cast<double>(c), SampleStep + 1));
  Chart.SetAxisRange(axTop, SampleStep, std::max<double>(static_cast<double>(c), SampleStep + 1));
  Chart.Changed(TChartChange::Data);
  Chart.EndUpdate();
}

}  // namespace orb
