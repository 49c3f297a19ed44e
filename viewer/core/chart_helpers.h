// Small helpers of the viewer's page charts: a series description in one
// call, a chart emptied, the route ordinate of a distance, and the kilometre
// and picket marks of a stretch of the route.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/resources_bd.h"
#include "platform/chart_model.h"

namespace orb {

class TOrdinateAxis;

TChartSeries MakeSeries(std::string Title, TSeriesKind Kind, TChartColor Color, int XAxis = axBottom,
                        int YAxis = axLeft);

// Empties every series of the chart in one update (a position or point
// without data shows no curve of another one).
void ClearAllSeries(TChartModel& Chart);

// The route ordinate at a route distance: the loaded route's own (its
// kilometres, ordinate jumps and direction); without the loader, between
// the begin and end ordinates of the entry holding the distance (the
// distance itself past the last entry).
double DistanceToOrdinate(const analysis::TInfoDB& Trip, double Distance);
// The direction of motion (+1 when the ordinate grows along the route, -1
// when it falls) at a route distance: the loaded route's sector holding it;
// without the loader, the entry holding the distance by its begin and end
// ordinates (+1 past the last entry).
std::int32_t DistanceToDirect(const analysis::TInfoDB& Trip, double Distance);

// A route's ordinate and direction of motion at a route distance.
struct TRouteAxis {
  std::function<double(double Distance)> Ordin;
  std::function<std::int32_t(double Distance)> Direct;
};
// The loaded trip's (DistanceToOrdinate, DistanceToDirect).
TRouteAxis RouteAxisOf(const analysis::TInfoDB& Trip);
// Feeds an ordinate axis, from the ordinate at From on, with the distances
// From + k x 0.1 km, k = 0..Steps (in single precision when asked), each
// with the route's ordinate and direction there (sample number 0).
void FeedOrdinateAxis(TOrdinateAxis& Axis, const TRouteAxis& Route, double From, long long Steps,
                      bool SinglePrecision = false);
// An ordinate as text in the ordinate notation (TypeOrdin: decimal, km +
// picket + metres, km + metres) with "," as separator, by the loaded route's
// kilometres; by kilometres of 1000 m without the route.
std::string OrdinateText(const analysis::TInfoDB& Trip, double Ordinate, int TypeOrdin);

// The axis text of a picket mark: the route ordinate at the mark in
// kilometres with one decimal ("125,3" with the user's separator), so that a
// picket reads with its kilometre wherever the axis shows it (a bare picket
// digit beside a kilometre number reads as a kilometre of its own).
std::string PicketMarkText(double Ordinate);

// The axis labels of a distance axis: the kilometre marks' numbers first,
// the pickets' texts in the room left between them, at every scale.
void UseOrdinateMarks(TChartAxis& Axis, int KmSeries, int PicketSeries);

// Kilometre and picket marks of the ordinate fed every 0.1 km from From to To
// (inclusive): each mark at its distance, height 0; a kilometre labelled with
// its number, a picket with PicketMarkText.
void AddOrdinateMarks(const analysis::TInfoDB& Trip, double From, double To, TChartModel& Chart, int KmSeries,
                      int PicketSeries);

}  // namespace orb
