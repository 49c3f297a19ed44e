// The code telegram of a SAUT point as the measuring computer delivers it in
// its code channel: 24-bit words of a systematic cyclic code, sent as a
// bi-phase line code.
//
// Word: bits 23..11 carry 13 information bits (positions 1..13 counted from
// the most significant bit), bits 10..0 the check bits: the remainder of the
// information part shifted left by 11, divided over GF(2) by the generator
// x^11 + x^10 + x^6 + x^5 + x^4 + x^2 + 1 (0xC75).
//
// Line code, in samples of the code channel (66964.29 per second): a word
// begins with a frame mark, a positive half-wave of 48 samples; then 25 bit
// cells of 28 samples follow, a leading cell that the receiver drops and the
// 24 bits of the word, most significant first. A 0 is one half-wave of 28
// samples, a 1 two half-waves of 14. The sign changes at the end of every
// half-wave, so a 0 inverts the polarity of what follows and a 1 keeps it;
// the leading cell is chosen so that the number of 0 cells is odd, which
// brings the signal back to the negative polarity that lets the next frame
// mark begin with a rising change.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orb::signals {

inline constexpr std::uint32_t kSautGenerator = 0xC75;
inline constexpr int kSautMarkSamples = 48;
inline constexpr int kSautZeroSamples = 28;
inline constexpr int kSautOneHalfSamples = 14;
inline constexpr int kSautCellSamples = 28;
inline constexpr int kSautWordSamples = kSautMarkSamples + 25 * kSautCellSamples;  // 748

// The 11 check bits of a 13-bit information part.
std::uint32_t SautCheckBits(std::uint32_t info13);
// The 24-bit word of a 13-bit information part (info13 is taken modulo 2^13).
std::uint32_t SautEncodeWord(std::uint32_t info13);
// True when the word's check bits match its information part.
bool SautWordValid(std::uint32_t word24);

// Information parts of a САУТ-Ц point for a перегон (haul) number 0..2047:
// position 2 is 1 for numbers below 1024, positions 4..13 hold the number
// modulo 1024 (its lowest bit, position 13, is the direction: 1 odd, 0 even),
// position 3 is the block flag (0 for block 1, 1 for block 2).
std::uint32_t SautCInfo(int peregon, int block);
// The two words of a САУТ-Ц point: block 1 and block 2.
std::vector<std::uint32_t> SautCWords(int peregon);

// The signs (+1 / -1) of the samples of one word on the line, kSautWordSamples
// long, starting with the frame mark.
std::vector<std::int8_t> SautWordSigns(std::uint32_t word24);
// The shape of a sample inside its half-wave (0.3 .. 1.0, never 0), as the
// line driver rounds the edges: index k of a half-wave of length len.
double SautHalfWaveShape(int k, int len);

// A telegram of words sent cyclically: the line signal (sign x shape) at
// sample index g of the code channel counted from the start of the run.
class SautTelegramSignal {
 public:
  SautTelegramSignal() = default;
  explicit SautTelegramSignal(std::span<const std::uint32_t> words);
  bool Empty() const { return values_.empty(); }
  // Value in [-1, 1], never 0.
  double At(std::int64_t g) const;
  // The same line signal taken at twice the rate (the detector's output as
  // raw SAUT recording delivers it): raw samples 2g and 2g + 1 lie in the
  // first and the second half of code sample g and have its sign.
  double AtRaw(std::int64_t r) const;
  std::size_t PeriodSamples() const { return values_.size(); }

 private:
  std::size_t Index(std::int64_t g) const;

  std::vector<float> values_;
  // Per sample: its place in its half-wave and the half-wave's length.
  std::vector<std::uint8_t> runPos_, runLen_;
};

}  // namespace orb::signals
