// A machine whose default sound device cannot be opened: clips stay silent,
// the reason is reported, and nothing is raised or crashes.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "media/orb_sound.h"
#include "media/tests/sound_test_support.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// Points the default ALSA device at hardware card 31, which the tests count on being absent. HOME
// has to be set before ALSA is first used in the process.
class NoSoundDevice : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process ID keeps test programs running at the same time out of each other's folder.
    home_ = fs::temp_directory_path() / ("orb_nosound_" + std::to_string(::getpid()));
    fs::create_directories(home_);
    std::ofstream(home_ / ".asoundrc") << "pcm.!default { type hw card 31 }\n";
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path home_;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new NoSoundDevice);

class MediaNoSoundDevice : public SoundTest {};

TEST_F(MediaNoSoundDevice, PlaybackEndsAtOnceWithTheReason) {
  WriteClip(Path("c.wav"), ClipBytes(16000));
  TORBSound play(Path("c.wav"), false, Window(), 0, true);
  // The end message comes even though nothing was played, so a window waiting for it is not left
  // hanging.
  ASSERT_TRUE(WaitEnd());
  EXPECT_FALSE(play.DeviceError().empty());
  EXPECT_FALSE(play.Active());
}

TEST_F(MediaNoSoundDevice, RecordingGivesAnEmptyButValidClip) {
  {
    TORBSound rec(Path("r.wav"), true, Window(), 0, true);
    // A failed recording sends no message, so its error is polled for at least 2 s at most.
    for (int i = 0; i < 2000 && rec.DeviceError().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(rec.DeviceError().empty());
    EXPECT_EQ(rec.CurrTime(), 0.0);
  }
  // Opening the file without an exception proves that its header is complete although no sample
  // arrived.
  TWaveFile r(Path("r.wav"), 200);
  EXPECT_EQ(r.DataSize(), 0);
}

}  // namespace
}  // namespace orb
