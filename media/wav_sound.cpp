#include "media/wav_sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "media/media_errors.h"
#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

TDeviceLine DefaultDeviceLine() { return TDeviceLine{}; }

// ---------------------------------------------------------------- worker

TWaveRunThread::~TWaveRunThread() {
  Terminate();
  WaitFor();
}

void TWaveRunThread::Start() {
  fThread = std::thread([this] { fWaveSyncDevice->Execute(*this); });
}

void TWaveRunThread::WaitFor() {
  if (fThread.joinable()) fThread.join();
}

// ---------------------------------------------------------------- base device

TWaveSyncDevice::TWaveSyncDevice(TWaveFile* WavFile, TSoundWindow Window, unsigned Device, TSoundDirection Direction,
                                 std::shared_ptr<ISoundBackend> Backend)
    : fWaveFile(WavFile),
      fWindow(std::move(Window)),
      fDevice(Device),
      fDirection(Direction),
      fBackend(Backend ? std::move(Backend) : SoundBackend()) {
  fWaitTime = CalcWaitTime(fWaveFile->PCMFormat().nAvgBytesPerSec, fWaveFile->BlockSize());
}

TWaveSyncDevice::~TWaveSyncDevice() { DoStop(); }

int TWaveSyncDevice::CalcWaitTime(long long byteRate, long long blockSize) {
  if (byteRate <= 2000) return 100;
  return static_cast<int>(std::max<long long>(100, blockSize / (byteRate / 2000)));
}

bool TWaveSyncDevice::Running() const { return RunThread && RunThread->Running(); }

long long TWaveSyncDevice::GetPosition() { return fWaveFile->PlayPosition(); }

long long TWaveSyncDevice::Position() {
  std::lock_guard lock(fFileLock);
  return GetPosition();
}

void TWaveSyncDevice::SetPosition(long long Value) {
  std::lock_guard lock(fFileLock);
  DoSetPosition(Value);
}

TDateTime TWaveSyncDevice::Time() {
  long long align = std::max<long long>(1, WavFormat().nBlockAlign);
  return fWaveFile->SampleToTime(Position() / align);
}

TDeviceLine TWaveSyncDevice::DeviceLine() const {
  if (fDevice < fDevicesLines.size()) return fDevicesLines[fDevice];
  return DefaultDeviceLine();
}

std::string TWaveSyncDevice::LastError() const {
  std::lock_guard lock(fErrorLock);
  return fLastError;
}

void TWaveSyncDevice::SetLastError(const std::string& text) {
  std::lock_guard lock(fErrorLock);
  fLastError = text;
}

void TWaveSyncDevice::DoStart() {
  if (RunThread) return;  // a worker that ended by itself stays until Stop
  SetLastError({});
  RunThread = std::make_unique<TWaveRunThread>(this);
  RunThread->SetPaused(false);
  RunThread->Start();
}

void TWaveSyncDevice::DoStop() {
  if (!RunThread) return;
  RunThread->Terminate();
  RunThread->WaitFor();
  RunThread.reset();
}

TPcmFormat TWaveSyncDevice::StreamFormat() const {
  const auto& f = fWaveFile->PCMFormat();
  return {f.nChannels, f.nSamplesPerSec, f.wBitsPerSample};
}

void TWaveSyncDevice::OpenDevice() {
  fStream = fBackend->OpenStream(fDirection, DeviceLine().DeviceName, StreamFormat(),
                                 static_cast<std::size_t>(fWaveFile->BlockSize()));
}

void TWaveSyncDevice::CloseDevice() { fStream.reset(); }

void TWaveSyncDevice::AllocBuffers() {
  auto size = static_cast<std::size_t>(std::max<long long>(0, fWaveFile->BlockSize()));
  if (size == 0) RaiseWaveError(WAVERR_INVALPARAM);
  fBuffers.assign(2, std::vector<std::uint8_t>(size, 0));
}

void TWaveSyncDevice::FreeBuffers() { fBuffers.clear(); }

void TWaveSyncDevice::StartDevice() { BuffIndex.ResetToMax(); }

