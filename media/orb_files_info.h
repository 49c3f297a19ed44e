// Header-only views of a trip's recording files: TORBFileInfo for one file
// and TORBFilesInfo for all ".orb"/".orb0" files of a trip directory, kept in
// order of their start times. They show what a trip holds (start time, train
// and locomotive data) and correct the train data of a trip without indexing
// the blocks.
//
// The headers are decoded with the recording file codecs of
// links/orb_file_records.h. A file is held open read-only; WriteMode tells
// whether it could be written (writable and not being written by another
// program), and an ExtraHeader write opens it for writing only for that write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "links/orb_file_io.h"
#include "links/orb_file_records.h"

namespace orb {

class TORBFileInfo {
 public:
  // A missing file raises EORBFileError "не найден файл данных %S"; a header
  // whose signature is neither "ORBf" nor "ORB0" "некорректный формат файла";
  // an Offset above 49 "некорректное смещение в заголовке файла".
  explicit TORBFileInfo(const std::string& FileName);

  const std::string& FileName() const { return fFileName; }
  const TORBHeaderBlock& Header() const { return fHeader; }
  // Zero beyond the stored Offset bytes; all zero when the file has none.
  const TORBExtraHeaderBlock& ExtraHeader() const { return fExtraHeader; }
  // Keeps the value; a file with an extra header (Offset > 0) gets its first
  // Offset bytes at file offset 72 and the headers are read again. A file
  // that cannot be written raises EORBFileError "файл %S открыт только для
  // чтения" (or EORBFileIOError for a failing write) and keeps its bytes.
  void SetExtraHeader(const TORBExtraHeaderBlock& Value);
  // The header's Offset is 0: the file carries no train information.
  bool NoTrainInfo() const { return fNoTrainInfo; }
  bool WriteMode() const { return fWriteMode; }

 private:
  void ReadHeaders();

  std::string fFileName;
  fileio::TFileHandle fFile;
  TORBHeaderBlock fHeader;
  TORBExtraHeaderBlock fExtraHeader;
  bool fNoTrainInfo = true;
  bool fWriteMode = false;
};

class TORBFilesInfo {
 public:
  // A missing directory raises EORBFileError "не найден каталог поездки %S".
  // Every file whose extension is ".orb" or ".orb0" in any letter case is
  // taken in name order and placed after the last file that does not start
  // later (equal start times keep name order). A file whose header cannot be
  // read is left out and named in Notes() with the reason, so that one
  // damaged file does not hide the rest of the trip.
  explicit TORBFilesInfo(const std::string& ORBDir);

  int Count() const { return static_cast<int>(fFileList.size()); }
  // The file at place Index in start-time order (list index error outside).
  const TORBFileInfo& Files(int Index) const;
  // Those of the last file in start-time order; zeros when there is none.
  TORBHeaderBlock Header() const;
  TORBExtraHeaderBlock ExtraHeader() const;
  // Written into the last file; nothing when there are no files.
  void SetExtraHeader(const TORBExtraHeaderBlock& Value);
  // That of the last file; true when there are no files.
  bool NoTrainInfo() const;
  // True when every listed file can be written (also when there is none).
  bool WriteMode() const;
  // Files left out, each "<file>: <reason>".
  const std::vector<std::string>& Notes() const { return fNotes; }

 private:
  void Place(std::unique_ptr<TORBFileInfo> File);

  std::vector<std::unique_ptr<TORBFileInfo>> fFileList;
  std::vector<std::string> fNotes;
};

}  // namespace orb
