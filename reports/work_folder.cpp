#include "reports/work_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exception.h"
#include "platform/file_operations.h"

namespace orb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "orb-tables-";
constexpr const char* kLockName = "lock";
constexpr const char* kMadeName = "made";
// A work folder without its lock file younger than this may be one whose
// build is just making it.
constexpr auto kUnlockedAge = std::chrono::minutes(1);

void RemoveEmptyFolders(const std::vector<std::string>& Folders) {
  // Only rmdir: a folder that holds anything stays as it is.
  for (auto i = Folders.rbegin(); i != Folders.rend(); ++i)
    if (!i->empty() && (*i)[0] == '/') ::rmdir(i->c_str());
}

// Whether the work folder Dir is left by a build that no longer runs; then
// Lock is the descriptor that holds its lock now (-1 when it has no lock file).
bool LeftBehind(const fs::path& Dir, int& Lock) {
  Lock = -1;
  const std::string lock = (Dir / kLockName).string();
  const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT) return false;
    std::error_code ec;
    const auto changed = fs::last_write_time(Dir, ec);
    return !ec && fs::file_time_type::clock::now() - changed > kUnlockedAge;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  Lock = fd;
  return true;
}

std::vector<std::string> MadeFolders(const fs::path& Dir) {
  std::vector<std::string> out;
  std::ifstream in(Dir / kMadeName);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace

std::string WorkTempDir() {
  std::string dir = GetEnvVar("TMPDIR");
  if (dir.empty()) {
    std::error_code ec;
    dir = fs::temp_directory_path(ec).string();
    if (ec || dir.empty()) dir = "/tmp";
  }
  return dir;
}

int ClearLeftWork(const std::string& TempDir) {
  const fs::path root = TempDir.empty() ? WorkTempDir() : TempDir;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return 0;
  int cleared = 0;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    int lock = -1;
    if (!LeftBehind(entry.path(), lock)) continue;
    RemoveEmptyFolders(MadeFolders(entry.path()));
    fs::remove_all(entry.path(), ec);
    if (lock >= 0) ::close(lock);
    ++cleared;
  }
  return cleared;
}

TWorkFolder::TWorkFolder() {
  ClearLeftWork();
  std::string pattern = IncludePathDelimiter(WorkTempDir()) + kPrefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) throw Exception("Не удалось создать временную папку таблиц");
  path_ = pattern;
  const std::string lock = IncludePathDelimiter(path_) + kLockName;
  lock_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    if (lock_ >= 0) ::close(lock_);
    std::error_code ec;
    fs::remove_all(path_, ec);
    throw Exception("Не удалось создать временную папку таблиц");
  }
}

TWorkFolder::~TWorkFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
  ::close(lock_);
}

void TWorkFolder::MakeFolder(const std::string& Folder) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(ExcludePathDelimiter(Folder), ec);
  const std::string target = ec ? ExcludePathDelimiter(Folder) : absolute.lexically_normal().string();
  // The missing folders, the outermost first.
  std::vector<std::string> missing;
  for (fs::path p = target; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0) break;
    missing.insert(missing.begin(), p.string());
  }
  for (const std::string& f : missing) {
    if (::mkdir(f.c_str(), 0777) != 0) break;
    made_.push_back(f);
    std::ofstream(IncludePathDelimiter(path_) + kMadeName, std::ios::app) << f << '\n';
  }
  if (!DirectoryExists(target)) throw Exception("не удалось создать каталог " + target);
}

void TWorkFolder::RemoveMadeFolders() {
  RemoveEmptyFolders(made_);
  made_.clear();
}

std::string WriteReportDocument(TReportData& Report, const TReportOutput& Output, const std::string& File,
                                TOpenPO PaperOrientation) {
  TWorkFolder work;
  work.MakeFolder(ExtractFileDir(File));
  const std::string written = MakeValidFileName(File);
  const bool fileExisted = FileExists(written);
  TReportOutput output = Output;
  output.Work = &work;
  try {
    Report.InsertToOODoc(output, File, PaperOrientation);
  } catch (...) {
    // A document that stopped half-way (the suite ended, the program was
    // told to end) leaves no half-filled file, nor a folder made for it.
    std::error_code ec;
    if (!fileExisted) fs::remove(written, ec);
    work.RemoveMadeFolders();
    throw;
  }
  return written;
}

}  // namespace orb
