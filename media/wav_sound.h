// Sound devices that move sound between a TWaveFile and a sound back end,
// buffer by buffer, on a worker thread per device: playback (TWaveSound) and
// capture (TWaveCapture) with their device lists and capture input lines.
//
// Each device uses two buffers of the file's BlockSize (3200 bytes for the
// 200 ms buffers of the voice clips). Playback queues both before the sound
// starts and then refills one each time the back end has room for it; the
// worker of a playback device that ends by itself (end of the data, or a
// device error) posts WM_WAVE_END to its window; a stopped one posts nothing.
// Capture writes whole buffers into the file until it is stopped; what was
// captured of the buffer being filled when it stops is written too.
//
// The two back-end families that the settings and device lists name
// (DirectSound and the waveform-audio interface) are kept as class pairs and
// flags for the callers; both run on the process's sound back end
// (media/sound_backend.h) and differ only in their volume law.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/sound_backend.h"
#include "media/wav_file.h"
#include "platform/counter.h"
#include "platform/datetime.h"
#include "platform/dispatcher.h"

namespace orb {

// The settings' "DirectSound" flag as the options dialogs name it: here it
// chooses the volume law of the markers' sound (decibels or linear), the
// sound itself goes through ALSA either way.
inline constexpr const char* kDecibelVolumeCaption = "Громкость маркеров в децибелах";
inline constexpr const char* kDecibelVolumeHint =
    "Звук маркеров воспроизводится и записывается через ALSA. Флажок выбирает шкалу громкости: "
    "в децибелах (включён) или линейную (выключен).";

// The message a playback worker posts to its window when it ends by itself.
constexpr unsigned WM_WAVE_END = 0x0465;

// The window that receives a device's messages: Handler runs on the main
// thread of Dispatcher. Without a dispatcher or handler no message is sent.
struct TSoundWindow {
  IDispatcher* Dispatcher = nullptr;
  std::function<void(unsigned Msg)> Handler;
};

// One device input as the device lists offer it.
struct TDeviceLine {
  unsigned DeviceID = 0;           // index in its back end's device list
  std::string DeviceName;          // the back end's device name; empty: the default device
  unsigned LineID = 0xFFFFFFFF;    // the capture input
  unsigned VolumeControlID = 0xFFFFFFFF;
  bool VolumeChange = false;       // the input has a volume control
  unsigned MuxInputs = 0;          // selectable inputs of the capture device
  unsigned MuxInput = 0;           // this line's input number
  unsigned MuxControlID = 0xFFFFFFFF;  // the selector; $FFFFFFFF: none
};
// The line used when a device index lies outside the list: the default device.
TDeviceLine DefaultDeviceLine();

class TWaveSyncDevice;

// The worker of one device.
class TWaveRunThread {
 public:
  explicit TWaveRunThread(TWaveSyncDevice* device) : fWaveSyncDevice(device) {}
  ~TWaveRunThread();
  TWaveRunThread(const TWaveRunThread&) = delete;
  TWaveRunThread& operator=(const TWaveRunThread&) = delete;

  void Start();
  void Terminate() { fTerminated = true; }
  void WaitFor();
  bool Terminated() const { return fTerminated.load(); }
  const std::atomic<bool>& TerminatedFlag() const { return fTerminated; }
  bool Running() const { return fRunning.load(); }
  void SetRunning(bool v) { fRunning = v; }
  bool Paused() const { return fPaused.load(); }
  // While paused the worker skips its buffer work.
  void SetPaused(bool v) { fPaused = v; }
  // The device whose worker this is.
  TWaveSyncDevice* WaveDevice() const { return fWaveSyncDevice; }

 private:
  TWaveSyncDevice* fWaveSyncDevice;
  std::thread fThread;
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fRunning{false};
  std::atomic<bool> fPaused{false};
};

class TWaveSyncDevice {
 public:
  virtual ~TWaveSyncDevice();
  TWaveSyncDevice(const TWaveSyncDevice&) = delete;
  TWaveSyncDevice& operator=(const TWaveSyncDevice&) = delete;

  // Start runs a worker when none exists; it opens the device and goes on from
  // the file's position. Stop ends the worker and waits for it. Pause and
  // Restart do the same as Stop and Start.
  void Start() { DoStart(); }
  void Stop() { DoStop(); }
  void Pause() { DoPause(); }
  void Restart() { DoRestart(); }

