/*
 * Maps distances along a trip to route ordinates and places kilometre and picket marks on charts.
 * The trip's own callbacks are used when set, otherwise its object list. AddOrdinateMarks samples
 * the route every 0.1, feeds each sample to a TOrdinateAxis and drains the marks it yields before
 * the next step, while FeedOrdinateAxis just feeds an axis the caller owns.
 */
#include "viewer/core/chart_helpers.h"

#include <cmath>

#include "platform/format.h"
#include "processing/rail_wagon.h"
#include "viewer/core/marker_panel.h"

namespace orb {

TChartSeries MakeSeries(std::string Title, TSeriesKind Kind, TChartColor Color, int XAxis, int YAxis) {
  TChartSeries s;
  s.Title = std::move(Title);
  s.Kind = Kind;
  s.Color = Color;
  s.XAxis = XAxis;
  s.YAxis = YAxis;
  return s;
}

void ClearAllSeries(TChartModel& Chart) {
  Chart.BeginUpdate();
  for (int k = 0; k < Chart.SeriesCount(); ++k) Chart.Clear(k);
  Chart.EndUpdate();
}

double DistanceToOrdinate(const analysis::TInfoDB& Trip, double Distance) {
  if (Trip.DistanceToOrdin) return Trip.DistanceToOrdin(Distance);
  // Takes the first object that ends at or after Distance, so the list must run in ascending
  // distance. An object over 100 to 300 with ordinates 10 to 12 gives 10.5 at 150. A distance
  // before the chosen object's start is extrapolated; one past the last object is returned
  // unchanged.
  for (const auto& a : Trip.ArrObj) {
    if (Distance > a.EndDistance) continue;
    const double len = static_cast<double>(a.EndDistance) - a.BeginDistance;
    const double part = len > 0 ? (Distance - a.BeginDistance) / len : 0;
    return a.BeginOrdinate + part * (static_cast<double>(a.EndOrdinate) - a.BeginOrdinate);
  }
  return Distance;
}

std::int32_t DistanceToDirect(const analysis::TInfoDB& Trip, double Distance) {
  if (Trip.DirectByDistance) return Trip.DirectByDistance(Distance);
  for (const auto& a : Trip.ArrObj) {
    if (Distance > a.EndDistance) continue;
    // Equal ordinates count as ascending, as does a distance past the last object.
    return a.EndOrdinate >= a.BeginOrdinate ? 1 : -1;
  }
  return 1;
}

TRouteAxis RouteAxisOf(const analysis::TInfoDB& Trip) {
  // Both lambdas hold Trip by reference, so the trip must outlive the returned axis.
  return {[&Trip](double d) { return DistanceToOrdinate(Trip, d); },
          [&Trip](double d) { return DistanceToDirect(Trip, d); }};
}

void FeedOrdinateAxis(TOrdinateAxis& Axis, const TRouteAxis& Route, double From, long long Steps,
                      bool SinglePrecision) {
  Axis.SetPrevOrdinate(Route.Ordin(From));
  for (long long k = 0; k <= Steps; ++k) {
    // Multiplying from the start, not adding 0.1 repeatedly, keeps rounding errors from piling up.
    // Both ends are fed, giving Steps + 1 points.
    double d = From + static_cast<double>(k) * 0.1;
    // Narrowing before the lookups makes the distance, ordinate and direction of a point agree on
    // one value.
    if (SinglePrecision) d = static_cast<float>(d);
    Axis.PutOrdinate(0, d, Route.Ordin(d), Route.Direct(d));
  }
}

std::string OrdinateText(const analysis::TInfoDB& Trip, double Ordinate, int TypeOrdin) {
  if (Trip.OrdinText) {
    // An empty text from the callback falls through to the standard format.
    std::string s = Trip.OrdinText(Ordinate, TypeOrdin);
    if (!s.empty()) return s;
  }
  return MarkerOrdinateText(Ordinate, TypeOrdin);
}

std::string PicketMarkText(double Ordinate) {
  double tenths = std::round(Ordinate * 10) / 10;
  if (tenths == 0) tenths = 0;  // no "-0,0"
  return FloatToStrF(tenths, TFloatFormat::ffFixed, 15, 1, UserFormatSettings());
}

void UseOrdinateMarks(TChartAxis& Axis, int KmSeries, int PicketSeries) {
  Axis.LabelStyle = TAxisLabelStyle::SeriesLabels;
  Axis.LabelSeries = KmSeries;
  Axis.MinorLabelSeries = PicketSeries;
}

void AddOrdinateMarks(const analysis::TInfoDB& Trip, double From, double To, TChartModel& Chart, int KmSeries,
                      int PicketSeries) {
  const TRouteAxis route = RouteAxisOf(Trip);
  TOrdinateAxis axis;
  axis.SetPrevOrdinate(route.Ordin(From));
  // The small allowance stops rounding noise from adding a step; a span of 0.25 still takes 3
  // steps, so the last sample may pass To by less than 0.1.
  const long long steps = static_cast<long long>(std::ceil((To - From) / 0.1 - 1e-9));
  double prev = From;
  for (long long k = 0; k <= steps; ++k) {
    const double d = From + static_cast<double>(k) * 0.1;
    axis.PutOrdinate(0, d, route.Ordin(d), route.Direct(d));
    // A mark lies within the step that crossed it; one placed further back
    // comes from an ordinate jump (12,5 to 6,4 at a junction is no crossing
    // of six kilometres) and stands nowhere on this stretch.
    auto within = [&](const TOrdAxisValue& v) { return v.Distance >= prev - 1e-9 && v.Distance <= d + 1e-9; };
    // The queue is emptied even when KmSeries is negative, so marks do not carry over into the
    // next step.
    while (axis.KMsCount() > 0) {
      const TOrdAxisValue v = axis.FetchKM();
      if (KmSeries >= 0 && within(v)) Chart.Add(KmSeries, v.Distance, 0, clChartDefault, v.GetValue());
    }
    while (axis.PicketsCount() > 0) {
      const TOrdAxisValue v = axis.FetchPicket();
      // The label comes from the route's ordinate at the mark's distance, unlike the kilometre
      // label, which uses the mark's own value.
      if (PicketSeries >= 0 && within(v))
        Chart.Add(PicketSeries, v.Distance, 0, clChartDefault, PicketMarkText(DistanceToOrdinate(Trip, v.Distance)));
    }
    prev = d;
  }
}

}  // namespace orb
