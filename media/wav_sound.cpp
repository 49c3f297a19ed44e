/*
 * Moves sound between a wave file and a backend stream on a worker thread, for playback and for
 * capture. DoStart creates the worker, whose Execute opens the stream, allocates two buffers,
 * alternates WaitBuffer and NextBuffer until the data ends or a stop is asked for, then finishes
 * and frees them. Playback reads a block, applies volume and pan and queues it; capture takes a
 * block from the stream and writes it to the file. fFileLock guards the file position, which the
 * worker and callers share. Stopping sets the terminate flag, joins the thread and then drops the
 * worker object.
 */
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
  fThread = std::thread([this] { WaveDevice()->Execute(*this); });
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

// Twice the playing time of a block in ms, at least 100. A 16000-byte block at 16000 bytes per
// second gives 16000 / 8 = 2000 for one second of sound. The first test also keeps the divisor
// from being 0, as byteRate / 2000 is for smaller rates.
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
  // RunThread must be set before the thread starts, because WaitBuffer reaches the terminate flag
  // through it from the worker.
  RunThread = std::make_unique<TWaveRunThread>(this);
  RunThread->SetPaused(false);
  RunThread->Start();
}

void TWaveSyncDevice::DoStop() {
  if (!RunThread) return;
  // The worker uses RunThread while Execute runs, so the join has to come before the reset. Called
  // on the worker itself, this would make the thread wait for itself.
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
  // Rewinding at each step makes the data start of a memory file the place of every block:
  // playback rereads it and capture overwrites it.
  if (fWaveFile->MemoryFile()) {
    std::lock_guard lock(fFileLock);
    fWaveFile->GoToDataPosition();
  }
}

void TWaveSyncDevice::WaitBuffer() {
  if (fStream->WaitBlock(fWaitTime.load(), RunThread->TerminatedFlag()) == TWaitResult::wrTimeout)
    throw ESoundError("превышено время ожидания данных");
}

// Everything from opening to closing the stream runs on the worker. Exceptions are kept as text
// for LastError, since one that left the thread function would end the program; they also skip
// FinishDevice, while CloseDevice and FreeBuffers still run.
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
  // Sent when playback ends without a stop, which includes an end by error. The handler is copied
  // into the posted call, so that call does not depend on the device still existing.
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
  // A memory file is rewound at every block and so has no end; the large limit keeps Execute's
  // loop going until a stop.
  fDataSize = fWaveFile->MemoryFile() ? 0x7FFFFFFF : fWaveFile->DataSize();
  FillDeviceLines();
}

// Stops here and not just in the base destructor: the worker calls overrides such as FinishDevice,
// which need the TWaveSound part to be alive.
TWaveSound::~TWaveSound() { DoStop(); }

void TWaveSound::Play(bool Looping) {
  fLooping = Looping;
  Start();
}

void TWaveSound::SetVolume(int v) { fVolume = std::clamp(v, 0, 100); }
void TWaveSound::SetPan(int v) { fPan = std::clamp(v, -100, 100); }

int TWaveSound::Volume() const {
  const int v = fVolume.load();
  if (!Running()) return v;
  // While playing, the value goes through the device scale and comes back changed: 50 becomes
  // -1505 hundredths of a dB, and -15.05 + 100 rounds to 85. Stopped, it reads 50.
  if (fLaw == TVolumeLaw::vlDecibel) return static_cast<int>(RoundHalfEven(DecibelVolume(v) / 100.0 + 100));
  const std::uint32_t w = LinearVolumeWord(v, fPan.load());
  const std::uint32_t left = w & 0xFFFF, right = w >> 16;
  return static_cast<int>(RoundHalfEven(std::max(left, right) * 100.0 / 65535));
}

int TWaveSound::Pan() const {
  const int p = fPan.load();
  if (!Running() || fLaw == TVolumeLaw::vlDecibel) return p;  // the decibel law reads its pan back as set
  const std::uint32_t w = LinearVolumeWord(fVolume.load(), p);
  const std::uint32_t left = w & 0xFFFF, right = w >> 16;
  const int sign = right > left ? 1 : right < left ? -1 : 0;
  // Measured from full scale, so the volume counts too: at volume 50 and pan 50 the left side is
  // 16384, and (65535 - 16384) × 100 / 65535 reads as 75. At volume 100 the same pan reads as 50.
  return sign * static_cast<int>(RoundHalfEven((65535 - std::min(left, right)) * 100.0 / 65535));
}

void TWaveSound::ReopenWhilePlaying() {
  if (!Running()) return;
  Stop();
  Start();
}

