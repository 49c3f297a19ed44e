#include "database/library_lookup.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace orb {

namespace {

#if defined(__linux__) && defined(__x86_64__)
constexpr bool kKnownLoader = true;
#else
constexpr bool kKnownLoader = false;  // its default folders are not known here
#endif

constexpr char kLoaderCache[] = "/etc/ld.so.cache";
// The loader's default folders, in its order.
constexpr const char* kDefaultFolders[] = {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib", "/usr/lib"};
// The hardware subfolders the loader looks in besides those of glibc-hwcaps/.
constexpr const char* kHardwareSubfolders[] = {"tls/x86_64/x86_64", "tls/x86_64",     "tls/haswell/x86_64",
                                               "tls/haswell",       "tls",            "x86_64/x86_64",
                                               "x86_64",            "haswell/x86_64", "haswell"};
constexpr char kIcuPrefix[] = "libicu";
// A name the loader refuses without a search: no folder can be under /dev/null.
constexpr char kRefusedFolder[] = "/dev/null/";

std::atomic<bool> quickIcuLookup{false};

// The loader compares the names in its cache taking every run of digits as a
// number ("libx.so.01" is "libx.so.1"): a name written with its digit runs
// stripped of leading zeros compares as the loader does. Empty when a run is
// too long to be a number the loader would read alike.
std::string LoaderKey(const char* name) {
  std::string key;
  for (const char* p = name; *p;) {
    if (*p < '0' || *p > '9') {
      key += *p++;
      continue;
    }
    while (*p == '0' && p[1] >= '0' && p[1] <= '9') ++p;
    const char* start = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p - start > 9) return {};
    key.append(start, p);
  }
  return key;
}

template <typename T>
bool ReadAt(const std::string& bytes, size_t at, T& value) {
  if (at > bytes.size() || bytes.size() - at < sizeof(T)) return false;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return true;
}

// The library names of the loader's cache (its "glibc-ld.so.cache1.1" part,
// alone or after the old "ld.so-1.7.0" part); false when the file is not of
// that form.
bool ReadCacheNames(const std::string& bytes, std::unordered_set<std::string>& names) {
  static constexpr char kOld[] = "ld.so-1.7.0";
  static constexpr char kNew[] = "glibc-ld.so.cache1.1";
  size_t start = 0;
  if (bytes.compare(0, sizeof kOld - 1, kOld) == 0) {
    uint32_t oldCount = 0;
    if (!ReadAt(bytes, 12, oldCount)) return false;
    start = (16 + size_t{oldCount} * 12 + 7) & ~size_t{7};
  }
  if (bytes.compare(start, sizeof kNew - 1, kNew) != 0) return false;
  uint32_t count = 0;
  if (!ReadAt(bytes, start + 20, count)) return false;
  constexpr size_t kHeader = 48, kEntry = 24;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    if (!ReadAt(bytes, start + kHeader + i * kEntry + 4, key)) return false;
    const size_t at = start + key;
    if (at >= bytes.size()) return false;
    const void* end = std::memchr(bytes.data() + at, '\0', bytes.size() - at);
    if (!end) return false;
    const std::string k = LoaderKey(bytes.data() + at);
    if (!k.empty()) names.insert(k);
  }
  return true;
}

// What the loader's cache holds, read again whenever the file changes.
struct CacheState {
  bool read = false, known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  std::unordered_set<std::string> names;
};

// True when Name is certainly not in the cache.
bool MissingFromCache(CacheState& cache, const std::string& key) {
  struct stat st {};
  if (::stat(kLoaderCache, &st) != 0) {
    // No cache: the loader looks in its default folders only.
    cache = CacheState{};
    cache.read = cache.known = true;
    return true;
  }
  if (!cache.read || st.st_dev != cache.dev || st.st_ino != cache.ino || st.st_size != cache.size ||
      st.st_mtim.tv_sec != cache.mtime.tv_sec || st.st_mtim.tv_nsec != cache.mtime.tv_nsec) {
    cache = CacheState{};
    cache.read = true;
    cache.dev = st.st_dev;
    cache.ino = st.st_ino;
    cache.size = st.st_size;
    cache.mtime = st.st_mtim;
    std::string bytes;
    const int fd = ::open(kLoaderCache, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char buf[16384];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
      ::close(fd);
      cache.known = static_cast<off_t>(bytes.size()) == st.st_size && ReadCacheNames(bytes, cache.names);
    }
  }
  return cache.known && !cache.names.count(key);
}

