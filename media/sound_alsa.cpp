// The ALSA back end. Device lists come from the sound cards (each card's
// "sysdefault" PCM, so that devices can be shared); the default device is
// ALSA's "default". A PCM that is not timed by hardware (ALSA's file and null
// plugins) is paced by the clock, so that it moves sound no faster than a
// sound card would.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "media/media_errors.h"
#include "media/sound_backend.h"
#include "platform/format.h"

namespace orb {

namespace {

// ALSA's default handler prints to stderr. Errors still reach this code through the return values
// of the calls.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void InitAlsa() {
  // The handler is global to the process, so it is set a single time even when several threads
  // open devices at once.
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsa); });
}

// Turns a negative ALSA result into a wave error code. EINVAL is ambiguous: with format set it
// came from asking for a sample format, rate or channel count and becomes WAVERR_BADFORMAT,
// otherwise WAVERR_INVALPARAM.
int WaveCodeOf(int err, bool format = false) {
  switch (-err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return WAVERR_BADDEVICEID;
    case EBUSY:
      return WAVERR_ALLOCATED;
    case EBADFD:
      return WAVERR_INVALHANDLE;
    case ENOMEM:
      return WAVERR_NOMEM;
    case ENOSYS:
    case EOPNOTSUPP:
      return WAVERR_NOTSUPPORTED;
    case EINVAL:
      return format ? WAVERR_BADFORMAT : WAVERR_INVALPARAM;
    default:
      return 1;  // "неизвестная ошибка"
  }
}

[[noreturn]] void Fail(int err, bool format = false) { RaiseWaveError(WaveCodeOf(err, format)); }

snd_pcm_format_t AlsaFormat(std::uint16_t bits) {
  switch (bits) {
    case 8:
      return SND_PCM_FORMAT_U8;  // 8-bit WAVE samples are unsigned
    case 16:
      return SND_PCM_FORMAT_S16_LE;
    case 24:
      // WAVE packs 24-bit samples into three bytes. ALSA's plain S24_LE takes four bytes a sample
      // and would misread the data.
      return SND_PCM_FORMAT_S24_3LE;
    case 32:
      return SND_PCM_FORMAT_S32_LE;
    default:
      return SND_PCM_FORMAT_UNKNOWN;
  }
}

using Clock = std::chrono::steady_clock;