int TWaveSound::DecibelVolume(int volume) {
  volume = std::clamp(volume, 0, 100);
  // Hundredths of a dB, from 0 at volume 100 to -10000 at volume 1. Volume 0 is treated as 1,
  // which avoids dividing by zero.
  return -static_cast<int>(RoundHalfEven(std::log10(100.0 / std::max(volume, 1)) * 5000.0));
}

// Puts the left level in the low 16 bits and the right in the high; pan lowers the side it turns
// away from. Volume 100 and pan 25 give left 49151 and right 65535.
std::uint32_t TWaveSound::LinearVolumeWord(int volume, int pan) {
  volume = std::clamp(volume, 0, 100);
  pan = std::clamp(pan, -100, 100);
  double v = static_cast<double>(RoundHalfEven(volume * 65535.0 / 100.0));
  auto left = static_cast<std::uint32_t>(pan > 0 ? RoundHalfEven(v * (1.0 - pan / 100.0)) : v);
  auto right = static_cast<std::uint32_t>(pan < 0 ? RoundHalfEven(v * (1.0 + pan / 100.0)) : v);
  return (left & 0xFFFF) | (right << 16);
}

void TWaveSound::ChannelGains(TVolumeLaw law, int volume, int pan, double& left, double& right) {
  if (law == TVolumeLaw::vlDecibel) {
    // Hundredths of a dB to an amplitude factor: divide by 100, then by 20. Volume 50 gives 10 to
    // the power -0.7525, about 0.177.
    double g = std::pow(10.0, DecibelVolume(volume) / 2000.0);
    pan = std::clamp(pan, -100, 100);
    // Pan × 100 hundredths of a dB taken off the other side.
    double side = std::pow(10.0, -std::abs(pan) * 100 / 2000.0);
    left = g * (pan > 0 ? side : 1.0);
    right = g * (pan < 0 ? side : 1.0);
  } else {
    std::uint32_t w = LinearVolumeWord(volume, pan);
    left = (w & 0xFFFF) / 65535.0;
    right = (w >> 16) / 65535.0;
  }
}

void TWaveSound::ApplyGain(std::uint8_t* data, std::size_t bytes) const {
  double gl = 1, gr = 1;
  ChannelGains(fLaw, fVolume.load(), fPan.load(), gl, gr);
  const auto& f = WavFormat();
  if (f.nChannels < 2) gr = gl;  // pan needs two channels
  if (gl == 1.0 && gr == 1.0) return;
  const unsigned ch = std::max<unsigned>(1, f.nChannels);
  if (f.wBitsPerSample == 16) {
    std::size_t n = bytes / 2;
    for (std::size_t i = 0; i < n; ++i) {
      std::int16_t s;
      std::memcpy(&s, data + 2 * i, 2);
      // Channel 0 gets the left gain and the others the right one, also with more than two
      // channels.
      double g = (i % ch == 0) ? gl : gr;
      long long v = std::clamp<long long>(RoundHalfEven(s * g), -32768, 32767);
      s = static_cast<std::int16_t>(v);
      std::memcpy(data + 2 * i, &s, 2);
    }
  } else if (f.wBitsPerSample == 8) {
    for (std::size_t i = 0; i < bytes; ++i) {
      double g = (i % ch == 0) ? gl : gr;
      // 8-bit samples are unsigned around 128, so the middle is taken off before scaling: 228 at
      // gain 0.5 becomes 50 + 128 = 178. Silence at 128 stays 128.
      long long v = std::clamp<long long>(RoundHalfEven((data[i] - 128) * g) + 128, 0, 255);
      data[i] = static_cast<std::uint8_t>(v);
    }
  }
  // Other sample widths play unchanged.
}

void TWaveSound::DoSetPosition(long long Value) {
  long long align = std::max<long long>(1, WavFormat().nBlockAlign);
  Value = std::max<long long>(0, Value);
  // Down to a frame start, or later reads would split samples: 1003 with 4-byte frames becomes
  // 1000. A value past the data is not cut here; PlayPosition limits what is reported.
  Value -= Value % align;
  fWaveFile->SetPosition(fWaveFile->DataPosition() + Value);
}

