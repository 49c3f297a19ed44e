#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "links/host_conn.h"

namespace orb {

namespace {

constexpr std::size_t kL = kHostFrameBytes;
constexpr std::size_t kSeekChunk = 65536;

constexpr std::size_t kImpDP = offsetof(t_host2term, dsp_data) + offsetof(t_dsp2term, dsp_save) +
                               offsetof(t_dsp2term_save, Imp_DP);
constexpr std::size_t kSyn = offsetof(t_host2term, syn_data);
constexpr std::size_t kGeo = offsetof(t_host2term, geo_data);
constexpr std::size_t kCycle = offsetof(t_host2term, cycle_time);
constexpr std::size_t kTime = kGeo + offsetof(t_geoparams, DateTime);
// Steps of a path counter between two frames beyond twice the larger pace of
// the two and this many counts do not continue the previous frame.
constexpr std::int64_t kPaceSlack = 64;
// A GPS time that goes back, or on by more than an hour, within one
// connection does not continue the previous frame.
constexpr double kLongestTimeStep = 1.0 / 24;
// The life a frame start shows: a steady cycle time, path counters that run
// on across the frames and a GPS time running on count 2 each, no GPS time
// in any of them 1 (fields a frame's length apart that hold zeros show as
// much). A place of a steady cycle, running counters and a GPS time that
// runs or none at all is taken at once.
constexpr int kSureLife = 5;

template <typename T>
T At(const std::uint8_t* p, std::size_t off) {
  T v;
  std::memcpy(&v, p + off, sizeof v);
  return v;
}

std::uint32_t WordAt(const std::uint8_t* p) { return At<std::uint32_t>(p, 0); }

// A step of a running 32-bit counter, with its wrap.
std::int64_t CountStep(std::uint32_t from, std::uint32_t to) {
  return static_cast<std::int32_t>(to - from);
}

// Steps of a running counter longer than a counter runs: a few are jumps,
// more are no counter.
bool Runs(const std::uint8_t* p, std::size_t off, int n) {
  int jumps = 0;
  std::uint32_t last = At<std::uint32_t>(p, off);
  for (int i = 1; i < n; ++i) {
    const std::uint32_t v = At<std::uint32_t>(p, off + 4 * static_cast<std::size_t>(i));
    if (std::llabs(CountStep(last, v)) > kHostCountStep && ++jumps > kHostCountJumps) return false;
    last = v;
  }
  return true;
}

// A GPS value: a number (no infinity, no denormal) in its range.
template <typename T>
bool Value(T v, double lo, double hi) {
  const int c = std::fpclassify(v);
  if (c != FP_ZERO && c != FP_NORMAL) return false;
  return v >= lo && v <= hi;
}

}  // namespace

const char* HostFrameFault(const std::uint8_t* f) {
  const std::uint32_t version = WordAt(f);
  if (version == 0 || version == 0xFFFFFFFFu) return "слово версии 0";
  const std::uint32_t cycle = At<std::uint32_t>(f, kCycle);
  if (cycle < kHostShortestCycle || cycle > kHostLongestCycle) return "время цикла вне диапазона";
  const std::int32_t dmp = At<std::int32_t>(f, kSyn + offsetof(t_syn2host, DMPCount));
  if (dmp < 0 || dmp > kHostMostDMPPoints) return "число точек ДМП вне диапазона";
  if (!Runs(f, kImpDP, kSubSamples)) return "счётчик пути не монотонен";
  const int points = std::min<int>(dmp, kDMPMaxPoints);
  if (points > 1 && !Runs(f, kSyn + offsetof(t_syn2host, DMPDistance), points)) return "путь ДМП не монотонен";
  for (std::size_t a : {offsetof(t_syn2host, ADC1), offsetof(t_syn2host, ADC2), offsetof(t_syn2host, ADC3)})
    for (int r = 0; r < kCoils; ++r)
      for (int i = 0; i < points; ++i)
        if (At<std::uint16_t>(f, kSyn + a + 2 * (static_cast<std::size_t>(r) * kDMPMaxPoints + i)) > 4095)
          return "отсчёт датчика ДМП вне диапазона";
  const t_geoparams geo = At<t_geoparams>(f, kGeo);
  if (!Value(geo.Latitude, -90, 90) || !Value(geo.Longitude, -180, 180) || !Value(geo.TraverseSpeed, -1e4, 1e4) ||
      !Value(geo.Altitude, -1e5, 1e5) || !Value(geo.DateTime, 0, 2958466))
    return "данные GPS вне диапазона";
  return nullptr;
}

void THostFrameReader::Reset() {
  haveLinkVersion_ = false;
  linkVersion_ = 0;
  NewConnection();
}

void THostFrameReader::NewConnection() {
  writePos_ = 0;
  haveVersion_ = false;
  version_ = 0;
  ahead_.clear();
  aheadPos_ = 0;
  // A connection's frame start is sought and confirmed, wherever it begins:
  // at the link's layout first, when one was confirmed.
  seeking_ = true;
  seek_.clear();  // its room is kept for the next search
  seekFilled_ = seekPos_ = 0;
  skipped_ = 0;
  refused_ = 0;
  fault_ = nullptr;
  note_.clear();
  ending_ = false;
  havePrev_ = false;
  cand_ = kNone;
  candLife_ = 0;
  candSkipped_ = 0;
  dropped_ = false;
  byLinkVersion_ = haveLinkVersion_;
  if (byLinkVersion_) {
    haveVersion_ = true;
    version_ = linkVersion_;
  }
}

std::uint8_t* THostFrameReader::Bytes() const {
  if (!buf_) buf_ = std::make_unique<t_host2term>();  // a handler that kept both buffers
  return reinterpret_cast<std::uint8_t*>(buf_.get());
}

std::span<std::uint8_t> THostFrameReader::Room() {
  if (!seeking_) return {Bytes() + writePos_, kL - writePos_};
  if (seek_.size() < seekFilled_ + kSeekChunk) {
    // Room for the most a search holds: the frames its test needs, the
    // places a frame's length on, what a refused frame brought along and
    // the chunks not yet searched.
    seek_.reserve((kHostConfirmFrames + 3) * kL + 4 * kSeekChunk);
    seek_.resize(seekFilled_ + kSeekChunk);
  }
  return {seek_.data() + seekFilled_, kSeekChunk};
}

void THostFrameReader::Received(std::size_t n) {
  if (seeking_) {
    seekFilled_ += std::min(n, kSeekChunk);
  } else {
    writePos_ = std::min(kL, writePos_ + n);
  }
}

void THostFrameReader::FrameTaken() { writePos_ = 0; }

std::string THostFrameReader::TakeNote() {
  std::string n;
  n.swap(note_);
  return n;
}

THostFrameReader::TTrace THostFrameReader::Trace(const std::uint8_t* f) {
  TTrace t;
  t.First = At<std::uint32_t>(f, kImpDP);
  t.Last = At<std::uint32_t>(f, kImpDP + 4 * (kSubSamples - 1));
  std::uint32_t last = t.First;
  for (int i = 1; i < kSubSamples; ++i) {
    const std::uint32_t v = At<std::uint32_t>(f, kImpDP + 4 * static_cast<std::size_t>(i));
    const std::int64_t step = std::llabs(CountStep(last, v));
    if (step <= kHostCountStep) t.Pace = std::max(t.Pace, step);  // a jump is no pace
    last = v;
  }
  t.Time = At<double>(f, kTime);
  return t;
}

const char* THostFrameReader::Discontinuity(const TTrace& a, const TTrace& b) {
  if (std::llabs(CountStep(a.Last, b.First)) > 2 * std::max(a.Pace, b.Pace) + kPaceSlack)
    return "счётчик пути не продолжает предыдущий блок";
  if (a.Time != 0 && b.Time != 0 && (b.Time < a.Time || b.Time - a.Time > kLongestTimeStep))
    return "время не продолжает предыдущий блок";
  return nullptr;
}

THostFrameReader::TStep THostFrameReader::Step() {
  for (;;) {
    if (seeking_) {
      if (!Seek()) {
        if (ending_) NoteLost();
        return TStep::NeedMore;
      }
      continue;
    }
    if (aheadPos_ < ahead_.size() && writePos_ < kL) {
      const std::size_t n = std::min(ahead_.size() - aheadPos_, kL - writePos_);
      std::memcpy(Bytes() + writePos_, ahead_.data() + aheadPos_, n);
      aheadPos_ += n;
      writePos_ += n;
      if (aheadPos_ == ahead_.size()) {
        ahead_.clear();
        aheadPos_ = 0;
      }
    }
    if (writePos_ < kL) {
      if (ending_) NoteLost();
      return TStep::NeedMore;
    }
    const std::uint8_t* f = Bytes();
    const char* fault = HostFrameFault(f);
    if (!fault && haveVersion_ && WordAt(f) != version_) fault = "другое слово версии";
    const TTrace trace = Trace(f);
    if (!fault && havePrev_) fault = Discontinuity(prev_, trace);
    if (!fault) {
      if (!haveVersion_) {
        haveVersion_ = true;
        version_ = WordAt(f);
      }
      havePrev_ = true;
      prev_ = trace;
      return TStep::Frame;
    }
    StartSeek(fault);
  }
}

// The bytes of an ended connection that gave no frame.
void THostFrameReader::NoteLost() {
  ending_ = false;
  const std::uint64_t lost = seeking_ ? skipped_ + (seekFilled_ - std::min(seekPos_, seekFilled_)) : writePos_;
  if (lost == 0) return;
  const std::string bytes = "соединение закрыто, не записано " + std::to_string(lost) + " байт: ";
  const std::string why = !seeking_ ? "блок данных принят не полностью"
                          : haveVersion_ ? "в них нет целого блока данных"
                                         : "начало блока данных не подтверждено";
  note_ = note_.empty() ? bytes + why : note_ + "; " + bytes + why;
  seekFilled_ = seekPos_ = 0;
  skipped_ = 0;
  writePos_ = 0;
}

// The frame in the buffer is refused: it and the bytes read past it are
// searched for the next frame start, from its second byte on.
void THostFrameReader::StartSeek(const char* fault) {
  const std::uint8_t* f = Bytes();
  if (haveVersion_ && WordAt(f) == version_) {
    if (refused_++ == 0) fault_ = fault;
  }
  seek_.assign(f, f + kL);
  seek_.insert(seek_.end(), ahead_.begin() + static_cast<std::ptrdiff_t>(aheadPos_), ahead_.end());
  seekFilled_ = seek_.size();
  ahead_.clear();
  aheadPos_ = 0;
  seekPos_ = 1;
  skipped_ += 1;
  seeking_ = true;
  writePos_ = 0;
  cand_ = kNone;
}

// A frame start at p: with the version known, a plausible frame of that
// version followed by the version word (and, after a frame of this
// connection, a GPS time that does not go back); else kHostConfirmFrames
// plausible frames of one version whose path counters run on from one to
// the next. Needs the bytes [p, p + kHostConfirmFrames frames) only (the
// version known: a frame and a word), so that the answer is the same
// however the stream came in pieces.
bool THostFrameReader::Confirmed(std::size_t p) const {
  const std::uint8_t* s = seek_.data() + p;
  const std::uint32_t word = WordAt(s);
  if (HostFrameFault(s)) return false;
  if (haveVersion_) {
    if (havePrev_) {
      const double t = At<double>(s, kTime);
      if (prev_.Time != 0 && t != 0 && t < prev_.Time) return false;
    }
    return WordAt(s + kL) == version_;
  }
  for (int j = 1; j < kHostConfirmFrames; ++j) {
    const std::uint8_t* g = s + static_cast<std::size_t>(j) * kL;
    if (WordAt(g) != word || HostFrameFault(g)) return false;
    const auto last = At<std::uint32_t>(g - kL, kImpDP + 4 * (kSubSamples - 1));
    if (std::llabs(CountStep(last, At<std::uint32_t>(g, kImpDP))) > kHostCountStep) return false;
  }
  // A frame start is one place: where the same holds a word before or after
  // it (a run of equal values inside a frame), it holds nowhere. The frame a
  // word on lies inside the frames confirmed.
  if (p >= 4 && WordAt(s - 4) == word && !HostFrameFault(s - 4)) return false;
  if (WordAt(s + 4) == word && !HostFrameFault(s + 4)) return false;
  return true;
}

// The life the frames confirmed at p show (0 .. 6): fields a frame's length
// apart that merely hold (a constant word, zeros) show little.
int THostFrameReader::Life(std::size_t p) const {
  const std::uint8_t* s = seek_.data() + p;
  int life = 0;
  std::uint32_t lo = UINT32_MAX, hi = 0;
  for (int j = 0; j < kHostConfirmFrames; ++j) {
    const std::uint32_t c = At<std::uint32_t>(s + static_cast<std::size_t>(j) * kL, kCycle);
    lo = std::min(lo, c);
    hi = std::max(hi, c);
  }
  if (hi - lo <= lo / 16) life += 2;  // a steady cycle
  double t[kHostConfirmFrames];
  for (int j = 0; j < kHostConfirmFrames; ++j) t[j] = At<double>(s + static_cast<std::size_t>(j) * kL, kTime);
  // A GPS time that runs on, or none in any of the frames (no receiver, or
  // one that holds its last time).
  bool noTime = true, timeRuns = t[kHostConfirmFrames - 1] > t[0];
  for (int j = 0; j < kHostConfirmFrames; ++j) {
    noTime = noTime && t[j] == t[0];
    if (j > 0 && (t[j - 1] == 0 || t[j] < t[j - 1] || t[j] - t[j - 1] > kLongestTimeStep))
      timeRuns = false;
  }
  // Path counts that run one way through the frames, from one into the
  // next, in steps of a counter.
  int way = 0;
  bool countsRun = true;
  std::uint32_t count = At<std::uint32_t>(s, kImpDP);
  for (int j = 0; j < kHostConfirmFrames && countsRun; ++j) {
    for (int i = j == 0 ? 1 : 0; i < kSubSamples && countsRun; ++i) {
      const auto v = At<std::uint32_t>(s + static_cast<std::size_t>(j) * kL, kImpDP + 4 * static_cast<std::size_t>(i));
      const std::int64_t step = CountStep(count, v);
      if (std::llabs(step) > kHostCountStep || (step > 0 && way < 0) || (step < 0 && way > 0)) countsRun = false;
      if (step != 0) way = step > 0 ? 1 : -1;
      count = v;
    }
  }
  countsRun = countsRun && way != 0;
  return life + (timeRuns ? 2 : noTime ? 1 : 0) + (countsRun ? 2 : 0);
}

// A connection that ended holding only whole frames from its first byte on,
// at least two, plausible, of one version and each continuing the one
// before: its ends confirm the frame start.
bool THostFrameReader::ConfirmedByEnd() const {
  if (dropped_ || skipped_ != 0 || seekPos_ != 0 || seekFilled_ < 2 * kL || seekFilled_ % kL != 0) return false;
  const std::uint8_t* s = seek_.data();
  for (std::size_t at = 0; at < seekFilled_; at += kL) {
    if (HostFrameFault(s + at) || WordAt(s + at) != WordAt(s)) return false;
    if (at > 0 && Discontinuity(Trace(s + at - kL), Trace(s + at))) return false;
  }
  return true;
}

// Looks for the frame start in the bytes under search. True when found: the
// frame is in the buffer, the bytes after it are taken next. Each place is
// looked at once, when the bytes its test needs are in: the search costs the
// same per byte whatever the pieces the stream comes in.
bool THostFrameReader::Seek() {
  const std::size_t need = haveVersion_ ? kL + 4 : static_cast<std::size_t>(kHostConfirmFrames) * kL;
  const std::size_t from = seekPos_;
  std::size_t p = from;
  bool found = false;
  const std::uint8_t* s = seek_.data();
  if (seekFilled_ >= need) {
    const std::size_t last = seekFilled_ - need;  // the last place the bytes held can test
    if (haveVersion_) {
      // Places that begin with the version word.
      const auto first = static_cast<std::uint8_t>(version_);
      for (; p <= last; ++p) {
        const void* hit = std::memchr(s + p, first, last + 1 - p);
        if (!hit) {
          p = last + 1;
          break;
        }
        p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - s);
        if (WordAt(s + p) != version_) continue;
        if (Confirmed(p)) {
          found = true;
          break;
        }
        if (const char* fault = HostFrameFault(s + p); fault && refused_++ == 0) fault_ = fault;
      }
    } else {
      // Places whose word is not 0 and comes again one frame on, five
      // places at a time while eight bytes can be read: the bytes equal to
      // the byte a frame on are found in one word (a byte of x is 0 there),
      // and a place is a candidate where four of them follow each other.
      // A place confirmed with less than full life waits for the places a
      // frame's length after it: the one of the most life is taken.
      constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
      constexpr std::uint64_t kFivePlaces = 0x8080808080ULL;
      std::size_t end = cand_ != kNone ? std::min(last, cand_ + kL - 1) : last;
      while (p <= end) {
        if (p + 8 <= end + 1) {
          const std::uint64_t x = At<std::uint64_t>(s, p) ^ At<std::uint64_t>(s, p + kL);
          std::uint64_t same = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 in each byte that is 0
          same &= same >> 8;
          same &= same >> 16;  // 0x80 in byte i: bytes i .. i + 3 are 0
          same &= kFivePlaces;
          if (same == 0) {
            p += 5;
            continue;
          }
          p += static_cast<std::size_t>(std::countr_zero(same)) / 8;
        }
        if (WordAt(s + p) == WordAt(s + p + kL) && WordAt(s + p) != 0 && Confirmed(p)) {
          const int life = Life(p);
          if (cand_ == kNone || life > candLife_) {
            cand_ = p;
            candLife_ = life;
            candSkipped_ = skipped_ + (p - from);
            end = std::min(last, cand_ + kL - 1);
          }
          if (life >= kSureLife) break;
        }
        ++p;
      }
      if (cand_ != kNone && (candLife_ >= kSureLife || p >= cand_ + kL || ending_)) {
        found = true;
      } else if (cand_ != kNone) {
        p = std::min(p, cand_ + kL);
      }
    }
  }
  if (!found && ending_) {
    // The connection has ended: a frame at the layout known that ends with
    // it, or whole frames from its first byte to its last, are taken.
    if (haveVersion_) {
      const std::size_t q = seekFilled_ >= kL ? seekFilled_ - kL : kNone;
      if (q != kNone && q >= p && WordAt(s + q) == version_ && !HostFrameFault(s + q)) {
        p = q;
        found = true;
      }
    } else if (ConfirmedByEnd()) {
      p = 0;
      found = true;
    }
  }
  if (found) {
    if (cand_ != kNone && !haveVersion_) {
      skipped_ = candSkipped_;
      p = cand_;
    } else {
      skipped_ += p - from;
    }
    Found(p);
    return true;
  }
  // The places before p are passed over.
  skipped_ += p - from;
  seekPos_ = p;
  if (byLinkVersion_ && skipped_ > kL + 4) {
    // No frame of the link's layout in a frame's length of places: the
    // connection's frame start is sought and confirmed as at a link's first.
    byLinkVersion_ = haveVersion_ = false;
    version_ = 0;
  }
  // (A connection that has ended is told, not given up.)
  if (skipped_ > seekLimit_ && cand_ == kNone && !ending_) {
    const std::uint64_t skipped = skipped_;
    NewConnection();
    throw EHostThreadError("No frame start in " + std::to_string(skipped) + " bytes");
  }
  // The bytes ruled out are dropped once they are as many as a test needs
  // (each byte is moved about once), the word before the first place left
  // kept: its test looks at it; never the place of a candidate.
  if (cand_ == kNone && seekPos_ >= std::max(kSeekChunk, need)) {
    const std::size_t drop = seekPos_ - 4;
    seek_.erase(seek_.begin(), seek_.begin() + static_cast<std::ptrdiff_t>(drop));
    seekFilled_ -= drop;
    seekPos_ = 4;
    dropped_ = true;
  }
  return false;
}