// The loaded objects: their file names and sonames, and whether any has a
// run path (which the loader would search first) or a soname that cannot be
// read; made again whenever an object comes or goes.
struct LoadedState {
  bool read = false, uncertain = false;
  unsigned long long adds = 0, subs = 0;
  std::unordered_set<std::string> names;  // as LoaderKey writes them
  std::vector<std::string> files;         // file names as they are
};

// Within one of the object's loaded segments.
bool InSegments(const dl_phdr_info* info, ElfW(Addr) at, size_t length) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const ElfW(Addr) from = info->dlpi_addr + ph.p_vaddr;
    if (at >= from && at - from <= ph.p_memsz && ph.p_memsz - (at - from) >= length) return true;
  }
  return false;
}

void NoteObject(const dl_phdr_info* info, LoadedState& state) {
  // The kernel's vDSO calls no dlopen: its run path (some kernels give it one)
  // and names do not count.
  if (info->dlpi_addr == static_cast<ElfW(Addr)>(::getauxval(AT_SYSINFO_EHDR))) return;
  if (info->dlpi_name && *info->dlpi_name) {
    const char* slash = std::strrchr(info->dlpi_name, '/');
    const char* file = slash ? slash + 1 : info->dlpi_name;
    state.files.emplace_back(file);
    state.names.insert(LoaderKey(file));
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_DYNAMIC) continue;
    const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr);
    ElfW(Addr) strtab = 0;
    ElfW(Xword) soname = 0;
    bool hasSoname = false;
    for (; dyn->d_tag != DT_NULL; ++dyn) {
      if (dyn->d_tag == DT_RPATH || dyn->d_tag == DT_RUNPATH) state.uncertain = true;
      if (dyn->d_tag == DT_STRTAB) strtab = dyn->d_un.d_ptr;
      if (dyn->d_tag == DT_SONAME) {
        soname = dyn->d_un.d_val;
        hasSoname = true;
      }
    }
    if (!hasSoname) continue;
    // The loader has made the table's address absolute in most objects, not
    // in all: an address below the object's own is made absolute here.
    if (strtab < info->dlpi_addr) strtab += info->dlpi_addr;
    const ElfW(Addr) at = strtab + soname;
    if (!InSegments(info, at, 1)) {
      state.uncertain = true;  // a soname that cannot be read
      continue;
    }
    const char* name = reinterpret_cast<const char*>(at);
    size_t length = 0;
    while (length < 4096 && InSegments(info, at + length, 1) && name[length]) ++length;
    if (length == 4096 || !InSegments(info, at + length, 1)) {
      state.uncertain = true;
      continue;
    }
    state.names.insert(LoaderKey(name));
  }
}

struct Walk {
  LoadedState* state;
  bool first = true;
};

int VisitObject(dl_phdr_info* info, size_t size, void* data) {
  auto& walk = *static_cast<Walk*>(data);
  LoadedState& state = *walk.state;
  if (walk.first) {
    walk.first = false;
    const bool counted = size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs;
    if (counted && state.read && info->dlpi_adds == state.adds && info->dlpi_subs == state.subs)
      return 1;  // nothing came or went since the last walk
    state = LoadedState{};
    state.read = counted;
    if (counted) {
      state.adds = info->dlpi_adds;
      state.subs = info->dlpi_subs;
    }
  }
  NoteObject(info, state);
  return 0;
}

