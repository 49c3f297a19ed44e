// ALSA's default device made of files, for the sound tests: what is played
// goes to played.wav, what is recorded comes from input.raw, both in a private
// HOME folder whose .asoundrc says so. ALSA reads its configuration (and HOME)
// once per process, so the device is a global test environment, laid before
// the first test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace orb::testing {

// The private HOME of this test process.
inline std::filesystem::path AlsaHome() {
  static const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("orb_alsa_" + std::to_string(::getpid()));
  return home;
}

class AlsaFileDevice : public ::testing::Environment {
 public:
  // Input: the bytes the capture device gives (none: a test writes input.raw itself).
  explicit AlsaFileDevice(std::vector<char> input = {}) : input_(std::move(input)) {}

  void SetUp() override {
    const std::filesystem::path home = AlsaHome();
    std::filesystem::create_directories(home);
    std::ofstream(home / ".asoundrc")
        << "pcm.!default { type asym\n  playback.pcm { type file slave.pcm \"null\" file \""
        << (home / "played.wav").string()
        << "\" format \"wav\" }\n  capture.pcm { type file slave.pcm \"null\" file \"/dev/null\" infile \""
        << (home / "input.raw").string() << "\" } }\n";
    if (!input_.empty())
      std::ofstream(home / "input.raw", std::ios::binary)
          .write(input_.data(), static_cast<std::streamsize>(input_.size()));
    ::setenv("HOME", home.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(AlsaHome()); }

 private:
  std::vector<char> input_;
};

}  // namespace orb::testing
