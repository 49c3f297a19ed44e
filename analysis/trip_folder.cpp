// A trip's folder as the loader opens it: its session file found, or brought
// back in place when it is missing, or repaired in a copy under the user's
// cache when the folder cannot be written or the session itself lacks
// results (the session file the terminal wrote is never written over).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "analysis/load_from_orbbd.h"
#include "database/trip_files.h"
#include "links/orb_file.h"
#include "platform/format.h"

namespace orb::analysis {

namespace fs = std::filesystem;

std::string StoredFileStem(const std::string& FileName) {
  std::string s = FileName;
  const auto slash = s.find_last_of("\\/");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  const auto dot = s.find_last_of('.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  return s;
}

// ---------------------------------------------------------------------------

bool TripFolderWritable(const std::string& Folder) { return ::access(Folder.c_str(), W_OK) == 0; }

namespace {

// The user's cache folder for trips that are read but not written: one
// folder per trip folder, named after its absolute path.
fs::path RepairCacheDir(const std::string& Folder) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const fs::path cache = xdg && *xdg ? fs::path(xdg) : fs::path(home && *home ? home : "/tmp") / ".cache";
  std::error_code ec;
  const std::string absolute = fs::absolute(Folder, ec).lexically_normal().string();
  return cache / "orb" / "trips" / std::to_string(std::hash<std::string>{}(absolute));
}

// The session repaired in a copy of the trip's session files (its results
// folder and its backups) under the user's cache: the session file's full
// name there, empty when there is none to be had.
std::string RepairSessionInCache(const std::string& Folder) {
  const fs::path results = fs::path(Folder) / TTripFiles::kResultsDirName;
  const std::string backup = TTripFiles::FindORBSNBackup(Folder);
  std::error_code ec;
  if (!fs::is_directory(results, ec) && backup.empty()) return {};
  const fs::path cache = RepairCacheDir(Folder);
  fs::remove_all(cache, ec);
  fs::create_directories(cache / TTripFiles::kResultsDirName, ec);
  if (ec) return {};
  for (fs::directory_iterator it(results, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) fs::copy_file(it->path(), cache / TTripFiles::kResultsDirName / it->path().filename(), ec);
  // A backup that is no regular file (a FIFO) is none.
  if (!backup.empty() && fs::is_regular_file(fs::path(Folder) / backup, ec))
    fs::copy_file(fs::path(Folder) / backup, cache / backup, ec);
  try {
    const std::string name = TTripFiles::RepairSessionFile(cache.string());
    return name.empty() ? std::string() : (cache / name).string();
  } catch (const std::exception&) {
    return {};
  }
}

// Results saved beside the trip that its session file lacks: the session
// writes of a capture failed (a full disk) while its results were still
// kept, and the results give more than the session. A result file newer than
// the session (touched, copied back) alone is no reason: the session counts
// its finished results, and a session that cannot be read counts none.
bool ResultsBeyondSession(const std::string& Folder, const std::string& Session) {
  std::error_code ec;
  const auto written = fs::last_write_time(fs::path(Folder) / Session, ec);
  if (ec) return false;
  const fs::path results = fs::path(Folder) / TTripFiles::kResultsDirName;
  const std::vector<std::string> files = TTripFiles::ResultFiles(Folder);
  bool newer = false;
  for (const std::string& name : files) {
    const auto t = fs::last_write_time(results / name, ec);
    if (!ec && t > written) newer = true;
  }
  if (!newer) return false;
  try {
    return TTripFiles::CompletedResultsCount((fs::path(Folder) / Session).string()) < static_cast<int>(files.size());
  } catch (const std::exception&) {
    return true;
  }
}

// A session file that is empty or cannot be read: the trip is read as one
// without a session (rebuilt from its copy or its results elsewhere); the
// file itself is never written.
bool SessionUnreadable(const std::string& Folder, const std::string& Session) {
  std::error_code ec;
  const auto size = fs::file_size(fs::path(Folder) / Session, ec);
  if (ec) return false;
  if (size == 0) return true;
  try {
    (void)TTripFiles::CompletedResultsCount((fs::path(Folder) / Session).string());
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

// An entry named as a session that is no regular file (a FIFO, a device, a
// folder, a dangling link): its full name, empty when there is none. Such a
// session is a damaged one: never opened (a FIFO would hold the reader up),
// never replaced, the trip read with its session rebuilt elsewhere.
std::string SessionThatIsNoFile(const std::string& Folder) {
  std::error_code ec;
  for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != TTripFiles::kSessionExt) continue;
    std::error_code st;
    if (!fs::is_regular_file(it->path(), st)) return it->path().string();
  }
  return {};
}

}  // namespace

void OpenTripFolder(TInfoDB& Trip, const std::string& Folder, bool ReadOnly) {
  Trip.PathFile = Folder;
  Trip.SessionNote.clear();
  if (const std::string entry = SessionThatIsNoFile(Folder); !entry.empty()) {
    const std::string copy = RepairSessionInCache(Folder);
    Trip.SessionNote = copy.empty()
                           ? FormatPoint("Файл сеанса %S пуст или повреждён: поездка прочитана без сеанса", {entry})
                           : FormatPoint("Файл сеанса %S пуст или повреждён: сеанс восстановлен в копии %S",
                                         {entry, copy});
    Trip.SnFileName = copy;
    Trip.SessName = copy.empty() ? std::string() : StoredFileStem(copy);
    return;
  }
  std::string sn = TTripFiles::FindORBSN(Folder);
  if (sn.empty() && !ReadOnly && TripFolderWritable(Folder)) {
    try {
      sn = TTripFiles::RepairSessionFile(Folder);
    } catch (const std::exception&) {
      ReadOnly = true;  // a full disk: repaired elsewhere, as for read-only media
    }
  } else if (sn.empty()) {
    ReadOnly = true;
  }
  // Reading a trip never needs to write it: a trip that cannot be written
  // gets its session repaired in a copy under the user's cache (the full
  // name stands for the session file then).
  if (sn.empty() && ReadOnly) sn = RepairSessionInCache(Folder);
  // A session that lacks results saved beside it is rebuilt from them in
  // the user's cache: the trip's own session file stays as the terminal
  // wrote it.
  if (!sn.empty() && !fs::path(sn).is_absolute() && SessionUnreadable(Folder, sn)) {
    const std::string damaged = (fs::path(Folder) / sn).string();
    const std::string copy = RepairSessionInCache(Folder);
    Trip.SessionNote = copy.empty()
                           ? FormatPoint("Файл сеанса %S пуст или повреждён: поездка прочитана без сеанса", {damaged})
                           : FormatPoint("Файл сеанса %S пуст или повреждён: сеанс восстановлен в копии %S",
                                         {damaged, copy});
    sn = copy;
  } else if (!sn.empty() && !fs::path(sn).is_absolute() && ResultsBeyondSession(Folder, sn)) {
    const std::string copy = RepairSessionInCache(Folder);
    if (!copy.empty()) sn = copy;
  }
  Trip.SnFileName = sn;
  Trip.SessName = sn.empty() ? std::string() : StoredFileStem(sn);
}

}  // namespace orb::analysis
