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
// train number (empty when 0) and the locomotive's type and number; and when
// the recording began (the first recording file's start, 0 unknown).
struct TTrainData {
  std::string Number;
  std::string Locomotive;
  TDateTime Start = 0;
};
// The loaded trip's train data (none without a loader or its files).
TTrainData TrainDataOf(ITripLoader* Loader);

// The session's name (or the trip folder's), its start and the train. The
// start is the recording's; a trip without one (read without its files) takes
// its first sample's time when that is a date, else the date its folder's
// name begins with.
TProtocolContext ProtocolContextOf(const analysis::TInfoDB& Trip, const std::string& PresetName,
                                   const TTrainData& Train = {});
// The scope of the protocol forms for the settings.
TProtocolScope ProtocolScopeOf(const TViewerSettings& S);

// The titles of the protocol's pictures, so that a page holding only a
// picture still names what it shows: a rail-circuit picture (route entry
// Entry) its block section ("БУ 1П перегона …", "станции …"), a SAUT
// picture its point (station, ordinate in km, kind).
std::string SectionPictureTitle(const analysis::TInfoDB& Trip, int Entry);
std::string SAUTPictureTitle(const analysis::TInfoDB& Trip, int Point);

// The bar of a document being written. The writer names each part, before
// it writes it, with the share the parts reach once it is written; the bar
// shows the share of the parts written so far, and 100 only when the
// document is done (0 when it was stopped). The parts are only part of the
// work: the office suite's storing of the document (and its converting to
// PDF) after the last part takes the rest, so the parts fill the bar only up
// to their own share.
class TWrittenPartsProgress {
 public:
  // The parts' share of a document's writing, in percent (a protocol of the
  // demo trip: 0,55 s of parts and 0,7 s of storing as DOC; 0,3 s and 0,9 s
  // as PDF).
  static constexpr int kPartsShare = 40;
  int Shown(const std::string& Operation, int Progress);

 private:
  int fWritten = 0;
};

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
