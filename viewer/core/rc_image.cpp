/*
 * Builds and fills two charts over the same stretch of track: rail currents above and the magnet
 * signal below. Each chart owns a full set of circuit layers, and the layout decides which set is
 * visible and on which axis the magnet chart hangs. Draw clears the charts, widens the entry to
 * its range of circuits, adds the current points, derives the distance limits from them, and then
 * places the magnet curves, ordinate marks and circuit ends within those limits.
 */
#include "viewer/core/rc_image.h"

#include <algorithm>
#include <cmath>

#include "processing/rail_wagon.h"
#include "viewer/core/chart_helpers.h"
#include "viewer/core/trip_chart.h"

namespace orb {

using namespace analysis;

// With the ALS chart shown, the magnet chart sits under it, takes its marks on the top edge and
// leaves the circuit layers to the upper chart. Without it, the magnet chart fills the picture and
// carries the layers itself.
TRCGraphLayout UpdateRCGraph(bool ALS, bool Magnet) {
  TRCGraphLayout l;
  l.ShowALS = ALS;
  l.ShowMagnet = Magnet;
  l.MagnetFills = !ALS;
  l.MarksOnMagnetTop = ALS;
  l.LayersOnALSChart = ALS;
  return l;
}

TRCImageSize RCImageSize(bool ShowALS, bool ShowMagnet, int ALSChartHeight, int MagnetChartHeight) {
  TRCImageSize s;
  if (!ShowALS && !ShowMagnet) return s;
  s.Width = 800;
  s.ALSHeight = ShowALS ? ALSChartHeight : 0;
  // Alone, the magnet chart takes over the ALS chart's height too. With heights 300 and 150 the
  // picture is 450 high for both charts or the magnet alone, and 300 for the ALS chart alone.
  s.MagnetHeight = ShowMagnet ? (ShowALS ? MagnetChartHeight : ALSChartHeight + MagnetChartHeight) : 0;
  s.Height = s.ALSHeight + s.MagnetHeight;
  return s;
}

namespace {

int Marks(TChartModel& c, const char* title, int axis = axBottom, TChartColor colour = 0x000000) {
  TChartSeries s = MakeSeries(title, TSeriesKind::Points, colour, axis);
  s.ShowInLegend = false;
  return c.AddSeries(std::move(s));
}

// The circuits' layers of a chart: their bounds, names and block sections.
void AddCircuitLayers(TChartModel& c, int& Bounds, int& Names, int& BU) {
  TChartSeries bounds = MakeSeries("РЦ", TSeriesKind::Bars, 0x000000);
  bounds.ShowInLegend = false;
  Bounds = c.AddSeries(std::move(bounds));
  Names = Marks(c, "Названия РЦ", axBottom, 0x000080);
  c.EditSeries(Names).LabelsVisible = true;
  BU = Marks(c, "БУ", axBottom, 0x008000);
  c.EditSeries(BU).LabelsVisible = true;
  c.EditSeries(BU).Pointer = true;
}

}  // namespace

TRCImageCharts::TRCImageCharts(const TInfoDB& Trip, const TViewerSettings& Settings, ITripSignals*& Signals)
    : Reader(Trip, Signals), fTrip(Trip), fSettings(Settings), fSignals(Signals) {
  ChartALS.Axis(axLeft).Title = "Ток, А";
  ChartALS.Axis(axBottom).Title = "Путь, км";
  TChartSeries alsn = MakeSeries("Ток АЛСН", TSeriesKind::Points, 0x800000);
  alsn.Pointer = true;
  ALSNCurr = ChartALS.AddSeries(std::move(alsn));
  TChartSeries alsen = MakeSeries("Ток АЛС-ЕН", TSeriesKind::Points, 0x404000);
  alsen.Pointer = true;
  ALSENCurr = ChartALS.AddSeries(std::move(alsen));
  AddCircuitLayers(ChartALS, Bounds, Names, BU);
  ALSKm = Marks(ChartALS, "Км");
  ALSPickets = Marks(ChartALS, "Пикеты");
  UseOrdinateMarks(ChartALS.Axis(axBottom), ALSKm, ALSPickets);

  ChartMagnet.Axis(axLeft).Title = "мТл";
  MagnR = ChartMagnet.AddSeries(MakeSeries("Правый рельс", TSeriesKind::Line, clMagnetRight));
  MagnL = ChartMagnet.AddSeries(MakeSeries("Левый рельс", TSeriesKind::Line, clMagnetLeftLight));
  MagnKm = Marks(ChartMagnet, "Км");
  MagnPickets = Marks(ChartMagnet, "Пикеты");
  UseOrdinateMarks(ChartMagnet.Axis(axBottom), MagnKm, MagnPickets);
  ChartMagnet.Axis(axBottom).Title = "Путь, км";
  // The top axis is shown only under the ALS chart, whose bottom axis over
  // it already names the distance: it goes without a title of its own.
  UseOrdinateMarks(ChartMagnet.Axis(axTop), MagnKm, MagnPickets);
  AddCircuitLayers(ChartMagnet, MagnBounds, MagnNames, MagnBU);
  // Last, because it edits series by the indexes assigned above.
  ApplyLayout(UpdateRCGraph(fSettings.TypeWagon != TypeWagonTOLM, fSettings.SelectedSignals.Magnet));
}

void TRCImageCharts::ApplyLayout(const TRCGraphLayout& Layout) {
  fLayout = Layout;
  fLayersOnALS = Layout.LayersOnALSChart;
  // The marks, curves and layers must all use the axis that is made visible here; a series left on
  // the other side would follow a hidden axis.
  const int side = Layout.MarksOnMagnetTop ? axTop : axBottom;
  for (int s : {MagnKm, MagnPickets, MagnR, MagnL}) ChartMagnet.EditSeries(s).XAxis = side;
  ChartMagnet.Axis(axTop).Visible = Layout.MarksOnMagnetTop;
  ChartMagnet.Axis(axBottom).Visible = !Layout.MarksOnMagnetTop;
  for (int s : {Bounds, Names, BU}) ChartALS.EditSeries(s).Visible = fLayersOnALS;
  for (int s : {MagnBounds, MagnNames, MagnBU}) {
    ChartMagnet.EditSeries(s).Visible = !fLayersOnALS;
    ChartMagnet.EditSeries(s).XAxis = side;
  }
  ChartALS.Changed(TChartChange::Structure);
  ChartMagnet.Changed(TChartChange::Structure);
}

void TRCImageCharts::Draw(const TNumberRecord& P) {
  const bool alsPart = fSettings.TypeWagon != TypeWagonTOLM;
  ChartALS.BeginUpdate();
  ChartMagnet.BeginUpdate();
  if (alsPart)
    for (int s : {ALSNCurr, ALSENCurr, ALSKm, ALSPickets}) ChartALS.Clear(s);
  for (int s : {Bounds, BU, Names}) ChartALS.Clear(s);
  for (int s : {MagnBounds, MagnBU, MagnNames}) ChartMagnet.Clear(s);
  for (int s : {MagnKm, MagnPickets}) ChartMagnet.Clear(s);
  // Equal limits mean that there is no stretch; they stay so when the entry is out of range, has
  // no data or is a route break.
  fMin = fMax = -1;
  const int i = P.NData;
  if (i >= 0 && i < fTrip.Count && TrackCircuitHasData(fTrip, i) && !fTrip.Data[static_cast<std::size_t>(i)].RouteBreak) {
    // Both ends start at the entry itself, and GetBURCRange then adjusts them.
    int first = i, last = i;
    GetBURCRange(fTrip, i, first, last);
    double maxCurr = 0, maxMagn = 0;
    const int points = static_cast<int>(fTrip.DataPoint.size()), records = static_cast<int>(fTrip.ALSEN.size());
    for (int s = first; s <= last; ++s) {
      const TData& d = fTrip.Data[static_cast<std::size_t>(s)];
      // The maxima are taken before the early continue, since the magnet scale is needed even when
      // no currents are drawn.
      maxCurr = std::max<double>(maxCurr, d.CurrParam.CurrMax);
      maxMagn = std::max<double>({maxMagn, d.MagnetParams.MaxMagnR, d.MagnetParams.MaxMagnL});
      if (!alsPart) continue;
      // Three extra points are added at the outer ends of the stretch only; between circuits they
      // would duplicate the neighbour's points. A lone circuit with points 10 to 20 is drawn from
      // 7 to 23.
      const int extB = s == first ? 3 : 0, extE = s == last ? 3 : 0;
      if (d.DataPointBegin >= 0)
        for (int j = d.DataPointBegin - extB; j <= d.DataPointEnd + extE; ++j) {
          // The extension can reach past the first or last point of the trip.
          if (j < 0 || j >= points) continue;
          const TDataPoint& p = fTrip.DataPoint[static_cast<std::size_t>(j)];
          const bool own = j >= d.DataPointBegin && j <= d.DataPointEnd;
          // Grey takes precedence over the fault colour, so a faulty point outside the circuit is
          // still grey.
          const TChartColor c = p.Wrong || !own ? clRCGray : !p.ALSNErr.Empty() ? clRCALSNFault : 0x800000;
          ChartALS.Add(ALSNCurr, p.KPIDist, static_cast<float>(p.ALSN.Curr), c);
        }
      // The same scheme with twice the extension, 2 * 3 = 6 records at each outer end.
      if (d.DataPointBeginEN >= 0)
        for (int k = d.DataPointBeginEN - 2 * extB; k <= d.DataPointEndEN + 2 * extE; ++k) {
          if (k < 0 || k >= records) continue;
          const TALSEN& e = fTrip.ALSEN[static_cast<std::size_t>(k)];
          const bool own = k >= d.DataPointBeginEN && k <= d.DataPointEndEN;
          const TChartColor c = e.Wrong || !own ? clRCGray : !e.ALSENErr.Empty() ? clRCALSENFault : 0x404000;
          ChartALS.Add(ALSENCurr, e.KPIDist, e.Curr, c);
        }
    }
    // Rounded up to a whole number: a maximum of 2 gives 2.2 and then 3. With no current at all
    // the result is 0, and the lower bound of 0.1 keeps the axis range from being empty.
    const double top = std::ceil(1.1 * maxCurr);
    if (alsPart) ChartALS.SetAxisRange(axLeft, 0, std::max(top, 0.1));
    const TData& f = fTrip.Data[static_cast<std::size_t>(first)];
    const TData& l = fTrip.Data[static_cast<std::size_t>(last)];
    // The limits use the same three-point extension as the drawing above, clamped to the trip's
    // points, so the grey ALSN points fit inside the axis.
    fMin = f.DataPointBegin < 0 ? -1 : fTrip.DataPoint[static_cast<std::size_t>(std::max(0, f.DataPointBegin - 3))].KPIDist;
    fMax = l.DataPointEnd < 0 ? -1
                              : fTrip.DataPoint[static_cast<std::size_t>(std::min(points - 1, l.DataPointEnd + 3))].KPIDist;
    if (fSettings.SelectedSignals.Magnet) {
      // Leaves an eighth of the maximum below zero: a maximum of 8 gives -1 to 8.8. The tiny
      // addition matters when the maximum is 0.
      ChartMagnet.SetAxisRange(axLeft, -maxMagn / 8, std::max(1.1 * maxMagn, -maxMagn / 8 + 1e-6));
      TMagnetSeries ms;
      ms.R = MagnR;
      ms.L = MagnL;
      DrawGraphicsMagnet(Reader, ChartMagnet, ms, fMin, fMin, fMax, true);
      if (fMax > fMin) {
        // Both axes are set, so the picture is right whichever one the layout shows.
        ChartMagnet.SetAxisRange(axBottom, fMin, fMax);
        ChartMagnet.SetAxisRange(axTop, fMin, fMax);
      }
    }
    if (alsPart && fMax > fMin) ChartALS.SetAxisRange(axBottom, fMin, fMax);
    // Kilometre and picket marks of the stretch.
    if (fMax > fMin) {
      TOrdinateAxis axis;
      // Distances are in kilometres and the axis is fed in steps of 0.1, rounded up: a stretch of
      // 1.25 takes 13 steps.
      FeedOrdinateAxis(axis, RouteAxisOf(fTrip), fMin, static_cast<long long>(std::ceil((fMax - fMin) / 0.1)), true);
      const bool kmLabels = fSettings.TypeWagon == TypeWagonTOLM || ShowRCMagnKM;
      while (axis.KMsCount() > 0) {
        const TOrdAxisValue v = axis.FetchKM();
        if (v.Distance < 0) continue;
        if (alsPart) ChartALS.Add(ALSKm, v.Distance, 0, clChartDefault, v.GetValue());
        // A mark whose label is not wanted is still added, with a blank text, so the axis keeps
        // its position.
        ChartMagnet.Add(MagnKm, v.Distance, static_cast<float>(maxMagn), clChartDefault, kmLabels ? v.GetValue() : " ");
      }
      while (axis.PicketsCount() > 0) {
        const TOrdAxisValue v = axis.FetchPicket();
        if (v.Distance < 0) continue;
        const std::string text = PicketMarkText(DistanceToOrdinate(fTrip, v.Distance));
        ChartMagnet.Add(MagnPickets, v.Distance, static_cast<float>(maxMagn), clChartDefault, text);
        if (alsPart) ChartALS.Add(ALSPickets, v.Distance, 0, clChartDefault, text);
      }
    }
    // Rail-circuit ends, names and block boundaries.
    const std::vector<TRouteResult> results = RouteResultsOf(fTrip);
    // The coils' offset moves the whole circuit onto the currents' distances
    // (both ends, so the names stay in the middle).
    const double off = fSignals ? fSignals->OffsetKPI() : 0.0;
    // The ends, names and blocks go to the chart the layout gives them.
    TChartModel& layers = fLayersOnALS ? ChartALS : ChartMagnet;
    // These indexes must belong to the chart chosen as layers; the two charts number their series
    // separately.
    const int bounds = fLayersOnALS ? Bounds : MagnBounds, names = fLayersOnALS ? Names : MagnNames,
              blocks = fLayersOnALS ? BU : MagnBU;
    const double nameHeight = fLayersOnALS ? 0.82 * maxCurr : 0.82 * maxMagn;
    const TRouteResult* prev = results.empty() || results[0].Block.empty() ? nullptr : &results[0];
    // Runs through the results of the whole trip, not just the stretch; the axis range decides
    // what is seen.
    for (std::size_t r = 0; r < results.size(); ++r) {
      const TRouteResult& R = results[r];
      // With a circuit from 10.0 to 11.0 and an offset of 0.02, the end is 11.02 and the middle
      // 10.52.
      const double end = R.EndDistance + off, mid = (R.BeginDistance + off + end) / 2;
      if (!fLayersOnALS || fSettings.TypeWagon == TypeWagonTOLM) {
        // The magnet axis extends below zero, so each end is drawn as two bars, up and down. On
        // the current axis, which starts at 0, one bar to its top is enough.
        const float h = static_cast<float>(std::ceil(1.1 * maxMagn));
        layers.Add(bounds, end, h);
        layers.Add(bounds, end, -h);
      } else {
        layers.Add(bounds, end, static_cast<float>(top));
      }
      if (!R.TrackName.empty()) layers.Add(names, mid, static_cast<float>(nameHeight), clChartDefault, R.TrackName);
      const TRouteResult* cur = R.Block.empty() ? nullptr : &R;
      // A block ends where the next circuit has another block or none. The mark carries the
      // finished block's name and stands SignalOffset metres before the previous circuit's end: an
      // end at 12.0 with 50 metres gives 11.95, plus the coils' offset. The last block gets no
      // mark, as no circuit follows it.
      if (r > 0 && prev && (!cur || cur->Block != prev->Block))
        layers.Add(blocks, results[r - 1].EndDistance - prev->SignalOffset / 1000.0 + off, 0, clChartDefault, prev->Block);
      prev = cur;
    }
  }
  ChartALS.Changed(TChartChange::Data);
  ChartMagnet.Changed(TChartChange::Data);
  ChartMagnet.EndUpdate();
  ChartALS.EndUpdate();
}

}  // namespace orb
