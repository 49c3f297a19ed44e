// The analysis program's text log "orbview.log": code page 1251, one entry
// per line ended by CR LF, appended in call order. The file is never held open
// between entries, and a failed entry is simply lost.
#pragma once

#include <cstdint>
#include <string>

namespace orb {

class cGlobalLog {
 public:
  static constexpr const char* FileName = "orbview.log";
  // A log larger than this is started afresh.
  static constexpr std::uintmax_t MaxLogSize = 102400;

  // With EnableWrite the log file is made ready: created empty when it is
  // missing or larger than MaxLogSize, else kept. File errors here are raised
  // (EGlobalLogError). Without EnableWrite nothing touches the disk.
  // An empty path means DefaultLogPath().
  explicit cGlobalLog(bool EnableWrite, std::string path = {});

  // Appends TextLog and a line end. Errors (missing folder, no rights, full
  // disk) are swallowed. A log that has grown past MaxLogSize during the run
  // is started afresh before the entry is written.
  void Writelogfile(const std::string& TextLog);

  bool EnableWrite() const { return fEnableWrite; }

  // In the install root ($ORB_ROOT, else ~/.local/share/orb), with the
  // program's other files; the file name is FileName.
  static std::string DefaultLogPath();

 private:
  std::string fFilePathGlobalLog;
  bool fEnableWrite = false;
};

}  // namespace orb
