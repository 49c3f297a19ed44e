// The measurement protocol of the loaded trip as the viewer writes it: the
// protocol's view of the viewer's settings, what it names of the trip, and
// one call that builds and stores it (used by the protocol form and by
// orbview-summary --protocol).
#pragma once

#include <string>

#include "reports/protocol_builder.h"
#include "reports/protocol_options.h"
#include "viewer/core/trip_open.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

TProtocolSettings ProtocolSettingsOf(const TViewerSettings& S);

// The train the trip was recorded on, as its recording files name it: the
// train number (empty when 0) and the locomotive's type and number.
struct TTrainData {
  std::string Number;
  std::string Locomotive;
};
// The loaded trip's train data (none without a loader or its files).
TTrainData TrainDataOf(ITripLoader* Loader);

// The session's name (or the trip folder's), its start (the first sample's
// time) and the train.
TProtocolContext ProtocolContextOf(const analysis::TInfoDB& Trip, const std::string& PresetName,
                                   const TTrainData& Train = {});
// The scope of the protocol forms for the settings.
TProtocolScope ProtocolScopeOf(const TViewerSettings& S);

struct TProtocolRun {
  TReportOutput Output;
  TProtocolPictures Pictures;
  TProgressOperationProc Step;
  TTrainData Train;
};

// Builds the protocol of the trip's selected districts with the current
// form's options and stores it; the file's name. DocType: -1 as the form
// says, 0 DOC, 1 PDF.
std::string WriteTripProtocol(const analysis::TInfoDB& Trip, TProtocolOptions& Options, const TViewerSettings& S,
                              const TProtocolRun& Run, int DocType = -1);

}  // namespace orb
