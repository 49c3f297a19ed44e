// Receiver-side checks for the synthesis tests: what the terminal's
// processing does with the frames, rebuilt here in a few lines from its
// rules (word check, line-code demodulation, SAUT point collection, loop
// measurement) so that the tests judge the frames the way their readers will.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include "processing/frame_records.h"

namespace orb::signals::checks {

// Remainder of a 24-bit word divided by 0xC75 (from bit 23 down to bit 11).
inline std::uint32_t WordRemainder(std::uint32_t w) {
  w &= 0xFFFFFFu;
  for (int bit = 23; bit >= 11; --bit) {
    if (w & (1u << bit)) w ^= 0xC75u << (bit - 11);
  }
  return w;
}
inline bool WordAccepted(std::uint32_t w) { return w >= 0xC75u && WordRemainder(w) == 0; }

// The receiver's demodulator: counts samples between sign changes (a zero
// sample is no change), classifies each count, frames 25 gathered bits by a
// falling frame mark and keeps gathered bits 1..24 as a word.
inline std::vector<std::uint32_t> Demodulate(const std::vector<std::int32_t>& s) {
  std::vector<std::uint32_t> words;
  std::vector<int> bits;
  int d = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    ++d;
    const long long prod = static_cast<long long>(s[i - 1]) * s[i];
    if (prod >= 0) continue;
    const bool negative = s[i] < 0;
    if (d >= 35 && d <= 62) {
      if (negative && bits.size() == 25) {
        std::uint32_t w = 0;
        for (int b = 1; b <= 24; ++b) w = (w << 1) | static_cast<std::uint32_t>(bits[static_cast<std::size_t>(b)]);
        words.push_back(w);
      }
      bits.clear();
    } else if (d >= 21 && d <= 34) {
      if (bits.size() <= 25) bits.push_back(0);
    } else if (d >= 7 && d <= 20) {
      if (negative && bits.size() <= 25) bits.push_back(1);
    } else {
      bits.clear();
    }
    d = 0;
  }
  return words;
}

// Amplitude of the component of frequency f in samples taken at rate fs.
inline double ToneAmplitude(const double* x, int n, double fs, double f) {
  double re = 0, im = 0;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * std::numbers::pi * f * k / fs;
    re += x[k] * std::cos(a);
    im += x[k] * std::sin(a);
  }
  return 2.0 * std::hypot(re, im) / n;
}

// Level of a loop: mean of the values above 0.85 of the largest.
inline double LoopLevel(const std::vector<double>& v) {
  double p = 0;
  for (double x : v) p = std::max(p, x);
  double sum = 0;
  int n = 0;
  for (double x : v) {
    if (x > 0.85 * p) {
      sum += x;
      ++n;
    }
  }
  return n ? sum / n : 0.0;
}

inline double Interp(double x0, double y0, double x1, double y1, double y) {
  return y1 == y0 ? x0 : x0 + (x1 - x0) * (y - y0) / (y1 - y0);
}

// Axis position of the first rise through half and of the first fall after it.
inline double LoopLength(const std::vector<double>& v, const std::vector<double>& axis, double half, double* rise = nullptr) {
  double r = 0, f = 0;
  for (std::size_t p = 1; p < v.size(); ++p) {
    if (v[p - 1] <= half && half <= v[p]) r = Interp(axis[p - 1], v[p - 1], axis[p], v[p], half);
    if (v[p - 1] >= half && half >= v[p]) {
      f = Interp(axis[p - 1], v[p - 1], axis[p], v[p], half);
      if (r != 0) break;
    }
  }
  if (rise) *rise = r;
  return std::fabs(f - r);
}

// One SAUT point as the collection gathers it: follows the start and end bits
// of the state words, appends 20 envelope values and 20 interpolated path
// counts per sub-sample while capturing (with two sub-samples of history
// before the start and ten after the last end), and keeps the newest 30000
// code samples.
struct SautPointSeen {
  bool loop[5] = {};            // carriers that started and ended (13, 19, 23, 27, 31)
  double freqKHz[5] = {};       // first valid measured carrier
  std::vector<double> env[5];   // envelope values divided by the carrier factor
  std::vector<double> axis;     // metres from the point's start
  std::vector<std::int32_t> code;  // newest 30000 code samples
  std::uint32_t startCount = 0;
};

class SautCollector {
 public:
  SautCollector(const double factor[5], double metresPerCount) : mpc_(metresPerCount) {
    for (int c = 0; c < 5; ++c) k_[c] = factor[c];
    Reset();
  }

  void Put(const t_host2term& f) {
    for (int i = 0; i < kSubSamples; ++i) {
      if (skip_ > 0) {
        --skip_;
        continue;
      }
      PutSub(f, i);
    }
  }
  const std::vector<SautPointSeen>& Points() const { return points_; }

