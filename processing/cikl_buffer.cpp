/*
 * Holds recent signal values in two ways and takes their extremes, means and deviations. The ring
 * overwrites one slot per value and moves fCurrIndex, so its readers unwrap the newest values into
 * two runs: from the start slot to the end of the array, then from slot 0. The window shifts its
 * contents instead, so index order is time order and no unwrapping is needed. Both share the
 * helpers for whole-buffer statistics, while the free deviation functions can also take plain
 * spans from elsewhere.
 */
#include "processing/cikl_buffer.h"

#include <algorithm>
#include <cmath>

#include "platform/exception.h"

namespace orb {

namespace {

constexpr char kEmptyRing[] = "statistics of a ring buffer of size 0";
constexpr char kEmptyWindow[] = "statistics of an empty window";

// The values of a buffer for its statistics; none raises ERangeError.
template <class T>
const std::vector<T>& NonEmpty(const std::vector<T>& V, const char* Empty) {
  if (V.empty()) throw ERangeError(Empty);
  return V;
}

template <class T>
T MaxOf(const std::vector<T>& V, const char* Empty) {
  // max_element of an empty range is its end, which must not be dereferenced, so the check comes
  // first.
  const std::vector<T>& v = NonEmpty(V, Empty);
  return *std::max_element(v.begin(), v.end());
}

template <class T>
T MinOf(const std::vector<T>& V, const char* Empty) {
  const std::vector<T>& v = NonEmpty(V, Empty);
  return *std::min_element(v.begin(), v.end());
}

template <class T>
T MeanOf(const std::vector<T>& V, const char* Empty) {
  T s = 0;
  for (T v : NonEmpty(V, Empty)) s += v;
  return s / V.size();
}

// The sum of the squared deviations from M.
template <class T>
T SquaredDeviations(const std::vector<T>& V, T M) {
  T s = 0;
  for (T v : V) s += (v - M) * (v - M);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCiklBufferExtended

TCiklBufferExtended::TCiklBufferExtended(std::uint32_t BufSize) : fBufferArray(BufSize, 0) {}

void TCiklBufferExtended::SetSize(std::uint32_t Value) {
  fBufferArray.resize(Value);
  // Reset also puts fCurrIndex back to 0, as a smaller ring could otherwise be left with an index
  // past its end.
  Reset(0);
}

void TCiklBufferExtended::FillOne(TExtended Inp) {
  if (fBufferArray.empty()) throw ERangeError("ring buffer of size 0");
  fBufferArray[fCurrIndex] = Inp;
  // The index moves after the write, so it names the oldest slot; in a ring of 3 it goes 0, 1, 2,
  // 0.
  if (++fCurrIndex >= fBufferArray.size()) fCurrIndex = 0;
}

void TCiklBufferExtended::CopyNewest(std::uint32_t N, TExtended* Out) const {
  const std::size_t size = fBufferArray.size();
  if (N == 0) return;
  if (N > size) throw ERangeError("ring buffer holds fewer values than asked");
  // Adding size before taking N off keeps the unsigned value from going below zero. With size 5,
  // fCurrIndex 2 and N 3, start is 4: one value comes from slot 4, then two from slots 0 and 1.
  const std::size_t start = (fCurrIndex + size - N) % size;
  const std::size_t first = std::min<std::size_t>(N, size - start);
  std::copy_n(fBufferArray.begin() + static_cast<std::ptrdiff_t>(start), first, Out);
  std::copy_n(fBufferArray.begin(), N - first, Out + first);
}

void TCiklBufferExtended::Fill(std::span<const float> Values) {
  // An input longer than the ring overwrites its own earlier values, so the last Size of them
  // stay. An empty input is accepted even by a ring of size 0, as FillOne is not reached.
  for (float v : Values) FillOne(v);
}
void TCiklBufferExtended::Fill(std::span<const std::int32_t> Values) {
  for (auto v : Values) FillOne(v);
}
void TCiklBufferExtended::Fill(std::span<const std::int16_t> Values) {
  for (auto v : Values) FillOne(v);
}
void TCiklBufferExtended::Fill(std::span<const TExtended> Values) {
  for (auto v : Values) FillOne(v);
}
void TCiklBufferExtended::Fill(std::span<const double> Values) {
  for (auto v : Values) FillOne(v);
}

void TCiklBufferExtended::Reset(TExtended Value) {
  std::fill(fBufferArray.begin(), fBufferArray.end(), Value);
  fCurrIndex = 0;
}

TExtended TCiklBufferExtended::Max() const { return MaxOf(fBufferArray, kEmptyRing); }

TExtended TCiklBufferExtended::Min() const { return MinOf(fBufferArray, kEmptyRing); }

TExtended TCiklBufferExtended::AVG() const { return MeanOf(fBufferArray, kEmptyRing); }

TExtended TCiklBufferExtended::StdDev() const {
  return std::sqrt(SquaredDeviations(fBufferArray, AVG()) / fBufferArray.size());
}

TExtended TCiklBufferExtended::AvgLastN(std::uint32_t N) const {
  // Called for its check alone: a size of 0 would break the modulo below.
  NonEmpty(fBufferArray, kEmptyRing);
  const std::uint32_t size = Size();
  const std::uint32_t n = std::min(N, size);
  if (n == 0) throw ERangeError("mean of no values");
  // The n newest values, oldest first; the running sum is held in single
  // precision (each step rounded to a float), as the detectors' thresholds
  // were tuned with.
  const std::uint32_t start = (fCurrIndex + size - n) % size;
  float sum = 0;
  // Two plain loops replace a modulo per value. With size 8, fCurrIndex 3 and n 5, start is 6 and
  // firstRun 2: slots 6 and 7, then 0 to 2.
  const std::uint32_t firstRun = std::min(n, size - start);
  for (std::uint32_t k = start; k < start + firstRun; ++k) {
    sum = static_cast<float>(static_cast<TExtended>(sum) + fBufferArray[k]);
  }
  for (std::uint32_t k = 0; k < n - firstRun; ++k) {
    sum = static_cast<float>(static_cast<TExtended>(sum) + fBufferArray[k]);
  }
  return static_cast<TExtended>(sum) / n;
}

void TCiklBufferExtended::AVGandStdDevLastN(std::uint32_t N, TExtended& AVG, TExtended& StdDev,
                                            bool OnlyPositive) const {
  NonEmpty(fBufferArray, kEmptyRing);
  const std::uint32_t size = Size();
  const std::uint32_t n = std::min(N, size);
  // The newest value lies one slot before fCurrIndex, which for index 0 is the last slot.
  const std::uint32_t newest = (fCurrIndex == 0 ? size : fCurrIndex) - 1;
  // N of 0 is treated as 1 here, while AvgLastN raises an error for it. One value has to be
  // handled apart, as the divisor n-1 would be 0.
  if (n <= 1) {
    AVG = fBufferArray[newest];
    StdDev = 0;
    return;
  }
  const std::uint32_t start = (fCurrIndex + size - n) % size;  // oldest of the n
  const std::uint32_t firstRun = std::min(n, size - start);
  const std::span<const TExtended> slots(fBufferArray);
  MeanAndSampleDeviation(slots.subspan(start, firstRun), slots.first(n - firstRun), AVG, StdDev, OnlyPositive);
}

template <class T>
void MeanAndSampleDeviation(std::span<const T> Older, std::span<const T> Newer, TExtended& AVG, TExtended& StdDev,
                            bool OnlyPositive) {
  // Two passes, as the mean must be known before the deviations. For 1, 2, 3 and 6 the mean is 3
  // and the squares sum to 14, giving sqrt(14/3), about 2.16; with OnlyPositive just the 9 of the
  // value 6 counts, but the divisor stays 3, giving about 1.73.
  const std::size_t n = Older.size() + Newer.size();
  TExtended sum = 0;
  for (const T v : Older) sum += static_cast<TExtended>(v);
  for (const T v : Newer) sum += static_cast<TExtended>(v);
  AVG = sum / static_cast<std::uint32_t>(n);
  // A value left out adds +0, which leaves the sum as it is (never -0): no
  // branch on the data.
  TExtended s = 0;
  const TExtended mean = AVG;
  auto add = [&](const T v) {
    const TExtended d = static_cast<TExtended>(v) - mean;
    const TExtended sq = d * d;
    s += (!OnlyPositive || d > 0) ? sq : TExtended(0);
  };
  for (const T v : Older) add(v);
  for (const T v : Newer) add(v);
  StdDev = std::sqrt(s / static_cast<std::uint32_t>(n - 1));
}
void MeanAndSampleDeviationPair(std::span<const double> A, std::span<const double> B, TExtended& AVGA,
                                TExtended& StdDevA, TExtended& AVGB, TExtended& StdDevB, bool OnlyPositive) {
  if (A.size() != B.size()) throw ERangeError("two series of different lengths");
  const std::size_t n = A.size();
  TExtended sumA = 0, sumB = 0;
  for (std::size_t k = 0; k < n; ++k) {
    sumA += static_cast<TExtended>(A[k]);
    sumB += static_cast<TExtended>(B[k]);
  }
  AVGA = sumA / static_cast<std::uint32_t>(n);
  AVGB = sumB / static_cast<std::uint32_t>(n);
  const TExtended meanA = AVGA, meanB = AVGB;
  TExtended sA = 0, sB = 0;
  auto deviations = [&](auto square) {
    for (std::size_t k = 0; k < n; ++k) {
      sA += square(static_cast<TExtended>(A[k]) - meanA);
      sB += square(static_cast<TExtended>(B[k]) - meanB);
    }
  };
  if (std::isfinite(sumA) && std::isfinite(sumB)) {
    // Every value finite (an infinity or NaN among them would leave its sum
    // so), and so every square: a square times 0 is the +0 a value left out
    // adds. The factor picked by the comparison keeps the values out of the
    // branches, which they would make unpredictable (the factors are read
    // through a pointer the compiler cannot see through, so that it does not
    // turn the product back into the choice).
    static constexpr double kCounts[2] = {0.0, 1.0};
    const double* counts = kCounts;
    asm("" : "+r"(counts));
    deviations([&](TExtended d) { return d * d * counts[!OnlyPositive || d > 0]; });
  } else {
    // Here a sum is not finite, and an infinity or NaN times 0 is NaN, so a value left out must be
    // replaced by 0 instead of multiplied.
    deviations([&](TExtended d) { return (!OnlyPositive || d > 0) ? d * d : TExtended(0); });
  }
  StdDevA = std::sqrt(sA / static_cast<std::uint32_t>(n - 1));
  StdDevB = std::sqrt(sB / static_cast<std::uint32_t>(n - 1));
}

// The template's body is in this source, so other sources can link just the two element types
// instantiated here.
template void MeanAndSampleDeviation<TExtended>(std::span<const TExtended>, std::span<const TExtended>, TExtended&,
                                                TExtended&, bool);
template void MeanAndSampleDeviation<double>(std::span<const double>, std::span<const double>, TExtended&, TExtended&,
                                             bool);

// ---------------------------------------------------------------------------
// TDoubleFifo

TDoubleFifo::TDoubleFifo(std::uint32_t BuffSize) : fBuffer(BuffSize, 0.0), fSize(BuffSize) {}

void TDoubleFifo::SetSize(std::uint32_t Value) {
  fSize = Value;
  // Size changes act on the newest end: shrinking cuts the last values, growing appends zeros
  // there.
  fBuffer.resize(Value, 0.0);
}

void TDoubleFifo::FillOne(double Inp) {
  if (fBuffer.empty()) return;
  std::move(fBuffer.begin() + 1, fBuffer.end(), fBuffer.begin());
  fBuffer.back() = Inp;
}

template <class T>
std::int32_t TDoubleFifo::FillT(std::span<const T> Values) {
  const std::size_t L = fBuffer.size();
  const std::size_t M = Values.size();
  if (L == 0 || M == 0) return -1;
  // With 5 places and 2 new values, places 2 to 4 move to 0 to 2 and the new values take 3 and 4.
  // The move goes towards the front, so the overlap does no harm.
  if (M < L) {
    std::move(fBuffer.begin() + M, fBuffer.end(), fBuffer.begin());
    std::transform(Values.begin(), Values.end(), fBuffer.begin() + (L - M), [](T v) { return double(v); });
  } else {
    // The window shows the newest values: the last L of the input.
    std::transform(Values.end() - L, Values.end(), fBuffer.begin(), [](T v) { return double(v); });
  }
  return static_cast<std::int32_t>(L - 1);
}

std::int32_t TDoubleFifo::Fill(std::span<const double> Values) { return FillT(Values); }
std::int32_t TDoubleFifo::Fill(std::span<const std::int16_t> Values) { return FillT(Values); }
std::int32_t TDoubleFifo::Fill(std::span<const std::int32_t> Values) { return FillT(Values); }

void TDoubleFifo::Reset() { std::fill(fBuffer.begin(), fBuffer.end(), 0.0); }

double TDoubleFifo::Max() const { return MaxOf(fBuffer, kEmptyWindow); }

double TDoubleFifo::Min() const { return MinOf(fBuffer, kEmptyWindow); }

double TDoubleFifo::AVG() const { return MeanOf(fBuffer, kEmptyWindow); }

double TDoubleFifo::SKO() const {
  if (fBuffer.size() < 2) return 0;
  return std::sqrt(SquaredDeviations(fBuffer, AVG()) / (fBuffer.size() - 1));
}

// Extremes of -1 and 1 give 2 / 2.828, about 0.707.
double TDoubleFifo::RMS() const { return std::fabs(Max() - Min()) / (2 * std::sqrt(2.0)); }

}  // namespace orb
