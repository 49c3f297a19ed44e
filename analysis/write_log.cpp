/*
 * Appends text lines to a log file that is emptied when the log object is constructed, and does
 * nothing at all when the log is disabled.
 */
#include "analysis/write_log.h"

#include <filesystem>
#include <fstream>

namespace orb::analysis {

namespace fs = std::filesystem;

namespace {
fs::path ProgramFolder() {
  std::error_code ec;
  // Linux gives the running executable's path through this link; where it cannot be read, the
  // current directory serves.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}
}  // namespace

cWRLog::cWRLog(const std::string& NameFile, bool Enabled, const std::string& Folder) : fEnabled(Enabled) {
  if (!fEnabled) return;
  const fs::path dir = Folder.empty() ? ProgramFolder() : fs::path(Folder);
  fLogFileName = (dir / (NameFile + ".txt")).string();
  // Opened only to create or empty the file; each write reopens it to append.
  std::ofstream f(fLogFileName, std::ios::binary | std::ios::trunc);
  if (!f) throw EWriteLogError("Не удалось создать файл " + fLogFileName);
}

void cWRLog::Writelogfile(const std::string& s) {
  if (!fEnabled) return;
  std::ofstream f(LogFileName(), std::ios::binary | std::ios::app);
  if (!f) throw EWriteLogError("Не удалось открыть файл " + LogFileName());
  f << s << "\r\n";
  // Text may still sit in the stream's buffer, so without this flush the check below could miss a
  // failed write.
  f.flush();
  if (!f) throw EWriteLogError("Не удалось записать в файл " + LogFileName());
}

}  // namespace orb::analysis
