// Temporary folders and environment variables for tests: a folder created
// under the system's temporary folder with a unique name and removed with
// everything in it when the object goes; an environment variable set for the
// life of an object; whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orb::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "orb-test");
  // Removes the folder, also when a test left it without write permission.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::filesystem::path(name); }
  // The path as a text.
  std::string Str(std::string_view name = {}) const;
  // Writes a file at a path relative to the folder, creating the folders on
  // the way; the file's path.
  std::filesystem::path Write(std::string_view relative, std::string_view contents) const;

 private:
  std::filesystem::path path_;
};

// The environment of one of the system's windowed programs started by a test
// offscreen: its install root, and a runtime folder and home of its own below
// dir (the runtime folder made, private as Qt wants it).
std::vector<std::pair<std::string, std::string>> OffscreenProgramEnvironment(const TempDir& dir,
                                                                              const std::filesystem::path& root);

// Writes bytes to a file (replacing it); raises std::runtime_error on failure.
void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);
void WriteFileBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
// Reads a whole file; raises std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);
std::vector<std::uint8_t> ReadFileData(const std::filesystem::path& file);

// Sets an environment variable; the old value (or its absence) comes back
// when the object goes.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace orb::testing
