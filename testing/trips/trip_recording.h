// Records a synthesised run into a trip folder as the terminal's recording
// does: recording files of data blocks (the frames of the run) with a
// settings block of the scenario's car and calibration at the start of
// each file, so that the trip loader reads them as a recorded trip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "testing/signals/scenario.h"

namespace orb::testing {

struct TripRecordingOptions {
  std::uint64_t Seed = 1;
  std::int64_t Frames = -1;         // frames to record; -1: the scenario's duration
  double StartOrdinate = 0;         // km, of the settings block and the header
  TDateTime Start = 0;              // header start time; 0: the scenario's GPS start or 15.01.2025 10:00
  std::uint32_t TermVers = 0x01000700;
  std::uint32_t WorkChannel = 0;
  // Frames at which a new recording file begins (a new capture: its start
  // time and ordinate follow the recorded way, so the set sees a break).
  std::vector<std::int64_t> NewFileAt;
  // Operator labels written into the block of a frame.
  std::vector<std::pair<std::int64_t, std::string>> Markers;
  bool ShortBlocks = false;         // ".orb0" files without the oscillograms
};

struct RecordedTrip {
  std::vector<std::string> Files;  // file names in the folder, in recording order
  std::int64_t Blocks = 0;
  // Path count at the end of each frame (Imp_DP[24]).
  std::vector<std::uint32_t> EndCounts;
};

// The folder is created when missing.
RecordedTrip RecordSyntheticTrip(const signals::Scenario& Scenario, const std::string& Folder,
                                 const TripRecordingOptions& Options = {});

}  // namespace orb::testing
