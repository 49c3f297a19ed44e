// Containers of numbers for the signal processing: a fixed ring of
// extended-precision values that overwrites its oldest value, and a window of
// doubles that shifts its contents to take new values at its end.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orb {

using TExtended = long double;

// Ring of Size values. Chronological position a (0 = oldest, Size-1 =
// newest) is slot (CurrIndex + a) mod Size; CurrIndex is the slot the next
// value overwrites. Statistics of an empty ring raise ERangeError.
class TCiklBufferExtended {
 public:
  explicit TCiklBufferExtended(std::uint32_t BufSize);

  std::uint32_t Size() const { return static_cast<std::uint32_t>(fBufferArray.size()); }
  // Resizes and resets to zeros.
  void SetSize(std::uint32_t Value);
  std::uint32_t CurrIndex() const { return fCurrIndex; }

  void FillOne(TExtended Inp);
  void Fill(std::span<const float> Values);
  void Fill(std::span<const std::int32_t> Values);
  void Fill(std::span<const std::int16_t> Values);
  void Fill(std::span<const TExtended> Values);
  void Fill(std::span<const double> Values);
  // Every slot := Value; CurrIndex := 0.
  void Reset(TExtended Value);

  // Over all slots, also those never filled since the last reset.
  TExtended Max() const;
  TExtended Min() const;
  TExtended AVG() const;
  // Population standard deviation of all slots.
  TExtended StdDev() const;
  // Mean of the min(N, Size) newest values, summed in single precision.
  TExtended AvgLastN(std::uint32_t N) const;
  // Mean (extended) and sample standard deviation (divisor n-1) of the
  // min(N, Size) newest values; with OnlyPositive only the values above the
  // mean add to the deviation. One value: AVG = it, StdDev = 0.
  void AVGandStdDevLastN(std::uint32_t N, TExtended& AVG, TExtended& StdDev, bool OnlyPositive) const;

  // Slot i (0 .. Size-1), not chronological.
  TExtended Slot(std::uint32_t i) const { return fBufferArray.at(i); }
  // Chronological position a (0 = oldest).
  TExtended Chrono(std::uint32_t a) const { return fBufferArray[(fCurrIndex + a) % fBufferArray.size()]; }
  // The newest N values (N at most Size), oldest first, into Out.
  void CopyNewest(std::uint32_t N, TExtended* Out) const;

 private:
  std::uint32_t fCurrIndex = 0;
  std::vector<TExtended> fBufferArray;
};

// Mean and sample standard deviation (divisor n-1) of the values of Older
// then Newer (n of them, at least 2), as TCiklBufferExtended::
// AVGandStdDevLastN takes them: summed oldest first in extended precision;
// with OnlyPositive only the values above the mean add to the deviation.
// Doubles give the same results as the same values held in extended
// precision.
template <class T>
void MeanAndSampleDeviation(std::span<const T> Older, std::span<const T> Newer, TExtended& AVG, TExtended& StdDev,
                            bool OnlyPositive);

// The same of two series of as many values, their sums advanced together.
void MeanAndSampleDeviationPair(std::span<const double> A, std::span<const double> B, TExtended& AVGA,
                                TExtended& StdDevA, TExtended& AVGB, TExtended& StdDevB, bool OnlyPositive);

// Window of doubles: index 0 the oldest, the last index the newest.
class TDoubleFifo {
 public:
  explicit TDoubleFifo(std::uint32_t BuffSize);

  const std::vector<double>& Buffer() const { return fBuffer; }
  std::uint32_t Size() const { return fSize; }
  // Resizes, keeping the values of the common part and adding zeros.
  void SetSize(std::uint32_t Value);

  // Drops the oldest value and appends Inp.
  void FillOne(double Inp);
  // Appends the values at the end, dropping as many of the oldest. When at
  // least as many values as the window holds are given, the window takes the
  // newest of them. Returns length-1 when a value was written, -1 when nothing
  // was (empty input or empty window).
  std::int32_t Fill(std::span<const double> Values);
  std::int32_t Fill(std::span<const std::int16_t> Values);
  std::int32_t Fill(std::span<const std::int32_t> Values);
  void Reset();

  // Over all values; an empty window raises ERangeError.
  double Max() const;
  double Min() const;
  double AVG() const;
  // Sample standard deviation (divisor L-1); 0 for fewer than two values.
  double SKO() const;
  // |Max - Min| / (2 sqrt 2): the effective value of a sine of that swing.
  double RMS() const;

 private:
  template <class T>
  std::int32_t FillT(std::span<const T> Values);

  std::vector<double> fBuffer;
  std::uint32_t fSize = 0;
};

}  // namespace orb
