/*
 * Turns 13-bit information parts into 24-bit code words, lays each word out as signed line samples
 * and plays the result back as a periodic signal. SautWordSigns makes the frame mark and cells of
 * one word, and the SautTelegramSignal constructor shapes them. It also stores each sample's place
 * in its half-wave, which lets AtRaw compute the shape again at twice the rate.
 */
#include "testing/signals/saut_telegram.h"

#include <cmath>
#include <numbers>

namespace orb::signals {

std::uint32_t SautCheckBits(std::uint32_t info13) {
  // Long division of info(x) * x^11 by g(x) over GF(2).
  std::uint32_t r = (info13 & 0x1FFFu) << 11;
  // Each set bit from 23 down to 11 is cancelled by the generator aligned to it. For info13 = 1, r
  // starts as 0x800 and one XOR with 0xC75 leaves 0x475.
  for (int bit = 23; bit >= 11; --bit) {
    if (r & (1u << bit)) r ^= kSautGenerator << (bit - 11);
  }
  return r & 0x7FFu;
}

std::uint32_t SautEncodeWord(std::uint32_t info13) {
  info13 &= 0x1FFFu;
  return (info13 << 11) | SautCheckBits(info13);
}

bool SautWordValid(std::uint32_t word24) {
  word24 &= 0xFFFFFFu;
  return SautEncodeWord(word24 >> 11) == word24;
}

std::uint32_t SautCInfo(int peregon, int block) {
  const std::uint32_t e = peregon < 1024 ? 1u : 0u;
  const std::uint32_t b = static_cast<std::uint32_t>(peregon) & 0x3FFu;
  // Positions 1..13 are bits 12..0 of the information part.
  return (e << 11) | ((block ? 1u : 0u) << 10) | b;
}

std::vector<std::uint32_t> SautCWords(int peregon) {
  return {SautEncodeWord(SautCInfo(peregon, 0)), SautEncodeWord(SautCInfo(peregon, 1))};
}

std::vector<std::int8_t> SautWordSigns(std::uint32_t word24) {
  int bits[25];
  int zeros = 0;
  for (int i = 0; i < 24; ++i) {
    bits[i + 1] = (word24 >> (23 - i)) & 1u;
    if (bits[i + 1] == 0) ++zeros;
  }
  // The leading cell makes the count of 0 cells odd.
  bits[0] = (zeros % 2 == 0) ? 0 : 1;

  std::vector<std::int8_t> s;
  s.reserve(kSautWordSamples);
  s.insert(s.end(), kSautMarkSamples, std::int8_t{1});
  // The mark is positive, so the first cell has to start negative to end it. An odd number of 0
  // cells then makes the last half-wave negative as well.
  std::int8_t p = -1;
  for (int c = 0; c < 25; ++c) {
    if (bits[c] == 0) {
      s.insert(s.end(), kSautZeroSamples, p);
      p = static_cast<std::int8_t>(-p);
    } else {
      s.insert(s.end(), kSautOneHalfSamples, p);
      s.insert(s.end(), kSautOneHalfSamples, static_cast<std::int8_t>(-p));
    }
  }
  return s;
}

double SautHalfWaveShape(int k, int len) {
  return 0.3 + 0.7 * std::sin(std::numbers::pi * (k + 0.5) / len);
}

SautTelegramSignal::SautTelegramSignal(std::span<const std::uint32_t> words) {
  for (std::uint32_t w : words) {
    const auto signs = SautWordSigns(w);
    // Shape every run of equal signs as one half-wave.
    std::size_t i = 0;
    while (i < signs.size()) {
      std::size_t j = i;
      while (j < signs.size() && signs[j] == signs[i]) ++j;
      const int len = static_cast<int>(j - i);
      for (int k = 0; k < len; ++k) {
        values_.push_back(static_cast<float>(signs[i] * SautHalfWaveShape(k, len)));
        runPos_.push_back(static_cast<std::uint8_t>(k));
        runLen_.push_back(static_cast<std::uint8_t>(len));
      }
      i = j;
    }
  }
}

std::size_t SautTelegramSignal::Index(std::int64_t g) const {
  const auto n = static_cast<std::int64_t>(values_.size());
  std::int64_t k = g % n;
  // The remainder takes the sign of g: with 748 samples, g = -1 gives -1, which becomes 747.
  // Callers rule out n = 0 first.
  if (k < 0) k += n;
  return static_cast<std::size_t>(k);
}

double SautTelegramSignal::At(std::int64_t g) const {
  if (values_.empty()) return 0.0;
  return values_[Index(g)];
}

double SautTelegramSignal::AtRaw(std::int64_t r) const {
  if (values_.empty()) return 0.0;
  const std::int64_t g = r >= 0 ? r / 2 : -((1 - r) / 2);  // floor(r / 2)
  const std::size_t k = Index(g);
  const double sign = values_[k] < 0 ? -1.0 : 1.0;
  const double half = static_cast<double>(r - 2 * g);  // 0 the earlier, 1 the later sample
  // The two raw samples sit at 0.25 and 0.75 of the code sample, either side of the 0.5 in
  // SautHalfWaveShape.
  return sign * (0.3 + 0.7 * std::sin(std::numbers::pi * (runPos_[k] + 0.25 + 0.5 * half) / runLen_[k]));
}

}  // namespace orb::signals