// The frame start found at p: the frame goes to the buffer, the bytes after
// it are taken next, and the journal hears of the bytes passed over.
void THostFrameReader::Found(std::size_t p) {
  std::memcpy(Bytes(), seek_.data() + p, kL);
  ahead_.assign(seek_.begin() + static_cast<std::ptrdiff_t>(p + kL), seek_.begin() + static_cast<std::ptrdiff_t>(seekFilled_));
  aheadPos_ = 0;
  seek_.clear();
  seekFilled_ = seekPos_ = 0;
  seeking_ = false;
  writePos_ = kL;
  cand_ = kNone;
  byLinkVersion_ = false;
  // A frame found by a search begins the chain of frames that continue
  // each other anew (frames may have been lost in the garbage).
  havePrev_ = false;
  if (!haveVersion_) {
    haveVersion_ = true;
    version_ = WordAt(Bytes());
  }
  haveLinkVersion_ = true;
  linkVersion_ = version_;
  const std::string bytes = "пропущено " + std::to_string(skipped_) + " байт до начала следующего блока";
  if (skipped_ == 0) {
    note_.clear();  // the connection began on a frame start
  } else if (refused_ == 0) {
    note_ = "блок данных с неверным началом отвергнут, " + bytes;
  } else if (refused_ == 1) {
    note_ = std::string("блок данных отвергнут (") + fault_ + "), " + bytes;
  } else {
    note_ = "блоков данных отвергнуто: " + std::to_string(refused_) + " (первый: " + fault_ + "), " + bytes;
  }
  skipped_ = 0;
  refused_ = 0;
  fault_ = nullptr;
}

}  // namespace orb
