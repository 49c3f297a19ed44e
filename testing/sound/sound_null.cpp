/*
 * Plays the part of a sound device entirely in memory, under the control of a test. Opening a
 * stream appends a log to the back end, and the stream then records into that log whatever is
 * written or read. Streams and mixers keep only a reference and a key to the back end's data, so
 * it must outlive them, and its one mutex guards everything they share. In gated mode Release adds
 * tokens that WaitBlock takes; finished blocks raise a counter that WaitBlocks watches. Both kinds
 * of waiters use the same condition variable.
 */
#include "testing/sound/sound_null.h"

#include <chrono>

namespace orb {

// Refers to its log by index, because opening another stream may move the logs in memory. The log
// stays readable after the stream is gone.
class NullStream final : public IPcmStream {
 public:
  NullStream(TNullSoundBackend& b, std::size_t index, std::size_t pending)
      : b_(b), index_(index), pendingLeft_(pending) {}

  // Instant mode answers ready before it looks at cancel or the timeout. In gated mode cancel is
  // checked before the tokens, so a cancelled wait uses none up. Tokens belong to the back end,
  // not to a stream: with several streams waiting, whichever looks first takes one.
  TWaitResult WaitBlock(int timeoutMs, const std::atomic<bool>& cancel) override {
    std::unique_lock lock(b_.mutex_);
    if (b_.mode_ == TNullSoundBackend::TMode::nmInstant) return TWaitResult::wrReady;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (cancel.load()) return TWaitResult::wrCancelled;
      if (b_.tokens_ > 0) {
        --b_.tokens_;
        return TWaitResult::wrReady;
      }
      auto now = std::chrono::steady_clock::now();
      // Tested after the tokens, so even a timeout of 0 takes a token that is already there.
      if (now >= deadline) return TWaitResult::wrTimeout;
      // Waits in slices of at most 5 ms, since setting the cancel flag does not notify cv_. The
      // wait gives up the mutex, which lets Release get in.
      b_.cv_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(5)));
    }
  }
  void Start() override {
    std::lock_guard lock(b_.mutex_);
    Log().Started = true;
  }
  void WriteBlock(const std::uint8_t* data, std::size_t bytes) override {
    std::lock_guard lock(b_.mutex_);
    Log().Blocks.emplace_back(data, data + bytes);
    ++b_.blockCount_;
    // Wakes WaitBlocks.
    b_.cv_.notify_all();
  }
  void ReadBlock(std::uint8_t* data, std::size_t bytes) override {
    std::lock_guard lock(b_.mutex_);
    Fill(data, bytes);
    ++b_.blockCount_;
    b_.cv_.notify_all();
  }
  // Hands out the rest in whole frames: with 10 bytes pending and frames of 4 it delivers 8 and
  // keeps 2. These bytes go into the log but do not raise the block count.
  std::size_t ReadPending(std::uint8_t* data, std::size_t maxBytes) override {
    std::lock_guard lock(b_.mutex_);
    std::size_t frame = Log().Format.FrameBytes();
    std::size_t n = std::min(maxBytes, pendingLeft_);
    if (frame) n -= n % frame;
    Fill(data, n);
    pendingLeft_ -= n;
    return n;
  }
  void Finish(bool drain) override {
    std::lock_guard lock(b_.mutex_);
    Log().Finished = true;
    Log().Drained = drain;
  }

 private:
  // Call with the mutex held, and drop the reference before releasing it, as OpenStream may move
  // the logs.
  TNullSoundBackend::TStreamLog& Log() { return b_.streams_[index_]; }
  void Fill(std::uint8_t* data, std::size_t bytes) {
    auto& log = Log();
    // The pattern runs on from one read to the next, so a test can spot lost or repeated bytes. It
    // starts 1, 8, 15.
    for (std::size_t i = 0; i < bytes; ++i) data[i] = NullCaptureByte(log.CaptureOffset + i);
    log.CaptureOffset += bytes;
    log.Blocks.emplace_back(data, data + bytes);
  }
  TNullSoundBackend& b_;
  std::size_t index_;
  std::size_t pendingLeft_;
};