  // A worker exists and has its device open.
  bool Running() const;
  // Data-relative position (0..DataSize); safe while the worker runs.
  long long Position();
  void SetPosition(long long Value);
  // The end of the run in data bytes.
  long long DataSize() const { return fDataSize; }
  // Data time at the position.
  TDateTime Time();
  TDateTime FullTime() const { return fWaveFile->FullTime(); }
  const tWAVEFORMATEX& WavFormat() const { return fWaveFile->PCMFormat(); }
  TWaveFile* WavFile() const { return fWaveFile; }
  // The chosen line, or the default line when the index is outside the list.
  TDeviceLine DeviceLine() const;
  int WaitTime() const { return fWaitTime.load(); }
  // The failure that ended the last worker ("неверный идентификатор
  // устройства" when there is no sound device …); empty when none.
  std::string LastError() const;

  // Ms to wait for a free buffer at byte rate B: 100 when B <= 2000, else
  // BlockSize div (B div 2000), at least 100.
  static int CalcWaitTime(long long byteRate, long long blockSize);

 protected:
  TWaveSyncDevice(TWaveFile* WavFile, TSoundWindow Window, unsigned Device, TSoundDirection Direction,
                  std::shared_ptr<ISoundBackend> Backend);

  virtual long long GetPosition();
  virtual void DoStart();
  virtual void DoStop();
  virtual void DoPause() { DoStop(); }
  virtual void DoRestart() { DoStart(); }
  virtual void DoSetPosition(long long Value) = 0;
  virtual void OpenDevice();
  virtual void CloseDevice();
  virtual void AllocBuffers();
  virtual void FreeBuffers();
  virtual void StartDevice();
  virtual void FinishDevice() {}
  virtual void NextBuffer();
  virtual void WaitBuffer();
  virtual void ClearReleaseEvent() {}
  virtual void FillDeviceLines() = 0;
  virtual bool IsPlaybackDevice() const = 0;
  // The format the stream is opened with.
  virtual TPcmFormat StreamFormat() const;

  // The worker's body.
  void Execute(TWaveRunThread& thread);
  void SetLastError(const std::string& text);
  bool StopRequested() const { return RunThread && RunThread->Terminated(); }
  std::uint8_t* Buffer(int index) { return fBuffers[static_cast<std::size_t>(index - 1)].data(); }

  TWaveFile* fWaveFile;
  TSoundWindow fWindow;
  unsigned fDevice;
  TSoundDirection fDirection;
  std::shared_ptr<ISoundBackend> fBackend;
  std::vector<TDeviceLine> fDevicesLines;
  std::unique_ptr<TWaveRunThread> RunThread;
  TCounter BuffIndex{1, 2};
  std::atomic<int> fWaitTime{100};
  long long fDataSize = 0;
  std::unique_ptr<IPcmStream> fStream;
  std::vector<std::vector<std::uint8_t>> fBuffers;
  // Serialises the file between the worker and the owner's thread.
  std::mutex fFileLock;

 private:
  friend class TWaveRunThread;
  mutable std::mutex fErrorLock;
  std::string fLastError;
};

// How a volume in percent becomes gain.
enum class TVolumeLaw {
  vlDecibel,  // -Round(log10(100 / max(V, 1)) × 5000) hundredths of a dB; pan attenuates one side by Pan dB
  vlLinear,   // V × 65535 / 100 of full scale; pan scales one side by (1 - |Pan| / 100)
};

class TWaveSound : public TWaveSyncDevice {
 public:
  ~TWaveSound() override;

  void Play(bool Looping);
  // 0..100 (values beyond are limited); applied to the samples as they are
  // queued. While playing, the value reads back as the device gives it under
  // its volume law (the decibel law turns 50 into -15.05 dB and reads back
  // 85); stopped, the value set.
  int Volume() const;
  void SetVolume(int v);
  // -100 (left) .. 100 (right); acts on stereo sound. While playing, read
  // back from the device's volume word under the linear law.
  int Pan() const;
  void SetPan(int v);
  bool Playing() const { return Running(); }
  bool Looping() const { return fLooping.load(); }

  // Comma text of the playback device names of the back end.
  static std::string GetWaveOutDevices(bool DirectSound, std::shared_ptr<ISoundBackend> backend = nullptr);

  // The attenuation in hundredths of a dB for a volume (100 → 0, 50 → -1505, 0 and 1 → -10000).
  static int DecibelVolume(int volume);
  // The device volume word of the linear law: left in the low 16 bits.
  static std::uint32_t LinearVolumeWord(int volume, int pan);
  // Gains of the left and right channel for a volume and pan under a law.
  static void ChannelGains(TVolumeLaw law, int volume, int pan, double& left, double& right);