// One open PCM that moves sound in blocks of a fixed size. WaitBlock tells when a whole block can
// move, and WriteBlock or ReadBlock then moves it. frames_ counts what has been moved, and for a
// paced PCM it is compared with the time since Start to decide how much may move next.
class AlsaStream final : public IPcmStream {
 public:
  AlsaStream(TSoundDirection dir, const std::string& id, const TPcmFormat& fmt, std::size_t blockBytes)
      : dir_(dir), frameBytes_(fmt.FrameBytes()), rate_(fmt.SampleRate) {
    // Checked before anything is opened, because frameBytes_ and rate_ are used as divisors and a
    // block must hold at least one frame.
    if (frameBytes_ == 0 || rate_ == 0 || blockBytes < frameBytes_) RaiseWaveError(WAVERR_BADFORMAT);
    blockFrames_ = static_cast<snd_pcm_uframes_t>(blockBytes / frameBytes_);
    InitAlsa();
    // Mode 0 opens the PCM blocking, so a transfer that finds too little room or data waits
    // instead of failing.
    int err = snd_pcm_open(&pcm_, id.empty() ? "default" : id.c_str(),
                           dir == TSoundDirection::sdPlayback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, 0);
    if (err < 0) {
      pcm_ = nullptr;
      Fail(err);
    }
    // The destructor does not run for an object whose constructor throws, so the handle has to be
    // closed here.
    try {
      Configure(fmt);
    } catch (...) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      throw;
    }
    auto type = snd_pcm_type(pcm_);
    paced_ = type == SND_PCM_TYPE_FILE || type == SND_PCM_TYPE_NULL;
  }
  ~AlsaStream() override {
    if (pcm_) snd_pcm_close(pcm_);
  }

  // Waits in slices of at most 20 ms so that a cancel is noticed soon. Readiness is tested before
  // the deadline, so a timeout of 0 still reports a block that is ready.
  TWaitResult WaitBlock(int timeoutMs, const std::atomic<bool>& cancel) override {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (cancel.load()) return TWaitResult::wrCancelled;
      snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
      if (avail < 0) {
        // Returns when the stream could be brought back, and the state is then read afresh. Other
        // errors leave the loop as an exception.
        Recover(static_cast<int>(avail));
        continue;
      }
      long long need = static_cast<long long>(blockFrames_);
      long long clockAvail = ClockAvail();
      if (avail >= need && clockAvail >= need) return TWaitResult::wrReady;
      auto now = Clock::now();
      if (now >= deadline) return TWaitResult::wrTimeout;
      // The 1 makes up for the cut-off fraction: 7.6 ms left gives a slice of 8, and 0.4 ms gives
      // 1 instead of a busy loop with 0.
      int slice = static_cast<int>(std::min<long long>(
          20, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1));
      if (avail < need && !paced_) {
        // The result is not needed: the next round asks for the available frames again and meets
        // any error there.
        snd_pcm_wait(pcm_, slice);
      } else {
        // The clock is what is missing: sleep until it has run far enough.
        long long lackMs = (need - std::min(clockAvail, need)) * 1000 / rate_ + 1;
        // With 1600 frames needed, 800 allowed and 8000 Hz, lackMs is 800 * 1000 / 8000 + 1 = 101,
        // so this sleep is cut to the slice.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(slice, lackMs)));
      }
    }
  }

  void Start() override {
    // Playback may already be running because its buffer filled up, and snd_pcm_start fails on a
    // PCM that is not in the prepared state.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
      int err = snd_pcm_start(pcm_);
      if (err < 0) Fail(err);
    }
    started_ = true;
    t0_ = Clock::now();
  }

  void WriteBlock(const std::uint8_t* data, std::size_t bytes) override { WholeBlock(data, bytes, snd_pcm_writei); }

  void ReadBlock(std::uint8_t* data, std::size_t bytes) override { WholeBlock(data, bytes, snd_pcm_readi); }

  // Takes what the device holds right now, even less than a block, and returns the bytes read.
  // Asking for no more than is available keeps the blocking PCM from waiting. Errors give 0 here
  // instead of an exception.
  std::size_t ReadPending(std::uint8_t* data, std::size_t maxBytes) override {
    snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
    if (avail <= 0) return 0;
    long long n = std::min<long long>({static_cast<long long>(avail), ClockAvail(),
                                       static_cast<long long>(maxBytes / frameBytes_)});
    // ClockAvail can be negative, and maxBytes smaller than one frame gives 0 frames.
    if (n <= 0) return 0;
    snd_pcm_sframes_t r = snd_pcm_readi(pcm_, data, static_cast<snd_pcm_uframes_t>(n));
    if (r <= 0) return 0;
    frames_ += r;
    return static_cast<std::size_t>(r) * frameBytes_;
  }

  void Finish(bool drain) override {
    if (dir_ == TSoundDirection::sdPlayback && drain) {
      // A clip shorter than the device buffer never reaches the start threshold set in Configure.
      // Its frames may still be queued in a stream that has not started, so it is started before
      // the drain waits for them.
      if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && frames_ > 0) snd_pcm_start(pcm_);
      snd_pcm_drain(pcm_);
    } else {
      // Discards what is queued. Capture ends this way whatever drain says.
      snd_pcm_drop(pcm_);
    }
  }

 private:
  // Narrows the hardware settings step by step, installs them, then sets the software ones, which
  // depend on the buffer size obtained. Format, channels and rate must match exactly, or sound
  // would play wrongly. Period and buffer sizes are mere wishes, so their results are not checked.
  void Configure(const TPcmFormat& fmt) {
    snd_pcm_format_t f = AlsaFormat(fmt.BitsPerSample);
    if (f == SND_PCM_FORMAT_UNKNOWN) RaiseWaveError(WAVERR_BADFORMAT);
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm_, hw);
    if (err < 0) Fail(err);
    if ((err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) Fail(err, true);
    if ((err = snd_pcm_hw_params_set_format(pcm_, hw, f)) < 0) Fail(err, true);
    if ((err = snd_pcm_hw_params_set_channels(pcm_, hw, fmt.Channels)) < 0) Fail(err, true);
    unsigned rate = fmt.SampleRate;
    if ((err = snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0)) < 0) Fail(err, true);
    snd_pcm_uframes_t period = blockFrames_;
    int dirArg = 0;
    snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, &dirArg);
    // Two blocks let one play while the next is filled: blocks of 1600 frames ask for a buffer of
    // 3200, or 400 ms at 8000 Hz.
    snd_pcm_uframes_t buffer = blockFrames_ * 2;
    snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
    if ((err = snd_pcm_hw_params(pcm_, hw)) < 0) Fail(err, true);
    // The device may have settled on another size than asked for. The start threshold and the
    // pacing need the real one.
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    bufferFrames_ = std::max<snd_pcm_uframes_t>(buffer, blockFrames_);

    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    if ((err = snd_pcm_sw_params_current(pcm_, sw)) < 0) Fail(err);
    // Makes snd_pcm_wait in WaitBlock wake for a whole block and not for every few frames.
    snd_pcm_sw_params_set_avail_min(pcm_, sw, blockFrames_);
    // Playback starts by itself once its buffer is full, else at Start.
    if (dir_ == TSoundDirection::sdPlayback) snd_pcm_sw_params_set_start_threshold(pcm_, sw, bufferFrames_);
    if ((err = snd_pcm_sw_params(pcm_, sw)) < 0) Fail(err);
    if ((err = snd_pcm_prepare(pcm_)) < 0) Fail(err);
  }

  // Frames the clock allows to move now (no limit for hardware-timed PCMs).
  long long ClockAvail() const {
    // Larger than any block or buffer, so the device's own count decides alone.
    if (!paced_) return 1LL << 60;
    long long elapsed = 0;
    // Before Start the elapsed time stays 0: playback can fill its buffer in advance, while
    // capture has nothing to give.
    if (started_)
      elapsed = static_cast<long long>(std::chrono::duration<double>(Clock::now() - t0_).count() * rate_);
    if (dir_ == TSoundDirection::sdPlayback) {
      // With a buffer of 3200 frames, 4800 written and 2400 elapsed, 2400 are still queued and 800
      // may be written. The lower limit of 0 keeps a clock that has overtaken the data from
      // promising more room than the buffer has.
      long long queued = std::max(0LL, frames_ - elapsed);
      return static_cast<long long>(bufferFrames_) - queued;
    }
    // What a card would have recorded by now, less what was already read: half a second at 8000 Hz
    // with 3200 frames read leaves 800.
    return elapsed - frames_;
  }

  // Moves a whole block through the device (Io: snd_pcm_writei or
  // snd_pcm_readi) in as many transfers as it takes, recovering from under-
  // and overruns on the way.
  template <class TByte, class TIo>
  void WholeBlock(TByte* data, std::size_t bytes, TIo Io) {
    snd_pcm_uframes_t frames = bytes / frameBytes_, done = 0;
    while (done < frames) {
      snd_pcm_sframes_t n = Io(pcm_, data + done * frameBytes_, frames - done);
      if (n < 0) {
        // done is unchanged, so after a recovery the same frames are tried again and none is
        // skipped.
        Recover(static_cast<int>(n));
        continue;
      }
      done += static_cast<snd_pcm_uframes_t>(n);
    }
    frames_ += static_cast<long long>(frames);
  }

  // Handles an under- or overrun, a suspend and an interrupted call; any other error is raised. A
  // recovered capture must be started by hand, whereas playback starts again through its threshold
  // as blocks are written.
  void Recover(int err) {
    if (err == -EPIPE || err == -ESTRPIPE || err == -EINTR) {
      if (snd_pcm_recover(pcm_, err, 1) < 0) Fail(err);
      if (dir_ == TSoundDirection::sdCapture) snd_pcm_start(pcm_);
      return;
    }
    Fail(err);
  }

  TSoundDirection dir_;
  snd_pcm_t* pcm_ = nullptr;
  std::size_t frameBytes_;
  unsigned rate_;
  snd_pcm_uframes_t blockFrames_ = 0;
  snd_pcm_uframes_t bufferFrames_ = 0;
  bool paced_ = false;
  bool started_ = false;
  // Set by Start from the steady clock, so changes of the system time do not disturb the pacing.
  Clock::time_point t0_;
  long long frames_ = 0;
};