// Looks its mixer up by id at each call, so it also sees a mixer replaced later by SetMixer.
class NullMixer final : public ISoundMixer {
 public:
  NullMixer(TNullSoundBackend& b, std::string id) : b_(b), id_(std::move(id)) {}
  bool HasSelector() const override {
    std::lock_guard lock(b_.mutex_);
    return M().HasSelector;
  }
  std::vector<TMixerInput> Inputs() const override {
    std::lock_guard lock(b_.mutex_);
    return M().Inputs;
  }
  void SelectInput(unsigned input) override {
    std::lock_guard lock(b_.mutex_);
    if (input < M().Inputs.size()) M().Selected = static_cast<int>(input);
  }
  unsigned Volume(unsigned input) const override {
    std::lock_guard lock(b_.mutex_);
    auto& m = M();
    // An input that is out of range, has no volume control or was never given a value reads as 0.
    return input < m.Inputs.size() && m.Inputs[input].HasVolume && input < m.Volumes.size() ? m.Volumes[input] : 0;
  }
  void SetVolume(unsigned input, unsigned value) override {
    std::lock_guard lock(b_.mutex_);
    auto& m = M();
    if (input >= m.Inputs.size() || !m.Inputs[input].HasVolume) return;
    // Volumes may be shorter than Inputs in the configuration; the gap is filled with zeros.
    if (m.Volumes.size() < m.Inputs.size()) m.Volumes.resize(m.Inputs.size());
    m.Volumes[input] = value;
  }

 private:
  // The id is known to exist, since OpenMixer checks it and entries are not erased. Call with the
  // mutex held.
  TNullSoundBackend::TFakeMixer& M() const { return b_.mixers_[id_]; }
  TNullSoundBackend& b_;
  std::string id_;
};

std::vector<TSoundDeviceInfo> TNullSoundBackend::Devices(TSoundDirection dir) {
  std::lock_guard lock(mutex_);
  return dir == TSoundDirection::sdPlayback ? playback_ : capture_;
}

std::unique_ptr<IPcmStream> TNullSoundBackend::OpenStream(TSoundDirection dir, const std::string& deviceId,
                                                          const TPcmFormat& format, std::size_t blockBytes) {
  std::lock_guard lock(mutex_);
  // Comes before the log is added, so a failed open leaves no entry in Streams().
  if (openError_) RaiseWaveError(openError_);
  TStreamLog log;
  log.Direction = dir;
  log.DeviceId = deviceId;
  log.Format = format;
  log.BlockBytes = blockBytes;
  streams_.push_back(std::move(log));
  // The pending byte count is copied at opening; a later SetPendingCaptureBytes affects only
  // streams opened after it.
  return std::make_unique<NullStream>(*this, streams_.size() - 1, dir == TSoundDirection::sdCapture ? pendingCapture_ : 0);
}

std::unique_ptr<ISoundMixer> TNullSoundBackend::OpenMixer(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  if (!mixers_.count(deviceId)) return nullptr;
  return std::make_unique<NullMixer>(*this, deviceId);
}

void TNullSoundBackend::SetDevices(TSoundDirection dir, std::vector<TSoundDeviceInfo> devices) {
  std::lock_guard lock(mutex_);
  (dir == TSoundDirection::sdPlayback ? playback_ : capture_) = std::move(devices);
}

void TNullSoundBackend::SetMixer(const std::string& deviceId, TFakeMixer mixer) {
  std::lock_guard lock(mutex_);
  mixers_[deviceId] = std::move(mixer);
}

void TNullSoundBackend::SetMode(TMode mode) {
  std::lock_guard lock(mutex_);
  // A gated wait already in progress does not look at the mode again.
  mode_ = mode;
}

void TNullSoundBackend::SetOpenError(int code) {
  std::lock_guard lock(mutex_);
  openError_ = code;
}

void TNullSoundBackend::SetPendingCaptureBytes(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  pendingCapture_ = bytes;
}

void TNullSoundBackend::Release(int n) {
  std::lock_guard lock(mutex_);
  // Tokens add up, so a Release that comes before the wait is not lost.
  tokens_ += n;
  cv_.notify_all();
}

std::vector<TNullSoundBackend::TStreamLog> TNullSoundBackend::Streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

TNullSoundBackend::TFakeMixer TNullSoundBackend::Mixer(const std::string& deviceId) const {
  std::lock_guard lock(mutex_);
  auto it = mixers_.find(deviceId);
  return it == mixers_.end() ? TFakeMixer{} : it->second;
}

std::size_t TNullSoundBackend::BlockCount() const {
  std::lock_guard lock(mutex_);
  return blockCount_;
}

bool TNullSoundBackend::WaitBlocks(std::size_t n, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // The count never falls, so a number already reached returns at once. Wake-ups caused by Release
  // just test the condition again.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return blockCount_ >= n; });
}

}  // namespace orb