 private:
  static constexpr int kStart[5] = {23, 3, 5, 7, 9};
  static constexpr int kEnd[5] = {24, 4, 6, 8, 10};
  static constexpr int kValid[5] = {25, 11, 12, 13, 14};

  void Reset() {
    for (int c = 0; c < 5; ++c) {
      env_[c].assign(40, 0.0);
      started_[c] = false;
      ended_[c] = true;
      pending_[c] = false;
    }
    axis_.assign(40, 0.0);
    code_.assign(30000, 0);
    capturing_ = restart_ = false;
    skip_ = 10;
  }

  void Append(const t_host2term& f, int i, std::uint32_t cur) {
    const auto& d = f.dsp_data.dsp_disp;
    const std::int32_t* osc[5] = {d.Osc_SAUT_13, d.Osc_SAUT_19, d.Osc_SAUT_23, d.Osc_SAUT_27, d.Osc_SAUT_31};
    for (int k = 0; k < 20; ++k) {
      axis_.push_back(prev_ + (static_cast<double>(cur) - prev_) * k / 20.0);
      for (int c = 0; c < 5; ++c) env_[c].push_back(osc[c][i * 20 + k] / k_[c]);
    }
  }

  void PutSub(const t_host2term& f, int i) {
    const auto& s = f.dsp_data.dsp_save;
    const std::uint32_t cur = s.Imp_DP[i];
    const std::uint32_t flags = s.Inf[i];
    bool any = false;
    for (int c = 0; c < 5; ++c) {
      if (flags & (1u << kStart[c])) {
        started_[c] = true;
        ended_[c] = false;
        pending_[c] = true;
      }
      any = any || started_[c];
    }
    if (any && !capturing_) {
      capturing_ = true;
      tail_ = 10;
      seen_ = SautPointSeen{};
      seen_.startCount = cur;
    }
    if (restart_) {
      if (pre_ > 0) {
        --pre_;
        Append(f, i, cur);
      } else {
        Finish();
        Reset();
        for (int c = 0; c < 5; ++c) started_[c] = false;
        return;
      }
    }
    if (capturing_) {
      Append(f, i, cur);
      const std::int32_t* freq[5] = {f.dsp_data.dsp_disp.freq13, f.dsp_data.dsp_disp.freq19, f.dsp_data.dsp_disp.freq23,
                                     f.dsp_data.dsp_disp.freq27, f.dsp_data.dsp_disp.freq31};
      for (int c = 0; c < 5; ++c) {
        if (pending_[c] && (flags & (1u << kValid[c]))) {
          seen_.freqKHz[c] = freq[c][i] / 1e6;
          pending_[c] = false;
        }
      }
      code_.erase(code_.begin(), code_.begin() + 1200);
      code_.resize(28799);
      for (int j = 0; j <= 1200; ++j) code_.push_back(f.dsp_data.dsp_disp.SAUT_Code[j][i]);
    }
    for (int c = 0; c < 5; ++c) {
      if (flags & (1u << kEnd[c])) {
        ended_[c] = true;
        started_[c] = false;
        seen_.loop[c] = true;
      }
    }
    bool allEnded = true;
    for (int c = 0; c < 5; ++c) allEnded = allEnded && ended_[c];
    if (allEnded && capturing_) {
      if (tail_ < 1) {
        restart_ = true;
        capturing_ = false;
        pre_ = 2;
      } else {
        --tail_;
      }
    }
    if (!capturing_ && !restart_ && axis_.size() == 40) {
      // Idle: keep the last two sub-samples as history.
      std::copy(axis_.begin() + 20, axis_.end(), axis_.begin());
      for (int c = 0; c < 5; ++c) std::copy(env_[c].begin() + 20, env_[c].end(), env_[c].begin());
      axis_.resize(20);
      for (int c = 0; c < 5; ++c) env_[c].resize(20);
      Append(f, i, cur);
    }
    prev_ = cur;
  }

  void Finish() {
    std::vector<double> axis = axis_;
    std::size_t j = 0;
    while (j + 1 < axis.size() && axis[j] < 1) ++j;
    for (std::size_t k = 0; k < j; ++k) axis[k] = axis[j];
    for (std::size_t k = 1; k < axis.size(); ++k) axis[k] = std::fabs(axis[k] - axis[0]) * mpc_;
    axis[0] = 0;
    seen_.axis = axis;
    for (int c = 0; c < 5; ++c) seen_.env[c] = env_[c];
    seen_.code = code_;
    points_.push_back(seen_);
  }

  double k_[5];
  double mpc_;
  std::vector<double> env_[5];
  std::vector<double> axis_;
  std::vector<std::int32_t> code_;
  bool started_[5] = {}, ended_[5] = {}, pending_[5] = {};
  bool capturing_ = false, restart_ = false;
  int skip_ = 10, tail_ = 0, pre_ = 0;
  double prev_ = 0;
  SautPointSeen seen_;
  std::vector<SautPointSeen> points_;
};

}  // namespace orb::signals::checks
