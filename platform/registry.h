// The install root and the machine-wide configuration store.
//
// Everything the programs share on one machine lives under one install root:
// the environment variable ORB_ROOT when it is set and not empty, else
// ~/.local/share/orb. The configuration store is the file registry.ini in that
// root: one section per key path (for example [Software\ORB\ORB ALS\ORBBD]),
// one line per value. Key paths compare without regard to case.
//
// Every read sees the file as it is on disk now, and every write is a
// read-modify-write of the whole file under an exclusive lock
// (registry.ini.lock beside it), replaced atomically, so several programs can
// share the store.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace orb {

// ORB_ROOT, else ~/.local/share/orb (the folder is not created here).
std::filesystem::path OrbRoot();
// OrbRoot(), created when missing. Raises Exception when it cannot be created.
std::filesystem::path EnsureOrbRoot();

// A value that is missing or not of the requested kind, or no open key.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

class TRegistryStore {
 public:
  // The machine's store: OrbRoot()/registry.ini.
  TRegistryStore();
  // A store in another file (tests, tools).
  explicit TRegistryStore(std::filesystem::path fileName);

  const std::filesystem::path& FileName() const { return fileName_; }

  // Opens a key: a path starting with "\" is absolute, any other path is
  // relative to the open key. With canCreate a missing key is created (and
  // false is returned only when it cannot be); without it, false for a missing
  // key. Segments may be separated by "\" or "/".
  bool OpenKey(std::string_view key, bool canCreate);
  void CloseKey();
  // The open key's path, without leading and trailing separators.
  const std::string& CurrentPath() const { return current_; }

  // A key exists when it has been created or one of its subkeys exists.
  bool KeyExists(std::string_view key) const;
  // Removes the key with its values and all its subkeys; false when there
  // was nothing to remove. Closes it when it was the open key.
  bool DeleteKey(std::string_view key);

  // Values of the open key. Raise ERegistryException when no key is open.
  bool ValueExists(std::string_view name) const;
  // The stored text, empty when the value is missing.
  std::string ReadString(std::string_view name) const;
  void WriteString(std::string_view name, std::string_view value);
  // Raises ERegistryException when the value is missing or not an integer.
  int ReadInteger(std::string_view name) const;
  void WriteInteger(std::string_view name, int value);
  // An integer value: 0 false, other values true. Raises like ReadInteger.
  bool ReadBool(std::string_view name) const;
  void WriteBool(std::string_view name, bool value);
  bool DeleteValue(std::string_view name);
  // Names of the open key's values, in stored order.
  std::vector<std::string> GetValueNames() const;
  // Reads the integer (nullopt when missing or not an integer), computes the
  // new value and writes it, all under the store's lock, so that programs
  // changing a shared counter at the same time do not lose each other's
  // changes. Returns the value written.
  int ModifyInteger(std::string_view name, const std::function<int(std::optional<int>)>& change);

  // Joins key segments into the stored form; "" for the root.
  static std::string NormalizeKey(std::string_view key);

 private:
  std::string Resolve(std::string_view key) const;
  const std::string& RequireKey() const;
  template <class F>
  auto Locked(F&& f) const;

  std::filesystem::path fileName_;
  std::string current_;
  mutable std::mutex mutex_;
};

}  // namespace orb
