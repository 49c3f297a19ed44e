/*
 * Collects what the protocol builder needs from the settings, the loader and the trip, then runs
 * the builder and returns its result. WriteTripProtocol joins the pieces, while the train data
 * comes ready in the run record, so the caller obtains it beforehand, for instance from
 * TrainDataOf. The picture titles and the progress bar's arithmetic are independent helpers.
 */
#include "viewer/core/protocol_run.h"

#include <algorithm>

#include "analysis/load_from_orbbd.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "processing/rail_wagon.h"

namespace orb {

TProtocolSettings ProtocolSettingsOf(const TViewerSettings& S) {
  TProtocolSettings p;
  p.ALSEN = S.SelectedSignals.ALSEN;
  p.SAUT = S.SelectedSignals.SAUT;
  p.Magnet = S.SelectedSignals.Magnet;
  CopyCurrentCheckLimits(S, p);
  p.MinLimits = S.MinLimits();
  p.MaxLimits = S.MaxLimits();
  return p;
}

TTrainData TrainDataOf(ITripLoader* Loader) {
  TTrainData t;
  analysis::TStreamORBBD* stream = Loader ? Loader->Stream() : nullptr;
  if (stream) t.Start = stream->MainSet().StartTime;
  const TRailWagon* wagon = stream ? stream->Wagon() : nullptr;
  // The start time is already set at this point, so a stream without wagon data still yields it.
  if (!wagon) return t;
  if (wagon->NumTrain() != 0) t.Number = IntToStr(static_cast<long long>(wagon->NumTrain()));
  t.Locomotive = wagon->TypeTrain();
  return t;
}

TProtocolContext ProtocolContextOf(const analysis::TInfoDB& Trip, const std::string& PresetName,
                                   const TTrainData& Train) {
  TProtocolContext c;
  c.TrainNumber = Train.Number;
  c.LocomotiveType = Train.Locomotive;
  c.BranchName = Trip.SessName.empty() ? ExtractFileName(ExcludePathDelimiter(Trip.PathFile)) : Trip.SessName;
  // The trip's sample times count from its recording's start.
  c.StartTime = Train.Start;
  // Date-times count in days, so a value below 1 carries no date, at most a time of day.
  if (c.StartTime < 1 && !Trip.XAxis.empty()) c.StartTime = Trip.XAxis.front().Time;
  // Without either its folder's name ("yyyy.mm.dd hh-nn …") tells when it
  // began.
  const std::string folder = ExtractFileName(ExcludePathDelimiter(Trip.PathFile));
  // The name check goes first because substr throws when its position lies past the end. The fixed
  // positions are year 0, month 5, day 8, hour 11 and minute 14; "10-30" adds (10 * 60 + 30) /
  // 1440 = 0.4375 day. If the date is impossible, the start stays as it was.
  if (c.StartTime < 1 && IsCorrectTripName(folder)) {
    TDateTime t = 0;
    if (TryEncodeDate(StrToIntDef(folder.substr(0, 4), 0), StrToIntDef(folder.substr(5, 2), 0),
                      StrToIntDef(folder.substr(8, 2), 0), t))
      c.StartTime = t + (StrToIntDef(folder.substr(11, 2), 0) * 60 + StrToIntDef(folder.substr(14, 2), 0)) / 1440.0;
  }
  c.PresetName = PresetName;
  return c;
}

std::string SectionPictureTitle(const analysis::TInfoDB& Trip, int Entry) {
  // Sections hold inclusive ranges of object numbers, not route entries, hence the conversion. The
  // first match wins; no match gives an empty title.
  const int k = analysis::NumObjOfEntry(Trip, Entry);
  for (const analysis::TBU& bu : Trip.BUList)
    if (k >= bu.BegObj && k <= bu.EndObj) return bu.FullName.empty() ? bu.Name : bu.FullName;
  return std::string();
}

std::string SAUTPictureTitle(const analysis::TInfoDB& Trip, int Point) {
  if (Point < 0 || Point >= static_cast<int>(Trip.AllSAUT.size())) return std::string();
  const analysis::TSAUT& p = Trip.AllSAUT[static_cast<std::size_t>(Point)];
  std::string title = p.Station.empty() ? std::string() : p.Station + ", ";
  return title + Format(CommaFormatSettings(), "%.3f", {p.Ord_SAUT}) + ", " + analysis::SAUTPointTypeName(p);
}

TProtocolScope ProtocolScopeOf(const TViewerSettings& S) {
  return {S.TypeWagon, S.SelectedSignals.SAUT, S.SelectedSignals.Magnet};
}

std::string WriteTripProtocol(const analysis::TInfoDB& Trip, TProtocolOptions& Options, const TViewerSettings& S,
                              const TProtocolRun& Run, int DocType) {
  const TProtocolSettings settings = ProtocolSettingsOf(S);
  // A trip read without its route has no districts: its circuits then make
  // one district named after the trip folder.
  const analysis::TInfoDB* trip = &Trip;
  // Declared outside the block below because trip may point to it until the protocol is built.
  analysis::TInfoDB whole;
  if (Trip.Districts.empty() && !Trip.NumObj.empty()) {
    whole = Trip;
    const std::string folder = ExtractFileName(ExcludePathDelimiter(Trip.PathFile));
    // Takes the text between the first "(" and the last ")": "A (B)" gives "B". With no ")" the
    // npos result still exceeds open, and substr runs to the end of the name.
    const auto open = folder.find('('), close = folder.rfind(')');
    const std::string name = open != std::string::npos && close > open ? folder.substr(open + 1, close - open - 1) : folder;
    // The last index is inclusive, and the check for a non-empty NumObj keeps it from becoming -1.
    whole.Districts.push_back({name, 0, static_cast<std::int32_t>(Trip.NumObj.size()) - 1, true});
    if (whole.BUList.empty()) analysis::BuildBUList(whole);
    trip = &whole;
  }
  TProtocolBuilder builder(*trip, Options.OptionsTree(), settings,
                           ProtocolContextOf(*trip, Options.CurrentPresetName(), Run.Train));
  builder.Pictures = Run.Pictures;
  builder.OnStep = Run.Step;
  // An explicit type is written into the caller's options and remains there after the call.
  if (DocType >= 0) {
    if (TOptionsNode* n = Options.FindNode(DocType == 1 ? "pfDesignDocTypePDF" : "pfDesignDocTypeDOC"))
      n->SetValueAsBool(true);
  }
  return builder.BuildProtocol(Run.Output);
}

int TWrittenPartsProgress::Shown(const std::string& Operation, int Progress) {
  if (Operation == kReportDoneText || Operation == kReportCancelledText) {
    const bool done = Operation == kReportDoneText;
    fWritten = 0;
    return done ? 100 : 0;
  }
  // Returns the share stored by the previous call, since the part announced now is not yet
  // written. Calls with 50 and then 100 return 0 and 50 * 40 / 100 = 20. The clamp stops the share
  // from falling and holds it at 99 until the done text arrives.
  const int shown = fWritten;
  fWritten = std::clamp(Progress, shown, 99);
  return shown * kPartsShare / 100;
}

}  // namespace orb