 protected:
  TWaveSound(TWaveFile* WavFile, TSoundWindow Window, unsigned Device, TVolumeLaw Law,
             std::shared_ptr<ISoundBackend> Backend);
  void DoSetPosition(long long Value) override;
  void StartDevice() override;
  void NextBuffer() override;
  void FinishDevice() override;
  void FillDeviceLines() override;
  bool IsPlaybackDevice() const override { return true; }
  void ApplyGain(std::uint8_t* data, std::size_t bytes) const;
  // Opens the stream again where the playback is (a new stream format).
  void ReopenWhilePlaying();

  TVolumeLaw fLaw;
  std::atomic<bool> fLooping{false};
  std::atomic<int> fVolume{100};
  std::atomic<int> fPan{0};
};

// Playback with the decibel volume law.
class TDXWaveSound final : public TWaveSound {
 public:
  TDXWaveSound(TWaveFile* WavFile, TSoundWindow Window, unsigned Device,
               std::shared_ptr<ISoundBackend> Backend = nullptr);
  ~TDXWaveSound() override { DoStop(); }
  // 0: the file's rate; else limited to 100..200000: the sample rate the
  // sound is played at. Set while playing, it applies at once: the back end
  // cannot change the rate of an open stream, so the stream is opened again
  // at the new rate where the playback is (a gap of a buffer or so). Read
  // while playing: the rate the sound is played at.
  int Frequency() const;
  void SetFrequency(int v);
  // Whether the device is asked for alone (off by default). The ALSA back end
  // shares no cooperative level, so the flag is kept for the owner only.
  bool Exclusive() const { return fExclusive; }
  void SetExclusive(bool v) { fExclusive = v; }

 protected:
  TPcmFormat StreamFormat() const override;

 private:
  std::atomic<int> fFrequency{0};
  bool fExclusive = false;
};

// Playback with the linear volume law.
class TMMEWaveSound final : public TWaveSound {
 public:
  TMMEWaveSound(TWaveFile* WavFile, TSoundWindow Window, unsigned Device,
                std::shared_ptr<ISoundBackend> Backend = nullptr);
  ~TMMEWaveSound() override { DoStop(); }
  // The device's playback rate (1 = the file's rate), one 16.16 fixed-point
  // value that both properties read and write. Reading gives 0 when not
  // playing. PlaybackRate is written only while playing; Pitch always (when
  // stopped it is kept for the next start). The back end plays a rate by
  // opening its stream at the file's sample rate times the rate, which
  // changes the tempo and the pitch together; a change while playing opens
  // the stream again where the playback is.
  double PlaybackRate() const;
  void SetPlaybackRate(double v);
  double Pitch() const { return PlaybackRate(); }
  void SetPitch(double v);

 protected:
  TPcmFormat StreamFormat() const override;

 private:
  void SetRateWord(double v);
  std::atomic<std::uint32_t> fRateWord{0x10000};
};

class TWaveCapture : public TWaveSyncDevice {
 public:
  TWaveCapture(TWaveFile* WavFile, TSoundWindow Window, unsigned Device,
               std::shared_ptr<ISoundBackend> Backend = nullptr);
  ~TWaveCapture() override;

  // Percent 0..100 of the line's volume control; 0 when it has none. Mixer
  // failures are ignored.
  int InputLevel() const;
  void SetInputLevel(int v);
  bool Capturing() const { return Running(); }

  // Comma text of the capture entries: a device's name alone, or
  // "<device>: <input>" for each input of a device whose mixer selects one.
  static std::string GetWaveInDevices(bool DirectSound, std::shared_ptr<ISoundBackend> backend = nullptr);
  // The entries with their lines, in list order.
  static std::vector<std::pair<std::string, TDeviceLine>> CaptureLines(ISoundBackend& backend);

 protected:
  void DoSetPosition(long long) override {}
  void StartDevice() override;
  void NextBuffer() override;
  void FinishDevice() override;
  void FillDeviceLines() override;
  bool IsPlaybackDevice() const override { return false; }

 private:
  void SelectInput();
  std::unique_ptr<ISoundMixer> fMixer;
};

// The worker stops before any part of a device is destroyed.
class TDXWaveCapture final : public TWaveCapture {
 public:
  using TWaveCapture::TWaveCapture;
  ~TDXWaveCapture() override { DoStop(); }
};

class TMMEWaveCapture final : public TWaveCapture {
 public:
  using TWaveCapture::TWaveCapture;
  ~TMMEWaveCapture() override { DoStop(); }
};

}  // namespace orb
