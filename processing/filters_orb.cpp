#include "processing/filters_orb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <string>

#include <fftw3.h>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {

// ---------------------------------------------------------------------------
// TBPFVarnel

std::uint32_t TBPFVarnel::RoundUpToPowerOfTwo(std::uint32_t L) {
  if (L == 0) return 0;
  if (L > (1u << 31)) throw ERangeError("transform length too large: " + std::to_string(L));
  return std::bit_ceil(L);
}

TBPFVarnel::TBPFVarnel(std::uint32_t N, TBPFWinFunction TypeWF) {
  fTypeWndF = TypeWF;
  SetN(N);
}

template <class T>
T* TFftwAllocator<T>::allocate(std::size_t n) {
  void* p = fftw_malloc(n * sizeof(T));
  if (!p && n) throw std::bad_alloc();
  return static_cast<T*>(p);
}
template <class T>
void TFftwAllocator<T>::deallocate(T* p, std::size_t) noexcept {
  fftw_free(p);
}
template struct TFftwAllocator<double>;
template struct TFftwAllocator<TComplex>;

namespace {

static_assert(sizeof(TComplex) == sizeof(fftw_complex), "a transform bin is FFTW's complex value");

// One real-input plan per length, made once and shared by every transform of
// that length (executing a plan on new arrays is safe from any thread; making
// one is not, hence the lock). Plans are estimated, not measured: measuring
// takes a second or more per length for a gain of a tenth, and an estimated
// plan gives the same bits on every run.
fftw_plan RealPlan(std::uint32_t n) {
  static std::mutex mutex;
  static std::map<std::uint32_t, fftw_plan> plans;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = plans.find(n);
  if (it != plans.end()) return it->second;
  std::vector<double, TFftwAllocator<double>> in(n);
  std::vector<TComplex, TFftwAllocator<TComplex>> out(n / 2 + 1);
  fftw_plan plan =
      fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
  if (!plan) throw ERangeError("no transform of length " + std::to_string(n));
  plans.emplace(n, plan);
  return plan;
}

}  // namespace

void TBPFVarnel::SetN(std::uint32_t Value) {
  const std::uint32_t n = RoundUpToPowerOfTwo(Value);
  if (n < 2 || n > (1u << 30)) {
    throw ERangeError("transform length out of range: " + std::to_string(Value));
  }
  RealPlan(n);
  fN = static_cast<std::int32_t>(n);
  fm = static_cast<std::uint32_t>(std::countr_zero(n));
  fArrWind.assign(n, 0.0);
  registr.SetSize(n);
  fSlots.assign(n, 0.0);
  fIn.assign(n, 0.0);
  fHalf.assign(n / 2 + 1, TComplex{});
  fA.assign(n, TComplex{});
  fAValid = true;
  MakeWindow();
}

void TBPFVarnel::SetTypeWndF(TBPFWinFunction Value) {
  fTypeWndF = Value;
  MakeWindow();
}

void TBPFVarnel::MakeWindow() {
  if (fTypeWndF == wf_rectangle) return;  // the transform uses no window
  const std::uint32_t n = static_cast<std::uint32_t>(fN);
  const double step = 2 * std::numbers::pi / n;
  for (std::uint32_t i = 0; i < n; ++i) {
    const double x = i * step;
    double w = 1;
    switch (fTypeWndF) {
      case wf_hemming:
        w = 0.53836 - 0.46164 * std::cos(x);
        break;
      case wf_blackman:
        w = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
        break;
      case wf_henning:
        w = 0.5 - 0.5 * std::cos(x);
        break;
      case wf_harris:
        w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        break;
      case wf_rectangle:
        break;
    }
    fArrWind[i] = w;
  }
}

void TBPFVarnel::Transform() {
  const std::uint32_t n = static_cast<std::uint32_t>(fN);
  // x_j, the register's j-th value counted from the oldest, times window_j:
  // the slots from the oldest to the end, then those from the start.
  const std::uint32_t cur = registr.CurrIndex();
  const std::uint32_t tail = n - cur;
  double* in = fIn.data();
  const double* slots = fSlots.data();
  if (fTypeWndF != wf_rectangle) {
    const double* w = fArrWind.data();
    for (std::uint32_t j = 0; j < tail; ++j) in[j] = slots[cur + j] * w[j];
    for (std::uint32_t j = tail; j < n; ++j) in[j] = slots[j - tail] * w[j];
  } else {
    std::copy(slots + cur, slots + n, in);
    std::copy(slots, slots + cur, in + tail);
  }
  fftw_execute_dft_r2c(RealPlan(n), in, reinterpret_cast<fftw_complex*>(fHalf.data()));
  fAValid = false;
}