void TWaveSyncDevice::NextBuffer() {
  BuffIndex.Next();
  if (fWaveFile->MemoryFile()) {
    std::lock_guard lock(fFileLock);
    fWaveFile->GoToDataPosition();
  }
}

void TWaveSyncDevice::WaitBuffer() {
  if (fStream->WaitBlock(fWaitTime.load(), RunThread->TerminatedFlag()) == TWaitResult::wrTimeout)
    throw ESoundError("превышено время ожидания данных");
}

void TWaveSyncDevice::Execute(TWaveRunThread& thread) {
  try {
    OpenDevice();
    AllocBuffers();
    thread.SetRunning(true);
    StartDevice();
    while (Position() < fDataSize && !thread.Terminated()) {
      if (thread.Paused()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      WaitBuffer();
      if (thread.Terminated()) break;
      NextBuffer();
    }
    FinishDevice();
  } catch (const std::exception& e) {
    SetLastError(e.what());
  } catch (...) {
    SetLastError(WaveErrorText(1));
  }
  CloseDevice();
  FreeBuffers();
  if (!thread.Terminated() && IsPlaybackDevice() && fWindow.Dispatcher && fWindow.Handler) {
    fWindow.Dispatcher->Post([h = fWindow.Handler] { h(WM_WAVE_END); });
  }
  thread.SetRunning(false);
}

// ---------------------------------------------------------------- playback

TWaveSound::TWaveSound(TWaveFile* WavFile, TSoundWindow Window, unsigned Device, TVolumeLaw Law,
                       std::shared_ptr<ISoundBackend> Backend)
    : TWaveSyncDevice(WavFile, std::move(Window), Device, TSoundDirection::sdPlayback, std::move(Backend)),
      fLaw(Law) {
  fDataSize = fWaveFile->MemoryFile() ? 0x7FFFFFFF : fWaveFile->DataSize();
  FillDeviceLines();
}

TWaveSound::~TWaveSound() { DoStop(); }

void TWaveSound::Play(bool Looping) {
  fLooping = Looping;
  Start();
}

void TWaveSound::SetVolume(int v) { fVolume = std::clamp(v, 0, 100); }

int TWaveSound::Volume() const {
  const int v = fVolume.load();
  if (!Running()) return v;
  if (fLaw == TVolumeLaw::vlDecibel) return static_cast<int>(RoundHalfEven(DecibelVolume(v) / 100.0 + 100));
  return static_cast<int>(RoundHalfEven(LinearVolume(v) * 100.0 / 65535));
}

int TWaveSound::DecibelVolume(int volume) {
  volume = std::clamp(volume, 0, 100);
  return -static_cast<int>(RoundHalfEven(std::log10(100.0 / std::max(volume, 1)) * 5000.0));
}

std::uint32_t TWaveSound::LinearVolume(int volume) {
  return static_cast<std::uint32_t>(RoundHalfEven(std::clamp(volume, 0, 100) * 65535.0 / 100.0));
}

double TWaveSound::Gain(TVolumeLaw law, int volume) {
  if (law == TVolumeLaw::vlDecibel) return std::pow(10.0, DecibelVolume(volume) / 2000.0);
  return LinearVolume(volume) / 65535.0;
}

void TWaveSound::ApplyGain(std::uint8_t* data, std::size_t bytes) const {
  const double g = Gain(fLaw, fVolume.load());
  if (g == 1.0) return;
  const auto& f = WavFormat();
  if (f.wBitsPerSample == 16) {
    std::size_t n = bytes / 2;
    for (std::size_t i = 0; i < n; ++i) {
      std::int16_t s;
      std::memcpy(&s, data + 2 * i, 2);
      long long v = std::clamp<long long>(RoundHalfEven(s * g), -32768, 32767);
      s = static_cast<std::int16_t>(v);
      std::memcpy(data + 2 * i, &s, 2);
    }
  } else if (f.wBitsPerSample == 8) {
    for (std::size_t i = 0; i < bytes; ++i) {
      long long v = std::clamp<long long>(RoundHalfEven((data[i] - 128) * g) + 128, 0, 255);
      data[i] = static_cast<std::uint8_t>(v);
    }
  }
  // Other sample widths play unchanged.
}

void TWaveSound::DoSetPosition(long long Value) {
  long long align = std::max<long long>(1, WavFormat().nBlockAlign);
  Value = std::max<long long>(0, Value);
  Value -= Value % align;
  fWaveFile->SetPosition(fWaveFile->DataPosition() + Value);
}

void TWaveSound::StartDevice() {
  TWaveSyncDevice::StartDevice();
  NextBuffer();
  NextBuffer();
  fStream->Start();
}

void TWaveSound::NextBuffer() {
  TWaveSyncDevice::NextBuffer();
  std::uint8_t* buf = Buffer(BuffIndex.Value());
  const auto block = static_cast<std::size_t>(fWaveFile->BlockSize());
  long long got = 0;
  {
    std::lock_guard lock(fFileLock);
    long long left = fWaveFile->DataPosition() + fWaveFile->DataSize() - fWaveFile->Position();
    long long want = std::clamp<long long>(left, 0, static_cast<long long>(block));
    if (want > 0) got = fWaveFile->Read(buf, static_cast<std::size_t>(want));
    if (got < 0) throw EWaveFileError("ошибка mmio, код ошибки 261");
  }
  if (got > 0) {
    // The part of the last buffer beyond the data is silence.
    std::memset(buf + got, WavFormat().wBitsPerSample == 8 ? 0x80 : 0, block - static_cast<std::size_t>(got));
    ApplyGain(buf, block);
    fStream->WriteBlock(buf, block);
  }
  ClearReleaseEvent();
  if (fLooping.load()) {
    std::lock_guard lock(fFileLock);
    if (GetPosition() >= fDataSize) fWaveFile->GoToDataPosition();
  }
}

void TWaveSound::FinishDevice() {
  // Played to the end, the queued sound is played out; stopped, it is dropped.
  fStream->Finish(!StopRequested());
}

void TWaveSound::FillDeviceLines() {
  fDevicesLines.clear();
  auto devices = fBackend->Devices(TSoundDirection::sdPlayback);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    TDeviceLine l = DefaultDeviceLine();
    l.DeviceID = static_cast<unsigned>(i);
    l.DeviceName = devices[i].Id;
    fDevicesLines.push_back(std::move(l));
  }
}

