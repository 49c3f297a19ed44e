// The sound back end behind the playback and capture devices: device lists,
// PCM streams moved block by block, and the capture inputs of a device's
// mixer. The program uses ALSA; tests use the null back end
// (testing/sound/sound_null.h). Having no sound device at all is a normal state: the
// lists are empty and opening a stream raises ESoundError, which the devices
// keep as their last error.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orb {

enum class TSoundDirection { sdPlayback, sdCapture };

struct TPcmFormat {
  std::uint16_t Channels = 1;
  std::uint32_t SampleRate = 8000;
  std::uint16_t BitsPerSample = 16;
  std::size_t FrameBytes() const { return static_cast<std::size_t>(Channels) * (BitsPerSample / 8); }
};

// One device of a back end: the name shown to the user and the back end's own
// device name (empty: the system's default device).
struct TSoundDeviceInfo {
  std::string Name;
  std::string Id;
};

enum class TWaitResult { wrReady, wrTimeout, wrCancelled };

// A PCM stream of one direction, moved in blocks of the size it was opened with.
class IPcmStream {
 public:
  virtual ~IPcmStream() = default;
  // Waits until one block can be handed over: playback has room for it,
  // capture has captured it. Returns wrCancelled as soon as cancel is set.
  virtual TWaitResult WaitBlock(int timeoutMs, const std::atomic<bool>& cancel) = 0;
  // Begins the sound (playback: after the first blocks were queued).
  virtual void Start() = 0;
  // Playback: queues bytes (whole frames).
  virtual void WriteBlock(const std::uint8_t* data, std::size_t bytes) = 0;
  // Capture: takes exactly bytes (whole frames), waiting for them when needed.
  virtual void ReadBlock(std::uint8_t* data, std::size_t bytes) = 0;
  // Capture: takes what has been captured so far, at most maxBytes, without
  // waiting; returns the number of bytes (whole frames).
  virtual std::size_t ReadPending(std::uint8_t* data, std::size_t maxBytes) = 0;
  // Ends the stream: playback plays out what is queued (drain) or drops it;
  // capture stops.
  virtual void Finish(bool drain) = 0;
};

// One capture input of a mixer.
struct TMixerInput {
  std::string Name;
  bool HasVolume = false;
};

// The capture side of one device's mixer: its selectable inputs (a
// multiplexer) and their volumes (0..65535).
class ISoundMixer {
 public:
  virtual ~ISoundMixer() = default;
  // True when the mixer has a control that selects one of several inputs.
  virtual bool HasSelector() const = 0;
  // With a selector: one entry per input; without: one entry for the device.
  virtual std::vector<TMixerInput> Inputs() const = 0;
  virtual void SelectInput(unsigned input) = 0;
  virtual unsigned Volume(unsigned input) const = 0;
  virtual void SetVolume(unsigned input, unsigned value) = 0;
};

class ISoundBackend {
 public:
  virtual ~ISoundBackend() = default;
  virtual std::vector<TSoundDeviceInfo> Devices(TSoundDirection dir) = 0;
  // Raises ESoundError with the text of the failure.
  virtual std::unique_ptr<IPcmStream> OpenStream(TSoundDirection dir, const std::string& deviceId,
                                                 const TPcmFormat& format, std::size_t blockBytes) = 0;
  // Null when the device has no mixer.
  virtual std::unique_ptr<ISoundMixer> OpenMixer(const std::string& deviceId) = 0;
};

// The back end of the process: ALSA unless another one was set.
std::shared_ptr<ISoundBackend> SoundBackend();
// Replaces the process's back end; null returns to ALSA.
void SetSoundBackend(std::shared_ptr<ISoundBackend> backend);
std::shared_ptr<ISoundBackend> MakeAlsaSoundBackend();

// Texts of the sound device failures by their code (the waveform-audio codes):
// 2 "неверный идентификатор устройства" … 35; any other code "неизвестная ошибка".
std::string WaveErrorText(int code);
constexpr int WAVERR_BADDEVICEID = 2;
constexpr int WAVERR_ALLOCATED = 4;
constexpr int WAVERR_INVALHANDLE = 5;
constexpr int WAVERR_NODRIVER = 6;
constexpr int WAVERR_NOMEM = 7;
constexpr int WAVERR_NOTSUPPORTED = 8;
constexpr int WAVERR_INVALPARAM = 11;
constexpr int WAVERR_BADFORMAT = 32;
constexpr int WAVERR_STILLPLAYING = 33;
constexpr int WAVERR_UNPREPARED = 34;
constexpr int WAVERR_SYNC = 35;
// Raises ESoundError with WaveErrorText(code).
[[noreturn]] void RaiseWaveError(int code);

}  // namespace orb
