// The SAUT point files of a trip, as the analysis reads them: every valid
// ".saut" file of the trip folder (the terminal writes one per decoded SAUT
// point, a second point of the same minute and ordinate as "… (2).saut" and
// so on), ordered by the point's kilometre. The files are read through the
// reader below; a file whose header is not a SAUT header, whose information
// part is shorter than 120 bytes or which is shorter than its header, both
// parts and five arrays is left out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "processing/saut_process_files.h"

namespace orb::analysis {

// The information of a point file in memory: the point, its calibration
// and the recording file's name copied from the header.
struct TSAUTOutInfInt {
  TSAUTOutInf OutInf;
  TSAUTCalibrKoef Calibr;
  std::string FileName;
};

// One SAUT point file: its header, information and calibration read at
// once, its six arrays read one at a time into one buffer once the file is
// opened (TryOpen). The size test counts the header, both parts and five
// arrays, so a file whose last array (13 kHz) is cut short is valid; the
// values it lacks read as 0.
class c_SautReader {
 public:
  // Exception when the file cannot be opened or read.
  explicit c_SautReader(const std::string& FileName);
  ~c_SautReader();
  c_SautReader(const c_SautReader&) = delete;
  c_SautReader& operator=(const c_SautReader&) = delete;

  // 0 valid; 1 not a SAUT header or an information part below 120 bytes;
  // 2 shorter than the header, both parts and five arrays.
  int ErrCode() const { return fError; }
  // Opens the file for its arrays (true at once when open); false, with
  // ErrCode set and the file closed, for an invalid or unreadable file.
  // TypeSautFreq 1 reads the information and calibration again.
  bool TryOpen(int TypeSautFreq);

  // The arrays in file order: 0 SAUT19, 1 SAUT23, 2 SAUT27, 3 SAUT31,
  // 4 SAUTOrd, 5 SAUT13; Count values each. Null while not open; a pointer
  // stays valid until another array is asked for.
  const float* FileArray(int Index);
  const float* SAUT19() { return FileArray(0); }
  const float* SAUT23() { return FileArray(1); }
  const float* SAUT27() { return FileArray(2); }
  const float* SAUT31() { return FileArray(3); }
  const float* SAUTOrd() { return FileArray(4); }
  const float* SAUT13() { return FileArray(5); }
  int Count() const { return fHdr.ArrCount; }
  const TSAUTOutInfInt& SautInf() const { return fInf; }
  // The recording file's name from the header (empty for a file that is not
  // a SAUT file).
  std::string FileName();
  // Nothing sets it: always 0.
  int RangeSautFreq() const { return 0; }
  // The point with its six arrays in carrier order; arrays empty when the
  // file is not open.
  TSAUTPointFile Point();

 private:
  bool ReadHead(bool Parts);

  std::string fName;
  TSAUTFileHeader fHdr;
  TSAUTOutInfInt fInf;
  struct TOpenFile;
  std::unique_ptr<TOpenFile> fFile;
  std::vector<float> fBuffer;
  int fInBuffer = -1;
  int fError = 0;
};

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
