/*
 * Finds the install root and keeps a tree of keys and values in an ini file, with the full key
 * path as section name. A TRegistryStore holds the file name, the open key and a mutex, but no
 * data: calls that need the contents load the file again. Lookups do so without the lock, while
 * changes go through Locked, which loads, edits and saves as one step. The value methods work on
 * the open key, so OpenKey must have selected one first.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/os_error.h"
#include "platform/ini_file.h"
#include "platform/install_paths.h"

namespace orb {

std::filesystem::path OrbRoot() {
  if (const char* root = std::getenv("ORB_ROOT"); root && *root) return std::filesystem::path(root);
  return UserHomeDir() / ".local" / "share" / "orb";
}

std::filesystem::path EnsureOrbRoot() {
  auto root = OrbRoot();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec || !std::filesystem::is_directory(root))
    throw Exception("Cannot create the folder \"" + root.string() + "\": " + ec.message());
  return root;
}

namespace {

const char kSep = '\\';

// Closes the lock file (and so releases the lock) when it goes.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, which could otherwise hold
    // the lock after this object has closed its own copy. O_NOFOLLOW makes the open fail when the
    // lock file's name is a symbolic link.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) throw ERegistryException("Не удалось открыть \"" + path.string() + "\": " + OsErrorText(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        // errno is saved because close may change it. The close is needed here since the
        // destructor does not run when the constructor throws.
        int err = errno;
        ::close(fd_);
        throw ERegistryException("Не удалось заблокировать \"" + path.string() + "\": " + OsErrorText(err));
      }
    }
  }
  ~FileLock() { ::close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// True when name is key itself or one of its subkeys.
bool InKey(const std::string& name, const std::string& key) {
  std::string n = AnsiUpperCase(name), k = AnsiUpperCase(key);
  if (n == k) return true;
  // The separator test keeps siblings apart: "A\BC" starts with "A\B" but has "C" at index 3, so
  // it is no subkey, while "A\B\C" is.
  return n.size() > k.size() && n.compare(0, k.size(), k) == 0 && n[k.size()] == kSep;
}

}  // namespace

TRegistryStore::TRegistryStore() : fileName_(OrbRoot() / "registry.ini") {}

TRegistryStore::TRegistryStore(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

// Empty segments are dropped, so leading, trailing and doubled separators vanish:
// "/Software//ORB\" becomes "Software\ORB", and "\" becomes the empty root path.
std::string TRegistryStore::NormalizeKey(std::string_view key) {
  std::string out;
  std::size_t i = 0;
  while (i < key.size()) {
    std::size_t j = key.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = key.size();
    std::string_view seg = key.substr(i, j - i);
    if (!seg.empty()) {
      if (!out.empty()) out += kSep;
      out += seg;
    }
    i = j + 1;
  }
  return out;
}

// With "A" open, "B" gives "A\B", "\B" gives "B", and an empty key gives "A" itself.
std::string TRegistryStore::Resolve(std::string_view key) const {
  bool absolute = !key.empty() && (key.front() == '\\' || key.front() == '/');
  if (absolute || current_.empty()) return NormalizeKey(key);
  return NormalizeKey(current_ + kSep + std::string(key));
}

const std::string& TRegistryStore::RequireKey() const {
  if (current_.empty()) throw ERegistryException("No registry key is open");
  return current_;
}

template <class F>
auto TRegistryStore::Locked(F&& f) const {
  // The mutex serialises threads sharing this object, the lock file other objects and programs.
  // Neither can be taken twice, so f must not call a method that changes the same store.
  std::lock_guard<std::mutex> guard(mutex_);
  auto dir = fileName_.parent_path();
  if (!dir.empty()) {
    // A failure to create the folder is not reported here; opening the lock file in it then raises
    // the exception.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
  }
  FileLock lock(fileName_.string() + ".lock");
  TIniFile ini(fileName_, TIniEncoding::Utf8);
  // The file is loaded only after the lock is held, so f sees the last saved changes, and it is
  // saved before the lock goes. The result is kept in a variable, which is why callbacks with
  // nothing to report return 0.
  auto result = f(ini);
  ini.UpdateFile();
  return result;
}

bool TRegistryStore::OpenKey(std::string_view key, bool canCreate) {
  std::string path = Resolve(key);
  if (path.empty()) {
    current_.clear();
    return true;
  }
  // The leading separator marks the path as absolute. Without it, with "A" open, the resolved
  // "A\B" would be resolved again to "A\A\B".
  if (!KeyExists("\\" + path)) {
    if (!canCreate) return false;
    // A failure to lock or save that raises Exception becomes a false result, and the key open
    // before stays open.
    try {
      Locked([&](TIniFile& ini) {
        ini.AddSection(path);
        return 0;
      });
    } catch (const Exception&) {
      return false;
    }
  }
  current_ = path;
  return true;
}

void TRegistryStore::CloseKey() { current_.clear(); }

bool TRegistryStore::KeyExists(std::string_view key) const {
  std::string path = Resolve(key);
  if (path.empty()) return true;
  TIniFile ini(fileName_, TIniEncoding::Utf8);
  TStringList sections;
  ini.ReadSections(sections);
  for (const auto& s : sections.StringsVector())
    if (InKey(s, path)) return true;
  return false;
}

bool TRegistryStore::DeleteKey(std::string_view key) {
  std::string path = Resolve(key);
  if (path.empty()) return false;
  bool removed = Locked([&](TIniFile& ini) {
    TStringList sections;
    ini.ReadSections(sections);
    bool any = false;
    // The loop runs over a separate list of names, so erasing sections does not disturb it.
    for (const auto& s : sections.StringsVector())
      if (InKey(s, path)) {
        ini.EraseSection(s);
        any = true;
      }
    return any;
  });
  // The open key is also closed when it lay below the deleted one, even if nothing was found to
  // remove.
  if (!current_.empty() && InKey(current_, path)) current_.clear();
  return removed;
}

bool TRegistryStore::ValueExists(std::string_view name) const {
  const std::string& key = RequireKey();
  return TIniFile(fileName_, TIniEncoding::Utf8).ValueExists(key, name);
}

std::string TRegistryStore::ReadString(std::string_view name) const {
  const std::string& key = RequireKey();
  return TIniFile(fileName_, TIniEncoding::Utf8).ReadString(key, name, "");
}

void TRegistryStore::WriteString(std::string_view name, std::string_view value) {
  const std::string& key = RequireKey();
  Locked([&](TIniFile& ini) {
    ini.WriteString(key, name, value);
    return 0;
  });
}

int TRegistryStore::ReadInteger(std::string_view name) const {
  const std::string& key = RequireKey();
  TIniFile ini(fileName_, TIniEncoding::Utf8);
  int v;
  // A missing value and a text that is no integer raise the same exception, so callers needing a
  // default must check beforehand or catch it.
  if (!ini.ValueExists(key, name) || !TryStrToInt(ini.ReadString(key, name, ""), v))
    throw ERegistryException("Failed to get data for '" + std::string(name) + "'");
  return v;
}

void TRegistryStore::WriteInteger(std::string_view name, int value) { WriteString(name, IntToStr(value)); }

bool TRegistryStore::ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }

void TRegistryStore::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

bool TRegistryStore::DeleteValue(std::string_view name) {
  const std::string& key = RequireKey();
  return Locked([&](TIniFile& ini) {
    if (!ini.ValueExists(key, name)) return false;
    ini.DeleteKey(key, name);
    return true;
  });
}

std::vector<std::string> TRegistryStore::GetValueNames() const {
  const std::string& key = RequireKey();
  return TIniFile(fileName_, TIniEncoding::Utf8).SectionKeys(key);
}

int TRegistryStore::ModifyInteger(std::string_view name, const std::function<int(std::optional<int>)>& change) {
  const std::string& key = RequireKey();
  return Locked([&](TIniFile& ini) {
    std::optional<int> old;
    int v;
    // A stored "41" reaches change as 41, and a callback adding one stores "42". Unparsable text
    // arrives as nullopt and is overwritten. Since change runs under the lock, it should be short
    // and must not write to this store.
    if (ini.ValueExists(key, name) && TryStrToInt(ini.ReadString(key, name, ""), v)) old = v;
    int now = change(old);
    ini.WriteString(key, name, IntToStr(now));
    return now;
  });
}

}  // namespace orb
