/*
 * Gives tests a folder, files and environment variables that are put back when the owning object
 * goes. TempDir and ScopedEnv do their work in constructor and destructor, and the text forms of
 * the file functions do the real reading and writing for the byte forms.
 * OffscreenProgramEnvironment only returns settings for a child process and leaves the test's own
 * environment alone.
 */
#include "testing/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace orb::testing {

TempDir::TempDir(std::string_view prefix) {
  // mkdtemp overwrites the six X in place, so it needs a writable string, which afterwards holds
  // the real name.
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder " + tmpl);
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code neither call throws on a file system error, as a destructor must not. Write
  // permission comes first because deleting entries requires it on their folder.
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Str(std::string_view name) const {
  // Joining an empty name would leave a separator at the end of the path.
  return name.empty() ? path_.string() : (path_ / std::filesystem::path(name)).string();
}

std::filesystem::path TempDir::Write(std::string_view relative, std::string_view contents) const {
  // An absolute path here would replace path_ instead of being added to it.
  const auto file = path_ / std::filesystem::path(relative);
  std::filesystem::create_directories(file.parent_path());
  WriteFileBytes(file, contents);
  return file;
}

void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + file.string());
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + file.string());
}

void WriteFileBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  WriteFileBytes(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + file.string());
  // Stream buffer iterators pass white space through unchanged; an empty file gives an empty
  // string.
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> ReadFileData(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  // Copied before setenv, which may invalidate the pointer. An unset old_ means the variable did
  // not exist, which differs from an empty value.
  if (const char* old = ::getenv(name_.c_str())) old_ = old;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

std::vector<std::pair<std::string, std::string>> OffscreenProgramEnvironment(const TempDir& dir,
                                                                              const std::filesystem::path& root) {
  std::filesystem::create_directories(dir / "runtime");
  // Replaces the mode outright, so the result does not depend on the umask.
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  // The home folder is only named here, not created.
  return {{"ORB_ROOT", root.string()},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
          {"HOME", dir.Str("home")}};
}

}  // namespace orb::testing
