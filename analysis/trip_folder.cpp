// A trip's folder as the loader opens it: its session file found, or repaired
// in place, or repaired in a copy under the user's cache when the folder
// cannot be written.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "analysis/load_from_orbbd.h"
#include "database/trip_files.h"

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
  if (!backup.empty()) fs::copy_file(fs::path(Folder) / backup, cache / backup, ec);
  try {
    const std::string name = TTripFiles::RepairSessionFile(cache.string());
    return name.empty() ? std::string() : (cache / name).string();
  } catch (const std::exception&) {
    return {};
  }
}

// A result saved beside the trip after its session file was last written:
// the session writes of a capture failed (a full disk) while its results
// were still kept, and the results give more than the session.
bool ResultsNewerThanSession(const std::string& Folder, const std::string& Session) {
  std::error_code ec;
  const auto written = fs::last_write_time(fs::path(Folder) / Session, ec);
  if (ec) return false;
  const fs::path results = fs::path(Folder) / TTripFiles::kResultsDirName;
  for (const std::string& name : TTripFiles::ResultFiles(Folder)) {
    const auto t = fs::last_write_time(results / name, ec);
    if (!ec && t > written) return true;
  }
  return false;
}

}  // namespace

void OpenTripFolder(TInfoDB& Trip, const std::string& Folder, bool ReadOnly) {
  Trip.PathFile = Folder;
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
  // A session older than the results saved beside it is rebuilt from them:
  // in its place when the trip may be written, else in the user's cache.
  if (!sn.empty() && !fs::path(sn).is_absolute() && ResultsNewerThanSession(Folder, sn)) {
    bool rebuilt = false;
    if (!ReadOnly && TripFolderWritable(Folder)) {
      try {
        rebuilt = TTripFiles::RestoreSession(Folder, sn);
      } catch (const std::exception&) {
        // A full disk still: rebuilt elsewhere, as for read-only media.
      }
    }
    if (!rebuilt) {
      const std::string copy = RepairSessionInCache(Folder);
      if (!copy.empty()) sn = copy;
    }
  }
  Trip.SnFileName = sn;
  Trip.SessName = sn.empty() ? std::string() : StoredFileStem(sn);
}

}  // namespace orb::analysis