const TComplArr& TBPFVarnel::A() const {
  if (!fAValid) {
    const std::size_t n = static_cast<std::size_t>(fN);
    for (std::size_t k = 0; k <= n / 2; ++k) fA[k] = fHalf[k];
    for (std::size_t k = n / 2 + 1; k < n; ++k) fA[k] = TComplex{fHalf[n - k].Re, -fHalf[n - k].Im};
    fAValid = true;
  }
  return fA;
}

namespace {

template <class Out>
Out ToOutput(double magnitude) {
  if constexpr (std::is_integral_v<Out>) {
    const long long r = RoundHalfEven(magnitude);
    if (r < std::numeric_limits<Out>::min() || r > std::numeric_limits<Out>::max()) {
      throw ERangeError("spectrum magnitude out of range: " + std::to_string(r));
    }
    return static_cast<Out>(r);
  } else {
    return static_cast<Out>(magnitude);
  }
}

}  // namespace

template <class In, class Out>
void TBPFVarnel::CalculateT(std::span<const In> Input, std::span<Out> Output) {
  for (const In v : Input) {
    const TExtended x = static_cast<TExtended>(v);
    fSlots[registr.CurrIndex()] = static_cast<double>(x);
    registr.FillOne(x);
  }
  Transform();
  const std::size_t n = static_cast<std::size_t>(fN);
  const std::size_t count = std::min(Output.size(), n);
  // Dividing by N/2, a power of two, is multiplying by its exact inverse.
  const double inverse = 1.0 / (fN / 2);
  // Bin k above N/2 has the magnitude of bin N - k.
  const std::size_t lower = std::min(count, n / 2 + 1);
  const TComplex* half = fHalf.data();
  Out* out = Output.data();
  for (std::size_t i = 0; i < lower; ++i) {
    out[i] = ToOutput<Out>(std::sqrt(half[i].Re * half[i].Re + half[i].Im * half[i].Im) * inverse);
  }
  for (std::size_t i = lower; i < count; ++i) {
    const TComplex& a = half[n - i];
    out[i] = ToOutput<Out>(std::sqrt(a.Re * a.Re + a.Im * a.Im) * inverse);
  }
}

void TBPFVarnel::Calculate(std::span<const std::int32_t> Input, std::span<std::int32_t> Output) {
  CalculateT(Input, Output);
}
void TBPFVarnel::Calculate(std::span<const std::int16_t> Input, std::span<std::int16_t> Output) {
  CalculateT(Input, Output);
}
void TBPFVarnel::Calculate(std::span<const TExtended> Input, std::span<TExtended> Output) {
  CalculateT(Input, Output);
}
void TBPFVarnel::Calculate(std::span<const std::int16_t> Input, std::span<double> Output) {
  CalculateT(Input, Output);
}
void TBPFVarnel::Calculate(std::span<const std::int16_t> Input, std::span<TExtended> Output) {
  CalculateT(Input, Output);
}
void TBPFVarnel::Calculate(std::span<const std::int32_t> Input, std::span<TExtended> Output) {
  CalculateT(Input, Output);
}
void TBPFVarnel::Calculate(std::span<const double> Input, std::span<double> Output) { CalculateT(Input, Output); }
void TBPFVarnel::Calculate(std::span<const float> Input, std::span<float> Output) { CalculateT(Input, Output); }

// ---------------------------------------------------------------------------
// TAverageN

TAverageN::TAverageN(std::uint32_t Nmin, std::uint32_t Nmax) {
  fNmin = std::min(Nmin, Nmax);
  fNmax = std::max(Nmin, Nmax);
  if (fNmin == 0) fNmin = 1;
  fBuff.SetSize(fNmax);
  Reset(0);
}

void TAverageN::SetNmax(std::uint32_t Value) {
  fNmax = Value;
  fBuff.SetSize(Value);
}

void TAverageN::Reset(TExtended Value) {
  fBuff.Reset(Value);
  fBuffIsFilled = false;
  fNfill = 0;
}

