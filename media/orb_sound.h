// One voice clip in use: a WAVE file being played, or one being recorded,
// with its device. Clips are recorded as PCM, 1 channel, 8000 Hz, 16 bits,
// in 200 ms buffers; playback uses the file's own format with 200 ms buffers.
#pragma once

#include <memory>
#include <string>

#include "media/wav_file.h"
#include "media/wav_sound.h"

namespace orb {

class TORBSound {
 public:
  static constexpr std::uint16_t ClipChannels = 1;
  static constexpr std::uint32_t ClipSampleRate = 8000;
  static constexpr std::uint16_t ClipBitsPerSample = 16;
  static constexpr int ClipBufTime = 200;

  // WriteMode: creates FileName and starts recording into it from capture
  // entry DeviceIndex. Otherwise opens FileName and plays it once on playback
  // device DeviceIndex; WM_WAVE_END reaches Wnd when it has played to the end.
  // File and device construction errors are raised. A missing sound device is
  // not an error here: the clip stays silent and DeviceError tells why.
  // Backend null: the process's sound back end.
  TORBSound(const std::string& FileName, bool WriteMode, TSoundWindow Wnd, unsigned DeviceIndex, bool UseDirectX,
            std::shared_ptr<ISoundBackend> Backend = nullptr);
  // Stops and frees the playback device, then the capture device, then
  // completes the file.
  ~TORBSound();
  TORBSound(const TORBSound&) = delete;
  TORBSound& operator=(const TORBSound&) = delete;

  static std::string GetInputDevices(bool UseDirectX);
  static std::string GetOutputDevices(bool UseDirectX);

  // Playback position in percent: Round(Position / DataSize × 100); 0 without
  // playback. Setting it moves playback to Round(v / 100 × DataSize).
  unsigned ProcentPosition();
  void SetProcentPosition(unsigned Value);
  // Playback time position, else the length recorded so far, else 0.
  TDateTime CurrTime();
  // Length of the clip being played; 0 while recording.
  TDateTime FullTime() const;
  bool RecMode() const { return WaveCapture != nullptr; }
  int InputLevel() const;
  void SetInputLevel(int v);
  int OutputLevel() const;
  void SetOutputLevel(int v);
  // Why the device does not sound ("неверный идентификатор устройства" when
  // there is no sound device, …); empty while it works.
  std::string DeviceError() const;
  // The device's worker is moving sound.
  bool Active() const;

  TWaveSound* Sound() const { return WaveSound.get(); }
  TWaveCapture* Capture() const { return WaveCapture.get(); }
  TWaveFile* File() const { return Wave.get(); }

 private:
  std::unique_ptr<TWaveFile> Wave;
  std::unique_ptr<TWaveSound> WaveSound;
  std::unique_ptr<TWaveCapture> WaveCapture;
  bool fUseDX;
};

}  // namespace orb
