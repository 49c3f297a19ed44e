// Small helpers of the viewer's page charts: a series description in one
// call, the route ordinate of a distance, and the kilometre and picket marks
// of a stretch of the route.
#pragma once

#include <string>

#include "analysis/resources_bd.h"
#include "platform/chart_model.h"

namespace orb {

TChartSeries MakeSeries(std::string Title, TSeriesKind Kind, TChartColor Color, int XAxis = axBottom,
                        int YAxis = axLeft);

// The ordinate at a route distance: the entry's begin ordinate plus the way
// into it (the distance itself past the last entry).
double DistanceToOrdinate(const analysis::TInfoDB& Trip, double Distance);

// Kilometre and picket marks of the ordinate fed every 0.1 km from From to To
// (inclusive): each mark at its distance, height 0, labelled with its text.
void AddOrdinateMarks(const analysis::TInfoDB& Trip, double From, double To, TChartModel& Chart, int KmSeries,
                      int PicketSeries);

}  // namespace orb
