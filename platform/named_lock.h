// Named locks between processes of one machine: lock files in OrbRoot()/run
// (or in the folder given, the run folder of another install root), one per
// name, locked with open-file-description locks. A lock is taken
// without waiting, released by Release, by the object's destruction, or by the
// system when the holding process ends in any way. Whether a name is held can
// be asked without taking the lock, so asking never disturbs a program that
// is taking it at the same moment.
//
// Lock files are never deleted (deleting would race with a taker); they are
// opened without following symbolic links and are not inherited by child
// processes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/exception.h"

namespace orb {

class TNamedLock {
 public:
  // Raises Exception for a name that is not valid (see IsValidName). Folder:
  // where the lock file lies; empty: OrbRoot()/run.
  explicit TNamedLock(std::string name, std::filesystem::path folder = {});
  ~TNamedLock();
  TNamedLock(const TNamedLock&) = delete;
  TNamedLock& operator=(const TNamedLock&) = delete;

  const std::string& Name() const { return name_; }

  // Takes the lock without waiting: true when it is now held by this object
  // (also when it already was), false when another holder has it. Raises
  // Exception when the lock file cannot be created or opened.
  bool TryTake();
  void Release();
  // Held by this object.
  bool Held() const { return fd_ >= 0; }

  // True when anybody (this process included) holds the named lock. Takes
  // nothing and creates nothing.
  static bool IsHeld(std::string_view name, const std::filesystem::path& folder = {});

  // Letters, digits, and the characters - _ . + (no path separators, no
  // "..", not starting with '.'), at most 100 bytes; non-ASCII letters are
  // allowed.
  static bool IsValidName(std::string_view name);
  // <folder>/<name>.lock, OrbRoot()/run/<name>.lock without a folder
  static std::filesystem::path LockFilePath(std::string_view name, const std::filesystem::path& folder = {});

 private:
  std::string name_;
  std::filesystem::path folder_;
  int fd_ = -1;
};

}  // namespace orb