namespace {

// The running sums of outputs of one width n, side by side: output i adds
// Window[i], Window[i + 1], … Window[i + n - 1], oldest first, each step
// rounded to single precision. The step is taken in double precision; it
// gives the same single-precision result as the step in extended precision
// unless the double sum lies exactly halfway between two floats (or in the
// floats' subnormal or overflow range), where the extended sum may still
// hold the bit that breaks the tie. Such outputs are marked in Suspect and
// summed again in extended precision by the caller.
constexpr std::size_t kSumLanes = 32;

// One step of one output's sum; Suspect is set at a tie or outside the
// floats' normal range.
#define ORB_SUM_STEP(sumRef, value, suspectRef)                                                             \
  {                                                                                                       \
    const double wide_ = static_cast<double>(sumRef) + (value);                                             \
    const float rounded_ = static_cast<float>(wide_);                                                        \
    const auto low = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(wide_));                       \
    const auto bits = std::bit_cast<std::uint32_t>(rounded_);                                              \
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;                                                  \
    /* The 29 bits below a float's last one: exactly 1 followed by zeros is a tie. */                     \
    const auto tie = static_cast<std::uint32_t>((low & 0x1FFFFFFFu) == 0x10000000u);                      \
    /* A subnormal float (not zero), an infinity or NaN: outside. */                                      \
    const auto outside = (static_cast<std::uint32_t>(exponent == 0) &                                     \
                          static_cast<std::uint32_t>((bits & 0x7FFFFFFFu) != 0)) |                        \
                         static_cast<std::uint32_t>(exponent == 0xFFu);                                   \
    (suspectRef) |= tie | outside;                                                                        \
    (sumRef) = rounded_;                                                                                   \
  }

// Thirty-two outputs at a time, their sums held in registers: four
// independent chains of vector steps, so that the steps' latency overlaps.
// Window holds kSumLanes - 1 readable values beyond the last output's (the
// lanes past Count run on them and are dropped).
#define ORB_SUM_EQUAL_WIDTHS_BODY                                                                         \
  for (std::size_t first = 0; first < Count; first += kSumLanes) {                                        \
    const std::size_t lanes = std::min(kSumLanes, Count - first);                                         \
    float sums[kSumLanes] = {};                                                                           \
    std::uint32_t suspect[kSumLanes] = {};                                                                \
    for (std::size_t k = 0; k < lanes; ++k) sums[k] = Sums[first + k];                                    \
    const double* w = Window + first;                                                                     \
    for (std::uint32_t t = 0; t < N; ++t, ++w) {                                                          \
      for (std::size_t k = 0; k < kSumLanes; ++k) ORB_SUM_STEP(sums[k], w[k], suspect[k])                 \
    }                                                                                                     \
    for (std::size_t k = 0; k < lanes; ++k) {                                                             \
      Sums[first + k] = sums[k];                                                                          \
      Suspect[first + k] |= suspect[k];                                                                   \
    }                                                                                                     \
  }

void SumEqualWidthsPlain(const double* __restrict Window, float* __restrict Sums, std::uint32_t* __restrict Suspect,
                         std::size_t Count, std::uint32_t N) {
  ORB_SUM_EQUAL_WIDTHS_BODY
}

#if defined(__x86_64__)
// The same loop on 256-bit vectors, for processors that have them.
__attribute__((target("avx2"))) void SumEqualWidthsAvx2(const double* __restrict Window, float* __restrict Sums,
                                                        std::uint32_t* __restrict Suspect, std::size_t Count,
                                                        std::uint32_t N) {
  ORB_SUM_EQUAL_WIDTHS_BODY
}
#endif
#undef ORB_SUM_EQUAL_WIDTHS_BODY
#undef ORB_SUM_STEP

void SumEqualWidths(const double* Window, float* Sums, std::uint32_t* Suspect, std::size_t Count, std::uint32_t N) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return SumEqualWidthsAvx2(Window, Sums, Suspect, Count, N);
#endif
  SumEqualWidthsPlain(Window, Sums, Suspect, Count, N);
}

}  // namespace

