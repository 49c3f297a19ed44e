// The trip load log "LoadORB.txt": a plain diagnostic text the trip loader
// keeps while it opens a trip (the date of the load, then one line per route
// entry). Nothing reads it back. It is written only when the build switch
// WriteLogEnabled is on (it is off in the delivered program); with the
// switch off no operation touches the disk.
//
// When on, the log lies in the folder of the running program (or the folder
// given), is emptied by the constructor, and every line is appended in UTF-8
// with CR LF, opening and closing the file each time. File errors raise
// EWriteLogError: nothing is swallowed here.
#pragma once

#include <string>

#include "platform/exception.h"

namespace orb::analysis {

inline constexpr bool WriteLogEnabled = false;

class EWriteLogError : public Exception {
 public:
  using Exception::Exception;
};

class cWRLog {
 public:
  // NameFile without the extension (the loader uses "LoadORB"). Folder
  // empty: the folder of the running program.
  explicit cWRLog(const std::string& NameFile, bool Enabled = WriteLogEnabled, const std::string& Folder = {});
  void Writelogfile(const std::string& s);

  bool Enabled() const { return fEnabled; }
  // The full name of the log file; empty when the log is off. Each log keeps
  // its own, so a second log never writes into the first one's file.
  const std::string& LogFileName() const { return fLogFileName; }

 private:
  bool fEnabled;
  std::string fLogFileName;
};

}  // namespace orb::analysis