// True when no loaded object answers to Name, none has a run path and every
// soname could be read.
bool MissingFromLoaded(LoadedState& state, const std::string& key, const char* name) {
  Walk walk{&state};
  dl_iterate_phdr(VisitObject, &walk);
  if (state.uncertain || state.names.count(key)) return false;
  // A library loaded from a file of a longer version (libx.so.1 from
  // libx.so.1.2) answers to the shorter name by its soname: taken so here
  // also when its soname could not be read.
  const size_t length = std::strlen(name);
  for (const std::string& file : state.files)
    if (file.size() > length && file.compare(0, length, name) == 0 && file[length] == '.') return false;
  return true;
}

// The loader's default folders with their hardware subfolders that exist,
// found once and held open: the loader itself looks at a folder it found
// missing no more, and a name is then looked up in each held folder alone,
// without walking the folder's path again for every name.
const std::vector<int>& SearchFolders() {
  static const std::vector<int> folders = [] {
    std::vector<int> found;
    auto add = [&found](const std::string& folder) {
      const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) found.push_back(fd);
    };
    for (const char* folder : kDefaultFolders) {
      const std::string base = folder;
      const std::string hwcaps = base + "/glibc-hwcaps";
      if (DIR* dir = ::opendir(hwcaps.c_str())) {
        while (const dirent* e = ::readdir(dir))
          if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) add(hwcaps + "/" + e->d_name);
        ::closedir(dir);
      }
      for (const char* sub : kHardwareSubfolders) add(base + "/" + sub);
      add(base);
    }
    return found;
  }();
  return folders;
}

bool MissingFromFolders(const char* name) {
  for (const int folder : SearchFolders()) {
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
  }
  return true;
}

std::mutex lookupLock;
CacheState cacheState;
LoadedState loadedState;

}  // namespace

bool LibraryCertainlyMissing(const char* name) {
  if (!kKnownLoader || !name || !*name || std::strchr(name, '/') || std::strlen(name) > 255) return false;
  const char* path = std::getenv("LD_LIBRARY_PATH");
  if (path && *path) return false;
  const std::string key = LoaderKey(name);
  if (key.empty()) return false;
  std::lock_guard<std::mutex> lock(lookupLock);
  return MissingFromLoaded(loadedState, key, name) && MissingFromCache(cacheState, key) && MissingFromFolders(name);
}

const char* LibraryToOpen(const char* file) noexcept {
  if (!quickIcuLookup.load(std::memory_order_relaxed) || !file ||
      std::strncmp(file, kIcuPrefix, sizeof kIcuPrefix - 1) != 0 || std::strlen(file) > 255)
    return file;
  // A buffer of every thread (of trivial type: no destructor to register
  // while a library may be loading).
  thread_local char refused[sizeof kRefusedFolder + 256];
  try {
    if (!LibraryCertainlyMissing(file)) return file;
  } catch (...) {
    return file;  // the loader answers, as ever
  }
  std::strcpy(refused, kRefusedFolder);
  std::strcat(refused, file);
  return refused;
}

namespace {
// The refusal a thread's dlerror has still to tell (of trivial type, as above).
thread_local char refusal[256 + 64];
thread_local bool refusalPending = false;
}  // namespace

bool RefuseOpen(const char* opened) noexcept {
  if (!opened || std::strncmp(opened, kRefusedFolder, sizeof kRefusedFolder - 1) != 0) return false;
  // The loader's own words for a name it finds nowhere.
  const char* name = opened + sizeof kRefusedFolder - 1;
  std::strncpy(refusal, name, 256);
  refusal[256] = '\0';
  std::strcat(refusal, ": cannot open shared object file: No such file or directory");
  refusalPending = true;
  return true;
}

void ForgetRefusal() noexcept { refusalPending = false; }

char* ErrorToTell(char* loaderError) noexcept {
  const bool pending = refusalPending;
  refusalPending = false;
  if (loaderError) return loaderError;
  return pending ? refusal : nullptr;
}

void EnableQuickIcuLookup() noexcept { quickIcuLookup.store(true, std::memory_order_relaxed); }

}  // namespace orb