std::string TWaveSound::GetWaveOutDevices(bool, std::shared_ptr<ISoundBackend> backend) {
  if (!backend) backend = SoundBackend();
  std::vector<std::string> names;
  for (auto& d : backend->Devices(TSoundDirection::sdPlayback)) names.push_back(d.Name);
  return ComposeDelimitedText(names, ',', '"', false);
}

TDXWaveSound::TDXWaveSound(TWaveFile* WavFile, TSoundWindow Window, unsigned Device,
                           std::shared_ptr<ISoundBackend> Backend)
    : TWaveSound(WavFile, std::move(Window), Device, TVolumeLaw::vlDecibel, std::move(Backend)) {}

TMMEWaveSound::TMMEWaveSound(TWaveFile* WavFile, TSoundWindow Window, unsigned Device,
                             std::shared_ptr<ISoundBackend> Backend)
    : TWaveSound(WavFile, std::move(Window), Device, TVolumeLaw::vlLinear, std::move(Backend)) {}

// ---------------------------------------------------------------- capture

TWaveCapture::TWaveCapture(TWaveFile* WavFile, TSoundWindow Window, unsigned Device,
                           std::shared_ptr<ISoundBackend> Backend)
    : TWaveSyncDevice(WavFile, std::move(Window), Device, TSoundDirection::sdCapture, std::move(Backend)) {
  fDataSize = 0x7FFFFFFF;
  FillDeviceLines();
  fMixer = fBackend->OpenMixer(DeviceLine().DeviceName);
  SelectInput();
}

TWaveCapture::~TWaveCapture() { DoStop(); }

