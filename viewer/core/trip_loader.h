// The trip loader of the trip analysis behind the trip-open form's loader
// port: the viewer's settings handed to it, its progress and cancel through
// the form's progress procedure, and a short text summary of a loaded trip.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/detect_fail.h"
#include "viewer/core/trip_open.h"

namespace orb {

// Makes loaders of the trip analysis with the settings as they are when a
// trip is opened. Log: the program log.
TTripLoaderFactory MakeTripLoaderFactory(const TViewerSettings& Settings,
                                         std::function<void(const std::string&)> Log = {});

// Lines describing a loaded trip: folder, session, rail circuits, points,
// distance and time span (the clock: the trip's start plus the trip times),
// faults and markers.
std::vector<std::string> TripSummary(const analysis::TInfoDB& Trip, ITripLoader& Loader);

// The fault search's limits in the viewer's settings.
analysis::TFaultLimits FaultLimitsOf(const TViewerSettings& Settings);
// Runs the fault search of a loaded trip again with the settings' limits
// (after the options dialog); false when no trip is loaded.
bool ApplyFaultLimits(ITripLoader& Loader, const TViewerSettings& Settings);

}  // namespace orb
