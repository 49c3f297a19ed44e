/*
 * Holds a name by keeping an open descriptor with a write lock on that name's file. TryTake opens
 * and locks, Release closes, and fd_ is the whole state: -1 means not held. IsHeld works without
 * an object, asking the kernel through a descriptor of its own. Names are checked before they
 * become part of a path.
 */
#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exception.h"
#include "platform/os_error.h"
#include "platform/registry.h"

namespace orb {
namespace {

struct flock WholeFile(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  // A length of 0 reaches to the end of the file however long it is, so an empty lock file can be
  // locked too.
  fl.l_len = 0;
  fl.l_pid = 0;  // required by open-file-description locks
  return fl;
}

void CheckName(std::string_view name) {
  if (!TNamedLock::IsValidName(name)) throw Exception("Invalid lock name \"" + std::string(name) + "\"");
}

}  // namespace

bool TNamedLock::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  // The slash is not in the accepted set, so a name cannot lead out of the lock folder. Bytes from
  // 0x80 up pass unexamined, which lets UTF-8 letters through.
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    bool ok = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
              c == '_' || c == '.' || c == '+';
    if (!ok) return false;
  }
  return true;
}

std::filesystem::path TNamedLock::LockFilePath(std::string_view name, const std::filesystem::path& folder) {
  CheckName(name);
  return (folder.empty() ? OrbRoot() / "run" : folder) / (std::string(name) + ".lock");
}

TNamedLock::TNamedLock(std::string name, std::filesystem::path folder)
    : name_(std::move(name)), folder_(std::move(folder)) {
  CheckName(name_);
}

TNamedLock::~TNamedLock() { Release(); }

bool TNamedLock::TryTake() {
  if (fd_ >= 0) return true;
  auto path = LockFilePath(name_, folder_);
  // A folder that cannot be made (a read-only install root) is the cause to
  // tell, not the lock file then missing in it.
  std::error_code ec;
  const std::filesystem::path folder = path.parent_path();
  std::error_code there;
  if (!std::filesystem::create_directories(folder, ec) && ec && !std::filesystem::exists(folder, there))
    throw Exception("Не удалось создать каталог \"" + folder.string() + "\": " + OsErrorText(ec.value()));
  // The lock belongs to the open file description, so a descriptor surviving exec in a child would
  // keep it after Release here. O_CLOEXEC prevents that.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) throw Exception("Не удалось открыть файл блокировки \"" + path.string() + "\": " + OsErrorText(errno));
  struct flock fl = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    // Saved first, because close may change errno.
    int err = errno;
    ::close(fd);
    if (err == EAGAIN || err == EACCES) return false;
    throw Exception("Не удалось заблокировать файл \"" + path.string() + "\": " + OsErrorText(err));
  }
  // Stored after the lock is granted, so a descriptor in fd_ means the lock is held.
  fd_ = fd;
  return true;
}

void TNamedLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the description releases its lock
  fd_ = -1;
}

bool TNamedLock::IsHeld(std::string_view name, const std::filesystem::path& folder) {
  auto path = LockFilePath(name, folder);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // no lock file: never taken on this machine
  struct flock fl = WholeFile(F_WRLCK);
  bool held = false;
  // The kernel changes l_type to F_UNLCK when a write lock could be granted, and otherwise
  // describes the lock in the way. This descriptor has its own description, so a lock taken
  // elsewhere in this same process also counts.
  if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) held = fl.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace orb