// The capture side of a card's simple mixer. The enumerated capture element
// ("Capture Source", "Input Source", …) is the input selector; an input's
// volume is the capture volume of the element named like the input, else the
// card's general capture volume.
class AlsaMixer final : public ISoundMixer {
 public:
  // Takes over the loaded mixer and closes it in the destructor. The element pointers kept here
  // belong to that mixer and are valid as long as it is open.
  explicit AlsaMixer(snd_mixer_t* m) : mixer_(m) {
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(m); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e)) continue;
      if (!selector_ && snd_mixer_selem_is_enum_capture(e)) selector_ = e;
      if (snd_mixer_selem_has_capture_volume(e)) {
        volumes_.push_back(e);
        std::string name = snd_mixer_selem_get_name(e);
        // The first element with a capture volume serves as the general one until an element named
        // "Capture" turns up.
        if (!general_ || name == "Capture") general_ = e;
      }
    }
    if (selector_) {
      int n = snd_mixer_selem_get_enum_items(selector_);
      for (int i = 0; i < n; ++i) {
        char buf[128] = {};
        // Stops at the first unreadable name instead of skipping it: an input's index in inputs_
        // must equal its item number, which SelectInput passes to ALSA. The size given leaves a
        // byte for the closing zero.
        if (snd_mixer_selem_get_enum_item_name(selector_, static_cast<unsigned>(i), sizeof buf - 1, buf) < 0) break;
        inputs_.push_back({buf, VolumeElem(buf) != nullptr});
      }
    }
    // Without readable input names the card is shown as a single input, and clearing selector_
    // makes ElemOf go straight to the general volume.
    if (inputs_.empty()) {
      selector_ = nullptr;
      inputs_.push_back({"", general_ != nullptr});
    }
  }
  ~AlsaMixer() override { snd_mixer_close(mixer_); }

  bool HasSelector() const override { return selector_ != nullptr; }
  std::vector<TMixerInput> Inputs() const override { return inputs_; }
  void SelectInput(unsigned input) override {
    if (selector_ && input < inputs_.size()) snd_mixer_selem_set_enum_item(selector_, SND_MIXER_SCHN_MONO, input);
  }
  // Maps the element's own range to 0 … 65535: in a range of 0 … 31, step 16 gives 33825. The left
  // channel speaks for all of them. An input without a usable range gives 0, which also avoids
  // dividing by zero.
  unsigned Volume(unsigned input) const override {
    snd_mixer_elem_t* e = ElemOf(input);
    long mn = 0, mx = 0, v = 0;
    if (!e || snd_mixer_selem_get_capture_volume_range(e, &mn, &mx) < 0 || mx <= mn ||
        snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0)
      return 0;
    return static_cast<unsigned>(RoundHalfEven(static_cast<double>(v - mn) * 65535.0 / static_cast<double>(mx - mn)));
  }
  void SetVolume(unsigned input, unsigned value) override {
    snd_mixer_elem_t* e = ElemOf(input);
    long mn = 0, mx = 0;
    if (!e || snd_mixer_selem_get_capture_volume_range(e, &mn, &mx) < 0 || mx <= mn) return;
    // The inverse of Volume, with larger values cut to 65535: 33825 in a range of 0 … 31 gives
    // step 16 again.
    long v = mn + static_cast<long>(RoundHalfEven(static_cast<double>(std::min(value, 65535u)) * (mx - mn) / 65535.0));
    snd_mixer_selem_set_capture_volume_all(e, v);
  }

 private:
  snd_mixer_elem_t* VolumeElem(const std::string& name) const {
    for (auto* e : volumes_)
      if (name == snd_mixer_selem_get_name(e)) return e;
    return nullptr;
  }
  // The volume element named like the input comes first, then the general one. Null when the index
  // is out of range or the card has no capture volume.
  snd_mixer_elem_t* ElemOf(unsigned input) const {
    if (input >= inputs_.size()) return nullptr;
    if (selector_)
      if (auto* e = VolumeElem(inputs_[input].Name)) return e;
    return general_;
  }

  snd_mixer_t* mixer_;
  snd_mixer_elem_t* selector_ = nullptr;
  snd_mixer_elem_t* general_ = nullptr;
  std::vector<snd_mixer_elem_t*> volumes_;
  std::vector<TMixerInput> inputs_;
};

