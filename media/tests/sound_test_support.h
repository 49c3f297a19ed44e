// Helpers of the sound tests: a temporary folder, clips with known samples,
// and a window that counts the messages it receives.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/wav_file.h"
#include "media/wav_sound.h"
#include "platform/dispatcher.h"

namespace orb::testsupport {

// Multiplying by 13 alone repeats every 256 bytes, so i >> 8 adds one more per 256-byte page and a
// block read from the wrong page shows. With seed 1, byte 0 is 101, byte 1 is 114 and byte 256 is
// 102.
inline std::vector<std::uint8_t> ClipBytes(std::size_t n, unsigned seed = 1) {
  std::vector<std::uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 13 + seed * 101 + (i >> 8)) & 0xFF);
  return b;
}

inline void WriteClip(const std::string& path, const std::vector<std::uint8_t>& data, std::uint16_t channels = 1,
                      std::uint32_t rate = 8000, std::uint16_t bits = 16) {
  TWaveFile w(path, channels, rate, bits, 200);
  w.Write(data.data(), data.size());
}

// A file that cannot be opened gives an empty vector, just as an empty file does, so check
// existence separately where it matters.
inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<std::uint8_t> b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  return b;
}

inline std::vector<std::uint8_t> ClipData(const std::string& path) {
  TWaveFile r(path, 200);
  std::vector<std::uint8_t> b(static_cast<std::size_t>(r.DataSize()));
  // A clip without samples skips the read, as an empty vector may have no buffer to pass.
  if (!b.empty()) r.Read(b.data(), b.size());
  return b;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("orb_sound_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The process id keeps parallel runs apart; clearing first removes leftovers when an id comes
    // round again.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  TSoundWindow Window() {
    // The callback holds this, so the window must not outlive the fixture.
    return {&dispatcher_, [this](unsigned msg) {
              if (msg == WM_WAVE_END) ++endMessages_;
            }};
  }
  // Pumps the main thread's work until an end message came (or 5 s passed).
  bool WaitEnd() {
    // The count is not reset here: to wait for a second end, set endMessages_ to 0 first, or this
    // returns true at once.
    return dispatcher_.PumpUntil([this] { return endMessages_ > 0; }, std::chrono::milliseconds(5000));
  }
  std::filesystem::path dir_;
  ManualDispatcher dispatcher_;
  int endMessages_ = 0;
};

}  // namespace orb::testsupport