std::vector<std::pair<std::string, TDeviceLine>> TWaveCapture::CaptureLines(ISoundBackend& backend) {
  std::vector<std::pair<std::string, TDeviceLine>> out;
  auto devices = backend.Devices(TSoundDirection::sdCapture);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    TDeviceLine base = DefaultDeviceLine();
    base.DeviceID = static_cast<unsigned>(i);
    base.DeviceName = devices[i].Id;
    std::unique_ptr<ISoundMixer> mixer;
    try {
      mixer = backend.OpenMixer(devices[i].Id);
    } catch (...) {
    }
    std::vector<TMixerInput> inputs;
    bool selector = false;
    if (mixer) {
      selector = mixer->HasSelector();
      inputs = mixer->Inputs();
    }
    if (!selector || inputs.empty()) {
      // One input and no selection control.
      TDeviceLine l = base;
      l.MuxInputs = 1;
      l.MuxInput = 0;
      l.LineID = 0;
      if (!inputs.empty() && inputs[0].HasVolume) {
        l.VolumeChange = true;
        l.VolumeControlID = 0;
      }
      out.emplace_back(devices[i].Name, l);
      continue;
    }
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      TDeviceLine l = base;
      l.MuxInputs = static_cast<unsigned>(inputs.size());
      l.MuxInput = static_cast<unsigned>(j);
      l.LineID = static_cast<unsigned>(j);
      l.MuxControlID = 0;
      if (inputs[j].HasVolume) {
        l.VolumeChange = true;
        l.VolumeControlID = static_cast<unsigned>(j);
      }
      std::string name = inputs.size() == 1 ? devices[i].Name
                                            : FormatPoint("%s: %s", {devices[i].Name, inputs[j].Name});
      out.emplace_back(std::move(name), l);
    }
  }
  return out;
}

std::string TWaveCapture::GetWaveInDevices(bool, std::shared_ptr<ISoundBackend> backend) {
  if (!backend) backend = SoundBackend();
  std::vector<std::string> names;
  for (auto& e : CaptureLines(*backend)) names.push_back(e.first);
  return ComposeDelimitedText(names, ',', '"', false);
}

void TWaveCapture::FillDeviceLines() {
  fDevicesLines.clear();
  for (auto& e : CaptureLines(*fBackend)) fDevicesLines.push_back(std::move(e.second));
}

void TWaveCapture::SelectInput() {
  TDeviceLine l = DeviceLine();
  if (!fMixer || l.MuxInputs == 0 || l.MuxControlID == 0xFFFFFFFF) return;
  try {
    fMixer->SelectInput(l.MuxInput);
  } catch (...) {
  }
}

int TWaveCapture::InputLevel() const {
  TDeviceLine l = DeviceLine();
  if (!fMixer || !l.VolumeChange) return 0;
  try {
    return static_cast<int>(RoundHalfEven(fMixer->Volume(l.VolumeControlID) * 100.0 / 65535.0));
  } catch (...) {
    return 0;
  }
}

void TWaveCapture::SetInputLevel(int v) {
  TDeviceLine l = DeviceLine();
  if (!fMixer || !l.VolumeChange) return;
  v = std::clamp(v, 0, 100);
  try {
    fMixer->SetVolume(l.VolumeControlID, static_cast<unsigned>(RoundHalfEven(v / 100.0 * 65535.0)));
  } catch (...) {
  }
}

void TWaveCapture::StartDevice() {
  TWaveSyncDevice::StartDevice();
  fStream->Start();
}

void TWaveCapture::NextBuffer() {
  TWaveSyncDevice::NextBuffer();
  std::uint8_t* buf = Buffer(BuffIndex.Value());
  const auto block = static_cast<std::size_t>(fWaveFile->BlockSize());
  fStream->ReadBlock(buf, block);
  std::lock_guard lock(fFileLock);
  if (fWaveFile->Write(buf, block) != static_cast<long long>(block))
    throw EWaveFileError("ошибка mmio, код ошибки 262");
}

void TWaveCapture::FinishDevice() {
  // What was captured of the buffer being filled is kept too.
  const auto block = static_cast<std::size_t>(fWaveFile->BlockSize());
  std::uint8_t* buf = Buffer(1);
  for (int i = 0; i < 2; ++i) {
    std::size_t n = fStream->ReadPending(buf, block);
    if (n == 0) break;
    std::lock_guard lock(fFileLock);
    fWaveFile->Write(buf, n);
  }
  fStream->Finish(false);
}

}  // namespace orb
