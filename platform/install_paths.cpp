/*
 * Works out folders from the running program's own location and from the user's environment, and
 * brings a folder of copies up to date with its source. The lookups answer a failure with a
 * fallback or an empty path, while MakeRunFolder throws. RefreshFolderCopy compares contents
 * through SameContent before it writes, so an unchanged file is left alone.
 */
#include "platform/install_paths.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/exception.h"

namespace orb {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path InstallationDataDir(const fs::path& Folder) {
  if (Folder.empty()) return {};
  // A Folder of /opt/orb/bin gives /opt/orb/share/orb. The step up is made on the text of the
  // path, without resolving symbolic links.
  const fs::path data = (Folder.parent_path() / "share" / "orb").lexically_normal();
  std::error_code ec;
  return fs::is_directory(data, ec) ? data : fs::path();
}

fs::path InstallationDataDir() { return InstallationDataDir(ProgramFolder()); }

fs::path UserHomeDir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  struct passwd pw {};
  struct passwd* result = nullptr;
  // The strings that getpwuid_r fills in lie in this buffer, so pw_dir has to become a path before
  // the function returns.
  std::vector<char> buf(16384);
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
      *result->pw_dir)
    return result->pw_dir;
  return "/tmp";
}

fs::path OrbCacheDir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "orb";
  return UserHomeDir() / ".cache" / "orb";
}

fs::path MakeRunFolder(const fs::path& Parent, const std::string& Prefix) {
  std::error_code ec;
  fs::create_directories(Parent, ec);
  std::string pattern = (Parent / (Prefix + "XXXXXX")).string();
  // mkdtemp overwrites the six X characters in place, so pattern holds the real name afterwards. A
  // failure to make Parent also shows up here.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw Exception("Не удалось создать каталог в " + Parent.string());
  return pattern;
}

namespace {
bool SameContent(const fs::path& A, const fs::path& B) {
  std::error_code ec;
  if (!fs::is_regular_file(B, ec) || fs::file_size(A, ec) != fs::file_size(B, ec) || ec) return false;
  std::ifstream a(A, std::ios::binary), b(B, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}
}  // namespace

bool RefreshFolderCopy(const fs::path& From, const fs::path& To) {
  std::error_code ec;
  fs::create_directories(To, ec);
  if (!fs::is_directory(To, ec)) return false;
  fs::directory_iterator it(From, ec);
  if (ec) return false;
  bool ok = true;
  for (const fs::directory_entry& e : it) {
    std::error_code fileEc;
    if (!e.is_regular_file(fileEc)) continue;
    const fs::path target = To / e.path().filename();
    if (SameContent(e.path(), target)) continue;
    // Written beside and renamed: a reader never sees half a script.
    const fs::path part = To / (e.path().filename().string() + ".part");
    fs::copy_file(e.path(), part, fs::copy_options::overwrite_existing, fileEc);
    // copy_file carries the source's mode over, so a read-only source would otherwise leave a copy
    // its owner cannot write.
    if (!fileEc) fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, fileEc);
    if (!fileEc) fs::rename(part, target, fileEc);
    if (fileEc) {
      fs::remove(part, fileEc);
      // One failed file does not stop the rest. The flag is kept apart because remove has just
      // reused fileEc.
      ok = false;
    }
  }
  return ok;
}

}  // namespace orb
