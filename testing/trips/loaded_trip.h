// A recorded trip loaded by the trip loader, for the tests of the loader, the
// viewer and the trip dump: a synthesised run recorded into a temporary
// folder as the terminal's recording writes it, then opened and loaded; and
// the SAUT point files a trip folder may hold beside its recording.
//
//   testing::LoadedTrip t(run, "viewer-pages");   // recorded into t.Folder()
//   t.Load();                                     // t.trip, t.loader
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/load_from_orbbd.h"
#include "model/rail_objects.h"
#include "processing/saut_process_files.h"
#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"

namespace orb::testing {

// The bytes of a SAUT point file of one loop at a path count (ImpDP) of a
// recording file (Recording: its name without the extension); every array
// holds Samples. Adjust may change the point's record and calibration.
std::vector<std::uint8_t> SautPointFile(float Km, std::uint32_t ImpDP, const std::string& Recording,
                                        const std::vector<float>& Samples = {1, 2, 3, 4},
                                        const std::function<void(TSAUTOutInf&, TSAUTCalibrKoef&)>& Adjust = {});

// The session a capture keeps in the results folder of the trip Folder from
// its start: an empty route from 0 to 1 km ("0,000 - 1,000.orbsn"), made in
// Copy and saved there, with the block results of ResultEnds (SaveBlockResults).
void SaveSessionCopy(TBranchLine& Copy, const std::string& Folder, const std::vector<float>& ResultEnds = {});
// Block results of the session Copy ending at each of Ends (km), numbered on
// from its last as the terminal numbers them, added to it and saved in the
// results folder of the trip Folder as the terminal backs its results up.
void SaveBlockResults(TBranchLine& Copy, const std::string& Folder, const std::vector<float>& Ends);

struct LoadedTrip {
  TempDir dir;
  RecordedTrip rec;
  analysis::TInfoDB trip;
  std::unique_ptr<analysis::TStreamORBBD> loader;

  // Records Run into the folder Folder of a new temporary folder named after
  // Name; nothing is loaded yet.
  LoadedTrip(const signals::Scenario& Run, const std::string& Name, const std::string& Folder = "trip",
             const TripRecordingOptions& Options = {});
  // The trip folder.
  std::string Folder() const { return folder_; }
  // Opens the folder anew and makes its loader (Host: the loader's host, may
  // be null); Execute: the loader loads it.
  void Load(analysis::ILoaderHost* Host = nullptr, bool Execute = true);
  // The data point nearest a route distance (km).
  int PointAt(double km) const;

 private:
  std::string folder_;
};

}  // namespace orb::testing
