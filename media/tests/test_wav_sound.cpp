/*
 * Tests the playback and capture classes beneath the clip API, with a null backend that records
 * each opened stream, its blocks and its format. A sound reads from or writes to a TWaveFile it
 * holds by pointer, on a worker thread that feeds the device from two buffers, so the file must
 * outlive the sound. Tests therefore poll for states the worker reaches on its own, and pump the
 * dispatcher to receive or rule out the end message. As the file keeps its position between
 * sounds, tests that use it again rewind it first.
 */
#include "media/wav_sound.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "testing/sound/sound_null.h"
#include "media/tests/sound_test_support.h"

namespace orb {
namespace {

using namespace testsupport;
using Bytes = std::vector<std::uint8_t>;
using Mode = TNullSoundBackend::TMode;

// Returns n bytes from the given offset and fills up with zeros past the end, which is just how
// the last buffer of a clip should look. An offset beyond the data gives zeros only.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
  Bytes r(n, 0);
  if (from < b.size()) std::memcpy(r.data(), b.data() + from, std::min(n, b.size() - from));
  return r;
}

// Polls every millisecond. The condition is tested before the clock, so it is tried at least once
// even with a time of 0.
bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class MediaPlayback : public SoundTest {
 protected:
  // The clip written to c.wav and opened with buffers of 200 ms.
  TWaveFile& OpenClip(const Bytes& data) {
    WriteClip(Path("c.wav"), data);
    // Replaces the file of an earlier call, so a sound still using that one must be gone by then.
    file_ = std::make_unique<TWaveFile>(Path("c.wav"), 200);
    return *file_;
  }
  // A playback of the clip whose device plays until its buffers are released.
  std::unique_ptr<TDXWaveSound> GatedPlayback(const Bytes& data) {
    TWaveFile& f = OpenClip(data);
    // Set before the sound exists, so the worker never runs ungated.
    backend_->SetMode(Mode::nmGated);
    return std::make_unique<TDXWaveSound>(&f, Window(), 0, backend_);
  }

  std::shared_ptr<TNullSoundBackend> backend_ = std::make_shared<TNullSoundBackend>();
  std::unique_ptr<TWaveFile> file_;
};

TEST_F(MediaPlayback, OneSecondClipQueuesFiveBuffersThenPostsTheEndOnce) {
  Bytes data = ClipBytes(16000);
  TWaveFile& f = OpenClip(data);
  TDXWaveSound s(&f, Window(), 0, backend_);
  // Twice the 200 ms that one buffer lasts.
  EXPECT_EQ(s.WaitTime(), 400);
  EXPECT_EQ(s.DataSize(), 16000);
  s.Play(false);
  ASSERT_TRUE(WaitEnd());
  // A second end message would arrive in this time and raise the count.
  dispatcher_.PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(endMessages_, 1);
  EXPECT_FALSE(s.Running());
  auto streams = backend_->Streams();
  ASSERT_EQ(streams.size(), 1u);
  ASSERT_EQ(streams[0].Blocks.size(), 5u);
  // 16000 bytes fill exactly five blocks of 3200, so no block of padding may follow.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(streams[0].Blocks[i], Slice(data, i * 3200, 3200)) << i;
  EXPECT_TRUE(streams[0].Started);
  EXPECT_TRUE(streams[0].Drained);  // the queued sound is played out
  EXPECT_EQ(streams[0].Format.SampleRate, 8000u);
  EXPECT_EQ(streams[0].BlockBytes, 3200u);
  EXPECT_EQ(s.Position(), 16000);
  EXPECT_EQ(s.LastError(), "");
}

TEST_F(MediaPlayback, TailOfTheLastBufferIsSilence) {
  Bytes data = ClipBytes(8000);  // 2.5 buffers: the third reuses buffer 1
  TWaveFile& f = OpenClip(data);
  TMMEWaveSound s(&f, Window(), 0, backend_);
  s.Play(false);
  ASSERT_TRUE(WaitEnd());
  auto blocks = backend_->Streams()[0].Blocks;
  ASSERT_EQ(blocks.size(), 3u);
  // Buffer 1 still holds the clip's first 3200 bytes when it is used again, so old sound would be
  // heard if its tail were not cleared.
  EXPECT_EQ(blocks[2], Slice(data, 6400, 3200));  // 1600 data bytes, then zeros
}

TEST_F(MediaPlayback, StoppedPlaybackPostsNothingAndContinuesWhereItStopped) {
  Bytes data = ClipBytes(16000);
  auto s = GatedPlayback(data);
  s->Play(false);
  ASSERT_TRUE(backend_->WaitBlocks(2, 5000));  // both buffers primed
  backend_->Release(1);
  ASSERT_TRUE(backend_->WaitBlocks(3, 5000));
  // The block count and the position are updated by the worker at different moments, hence the
  // poll. Three blocks of 3200 make 9600.
  EXPECT_TRUE(WaitFor([&] { return s->Position() == 9600; }));
  s->Stop();
  EXPECT_FALSE(s->Running());
  dispatcher_.PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(endMessages_, 0);
  auto first = backend_->Streams()[0];
  EXPECT_TRUE(first.Finished);
  EXPECT_FALSE(first.Drained);  // stopped: the queued sound is dropped

  s->Start();  // a new worker opens the device again and goes on
  // The count runs over both streams: three blocks from the first and two from the second.
  ASSERT_TRUE(backend_->WaitBlocks(5, 5000));
  auto second = backend_->Streams()[1];
  // Playback goes on from the read position. The blocks dropped by Stop had been read already and
  // are not played again.
  EXPECT_EQ(second.Blocks[0], Slice(data, 9600, 3200));
  s->Stop();
}

TEST_F(MediaPlayback, PositionSetWhilePlayingMovesThePlayback) {
  Bytes data = ClipBytes(16000);
  auto s = GatedPlayback(data);
  s->Play(false);
  ASSERT_TRUE(backend_->WaitBlocks(2, 5000));
  s->SetPosition(1001);  // rounded down to a whole sample frame
  EXPECT_EQ(s->Position(), 1000);
  backend_->Release(1);
  ASSERT_TRUE(backend_->WaitBlocks(3, 5000));
  // Blocks 0 and 1 were queued before the move, so block 2 is the first to show the new position.
  EXPECT_EQ(backend_->Streams()[0].Blocks[2], Slice(data, 1000, 3200));
  // The owner's thread moving the position while the worker reads.
  backend_->Release(1000);
  // Positions stay at or below 12480, so each leaves a full buffer before the end at 16000.
  // Nothing is compared here: the loop is there to make the two threads meet on the position.
  for (int i = 0; i < 200 && s->Running(); ++i) s->SetPosition((i * 320) % 12800);
  s->Stop();
}

TEST_F(MediaPlayback, LoopingRewindsToTheDataStart) {
  Bytes data = ClipBytes(4800);
  auto s = GatedPlayback(data);
  s->Play(true);
  // Two buffers go out at the start and two more after the releases, which makes four blocks or
  // two rounds.
  backend_->Release(2);
  ASSERT_TRUE(backend_->WaitBlocks(4, 5000));
  s->Stop();
  auto blocks = backend_->Streams()[0].Blocks;
  EXPECT_EQ(blocks[0], Slice(data, 0, 3200));
  // The clip is 1.5 buffers long. Its second half buffer is filled with silence, and the next
  // round starts in a fresh buffer.
  EXPECT_EQ(blocks[1], Slice(data, 3200, 3200));
  EXPECT_EQ(blocks[2], Slice(data, 0, 3200));
  EXPECT_EQ(blocks[3], Slice(data, 3200, 3200));
}

TEST_F(MediaPlayback, VolumeAndPanAreLimitedAndActOnTheSamples) {
  EXPECT_EQ(TWaveSound::DecibelVolume(100), 0);
  // In hundredths of a decibel, the values fit 5000 * log10(volume / 100): 50 gives -1505 and 1
  // gives -10000, which is also the value for 0.
  EXPECT_EQ(TWaveSound::DecibelVolume(50), -1505);
  EXPECT_EQ(TWaveSound::DecibelVolume(1), -10000);
  EXPECT_EQ(TWaveSound::DecibelVolume(0), -10000);
  EXPECT_EQ(TWaveSound::LinearVolumeWord(50, 0), 32768u | (32768u << 16));
  // The low half of the word is the left channel and the high half the right one. Panning right by
  // 50 halves the left and keeps the right at full; panning fully left silences the right.
  EXPECT_EQ(TWaveSound::LinearVolumeWord(100, 50), 32768u | (65535u << 16));
  EXPECT_EQ(TWaveSound::LinearVolumeWord(100, -100), 65535u);

  // Both ends of the 16-bit range are included, so a wrong sign or an overflow in the scaling
  // shows up.
  std::vector<std::int16_t> pcm = {1000, -1000, 32767, -32768};
  Bytes data(pcm.size() * 2);
  std::memcpy(data.data(), pcm.data(), data.size());
  TWaveFile& f = OpenClip(data);
  TDXWaveSound s(&f, Window(), 0, backend_);
  s.SetVolume(150);
  EXPECT_EQ(s.Volume(), 100);
  s.SetPan(-120);
  EXPECT_EQ(s.Pan(), -100);
  // Back to the centre, so that only the volume changes the samples.
  s.SetPan(0);
  EXPECT_FALSE(s.Exclusive());
  s.SetVolume(50);  // -15,05 dB
  s.Play(false);
  ASSERT_TRUE(WaitEnd());
  auto block = backend_->Streams()[0].Blocks.at(0);
  std::int16_t out[4];
  std::memcpy(out, block.data(), sizeof out);
  // Hundredths of a decibel turn into an amplitude factor by 10^(x / 2000), here about 0.177, so
  // 1000 becomes 177.
  double g = std::pow(10.0, -1505 / 2000.0);
  EXPECT_EQ(out[0], std::lround(1000 * g));
  EXPECT_EQ(out[1], -std::lround(1000 * g));
  EXPECT_EQ(out[2], std::lround(32767 * g));
  EXPECT_EQ(out[3], std::lround(-32768 * g));
}

TEST_F(MediaPlayback, WhilePlayingVolumeAndPanReadBackAsTheDeviceGivesThem) {
  WriteClip(Path("c.wav"), ClipBytes(16000));
  TWaveFile f(Path("c.wav"), 200);
  backend_->SetMode(Mode::nmGated);  // playing until the buffers are released
  struct Case {
    const char* name;
    bool decibel;
    int volume, pan;
    // What the getters return during playback, worked out from the device's own units. The decibel
    // value -1505 reads back as 100 - 15.05, rounded to 85. In the last case the left channel
    // stands at 50 * 0.7 = 35 percent, and the pan comes out as 100 - 35 = 65.
    int playingVolume, playingPan;
  };
  const Case cases[] = {
      {"decibel law, half volume", true, 50, -40, 85, -40},  // -15.05 dB reads back as 85
      {"decibel law, full volume", true, 100, 0, 100, 0},
      {"linear law, half volume", false, 50, 0, 50, 0},
      {"linear law, panned right", false, 100, 30, 100, 30},
      {"linear law, panned and quieter", false, 50, 30, 50, 65},  // the pan read from the volume word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has moved the file position, and a sound starts reading from there.
    f.GoToDataPosition();
    std::unique_ptr<TWaveSound> s;
    if (c.decibel) {
      s = std::make_unique<TDXWaveSound>(&f, Window(), 0, backend_);
    } else {
      s = std::make_unique<TMMEWaveSound>(&f, Window(), 0, backend_);
    }
    s->SetVolume(c.volume);
    s->SetPan(c.pan);
    s->Play(false);
    ASSERT_TRUE(WaitFor([&] { return s->Playing(); }));
    EXPECT_EQ(s->Volume(), c.playingVolume);
    EXPECT_EQ(s->Pan(), c.playingPan);
    s->Stop();
    EXPECT_FALSE(s->Playing());
    // Once stopped, the getters return the values that were set, so the rounding of the device
    // does not creep into them.
    EXPECT_EQ(s->Volume(), c.volume);
    EXPECT_EQ(s->Pan(), c.pan);
  }
}

TEST_F(MediaPlayback, RatesSetWhilePlayingApplyAtOnce) {
  WriteClip(Path("c.wav"), ClipBytes(16000));
  TWaveFile f(Path("c.wav"), 200);
  backend_->SetMode(Mode::nmGated);
  auto lastRate = [&] { return backend_->Streams().back().Format.SampleRate; };
  // The stream is opened again by the device's new worker.
  auto reopened = [&](std::size_t streams) {
    // The count must be taken before the rate is changed, otherwise the new stream could already
    // be included and the wait would never end well.
    return WaitFor([&] { return backend_->Streams().size() > streams; });
  };
  {
    TDXWaveSound s(&f, Window(), 0, backend_);
    EXPECT_EQ(s.Frequency(), 0);
    s.Play(false);
    ASSERT_TRUE(WaitFor([&] { return s.Playing(); }));
    EXPECT_EQ(s.Frequency(), 8000);  // the rate played
    std::size_t streams = backend_->Streams().size();
    s.SetFrequency(11025);
    ASSERT_TRUE(reopened(streams));
    EXPECT_EQ(lastRate(), 11025u);
    ASSERT_TRUE(WaitFor([&] { return s.Playing(); }));
    EXPECT_EQ(s.Frequency(), 11025);
    streams = backend_->Streams().size();
    // The lowest rate is 100 Hz, and the limited value is what is kept after Stop.
    s.SetFrequency(50);  // limited
    ASSERT_TRUE(reopened(streams));
    EXPECT_EQ(lastRate(), 100u);
    s.Stop();
    EXPECT_EQ(s.Frequency(), 100);
  }
  f.GoToDataPosition();
  TMMEWaveSound m(&f, Window(), 0, backend_);
  EXPECT_EQ(m.PlaybackRate(), 0);  // not playing
  m.SetPlaybackRate(2.0);           // written only while playing
  m.SetPitch(1.5);                  // written always
  EXPECT_EQ(m.Pitch(), 0);
  const std::size_t before = backend_->Streams().size();
  m.Play(false);
  ASSERT_TRUE(WaitFor([&] { return m.Playing(); }));
  EXPECT_EQ(backend_->Streams().size(), before + 1);
  // 8000 * 1.5: the pitch set before Play counts, the playback rate of 2.0 was dropped.
  EXPECT_EQ(lastRate(), 12000u);
  EXPECT_NEAR(m.PlaybackRate(), 1.5, 1e-4);  // 1 + 32768 / 65535
  const std::size_t streams = backend_->Streams().size();
  m.SetPlaybackRate(0.5);
  ASSERT_TRUE(reopened(streams));
  // 8000 * 0.5: the new rate replaces the factor of 1.5 and is not multiplied with it.
  EXPECT_EQ(lastRate(), 4000u);
  ASSERT_TRUE(WaitFor([&] { return m.Playing(); }));
  // Pitch and playback rate share one factor while playing, so setting one changes what the other
  // returns.
  EXPECT_NEAR(m.Pitch(), 0.5, 1e-4);
  m.Stop();
}

TEST_F(MediaPlayback, DeviceChoiceAndDeviceLists) {
  backend_->SetDevices(TSoundDirection::sdPlayback, {{"Card A", "a"}, {"Card, B", "b"}});
  // Names with a space or a comma are put in quotes, so the list can be split at its commas again.
  EXPECT_EQ(TWaveSound::GetWaveOutDevices(true, backend_), "\"Card A\",\"Card, B\"");
  WriteClip(Path("c.wav"), ClipBytes(320));
  TWaveFile f(Path("c.wav"), 200);
  {
    TMMEWaveSound s(&f, Window(), 1, backend_);
    EXPECT_EQ(s.DeviceLine().DeviceName, "b");
    s.Play(false);
    ASSERT_TRUE(WaitEnd());
  }
  TMMEWaveSound beyond(&f, Window(), 7, backend_);
  EXPECT_EQ(beyond.DeviceLine().DeviceName, "");  // the default device
  EXPECT_EQ(beyond.DeviceLine().DeviceID, 0u);
  EXPECT_EQ(backend_->Streams()[0].DeviceId, "b");
  EXPECT_EQ(TWaveSound::GetWaveOutDevices(false, std::make_shared<TNullSoundBackend>()), "");
}

TEST_F(MediaPlayback, DeviceFailuresEndTheWorkerAndStillReachTheWindow) {
  WriteClip(Path("c.wav"), ClipBytes(16000));
  TWaveFile f(Path("c.wav"), 200);
  backend_->SetOpenError(WAVERR_BADDEVICEID);
  {
    TDXWaveSound s(&f, Window(), 0, backend_);
    s.Play(false);
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(s.LastError(), "неверный идентификатор устройства");
    EXPECT_FALSE(s.Running());
  }
  backend_->SetOpenError(0);
  backend_->SetMode(Mode::nmGated);  // the device never frees a buffer
  // The message from the first half would otherwise satisfy the next WaitEnd at once.
  endMessages_ = 0;
  f.GoToDataPosition();
  TDXWaveSound s(&f, Window(), 0, backend_);
  s.Play(false);
  ASSERT_TRUE(WaitEnd());
  EXPECT_EQ(s.LastError(), "превышено время ожидания данных");
}

TEST(MediaWaveDevice, WaitTimeFollowsTheByteRate) {
  // A 200 ms buffer gives 400 ms here and at 176400 bytes a second, but only 100 at 2000, so the
  // result is not simply twice the buffer's duration.
  EXPECT_EQ(TWaveSyncDevice::CalcWaitTime(16000, 3200), 400);
  EXPECT_EQ(TWaveSyncDevice::CalcWaitTime(2000, 400), 100);
  EXPECT_EQ(TWaveSyncDevice::CalcWaitTime(8000, 200), 100);
  EXPECT_EQ(TWaveSyncDevice::CalcWaitTime(176400, 35280), 400);
  EXPECT_EQ(WaveErrorText(32), "неверный формат данных");
  EXPECT_EQ(WaveErrorText(99), "неизвестная ошибка");
}

class MediaCapture : public SoundTest {
 protected:
  std::shared_ptr<TNullSoundBackend> backend_ = std::make_shared<TNullSoundBackend>();
};

TEST_F(MediaCapture, RecordsWholeBuffersAndKeepsThePartialOneAtStop) {
  backend_->SetMode(Mode::nmGated);
  // What the device holds in an unfinished buffer at the moment of stopping. The odd byte is half
  // a sample and must not reach the file.
  backend_->SetPendingCaptureBytes(1001);
  {
    TWaveFile f(Path("r.wav"), 1, 8000, 16, 200);
    TDXWaveCapture c(&f, Window(), 0, backend_);
    // A recording has no known end, so the size is the largest 32-bit signed value and not the
    // amount recorded.
    EXPECT_EQ(c.DataSize(), 0x7FFFFFFF);
    c.Start();
    backend_->Release(5);
    ASSERT_TRUE(backend_->WaitBlocks(5, 5000));
    // The backend counts a block before the worker has necessarily stored it.
    EXPECT_TRUE(WaitFor([&] { return c.Position() == 16000; }));
    EXPECT_TRUE(c.Capturing());
    EXPECT_DOUBLE_EQ(c.Time() * 86400.0, 1.0);
    c.Stop();
    EXPECT_FALSE(c.Capturing());
  }
  dispatcher_.PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(endMessages_, 0);  // capture posts no end message
  // Read after both the capture and the file are gone, when the header is complete.
  Bytes got = ClipData(Path("r.wav"));
  ASSERT_EQ(got.size(), 16000u + 1000);  // whole frames of the partial buffer
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], NullCaptureByte(i)) << i;
}

