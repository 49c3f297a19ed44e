// Helpers of the SAUT tests: code words and line codes made independently of
// the decoder, and hand-made frames of the measuring computer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "processing/frame_records.h"
#include "testing/signals/saut_telegram.h"

namespace orb {

// Code words made here by multiplying a 13-bit message by the generator over
// GF(2): every multiple of the generator is a code word, whatever the layout
// of its bits.
inline std::uint32_t MultiplyByGenerator(std::uint32_t message) {
  std::uint32_t w = 0;
  for (int b = 0; b < 13; ++b) {
    if (message & (1u << b)) w ^= 0xC75u << b;
  }
  return w;
}

// The line code of a sequence of words, sent cyclically until n samples:
// a positive frame mark, then 25 cells (a leading cell that makes the
// number of 0 cells odd, then the bits from the most significant); a 0 is
// one half-wave of `zero` samples, a 1 two half-waves of `half`; every
// half-wave ends in a sign change.
inline std::vector<std::int32_t> LineCode(const std::vector<std::uint32_t>& words, std::int32_t amp, std::size_t n,
                                   int mark = 48, int zero = 28, int half = 14) {
  std::vector<std::int32_t> s;
  s.insert(s.end(), 20, -amp);  // lead-in
  for (std::size_t w = 0; s.size() < n; w = (w + 1) % words.size()) {
    int cells[25];
    int zeros = 0;
    for (int i = 0; i < 24; ++i) {
      cells[i + 1] = (words[w] >> (23 - i)) & 1;
      zeros += cells[i + 1] == 0;
    }
    cells[0] = zeros % 2 == 0 ? 0 : 1;
    s.insert(s.end(), static_cast<std::size_t>(mark), amp);
    std::int32_t p = -amp;
    for (int c : cells) {
      if (c == 0) {
        s.insert(s.end(), static_cast<std::size_t>(zero), p);
        p = -p;
      } else {
        s.insert(s.end(), static_cast<std::size_t>(half), p);
        s.insert(s.end(), static_cast<std::size_t>(half), -p);
      }
    }
  }
  s.resize(n);
  return s;
}

// The measuring computer's signal of a telegram (shaped half-waves).
inline std::vector<std::int32_t> ShapedSignal(const std::vector<std::uint32_t>& words, double amp, std::size_t n) {
  signals::SautTelegramSignal sig(words);
  std::vector<std::int32_t> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int32_t>(amp * sig.At(static_cast<std::int64_t>(i) + 300));
  return s;
}

}  // namespace orb
