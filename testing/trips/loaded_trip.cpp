/*
 * Prepares trip folders for tests and loads them. The constructor of LoadedTrip only records the
 * run; Load opens the folder and makes the loader, so a test can put point files or session
 * results into the folder between the two.
 */
#include "testing/trips/loaded_trip.h"

#include <cmath>

#include "database/trip_files.h"
#include "model/rail_objects_streams.h"

namespace orb::testing {

std::vector<std::uint8_t> SautPointFile(float Km, std::uint32_t ImpDP, const std::string& Recording,
                                        const std::vector<float>& Samples,
                                        const std::function<void(TSAUTOutInf&, TSAUTCalibrKoef&)>& Adjust) {
  const TSAUTFileHeader h{.FileName = Recording, .ArrCount = static_cast<std::int32_t>(Samples.size())};
  // One loop on 19 kHz, 2.5 m long, 0.5 A.
  TSAUTOutInf inf{.F19 = true,
                  .OneShl = true,
                  .DF19 = 19.6f,
                  .Len1 = 2.5f,
                  .I1 = 0.5f,
                  .Code = {},
                  .Km = Km,
                  .ImpDP = ImpDP,
                  .SAUTPutData = {}};
  TSAUTCalibrKoef koef;
  // Runs after the header is made, so Adjust can change the record and the calibration but not the
  // name or the sample count.
  if (Adjust) Adjust(inf, koef);
  TSAUTArrays arrays;
  for (auto& a : arrays) a = Samples;
  return SAUTPointBytes(h, inf, koef, arrays);
}

void SaveSessionCopy(TBranchLine& Copy, const std::string& Folder, const std::vector<float>& ResultEnds) {
  RegisterRailObjectClasses();
  Copy.SetBranchType(brtpSession);
  Copy.SetEmptyRoute(true);
  Copy.ChangeEmptyRouteOrdins(0, 1);
  TTripFiles::CheckResultsDir(Folder);
  Copy.SaveToFile(Folder + "/ORBResults/0,000 - 1,000.orbsn");
  // Comes after the save, so the session file itself holds none of these results; they are in Copy
  // and in their backups.
  SaveBlockResults(Copy, Folder, ResultEnds);
}

void SaveBlockResults(TBranchLine& Copy, const std::string& Folder, const std::vector<float>& Ends) {
  TBlockResultsParams p;
  p.ParentType = 6;
  p.ParentKey = -1;
  p.BlockNumber = Copy.LastBlockResNumber();
  for (float end : Ends) {
    p.EndOrdinate = end;
    // Raised before use: after a last number of 4, two ends are saved as 5 and 6.
    ++p.BlockNumber;
    TTripFiles::BlockResultsBackUp(*Copy.AddBlockResults(p), Folder);
  }
}

// folder_ is made from dir, so dir must stay declared before it in the struct.
LoadedTrip::LoadedTrip(const signals::Scenario& Run, const std::string& Name, const std::string& Folder,
                       const TripRecordingOptions& Options)
    : dir(Name), folder_(dir.Str(Folder)) {
  rec = RecordSyntheticTrip(Run, folder_, Options);
}

void LoadedTrip::Load(analysis::ILoaderHost* Host, bool Execute) {
  analysis::OpenTripFolder(trip, folder_);
  loader = std::make_unique<analysis::TStreamORBBD>(trip, analysis::TLoaderSettings{}, Host);
  if (Execute) loader->Execute(false);
}

int LoadedTrip::PointAt(double km) const {
  int best = 0;
  // The strict comparison keeps the earlier of two equally near points: among 0, 0.5 and 1 km,
  // 0.75 gives index 1. With no points loaded the result is still 0, which is then no valid index.
  for (int j = 0; j < static_cast<int>(trip.DataPoint.size()); ++j)
    if (std::abs(trip.DataPoint[j].KPIDist - km) < std::abs(trip.DataPoint[best].KPIDist - km)) best = j;
  return best;
}

}  // namespace orb::testing
