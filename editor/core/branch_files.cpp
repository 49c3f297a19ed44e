#include "editor/core/branch_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "branches/branch_lines_catalogue.h"
#include "database/sqlstrings.h"
#include "database/trip_files.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "model/rail_objects.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/user_messages.h"
#include "editor/core/db_connection.h"

namespace orb {

namespace fs = std::filesystem;

namespace {

struct LineKind {
  const char* ext;
  const char* defaultExt;
  const char* filter;
};

LineKind KindOf(const TBranchLine& line) {
  switch (line.BranchType()) {
    case brtpRoute: return {".orbrt", "orbrt", "Файлы маршрутов|*.orbrt|Все файлы|*.*"};
    case brtpSession: return {".orbsn", "orbsn", "Файлы сеансов|*.orbsn|Все файлы|*.*"};
    default: return {".orbbr", "orbbr", "Файлы веток|*.orbbr|Все файлы|*.*"};
  }
}

std::string LineName(const TBranchLine& line) {
  switch (line.BranchType()) {
    case brtpRoute: return line.RouteParams().Name;
    case brtpSession: return line.SessionParams().Name;
    default: return line.BranchParams().Name.empty() ? line.ObjName() : line.BranchParams().Name;
  }
}

// A file another program holds: one that cannot be opened for reading and
// writing, or that holds a lock (this system has no exclusive opening).
bool Busy(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!locked) ::flock(fd, LOCK_UN);
  ::close(fd);
  return locked;
}

// The files of the folder and of its direct subfolders.
bool AnyBusy(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    if (it->is_regular_file(ec)) {
      if (Busy(it->path())) return true;
    } else if (it->is_directory(ec)) {
      for (fs::directory_iterator sub(it->path(), ec), subEnd; !ec && sub != subEnd; sub.increment(ec))
        if (!sub->is_symlink(ec) && sub->is_regular_file(ec) && Busy(sub->path())) return true;
    }
  }
  return false;
}

// A folder that a deletion may take: a trip folder, never a root or a
// file-system's top, nor a folder above the one that was named.
bool DeletableFolder(const fs::path& folder) {
  if (folder.empty()) return false;
  fs::path p = folder.lexically_normal();
  if (p == p.root_path() || !p.has_relative_path()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return std::distance(p.begin(), p.end()) > 2;  // "/", "home", and a folder at least
}

// A trip folder as the terminal makes it in its data folder for one session:
// the trip's session file (or a backup of it) or its results folder stands
// directly in it. The data folder above, a home folder or any other folder a
// damaged or foreign session names holds none of them and is never deleted.
bool TripFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_symlink(folder, ec)) return false;
  if (fs::is_directory(folder / TTripFiles::kResultsDirName, ec)) return true;
  const std::string dir = folder.string();
  return !TTripFiles::FindORBSN(dir).empty() || !TTripFiles::FindORBSNBackup(dir).empty() ||
         !TTripFiles::FindORBSNBackup2(dir).empty();
}

// The folders the terminal records its trips into: the install root's data
// folder and the one the terminal's settings name.
std::vector<fs::path> DataFolders() {
  std::vector<fs::path> dirs{OrbRoot() / "DataFiles"};
  const fs::path settings = OrbRoot() / "orbrecorder.ini";
  std::error_code ec;
  if (fs::is_regular_file(settings, ec)) {
    try {
      const std::string path = TIniFile(settings, TIniEncoding::Cp1251).ReadString("Modes", "PathDataFiles", "");
      if (!path.empty()) dirs.emplace_back(path);
    } catch (const std::exception&) {
      // An unreadable settings file names no folder.
    }
  }
  return dirs;
}

// A folder inside a data folder (never the data folder itself).
bool UnderDataFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  for (const fs::path& d : DataFolders()) {
    const fs::path data = fs::weakly_canonical(d, ec);
    if (ec || data.empty()) continue;
    const auto [dataEnd, fEnd] = std::mismatch(data.begin(), data.end(), f.begin(), f.end());
    if (dataEnd == data.end() && fEnd != f.end()) return true;
  }
  return false;
}

}  // namespace