void TWaveSound::StartDevice() {
  TWaveSyncDevice::StartDevice();
  // Both buffers are queued before the stream starts, so one can be refilled while the other
  // plays.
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
    // Counts to the end of the data chunk, which keeps cue and LIST chunks behind it from being
    // played as sound. With 500 bytes left and a block of 1600, 500 are read and 1100 filled with
    // silence.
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
    // Rewinds before Execute looks at the position again, which would otherwise end the loop.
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

void TDXWaveSound::SetFrequency(int v) {
  if (v != 0) v = std::clamp(v, 100, 200000);
  const bool changed = fFrequency.exchange(v) != v;
  long long rate = v != 0 ? v : WavFormat().nAvgBytesPerSec;
  fWaitTime = CalcWaitTime(rate, fWaveFile->BlockSize());
  if (changed) ReopenWhilePlaying();
}

int TDXWaveSound::Frequency() const {
  if (!Running()) return fFrequency.load();
  return static_cast<int>(StreamFormat().SampleRate);
}

TPcmFormat TDXWaveSound::StreamFormat() const {
  TPcmFormat f = TWaveSound::StreamFormat();
  if (int q = fFrequency.load(); q != 0) f.SampleRate = static_cast<std::uint32_t>(q);
  return f;
}

TMMEWaveSound::TMMEWaveSound(TWaveFile* WavFile, TSoundWindow Window, unsigned Device,
                             std::shared_ptr<ISoundBackend> Backend)
    : TWaveSound(WavFile, std::move(Window), Device, TVolumeLaw::vlLinear, std::move(Backend)) {}

double TMMEWaveSound::PlaybackRate() const {
  if (!Running()) return 0;
  const std::uint32_t w = fRateWord.load();
  return (w >> 16) + (w & 0xFFFF) / 65535.0;
}

// The integer part in the high 16 bits, the fraction times 65535 in the low.
void TMMEWaveSound::SetRateWord(double v) {
  v = std::clamp(v, 0.0, 65535.0);
  const double whole = std::floor(v);
  // 1.5 gives whole 1 and fraction 32767.5, rounded to the even 32768, so the word is 0x18000.
  const auto fraction = static_cast<std::uint32_t>(std::min<long long>(RoundHalfEven((v - whole) * 65535), 0xFFFF));
  const std::uint32_t w = (static_cast<std::uint32_t>(whole) << 16) + fraction;
  if (fRateWord.exchange(w) != w) ReopenWhilePlaying();
}

void TMMEWaveSound::SetPlaybackRate(double v) {
  // Ignored while stopped, whereas SetPitch stores the rate at any time; both set the same word,
  // so the later call wins.
  if (Running()) SetRateWord(v);
}

void TMMEWaveSound::SetPitch(double v) { SetRateWord(v); }

TPcmFormat TMMEWaveSound::StreamFormat() const {
  TPcmFormat f = TWaveSound::StreamFormat();
  const std::uint32_t w = fRateWord.load();
  // 0x10000 is a rate of 1, and 0 also leaves the file's rate. The word 0x18000 turns 8000 Hz into
  // 8000 × 1.5 = 12000.
  if (w != 0x10000 && w != 0) {
    const double rate = f.SampleRate * (w / 65536.0);
    f.SampleRate = static_cast<std::uint32_t>(std::clamp<long long>(RoundHalfEven(rate), 100, 200000));
  }
  return f;
}

// ---------------------------------------------------------------- capture

TWaveCapture::TWaveCapture(TWaveFile* WavFile, TSoundWindow Window, unsigned Device,
                           std::shared_ptr<ISoundBackend> Backend)
    : TWaveSyncDevice(WavFile, std::move(Window), Device, TSoundDirection::sdCapture, std::move(Backend)) {
  // Capture has no data end of its own; without an error the loop runs until a stop or until the
  // position reaches 2147483647 bytes.
  fDataSize = 0x7FFFFFFF;
  FillDeviceLines();
  fMixer = fBackend->OpenMixer(DeviceLine().DeviceName);
  SelectInput();
}

TWaveCapture::~TWaveCapture() { DoStop(); }

// Gives one line per selectable input, or one for a device without a selector. A device with 3
// selectable inputs and one without a selector give 4 lines, so the Device index counts lines and
// can differ from DeviceID. The name list and the device list both come from here and so agree in
// order.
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
    // Level 50 becomes 32767.5, rounded to the even 32768, which InputLevel turns back into 50.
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
  // The stream is read before the lock is taken, so Position is not held up by the device. A short
  // write, as on a full disk, ends the recording with an error.
  fStream->ReadBlock(buf, block);
  std::lock_guard lock(fFileLock);
  if (fWaveFile->Write(buf, block) != static_cast<long long>(block))
    throw EWaveFileError("ошибка mmio, код ошибки 262");
}

void TWaveCapture::FinishDevice() {
  // What was captured of the buffer being filled is kept too.
  const auto block = static_cast<std::size_t>(fWaveFile->BlockSize());
  // The earlier contents of buffer 1 were already written by NextBuffer, so it can be reused here.
  // The pending sound has to be fetched before Finish, and at most two blocks are taken.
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