TEST_F(MediaCapture, InputLinesAndLevels) {
  TNullSoundBackend::TFakeMixer mux;
  // With a selector each input becomes a line of its own; without one the card is a single line.
  // The numbers used below are therefore 0 Card: Mic, 1 Card: Line, 2 USB, 3 Bare.
  mux.HasSelector = true;
  mux.Inputs = {{"Mic", true}, {"Line", true}};
  backend_->SetDevices(TSoundDirection::sdCapture, {{"Card", "card"}, {"USB", "usb"}, {"Bare", "bare"}});
  backend_->SetMixer("card", mux);
  TNullSoundBackend::TFakeMixer single;
  single.Inputs = {{"", true}};
  backend_->SetMixer("usb", single);
  EXPECT_EQ(TWaveCapture::GetWaveInDevices(true, backend_), "\"Card: Mic\",\"Card: Line\",USB,Bare");

  TWaveFile f(Path("r.wav"), 1, 8000, 16, 200);
  {
    TMMEWaveCapture c(&f, Window(), 1, backend_);  // Card: Line
    // The constructor already switches the card to the chosen input, before recording starts.
    EXPECT_EQ(backend_->Mixer("card").Selected, 1);
    EXPECT_EQ(c.DeviceLine().DeviceName, "card");
    c.SetInputLevel(50);
    EXPECT_EQ(backend_->Mixer("card").Volumes.at(1), 32768u);  // Round(32767,5) to even
    EXPECT_EQ(c.InputLevel(), 50);
    c.SetInputLevel(130);
    EXPECT_EQ(c.InputLevel(), 100);
  }
  {
    TMMEWaveCapture c(&f, Window(), 2, backend_);  // USB: one input with a volume
    c.SetInputLevel(25);
    // 25 percent of 65535 is 16383.75, rounded up; reading it back gives 25 again.
    EXPECT_EQ(backend_->Mixer("usb").Volumes.at(0), 16384u);
    EXPECT_EQ(c.InputLevel(), 25);
  }
  TMMEWaveCapture bare(&f, Window(), 3, backend_);  // no mixer: no level
  bare.SetInputLevel(70);
  EXPECT_EQ(bare.InputLevel(), 0);
  TMMEWaveCapture beyond(&f, Window(), 9, backend_);
  EXPECT_EQ(beyond.DeviceLine().DeviceName, "");
}

TEST_F(MediaCapture, DeviceFailureEndsRecordingQuietly) {
  backend_->SetOpenError(WAVERR_ALLOCATED);
  TWaveFile f(Path("r.wav"), 1, 8000, 16, 200);
  TDXWaveCapture c(&f, Window(), 0, backend_);
  c.Start();
  EXPECT_TRUE(WaitFor([&] { return c.LastError() == "драйвер уже открыт"; }));
  EXPECT_FALSE(c.Capturing());
  // The worker has ended by itself, and Stop must cope with that.
  c.Stop();
  dispatcher_.PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(endMessages_, 0);
  EXPECT_EQ(f.DataSize(), 0);
}

}  // namespace
}  // namespace orb
