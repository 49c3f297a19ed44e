// Temporary folders for tests: created under the system's temporary folder
// with a unique name and removed with everything in them when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orb::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "orb-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::filesystem::path(name); }
  // The path as a text.
  std::string Str(std::string_view name = {}) const;

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file (replacing it); raises std::runtime_error on failure.
void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);
// Reads a whole file; raises std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

}  // namespace orb::testing