class AlsaBackend final : public ISoundBackend {
 public:
  std::vector<TSoundDeviceInfo> Devices(TSoundDirection dir) override {
    InitAlsa();
    std::vector<TSoundDeviceInfo> out;
    // snd_card_next takes -1 as "before the first card" and sets -1 again after the last one,
    // which ends the loop.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
      snd_ctl_t* ctl = nullptr;
      std::string hw = "hw:" + std::to_string(card);
      // A card that cannot be opened is left out, and the others are still listed.
      if (snd_ctl_open(&ctl, hw.c_str(), 0) < 0) continue;
      snd_ctl_card_info_t* info;
      snd_ctl_card_info_alloca(&info);
      bool has = false;
      if (snd_ctl_card_info(ctl, info) == 0) {
        snd_pcm_info_t* pinfo;
        snd_pcm_info_alloca(&pinfo);
        int dev = -1;
        // One PCM device that supports the wanted direction is enough, so a card appears at most
        // once. The query fails for a device that lacks that direction.
        while (!has && snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
          snd_pcm_info_set_device(pinfo, static_cast<unsigned>(dev));
          snd_pcm_info_set_subdevice(pinfo, 0);
          snd_pcm_info_set_stream(
              pinfo, dir == TSoundDirection::sdPlayback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE);
          has = snd_ctl_pcm_info(ctl, pinfo) == 0;
        }
        // The card's name is for display. The identifier is what OpenStream opens and what
        // OpenMixer takes the card from.
        if (has)
          out.push_back({snd_ctl_card_info_get_name(info),
                         std::string("sysdefault:CARD=") + snd_ctl_card_info_get_id(info)});
      }
      snd_ctl_close(ctl);
    }
    return out;
  }

  std::unique_ptr<IPcmStream> OpenStream(TSoundDirection dir, const std::string& deviceId, const TPcmFormat& format,
                                         std::size_t blockBytes) override {
    return std::make_unique<AlsaStream>(dir, deviceId, format, blockBytes);
  }

  std::unique_ptr<ISoundMixer> OpenMixer(const std::string& deviceId) override {
    InitAlsa();
    // The mixer of a card's device: "hw:CARD=<id>".
    std::string card;
    auto p = deviceId.find("CARD=");
    // An identifier that names no card, such as the default device, has no mixer here.
    if (p == std::string::npos) return nullptr;
    // Skips the five characters of "CARD=" and cuts at a comma: "sysdefault:CARD=PCH,DEV=0" gives
    // "PCH".
    card = deviceId.substr(p + 5);
    card = card.substr(0, card.find(','));
    snd_mixer_t* m = nullptr;
    if (snd_mixer_open(&m, 0) < 0) return nullptr;
    std::string hw = "hw:CARD=" + card;
    // The order matters: elements exist after the load, which needs an attached card and the
    // registered simple element class. On failure no AlsaMixer owns m yet, so it is closed here.
    if (snd_mixer_attach(m, hw.c_str()) < 0 || snd_mixer_selem_register(m, nullptr, nullptr) < 0 ||
        snd_mixer_load(m) < 0) {
      snd_mixer_close(m);
      return nullptr;
    }
    return std::make_unique<AlsaMixer>(m);
  }
};