std::string ProposedLineFileName(const TBranchLine& line, const fs::path& folder) {
  return (folder / (ReplaceBadFileChars(TrimRight(LineName(line))) + KindOf(line).ext)).string();
}

std::string TBranchFiles::SaveLineAs() {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line) return {};
  LineKind k = KindOf(*line);
  auto file = dialogs_.SaveFile("Сохранить ветку (маршрут, сеанс) как...", k.defaultExt, k.filter, folder_.string(),
                                ProposedLineFileName(*line, folder_));
  if (!file) return {};
  std::string name = *file;
  if (fs::path(name).extension().empty()) name += k.ext;
  try {
    line->UpdateParamsLists();
    line->SaveToFile(name);
  } catch (const std::exception& e) {
    ShowErrorBox(prompts_, FailureTitle(e, "Сохранение ветки"), e);
    return {};
  }
  return name;
}

int TBranchFiles::LoadBranchFile() {
  if (!dm_) return -1;
  auto file = dialogs_.OpenFile("Загрузка ветки из файла в БД", "orbbr", "Файлы веток (*.orbbr)|*.orbbr|Все файлы|*.*",
                                folder_.string());
  if (!file) return -1;
  int key = -1;
  try {
    key = dm_->BranchLineToBDFromFile(*file);
  } catch (const std::exception& e) {
    ShowErrorBox(prompts_, FailureTitle(e, "Загрузка ветки из файла в БД"), e);
    return -1;
  }
  if (key > 0) catalogue_.SaveObject(rocBranch, key, key);
  catalogue_.RefreshDisplay(true, false);
  return key;
}

namespace {

constexpr char sqlSelectSessionGuidLocked[] = "select SN_GUID from SESSIONS where SN_KEY = %D with lock";

}  // namespace

void TBranchFiles::DeleteSessionRow() {
  const TSessionParams& sp = branches_.CurrentBranch()->SessionParams();
  dm_->RunOperation([&] {
    dm_->SendFastSQL(SqlFormat(sqlSelectSessionGuidLocked, {sp.SnKey}));
    const bool found = !dm_->EofFast();
    const std::string guid = found ? Trim(dm_->FastFieldByName("SN_GUID").AsString()) : std::string();
    dm_->ResetFastFields();
    if (found && AsciiSameText(guid, Trim(sp.SnGUID))) dm_->DeleteSession(branches_);
  });
}

bool TBranchFiles::DeleteSessionWithFolder() {
  TBranchLine* line = branches_.CurrentBranch();
  if (!dm_ || !line || line->BranchType() != brtpSession) return false;
  const std::string folder = line->SessionParams().SnFilesPath;
  const std::string name = TrimRight(line->SessionParams().Name);
  const std::string title = "Удаление сеанса";
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    DeleteSessionRow();
    prompts_.ShowWarning(title, "Сеанс \"" + name + "\" удален из БД.\r\nКаталог сеанса \"" + folder + "\" не найден!");
    return true;
  }
  if (AnyBusy(folder)) {
    prompts_.ShowWarning(title, "Сеанс \"" + name + "\" не был удален.\r\nНет доступа к файлам каталога \"" + folder +
                                    "\"!\r\nВозможно один из файлов занят другим приложением.");
    return false;
  }
  // Only a trip folder inside a data folder goes with its session: a folder a
  // damaged or foreign session names elsewhere (a home folder with a stray
  // session file in it) stays.
  bool removed = DeletableFolder(folder) && UnderDataFolder(folder) && TripFolder(folder) && DeleteFolder(folder) &&
                 !fs::exists(folder, ec);
  DeleteSessionRow();
  prompts_.ShowInfo(title, removed ? "Сеанс \"" + name + "\" удален из БД.\r\nКаталог сеанса \"" + folder + "\" удален."
                                   : "Сеанс \"" + name + "\" удален из БД.\r\nНе удалось удалить каталог сеанса \"" +
                                         folder + "\"!");
  return true;
}

}  // namespace orb
