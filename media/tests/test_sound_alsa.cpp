// Playback and capture through ALSA for real: a private ALSA configuration
// makes the default device a file device, which records what is played into
// played.wav and delivers the bytes of input.raw to capture. ALSA reads its
// configuration (and HOME) once per process, so the configuration is laid
// before the first ALSA call.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "media/orb_markers.h"
#include "media/orb_sound.h"
#include "media/sound_backend.h"
#include "media/tests/sound_test_support.h"
#include "testing/alsa_file_device.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Bytes = std::vector<std::uint8_t>;

using orb::testing::AlsaHome;

// Registered during static initialisation, so its SetUp runs before the first test and with it
// before the first ALSA call. GoogleTest owns and deletes the object.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new orb::testing::AlsaFileDevice);

// Builds 16-bit little-endian samples that climb by 74 from -15000 and wrap below 15000: the first
// is -15000 (bytes 68 C5), the next -14926. The pattern repeats only after 30000 bytes, so a lost
// or shifted block shows up in a comparison. With an odd size the last byte stays 0.
Bytes Tone(std::size_t bytes) {
  Bytes b(bytes);
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    auto s = static_cast<std::int16_t>((static_cast<int>(i) * 37) % 30000 - 15000);
    b[i] = static_cast<std::uint8_t>(s & 0xFF);
    b[i + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
  }
  return b;
}

class MediaAlsaSound : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    SetSoundBackend(nullptr);  // ALSA
    // Output left by an earlier test must not pass for this one's.
    fs::remove(AlsaHome() / "played.wav");
  }
  fs::path Played() const { return AlsaHome() / "played.wav"; }
};

TEST_F(MediaAlsaSound, ClipRecordedFromTheCaptureDevicePlaysBackBitExact) {
  Bytes input = Tone(64000);  // 4 s, more than the recording takes
  std::ofstream(AlsaHome() / "input.raw", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));

  {
    TORBSound rec(Path("clip.wav"), true, Window(), 0, true);
    // The deadline keeps a stalled device from hanging the test; the size check below then fails
    // instead.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rec.CurrTime() * 86400.0 < 1.0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(rec.DeviceError(), "");
    EXPECT_TRUE(rec.Active());
  }
  // Read after the recorder is gone, so the data size in the header is final.
  Bytes clip = ClipData(Path("clip.wav"));
  // One second is 16000 bytes. The exact length depends on when the loop noticed the time, hence a
  // range and not a fixed size.
  ASSERT_GE(clip.size(), 16000u);
  ASSERT_LE(clip.size(), input.size());  // paced like a sound card: about 1 s
  EXPECT_EQ(clip.size() % 2, 0u);
  // The recording starts at the first byte of input.raw, so the clip is a prefix of the input.
  EXPECT_TRUE(std::equal(clip.begin(), clip.end(), input.begin()));

  {
    TORBSound play(Path("clip.wav"), false, Window(), 0, true);
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(play.DeviceError(), "");
    EXPECT_EQ(play.ProcentPosition(), 100u);
  }
  TWaveFile played(Played().string(), 200);
  EXPECT_EQ(played.SampleRate(), 8000u);
  EXPECT_EQ(played.ChannelsCount(), 1);
  EXPECT_EQ(played.BitsPerSample(), 16);
  // The size is rounded up to whole buffers of 3200: a clip of 16100 bytes would come out as
  // 19200, the last 3100 of them zero.
  Bytes out = ClipData(Played().string());
  // Whole buffers are played; the tail of the last one is silence.
  ASSERT_EQ(out.size(), (clip.size() + 3199) / 3200 * 3200);
  EXPECT_TRUE(std::equal(clip.begin(), clip.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(clip.size()), out.end(), [](auto b) { return b == 0; }));
}

TEST_F(MediaAlsaSound, StoppedPlaybackSendsNoEndMessage) {
  WriteClip(Path("long.wav"), Tone(80000));  // 5 s
  {
    // Leaving the scope destroys the clip in mid-play, which is the stop under test.
    TORBSound play(Path("long.wav"), false, Window(), 0, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(play.Active());
    unsigned p = play.ProcentPosition();
    EXPECT_GT(p, 0u);
    // About 300 ms of 5 s is some 6 percent, plus what is queued ahead; the bound of 50 leaves
    // room for a slow machine.
    EXPECT_LT(p, 50u);
  }
  // Gives a wrongly posted message time to arrive before the count is checked.
  dispatcher_.PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(endMessages_, 0);
}

TEST_F(MediaAlsaSound, MachineWithoutSoundCardsListsNoDevicesButPlaysOnTheDefault) {
  // The test machines have no sound card; a developer's may have some.
  std::string outs = TORBSound::GetOutputDevices(true);
  std::string ins = TORBSound::GetInputDevices(false);
  if (!fs::exists("/proc/asound/cards") || fs::file_size("/proc/asound/cards") == 0) {
    EXPECT_EQ(outs, "");
    EXPECT_EQ(ins, "");
  }
  WriteClip(Path("c.wav"), Tone(3200));
  TORBSound play(Path("c.wav"), false, Window(), 99, true);  // beyond the list: the default device
  ASSERT_TRUE(WaitEnd());
  // A device that fails to open posts the end message too, so only the empty error shows that the
  // clip was played.
  EXPECT_EQ(play.DeviceError(), "");
}


TEST_F(MediaAlsaSound, MarkerWithAVoiceClipIsRecordedEditedReloadedAndPlayed) {
  Bytes input = Tone(64000);
  std::ofstream(AlsaHome() / "input.raw", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  fs::path trip = dir_ / "2024_05_01";
  fs::create_directories(trip);
  std::string sound;
  {
    // This object must be gone before the folder is loaded again, so that the second one sees only
    // what was saved.
    TORBMarkers m(trip.string(), Window());
    m.AddMarker(12.0 / 86400.0, "светофор");
    m.RecMarker(0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Recording goes on in the background; 0.6 s is at least 9600 bytes, which is checked after
    // the reload.
    while (m.CurrTime() * 86400.0 < 0.6 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m.Stop();
    m.EditMarker(0, "светофор\r\nН1");
    sound = m.GetMarker(0).Sound;
    EXPECT_GE(m.GetMarker(0).SoundLen * 86400.0, 0.6);
  }
  TORBMarkers m(trip.string(), Window());
  ASSERT_EQ(m.MarkersCount(), 1);
  TORBMarker k = m.GetMarker(0);
  // The line break entered as CR LF comes back from the saved markers as a single space.
  EXPECT_EQ(k.Text, "светофор Н1");
  EXPECT_EQ(k.Sound, sound);
  Bytes clip = ClipData(m.SoundPath(k.Sound));
  // The length is in days, and 16000 bytes make one second.
  EXPECT_NEAR(k.SoundLen * 86400.0, clip.size() / 16000.0, 1e-9);
  ASSERT_GE(clip.size(), 9600u);
  EXPECT_TRUE(std::equal(clip.begin(), clip.end(), input.begin()));

  // Full volume leaves the samples unscaled, which the byte comparison below depends on.
  m.SetOutputLevel(100);
  m.PlayMarker(0);
  ASSERT_TRUE(WaitEnd());
  m.Stop();
  Bytes out = ClipData(Played().string());
  // The output may be longer than the clip, since its last buffer is filled up with silence.
  ASSERT_GE(out.size(), clip.size());
  EXPECT_TRUE(std::equal(clip.begin(), clip.end(), out.begin()));
}

}  // namespace
}  // namespace orb