// Statics inside functions are built on first use, so the back end can be asked for even while
// other globals are being initialised.
std::mutex& BackendMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<ISoundBackend>& BackendSlot() {
  static std::shared_ptr<ISoundBackend> b;
  return b;
}

}  // namespace

std::shared_ptr<ISoundBackend> MakeAlsaSoundBackend() { return std::make_shared<AlsaBackend>(); }

// Makes the ALSA back end on first demand. The caller gets a share in it, so a later
// SetSoundBackend does not destroy one still in use.
std::shared_ptr<ISoundBackend> SoundBackend() {
  std::lock_guard lock(BackendMutex());
  auto& b = BackendSlot();
  if (!b) b = MakeAlsaSoundBackend();
  return b;
}

// Affects later calls of SoundBackend. Null empties the slot, and the next call makes a new ALSA
// back end.
void SetSoundBackend(std::shared_ptr<ISoundBackend> backend) {
  std::lock_guard lock(BackendMutex());
  BackendSlot() = std::move(backend);
}

std::string WaveErrorText(int code) {
  switch (code) {
    case 2:
      return "неверный идентификатор устройства";
    case 4:
      return "драйвер уже открыт";
    case 5:
      return "неверный дескриптор устройства";
    case 6:
      return "отсутствует драйвер устройства";
    case 7:
      return "невозможно распределить или зафиксировать память";
    case 8:
      return "функция не поддерживается";
    case 11:
      return "неверный параметр";
    case 32:
      return "неверный формат данных";
    case 33:
      return "блок данных находится в очереди на воспроизведение";
    case 34:
      return "попытка воспроизведения неподготовленного блока данных";
    case 35:
      return "попытка воспроизведения на синхронном устройстве";
    // Also gives the text for code 1, which WaveCodeOf returns for errors it has no match for.
    default:
      return "неизвестная ошибка";
  }
}

// The exception is built from the text alone; the code number is not passed along.
void RaiseWaveError(int code) { throw ESoundError(WaveErrorText(code)); }

}  // namespace orb
