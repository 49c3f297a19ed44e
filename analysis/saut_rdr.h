// The SAUT point files of a trip, as the analysis reads them: every valid
// ".saut" file of the trip folder (the terminal writes one per decoded SAUT
// point, a second point of the same minute and ordinate as "… (2).saut" and
// so on), ordered by the point's kilometre. The files are read through the
// SAUT processing's own reader; a file whose header is not a SAUT header,
// whose information part is shorter than 120 bytes or which is shorter than
// its header says is left out.
#pragma once

#include <string>
#include <vector>

#include "processing/saut_process_files.h"

namespace orb::analysis {

struct TSautFile {
  std::string Path;
  TSAUTPointFile Point;
};

class c_SautFinder {
 public:
  // RecordingFile: a recording file of the trip; its folder is searched.
  explicit c_SautFinder(const std::string& RecordingFile);

  int FileCount() const { return static_cast<int>(fFiles.size()); }
  // Null outside 0 .. FileCount - 1.
  const TSautFile* GetReader(int Index) const;
  // What was left out, one line per file.
  const std::vector<std::string>& Rejected() const { return fRejected; }

 private:
  std::vector<TSautFile> fFiles;
  std::vector<std::string> fRejected;
};

}  // namespace orb::analysis