template <class T>
void TAverageN::CalculateT(std::span<const T> Input, std::span<T> Output, std::uint32_t N) {
  N = std::clamp(N, fNmin, std::max(fNmin, fNmax));
  const std::size_t count = std::min(Input.size(), Output.size());
  if (count == 0) return;
  const std::uint32_t size = fBuff.Size();
  if (size == 0) fBuff.FillOne(0);  // raises: a ring of size 0 takes no value

  // The width of each output, as the values are pushed one by one: the mean
  // of the newest N values, of all values since the reset while fewer than N
  // were pushed, never of more than the ring holds.
  fWidths.resize(count);
  std::uint32_t nfill = fNfill;
  bool filled = fBuffIsFilled;
  std::size_t back = 0;  // values from before this call that some output needs
  for (std::size_t i = 0; i < count; ++i) {
    if (!filled) {
      ++nfill;
      filled = nfill >= fNmax;
    }
    const std::uint32_t n = std::min((filled || nfill >= N) ? N : nfill, size);
    fWidths[i] = n;
    if (n > i + 1) back = std::max<std::size_t>(back, n - (i + 1));
  }

  // The values the outputs average, oldest first: the newest `back` values
  // of the ring, then the inputs. Taken before the inputs overwrite them.
  fWindow.resize(back + count);
  fBuff.CopyNewest(static_cast<std::uint32_t>(back), fWindow.data());
  for (std::size_t i = 0; i < count; ++i) fWindow[back + i] = Input[i];
  for (std::size_t i = 0; i < count; ++i) fBuff.FillOne(Input[i]);
  fNfill = nfill;
  fBuffIsFilled = filled;

  // Each output is the buffer's mean of its newest n values: a running sum
  // held in single precision, oldest value first (TCiklBufferExtended::
  // AvgLastN). The sums of the outputs are independent and are advanced side
  // by side, each with exactly the steps of its own sequential sum.
  // Outputs of one width run side by side on doubles (vector instructions)
  // when every value of the window is a double; an output whose window
  // starts where its forerunner's does (the means since a reset) goes on
  // from the forerunner's sum; any other is summed on its own.
  fSums.assign(count, 0.0f);
  const bool doubles = WindowInDoubles();
  std::size_t i = 0;
  while (i < count) {
    const std::uint32_t n = fWidths[i];
    const std::size_t start = back + i + 1 - n;
    std::size_t j = i + 1;
    while (j < count && fWidths[j] == n) ++j;
    if (doubles && j - i >= 2) {
      SumSideBySide(start, i, j - i, n);
      i = j;
      continue;
    }
    if (i > 0 && n == fWidths[i - 1] + 1) {
      fSums[i] = static_cast<float>(static_cast<TExtended>(fSums[i - 1]) + fWindow[back + i]);
    } else {
      float sum = 0.0f;
      for (std::uint32_t t = 0; t < n; ++t) sum = static_cast<float>(static_cast<TExtended>(sum) + fWindow[start + t]);
      fSums[i] = sum;
    }
    ++i;
  }
  for (std::size_t k = 0; k < count; ++k) Output[k] = static_cast<T>(static_cast<TExtended>(fSums[k]) / fWidths[k]);
}

bool TAverageN::WindowInDoubles() {
  fWindowD.assign(fWindow.size() + kSumLanes, 0.0);  // room for the side-by-side sums' spare lanes
  for (std::size_t k = 0; k < fWindow.size(); ++k) {
    const TExtended v = fWindow[k];
    const double d = static_cast<double>(v);
    if (static_cast<TExtended>(d) != v && !std::isnan(v)) return false;
    fWindowD[k] = d;
  }
  return true;
}

void TAverageN::SumSideBySide(std::size_t Start, std::size_t First, std::size_t Count, std::uint32_t Width) {
  fSuspect.assign(Count, 0);
  SumEqualWidths(fWindowD.data() + Start, fSums.data() + First, fSuspect.data(), Count, Width);
  for (std::size_t k = 0; k < Count; ++k) {
    if (fSuspect[k] == 0) continue;
    float sum = 0.0f;
    for (std::uint32_t t = 0; t < Width; ++t) {
      sum = static_cast<float>(static_cast<TExtended>(sum) + fWindow[Start + k + t]);
    }
    fSums[First + k] = sum;
  }
}

void TAverageN::Calculate(std::span<const float> Input, std::span<float> Output, std::uint32_t N) {
  CalculateT(Input, Output, N);
}
void TAverageN::Calculate(std::span<const double> Input, std::span<double> Output, std::uint32_t N) {
  CalculateT(Input, Output, N);
}

void TAverageN::GetAVGAndStdDev(std::uint32_t N, TExtended& AVG, TExtended& StdDev, bool OnlyPositive) const {
  if (N > fNfill) N = fNfill;
  fBuff.AVGandStdDevLastN(N, AVG, StdDev, OnlyPositive);
}

}  // namespace orb
