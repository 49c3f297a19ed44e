/*
 * Couples one WAVE file with one device object, playback or capture, chosen in the constructor by
 * WriteMode and started there. Later calls are routed by which of the two pointers is set, so a
 * call that has no meaning in the current mode returns 0 or does nothing. The device objects get a
 * bare pointer to the file, so the file is made before them and freed after them.
 */
#include "media/orb_sound.h"

#include "platform/format.h"

namespace orb {

TORBSound::TORBSound(const std::string& FileName, bool WriteMode, TSoundWindow Wnd, unsigned DeviceIndex,
                     bool UseDirectX, std::shared_ptr<ISoundBackend> Backend)
    : fUseDX(UseDirectX) {
  if (WriteMode) {
    // At 8000 Hz, 16 bits and one channel, a 200 ms buffer is 1600 frames or 3200 bytes.
    Wave = std::make_unique<TWaveFile>(FileName, ClipChannels, ClipSampleRate, ClipBitsPerSample, ClipBufTime);
    if (fUseDX)
      WaveCapture = std::make_unique<TDXWaveCapture>(Wave.get(), std::move(Wnd), DeviceIndex, std::move(Backend));
    else
      WaveCapture = std::make_unique<TMMEWaveCapture>(Wave.get(), std::move(Wnd), DeviceIndex, std::move(Backend));
    WaveCapture->Start();
  } else {
    Wave = std::make_unique<TWaveFile>(FileName, ClipBufTime);
    if (fUseDX)
      WaveSound = std::make_unique<TDXWaveSound>(Wave.get(), std::move(Wnd), DeviceIndex, std::move(Backend));
    else
      WaveSound = std::make_unique<TMMEWaveSound>(Wave.get(), std::move(Wnd), DeviceIndex, std::move(Backend));
    WaveSound->Play(false);
  }
}

TORBSound::~TORBSound() {
  WaveSound.reset();
  WaveCapture.reset();
  Wave.reset();  // completes a recorded file with its final sizes
}

std::string TORBSound::GetInputDevices(bool UseDirectX) { return TWaveCapture::GetWaveInDevices(UseDirectX); }

std::string TORBSound::GetOutputDevices(bool UseDirectX) { return TWaveSound::GetWaveOutDevices(UseDirectX); }

unsigned TORBSound::ProcentPosition() {
  // An empty clip answers 0 here, before its size would become the divisor below.
  if (!WaveSound || WaveSound->DataSize() < 1) return 0;
  return static_cast<unsigned>(
      RoundHalfEven(static_cast<double>(WaveSound->Position()) / static_cast<double>(WaveSound->DataSize()) * 100.0));
}

void TORBSound::SetProcentPosition(unsigned Value) {
  if (!WaveSound || WaveSound->DataSize() <= 0) return;
  // The inverse of ProcentPosition: 25 on a clip of 16000 data bytes moves playback to byte 4000.
  WaveSound->SetPosition(RoundHalfEven(Value / 100.0 * static_cast<double>(WaveSound->DataSize())));
}

// While recording, the time comes from the capture device, which is what lets a caller read the
// clip's length before stopping it.
TDateTime TORBSound::CurrTime() {
  if (WaveSound) return WaveSound->Time();
  if (WaveCapture) return WaveCapture->Time();
  return 0;
}

TDateTime TORBSound::FullTime() const { return WaveSound ? WaveSound->FullTime() : 0; }

int TORBSound::InputLevel() const { return WaveCapture ? WaveCapture->InputLevel() : 0; }

void TORBSound::SetInputLevel(int v) {
  if (WaveCapture) WaveCapture->SetInputLevel(v);
}

int TORBSound::OutputLevel() const { return WaveSound ? WaveSound->Volume() : 0; }

void TORBSound::SetOutputLevel(int v) {
  if (WaveSound) WaveSound->SetVolume(v);
}

std::string TORBSound::DeviceError() const {
  if (WaveSound) return WaveSound->LastError();
  if (WaveCapture) return WaveCapture->LastError();
  return {};
}

bool TORBSound::Active() const {
  if (WaveSound) return WaveSound->Running();
  if (WaveCapture) return WaveCapture->Running();
  return false;
}

}  // namespace orb
