/*
 * Drives TORBSound against a null sound backend, so playing and recording need no hardware and run
 * at the pace the test sets. In gated mode the worker stops once its buffers are queued and goes
 * on as Release frees them; WaitBlocks tells when a block has reached the device, WaitEnd when the
 * end message has reached the window. The clips take 16000 bytes a second in blocks of 3200, and
 * times are fractions of a day, hence the factor 86400.
 */
#include "media/orb_sound.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "media/media_errors.h"
#include "testing/sound/sound_null.h"
#include "media/tests/sound_test_support.h"
#include "platform/binary.h"

namespace orb {
namespace {

using namespace testsupport;
using Mode = TNullSoundBackend::TMode;

class MediaORBSound : public SoundTest {
 protected:
  std::shared_ptr<TNullSoundBackend> backend_ = std::make_shared<TNullSoundBackend>();
};

TEST_F(MediaORBSound, PlaybackReportsItsTimeAndProgress) {
  WriteClip(Path("c.wav"), ClipBytes(32000));
  backend_->SetMode(Mode::nmGated);
  TORBSound s(Path("c.wav"), false, Window(), 0, true, backend_);
  EXPECT_FALSE(s.RecMode());
  EXPECT_DOUBLE_EQ(s.FullTime() * 86400.0, 2.0);
  EXPECT_EQ(s.OutputLevel(), 100);
  EXPECT_EQ(s.InputLevel(), 0);
  s.SetInputLevel(30);  // nothing to set
  // Two buffers are queued before the first release, which is why the loop starts at block 3.
  ASSERT_TRUE(backend_->WaitBlocks(2, 5000));
  std::vector<unsigned> seen;
  for (std::size_t n = 3; n <= 10; ++n) {
    backend_->Release(1);
    ASSERT_TRUE(backend_->WaitBlocks(n, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // After block n the worker has taken n * 3200 of the 32000 bytes, so the values run 30, 40 and
    // so on up to 100.
    seen.push_back(s.ProcentPosition());
  }
  backend_->Release(1);
  ASSERT_TRUE(WaitEnd());
  seen.push_back(s.ProcentPosition());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.front(), 30u);
  EXPECT_EQ(seen.back(), 100u);
  EXPECT_DOUBLE_EQ(s.CurrTime() * 86400.0, 2.0);
  EXPECT_EQ(s.DeviceError(), "");
}

TEST_F(MediaORBSound, SettingTheProcentPositionSeeks) {
  WriteClip(Path("c.wav"), ClipBytes(16000));
  backend_->SetMode(Mode::nmGated);
  TORBSound s(Path("c.wav"), false, Window(), 0, false, backend_);
  ASSERT_TRUE(backend_->WaitBlocks(2, 5000));
  s.SetProcentPosition(50);
  // Half of 16000 bytes. The worker is held with both buffers queued, so it cannot move the
  // position before it is read back.
  EXPECT_EQ(s.Sound()->Position(), 8000);
  EXPECT_EQ(s.ProcentPosition(), 50u);
  s.SetOutputLevel(40);
  EXPECT_EQ(s.OutputLevel(), 40);
}

TEST_F(MediaORBSound, RecordingIsCompleteWhenTheClipIsFreed) {
  backend_->SetMode(Mode::nmGated);
  TNullSoundBackend::TFakeMixer mixer;
  // Without a mixer input that has a volume the level set below would not stick.
  mixer.Inputs = {{"", true}};
  backend_->SetDevices(TSoundDirection::sdCapture, {{"Card", "card"}});
  backend_->SetMixer("card", mixer);
  {
    TORBSound s(Path("r.wav"), true, Window(), 0, true, backend_);
    EXPECT_TRUE(s.RecMode());
    EXPECT_EQ(s.FullTime(), 0.0);
    EXPECT_EQ(s.OutputLevel(), 0);
    EXPECT_EQ(s.ProcentPosition(), 0u);
    s.SetInputLevel(50);
    EXPECT_EQ(s.InputLevel(), 50);
    backend_->Release(5);
    ASSERT_TRUE(backend_->WaitBlocks(5, 5000));
    // A block counted by the backend may not be in the file yet, so the time is polled until 5 *
    // 3200 bytes make 1 s.
    for (int i = 0; i < 500 && s.CurrTime() * 86400.0 < 1.0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_DOUBLE_EQ(s.CurrTime() * 86400.0, 1.0);
  }
  // The clip must be destroyed first, as that completes the sizes in the header.
  auto f = ReadFileBytes(Path("r.wav"));
  ASSERT_EQ(f.size(), 46u + 16000);
  // The RIFF size leaves out the first 8 bytes: 46 + 16000 - 8.
  EXPECT_EQ(GetLE<std::uint32_t>(f, 4), 16038u);
  EXPECT_EQ(GetLE<std::uint32_t>(f, 42), 16000u);
  TWaveFile r(Path("r.wav"), 200);
  EXPECT_EQ(r.ChannelsCount(), 1);
  EXPECT_EQ(r.SampleRate(), 8000u);
  EXPECT_EQ(r.BitsPerSample(), 16);
}

TEST_F(MediaORBSound, MissingDeviceIsReportedNotRaised) {
  WriteClip(Path("c.wav"), ClipBytes(3200));
  backend_->SetOpenError(WAVERR_BADDEVICEID);
  TORBSound s(Path("c.wav"), false, Window(), 0, true, backend_);
  ASSERT_TRUE(WaitEnd());  // the window still hears that playback is over
  EXPECT_EQ(s.DeviceError(), "неверный идентификатор устройства");
  EXPECT_FALSE(s.Active());
  TORBSound rec(Path("r.wav"), true, Window(), 0, true, backend_);
  // Recording has no end message to wait for, so the error text is polled.
  for (int i = 0; i < 2000 && rec.DeviceError().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(rec.DeviceError(), "неверный идентификатор устройства");
  EXPECT_EQ(rec.CurrTime(), 0.0);
}

TEST_F(MediaORBSound, FileErrorsAreRaised) {
  EXPECT_THROW(TORBSound(Path("none.wav"), false, Window(), 0, true, backend_), EWaveFileError);
  EXPECT_THROW(TORBSound(Path("no/dir.wav"), true, Window(), 0, true, backend_), EWaveFileError);
}

}  // namespace
}  // namespace orb
