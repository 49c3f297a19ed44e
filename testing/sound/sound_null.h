// A sound back end without sound, for tests. Its devices
// are configured by the owner; streams record what playback queued and
// deliver deterministic samples to capture. Buffers are consumed at once
// (mode nmInstant) or one per Release (mode nmGated), so that a test decides
// when a device may go on.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>

#include "media/sound_backend.h"

namespace orb {

// Byte k of the samples a null capture stream delivers.
inline std::uint8_t NullCaptureByte(std::uint64_t k) { return static_cast<std::uint8_t>((k * 7 + 1) & 0xFF); }

class TNullSoundBackend final : public ISoundBackend {
 public:
  enum class TMode { nmInstant, nmGated };

  struct TFakeMixer {
    bool HasSelector = false;
    std::vector<TMixerInput> Inputs;  // without a selector: one entry
    int Selected = -1;
    std::vector<unsigned> Volumes;    // per input, 0..65535
  };

  // What one opened stream saw.
  struct TStreamLog {
    TSoundDirection Direction = TSoundDirection::sdPlayback;
    std::string DeviceId;
    TPcmFormat Format;
    std::size_t BlockBytes = 0;
    bool Started = false;
    bool Finished = false;
    bool Drained = false;
    std::vector<std::vector<std::uint8_t>> Blocks;  // playback: queued; capture: delivered
    std::uint64_t CaptureOffset = 0;
  };

  std::vector<TSoundDeviceInfo> Devices(TSoundDirection dir) override;
  std::unique_ptr<IPcmStream> OpenStream(TSoundDirection dir, const std::string& deviceId, const TPcmFormat& format,
                                         std::size_t blockBytes) override;
  std::unique_ptr<ISoundMixer> OpenMixer(const std::string& deviceId) override;

  // Configuration (before devices are created).
  void SetDevices(TSoundDirection dir, std::vector<TSoundDeviceInfo> devices);
  void SetMixer(const std::string& deviceId, TFakeMixer mixer);
  void SetMode(TMode mode);
  // Opening a stream fails with this waveform-audio code (0: succeeds).
  void SetOpenError(int code);
  // Bytes a capture stream has captured beyond its whole blocks when it stops.
  void SetPendingCaptureBytes(std::size_t bytes);

  // Gated mode: lets n more waits for a buffer succeed.
  void Release(int n = 1);

  // Observation (copies, thread-safe).
  std::vector<TStreamLog> Streams() const;
  TFakeMixer Mixer(const std::string& deviceId) const;
  // Total blocks handed over by all streams so far.
  std::size_t BlockCount() const;
  // Waits until BlockCount() reaches n (false after the timeout).
  bool WaitBlocks(std::size_t n, int timeoutMs) const;

 private:
  friend class NullStream;
  friend class NullMixer;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<TSoundDeviceInfo> playback_, capture_;
  std::map<std::string, TFakeMixer> mixers_;
  TMode mode_ = TMode::nmInstant;
  int openError_ = 0;
  std::size_t pendingCapture_ = 0;
  long long tokens_ = 0;
  std::vector<TStreamLog> streams_;
  std::size_t blockCount_ = 0;
};

}  // namespace orb
