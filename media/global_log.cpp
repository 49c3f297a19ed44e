/*
 * Appends entries to a size-limited text file, opening and closing it around each write. The
 * constructor fixes the path and checks the file, raising on trouble; later writes rely on that
 * path and drop what they cannot store. Both apply the same size limit.
 */
#include "media/global_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "media/media_errors.h"
#include "platform/cp1251.h"
#include "platform/registry.h"

namespace orb {

namespace fs = std::filesystem;

namespace {

// Size of the file, or -1 when it does not exist or cannot be examined.
long long FileSizeOrMinus(const std::string& path) {
  // The error_code form reports a missing file through ec instead of throwing.
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<long long>(size);
}

bool CreateEmpty(const std::string& path) {
  // Mode "wb" also truncates, so this both creates a file and empties an oversized one.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  return std::fclose(f) == 0;
}

}  // namespace

std::string cGlobalLog::DefaultLogPath() { return (OrbRoot() / FileName).string(); }

cGlobalLog::cGlobalLog(bool EnableWrite, std::string path) : fEnableWrite(EnableWrite) {
  if (!fEnableWrite) return;
  fFilePathGlobalLog = path.empty() ? DefaultLogPath() : std::move(path);
  long long size = FileSizeOrMinus(fFilePathGlobalLog);
  // A file of exactly 102400 bytes is kept; one of 102401 is emptied.
  if (size < 0 || size > static_cast<long long>(MaxLogSize)) {
    std::error_code ec;
    fs::path parent = fs::path(fFilePathGlobalLog).parent_path();
    // The result in ec is not examined: if the folder is still missing, CreateEmpty fails and
    // raises.
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (!CreateEmpty(fFilePathGlobalLog))
      throw EGlobalLogError("не удалось создать файл " + fFilePathGlobalLog);
  } else {
    // Append mode tests write access without altering existing entries.
    std::FILE* f = std::fopen(fFilePathGlobalLog.c_str(), "ab");
    if (!f || std::fclose(f) != 0) throw EGlobalLogError("не удалось открыть файл " + fFilePathGlobalLog);
  }
}

void cGlobalLog::Writelogfile(const std::string& TextLog) {
  if (!fEnableWrite) return;
  try {
    // A long run would otherwise grow the log without bound.
    if (FileSizeOrMinus(fFilePathGlobalLog) > static_cast<long long>(MaxLogSize)) CreateEmpty(fFilePathGlobalLog);
    // A log deleted during the run is created again by "ab".
    std::FILE* f = std::fopen(fFilePathGlobalLog.c_str(), "ab");
    if (!f) return;
    std::string line = Utf8ToCp1251(TextLog);
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  } catch (...) {
    // The entry is lost; the caller goes on.
  }
}

}  // namespace orb
