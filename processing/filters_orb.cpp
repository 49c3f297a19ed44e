#include "processing/filters_orb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <utility>

#include <fftw3.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// plan gives the same bits on every run. The plans live as long as the
// process: the list is never destroyed, so a transform still running on
// another thread at the program's end never meets a destroyed plan, and every
// plan stays reachable (no plan is leaked).
fftw_plan RealPlan(std::uint32_t n) {
  static std::mutex mutex;
  static auto* const plans = new std::map<std::uint32_t, fftw_plan>;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = plans->find(n);
  if (it != plans->end()) return it->second;
  std::vector<double, TFftwAllocator<double>> in(n);
  std::vector<TComplex, TFftwAllocator<TComplex>> out(n / 2 + 1);
  fftw_plan plan =
      fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
  if (!plan) throw ERangeError("no transform of length " + std::to_string(n));
  plans->emplace(n, plan);
  return plan;
}

}  // namespace

std::uint32_t TBPFVarnel::TransformLength(std::uint32_t Value) {
  const std::uint32_t n = RoundUpToPowerOfTwo(Value);
  if (n < 2 || n > (1u << 30)) {
    throw ERangeError("transform length out of range: " + std::to_string(Value));
  }
  return n;
}

void TBPFVarnel::SetN(std::uint32_t Value) {
  const std::uint32_t n = TransformLength(Value);
  RealPlan(n);
  fN = static_cast<std::int32_t>(n);
  fm = static_cast<std::uint32_t>(std::countr_zero(n));
  fArrWind.assign(n, 0.0);
  fCur = 0;
  fHoldsShorts = true;
  fShorts.assign(n, 0);
  fSlots.clear();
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

TCiklBufferExtended TBPFVarnel::registr() const {
  const std::uint32_t n = static_cast<std::uint32_t>(fN);
  std::vector<double> values(n);
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint32_t slot = (fCur + j) % n;
    values[j] = fHoldsShorts ? static_cast<double>(fShorts[slot]) : fSlots[slot];
  }
  TCiklBufferExtended r(n);
  r.Fill(std::span<const double>(values));
  return r;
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

namespace {

// The processor's vector instruction sets, asked once.
bool HasAvx2() {
  static const bool avx2 = SumKernelAvailable(TSumKernel::Avx2);
  return avx2;
}

bool HasAvx512() {
  static const bool avx512 = SumKernelAvailable(TSumKernel::Avx512);
  return avx512;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void MultiplyAvx2(const double* a, const double* b, double* out, std::size_t n) {
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) _mm256_storeu_pd(out + j, _mm256_mul_pd(_mm256_loadu_pd(a + j), _mm256_loadu_pd(b + j)));
  for (; j < n; ++j) out[j] = a[j] * b[j];
}

// Four bins a step: the squares' pairs added side by side (the sum of a
// pair is the same whichever comes first), then put back in order.
__attribute__((target("avx2"))) void MagnitudesAvx2(const TComplex* bins, std::size_t n, double scale,
                                                    double* out) {
  const double* v = &bins[0].Re;
  const __m256d k = _mm256_set1_pd(scale);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d a = _mm256_loadu_pd(v + 2 * i);
    const __m256d b = _mm256_loadu_pd(v + 2 * i + 4);
    const __m256d sums = _mm256_hadd_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b));  // 0 2 1 3
    const __m256d ordered = _mm256_permute4x64_pd(sums, 0xD8);
    _mm256_storeu_pd(out + i, _mm256_mul_pd(_mm256_sqrt_pd(ordered), k));
  }
  for (; i < n; ++i) out[i] = std::sqrt(bins[i].Re * bins[i].Re + bins[i].Im * bins[i].Im) * scale;
}

// The square roots of the magnitudes on 512-bit vectors. The divider that
// takes square roots finishes one vector in the time the multipliers need
// for about two, so every other vector of bins takes its roots from them:
// an estimate of 1/sqrt(x) refined to within an ulp of sqrt(x), then the
// correctly rounded root chosen among it and its two neighbours (the same
// bits as the divider's).
#define ORB_RN _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC
// GCC 12's AVX-512 intrinsics start their results from a register they
// leave undefined on purpose (`__Y = __Y`), and its uninitialised-use check
// takes that for a fault where they are inlined here; every lane is written.
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Re^2 + Im^2 of the bins [0, count) at v (count up to 8), each product and
// the sum rounded on its own as the plain loop does (never fused).
__attribute__((target("avx512f"))) inline __m512d SquaredModuli(const double* v, std::size_t count) {
  const __m512i re = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i im = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  __m512d a, b;
  if (count == 8) {
    a = _mm512_loadu_pd(v);
    b = _mm512_loadu_pd(v + 8);
  } else {
    const auto values = static_cast<std::uint32_t>(2 * count);
    a = _mm512_maskz_loadu_pd(static_cast<__mmask8>((1u << std::min(values, 8u)) - 1), v);
    b = _mm512_maskz_loadu_pd(static_cast<__mmask8>((1u << (values - std::min(values, 8u))) - 1), v + 8);
  }
  const __m512d x = _mm512_permutex2var_pd(a, re, b);
  const __m512d y = _mm512_permutex2var_pd(a, im, b);
  return _mm512_add_round_pd(_mm512_mul_round_pd(x, x, ORB_RN), _mm512_mul_round_pd(y, y, ORB_RN), ORB_RN);
}

// sqrt(x), correctly rounded, on the multipliers. Where x lies between
// 2^-960 and 2^960 the refined root y is within an ulp of sqrt(x) and the
// rounded root is y, its successor y+ or its predecessor y-: sqrt(x) rounds
// up past y exactly when x > y * y+, and down exactly when x <= y * y-
// (x, a double near y^2, cannot fall between such a product and the
// square of the midpoint), each sign read from one fused x - y * y+/-.
// Vectors with a value outside (zero among them) go to the divider.
__attribute__((target("avx512f"))) inline __m512d RootByMultipliers(__m512d x) {
  const __mmask8 inRange = _mm512_cmp_pd_mask(x, _mm512_set1_pd(0x1p-960), _CMP_GE_OQ) &
                           _mm512_cmp_pd_mask(x, _mm512_set1_pd(0x1p960), _CMP_LE_OQ);
  if (inRange != 0xFF) return _mm512_sqrt_pd(x);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d r = _mm512_rsqrt14_pd(x);  // within 2^-14
  __m512d y = _mm512_mul_pd(x, r);         // ~ sqrt(x)
  __m512d h = _mm512_mul_pd(half, r);      // ~ 1 / (2 sqrt(x))
  for (int step = 0; step < 2; ++step) {   // the error squared a step
    const __m512d e = _mm512_fnmadd_pd(y, h, half);
    y = _mm512_fmadd_pd(y, e, y);
    h = _mm512_fmadd_pd(h, e, h);
  }
  y = _mm512_fmadd_pd(_mm512_fnmadd_pd(y, y, x), h, y);  // within an ulp
  const __m512i bits = _mm512_castpd_si512(y);
  const __m512d up = _mm512_castsi512_pd(_mm512_add_epi64(bits, _mm512_set1_epi64(1)));
  const __m512d down = _mm512_castsi512_pd(_mm512_sub_epi64(bits, _mm512_set1_epi64(1)));
  const __m512d zero = _mm512_setzero_pd();
  const __mmask8 toUp = _mm512_cmp_pd_mask(_mm512_fnmadd_pd(y, up, x), zero, _CMP_GT_OQ);
  const __mmask8 toDown = _mm512_cmp_pd_mask(_mm512_fnmadd_pd(y, down, x), zero, _CMP_LE_OQ);
  return _mm512_mask_blend_pd(toDown, _mm512_mask_blend_pd(toUp, y, up), down);
}

// Sixteen bins a step: eight roots from the divider, eight from the
// multipliers, side by side; the last bins eight or fewer at a time.
__attribute__((target("avx512f"))) void MagnitudesAvx512(const TComplex* bins, std::size_t n, double scale,
                                                         double* out) {
  const double* v = &bins[0].Re;
  const __m512d k = _mm512_set1_pd(scale);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512d a = SquaredModuli(v + 2 * i, 8);
    const __m512d b = SquaredModuli(v + 2 * i + 16, 8);
    _mm512_storeu_pd(out + i, _mm512_mul_pd(_mm512_sqrt_pd(a), k));
    _mm512_storeu_pd(out + i + 8, _mm512_mul_pd(RootByMultipliers(b), k));
  }
  for (; i < n; i += 8) {
    const std::size_t count = std::min<std::size_t>(8, n - i);
    const __m512d a = SquaredModuli(v + 2 * i, count);
    _mm512_mask_storeu_pd(out + i, static_cast<__mmask8>((1u << count) - 1), _mm512_mul_pd(_mm512_sqrt_pd(a), k));
  }
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
#undef ORB_RN

// out[j] = s[j] x w[j] (s[j] alone without w), s[j] widened to a double
// exactly: eight values a step.
template <bool Windowed>
__attribute__((target("avx2"))) void WidenAvx2(const std::int16_t* s, const double* w, double* out, std::size_t n) {
  std::size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i wide = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j)));
    __m256d lo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(wide));
    __m256d hi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1));
    if constexpr (Windowed) {
      lo = _mm256_mul_pd(lo, _mm256_loadu_pd(w + j));
      hi = _mm256_mul_pd(hi, _mm256_loadu_pd(w + j + 4));
    }
    _mm256_storeu_pd(out + j, lo);
    _mm256_storeu_pd(out + j + 4, hi);
  }
  for (; j < n; ++j) out[j] = Windowed ? static_cast<double>(s[j]) * w[j] : static_cast<double>(s[j]);
}
#endif

// out[j] = s[j] x w[j], or s[j] when w is null, as doubles.
void Widen(const std::int16_t* s, const double* w, double* out, std::size_t n) {
#if defined(__x86_64__)
  if (HasAvx2()) return w ? WidenAvx2<true>(s, w, out, n) : WidenAvx2<false>(s, w, out, n);
#endif
  if (w) {
    for (std::size_t j = 0; j < n; ++j) out[j] = static_cast<double>(s[j]) * w[j];
  } else {
    for (std::size_t j = 0; j < n; ++j) out[j] = s[j];
  }
}

// out[j] = a[j] * b[j].
void Multiply(const double* a, const double* b, double* out, std::size_t n) {
#if defined(__x86_64__)
  if (HasAvx2()) return MultiplyAvx2(a, b, out, n);
#endif
  for (std::size_t j = 0; j < n; ++j) out[j] = a[j] * b[j];
}

// out[i] = |bins[i]| x scale.
void Magnitudes(const TComplex* bins, std::size_t n, double scale, double* out) {
#if defined(__x86_64__)
  if (HasAvx512()) return MagnitudesAvx512(bins, n, scale, out);
  if (HasAvx2()) return MagnitudesAvx2(bins, n, scale, out);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = std::sqrt(bins[i].Re * bins[i].Re + bins[i].Im * bins[i].Im) * scale;
}

// The values into a ring of n slots from slot cur on (the oldest go);
// returns the slot after the newest.
template <class In, class Slot>
std::uint32_t PushRing(std::span<const In> Input, Slot* slots, std::size_t n, std::uint32_t cur) {
  if (Input.size() >= n) {
    // Only the newest n survive; they fill the ring from its start.
    const In* newest = Input.data() + (Input.size() - n);
    for (std::size_t j = 0; j < n; ++j) slots[j] = static_cast<Slot>(newest[j]);
    return 0;
  }
  const std::size_t first = std::min(Input.size(), n - cur);
  for (std::size_t j = 0; j < first; ++j) slots[cur + j] = static_cast<Slot>(Input[j]);
  for (std::size_t j = first; j < Input.size(); ++j) slots[j - first] = static_cast<Slot>(Input[j]);
  return static_cast<std::uint32_t>((cur + Input.size()) % n);
}

}  // namespace

template <class In>
void TBPFVarnel::PushSamples(std::span<const In> Input) {
  const std::size_t n = static_cast<std::size_t>(fN);
  if constexpr (std::is_same_v<In, std::int16_t>) {
    if (fHoldsShorts || Input.size() >= n) {
      fHoldsShorts = true;
      fCur = PushRing(Input, fShorts.data(), n, fCur);
      return;
    }
  } else if (fHoldsShorts) {
    // The register turns into doubles, the values kept where the new ones
    // do not replace them all.
    fSlots.resize(n);
    if (Input.size() < n) std::copy(fShorts.begin(), fShorts.end(), fSlots.begin());
    fHoldsShorts = false;
  }
  fCur = PushRing(Input, fSlots.data(), n, fCur);
}

void TBPFVarnel::Transform() {
  const std::uint32_t n = static_cast<std::uint32_t>(fN);
  // x_j, the register's j-th value counted from the oldest, times window_j:
  // the slots from the oldest to the end, then those from the start.
  const std::uint32_t cur = fCur;
  const std::uint32_t tail = n - cur;
  double* in = fIn.data();
  if (fHoldsShorts) {
    const std::int16_t* shorts = fShorts.data();
    const double* w = fTypeWndF != wf_rectangle ? fArrWind.data() : nullptr;
    Widen(shorts + cur, w, in, tail);
    Widen(shorts, w ? w + tail : nullptr, in + tail, cur);
  } else if (fTypeWndF != wf_rectangle) {
    const double* slots = fSlots.data();
    const double* w = fArrWind.data();
    Multiply(slots + cur, w, in, tail);
    Multiply(slots, w + tail, in + tail, cur);
  } else {
    const double* slots = fSlots.data();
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
  PushSamples(Input);
  Transform();
  const std::size_t n = static_cast<std::size_t>(fN);
  const std::size_t count = std::min(Output.size(), n);
  // Dividing by N/2, a power of two, is multiplying by its exact inverse.
  const double inverse = 1.0 / (fN / 2);
  // Bin k above N/2 has the magnitude of bin N - k.
  const std::size_t lower = std::min(count, n / 2 + 1);
  const TComplex* half = fHalf.data();
  Out* out = Output.data();
  if constexpr (std::is_same_v<Out, double>) {
    Magnitudes(half, lower, inverse, out);
  } else {
    for (std::size_t i = 0; i < lower; ++i) {
      out[i] = ToOutput<Out>(std::sqrt(half[i].Re * half[i].Re + half[i].Im * half[i].Im) * inverse);
    }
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

// The steps of windows whose sums stay in the floats' normal range (InRange)
// on 256-bit vectors, four outputs a vector, written out: V vectors (up to
// 28 outputs) at a time, each an independent chain, the sums doubles
// holding floats.
// A step rounds the double sum to a float's 24 bits on the integer side: the
// bits below a float's last one get half of it added and are cleared. That
// rounds halves away from zero where a float rounds them to even, and agrees
// everywhere else (a carry out of the significand goes on into the
// exponent, as it should); a tie marks the output anyway and it is summed
// again. Two integer operations in place of the conversions to a float and
// back, the slow part of a step.
// A tie is the double's low 29 bits equal to 1 followed by zeros: shifted up
// by three within their 32-bit half they are the least signed 32-bit value,
// so the least value seen tells whether any step tied. Two chains share the
// register of their least values: the even one's in the low halves, the odd
// one's (shifted by 35, into the high halves) in the high ones. What an even
// chain's shift leaves in a high half is the least value only for a double
// of exponent -767, -255, 257 or 769, none within the range, and the zeros
// an odd chain's shift leaves in a low half never are.
// One step of chain C.
template <int C>
__attribute__((target("avx2"), always_inline)) inline void SumStepAvx2(__m256d* s, __m256i* least, const double* w,
                                                                        __m256i half, __m256d keep) {
  const __m256d wide = _mm256_add_pd(s[C], _mm256_loadu_pd(w + 4 * C));
  const __m256i bits = _mm256_castpd_si256(wide);
  s[C] = _mm256_and_pd(_mm256_castsi256_pd(_mm256_add_epi64(bits, half)), keep);
  const __m256i low = C % 2 == 0 ? _mm256_slli_epi32(bits, 3) : _mm256_slli_epi64(bits, 35);
  least[C / 2] = _mm256_min_epi32(least[C / 2], low);
}

template <int... C>
__attribute__((target("avx2"), always_inline)) inline void SumStepsAvx2(std::integer_sequence<int, C...>, __m256d* s,
                                                                         __m256i* least, const double* w,
                                                                         __m256i half, __m256d keep) {
  (SumStepAvx2<C>(s, least, w, half, keep), ...);
}

template <int V>
__attribute__((target("avx2"))) void SumEqualWidthsAvx2InRangeBlock(const double* Window, float* Sums,
                                                                    std::uint32_t* Suspect, std::size_t Lanes,
                                                                    std::uint32_t N) {
  constexpr int kPairs = (V + 1) / 2;
  alignas(32) double start[4 * V] = {};
  for (std::size_t k = 0; k < Lanes; ++k) start[k] = Sums[k];
  __m256d s[V];
  __m256i least[kPairs];
  for (int c = 0; c < V; ++c) s[c] = _mm256_load_pd(start + 4 * c);
  for (int p = 0; p < kPairs; ++p) least[p] = _mm256_set1_epi32(0x7FFFFFFF);
  const __m256i half = _mm256_set1_epi64x(0x10000000);
  const __m256d keep = _mm256_castsi256_pd(_mm256_set1_epi64x(~std::int64_t{0x1FFFFFFF}));
  const double* w = Window;
  for (std::uint32_t t = 0; t < N; ++t, ++w) SumStepsAvx2(std::make_integer_sequence<int, V>{}, s, least, w, half, keep);
  alignas(32) double sums[4 * V];
  alignas(32) std::int32_t lows[8 * kPairs];
  for (int c = 0; c < V; ++c) _mm256_store_pd(sums + 4 * c, s[c]);
  for (int p = 0; p < kPairs; ++p) _mm256_store_si256(reinterpret_cast<__m256i*>(lows + 8 * p), least[p]);
  for (std::size_t k = 0; k < Lanes; ++k) {
    Sums[k] = static_cast<float>(sums[k]);
    // Lane j of chain c: the low half of the pair's lane j for an even
    // chain, the high one for an odd (little-endian: low first).
    const std::size_t c = k / 4, j = k % 4;
    Suspect[k] |= static_cast<std::uint32_t>(lows[8 * (c / 2) + 2 * j + c % 2] == std::numeric_limits<std::int32_t>::min());
  }
}

void SumEqualWidthsAvx2InRange(const double* Window, float* Sums, std::uint32_t* Suspect, std::size_t Count,
                               std::uint32_t N) {
  constexpr std::size_t kBlock = 28;
  static_assert(kSumLanes >= 4, "the last vector's spare lanes read the window's spare values");
  for (std::size_t first = 0; first < Count; first += kBlock) {
    const std::size_t lanes = std::min(kBlock, Count - first);
    const double* w = Window + first;
    float* sums = Sums + first;
    std::uint32_t* suspect = Suspect + first;
    switch ((lanes + 3) / 4) {
      case 1: SumEqualWidthsAvx2InRangeBlock<1>(w, sums, suspect, lanes, N); break;
      case 2: SumEqualWidthsAvx2InRangeBlock<2>(w, sums, suspect, lanes, N); break;
      case 3: SumEqualWidthsAvx2InRangeBlock<3>(w, sums, suspect, lanes, N); break;
      case 4: SumEqualWidthsAvx2InRangeBlock<4>(w, sums, suspect, lanes, N); break;
      case 5: SumEqualWidthsAvx2InRangeBlock<5>(w, sums, suspect, lanes, N); break;
      case 6: SumEqualWidthsAvx2InRangeBlock<6>(w, sums, suspect, lanes, N); break;
      default: SumEqualWidthsAvx2InRangeBlock<7>(w, sums, suspect, lanes, N); break;
    }
  }
}

// The same steps on 512-bit vectors, eight outputs a vector, written out:
// the sums stay doubles holding floats, a tie is a test of the double's low
// bits and the range a class test of the float, both into mask registers.
// Thirty-two outputs of each of Windows (one or two, with the same widths)
// at a time, the steps of two windows interleaved: eight chains in all. For
// windows whose sums cannot leave the floats' normal range (InRange, every
// value InSumRange) the range test is left out, and the sums are rounded on
// the integer side as the 256-bit steps round them.
#define ORB_SUM_STEP_512(w, v, c)                                                                     \
  {                                                                                                   \
    const __m512d wide = _mm512_add_pd(s[v][c], _mm512_loadu_pd((w) + 8 * (c)));                     \
    const __m512i bits = _mm512_castpd_si512(wide);                                                   \
    /* The low bits with the tie's pattern cleared: zero at a tie. */                                 \
    const __m512i low = _mm512_ternarylogic_epi64(bits, tieBit, belowFloat, 0x28);                    \
    if constexpr (InRange) {                                                                          \
      /* Half of a float's last bit added, the bits below it cleared. */                              \
      s[v][c] = _mm512_castsi512_pd(_mm512_andnot_si512(belowFloat, _mm512_add_epi64(bits, tieBit)));  \
      least[v][c] = _mm512_min_epu64(least[v][c], low);                                               \
    } else {                                                                                          \
      const __m256 rounded = _mm512_cvtpd_ps(wide);                                                   \
      s[v][c] = _mm512_cvtps_pd(rounded);                                                             \
      ok[v][c] = _mm512_mask_test_epi64_mask(ok[v][c], low, low);                                     \
      ok[v][c] = _kandn_mask8(_mm256_fpclass_ps_mask(rounded, kOutsideClasses), ok[v][c]);            \
    }                                                                                                 \
  }

// GCC 12's headers leave the upper half of a narrowing conversion's result
// "undefined", which its own analysis then reports.
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int Windows, bool InRange>
__attribute__((target("avx512f,avx512dq,avx512vl"))) void SumEqualWidthsAvx512(
    const double* const* Window, float* const* Sums, std::uint32_t* const* Suspect, std::size_t Count,
    std::uint32_t N) {
  // QNaN, +infinity, -infinity, subnormal, SNaN.
  constexpr int kOutsideClasses = 0x01 | 0x08 | 0x10 | 0x20 | 0x80;
  const __m512i tieBit = _mm512_set1_epi64(0x10000000);
  const __m512i belowFloat = _mm512_set1_epi64(0x1FFFFFFF);
  static_assert(kSumLanes == 32, "four vectors of eight outputs");
  for (std::size_t first = 0; first < Count; first += kSumLanes) {
    const std::size_t lanes = std::min(kSumLanes, Count - first);
    __mmask8 in[4];
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t here = lanes > 8 * c ? std::min<std::size_t>(8, lanes - 8 * c) : 0;
      in[c] = static_cast<__mmask8>((1u << here) - 1);
    }
    // Per chain: the sums; whether no step tied nor left the range (masks),
    // or (in range, sparing the mask registers) the least low bits seen.
    __m512d s[Windows][4];
    __mmask8 ok[Windows][4];
    __m512i least[Windows][4];
    for (int v = 0; v < Windows; ++v) {
      for (int c = 0; c < 4; ++c) {
        s[v][c] = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(in[c], Sums[v] + first + 8 * c));
        ok[v][c] = 0xFF;
        least[v][c] = _mm512_set1_epi64(-1);
      }
    }
    const double* w0 = Window[0] + first;
    const double* w1 = Window[Windows - 1] + first;
    for (std::uint32_t t = 0; t < N; ++t, ++w0, ++w1) {
      ORB_SUM_STEP_512(w0, 0, 0)
      ORB_SUM_STEP_512(w0, 0, 1)
      ORB_SUM_STEP_512(w0, 0, 2)
      ORB_SUM_STEP_512(w0, 0, 3)
      if constexpr (Windows == 2) {
        ORB_SUM_STEP_512(w1, Windows - 1, 0)
        ORB_SUM_STEP_512(w1, Windows - 1, 1)
        ORB_SUM_STEP_512(w1, Windows - 1, 2)
        ORB_SUM_STEP_512(w1, Windows - 1, 3)
      }
    }
    for (int v = 0; v < Windows; ++v) {
      std::uint32_t good = 0;
      for (int c = 0; c < 4; ++c) {
        _mm256_mask_storeu_ps(Sums[v] + first + 8 * c, in[c], _mm512_cvtpd_ps(s[v][c]));
        if constexpr (InRange) ok[v][c] = _mm512_test_epi64_mask(least[v][c], least[v][c]);
        good |= static_cast<std::uint32_t>(ok[v][c]) << (8 * c);
      }
      for (std::size_t k = 0; k < lanes; ++k) Suspect[v][first + k] |= ((good >> k) & 1u) ^ 1u;
    }
  }
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
#undef ORB_SUM_STEP_512
#endif
#undef ORB_SUM_EQUAL_WIDTHS_BODY
#undef ORB_SUM_STEP

// The sum of n values, oldest first, each step in extended precision and
// rounded to single precision.
float ExtendedSum(const double* Values, std::uint32_t n) {
  float sum = 0.0f;
  for (std::uint32_t t = 0; t < n; ++t) sum = static_cast<float>(static_cast<TExtended>(sum) + Values[t]);
  return sum;
}

TSumKernel& SumKernel() {
  static TSumKernel kernel = BestSumKernel();
  return kernel;
}

// A value of a window whose sums stay in the floats' normal range: zero, or
// of magnitude between 2^-60 and 2^80. Such a double is a multiple of
// 2^-112, and so is every sum of them rounded to a double or a float (a
// rounding keeps a value or moves it to a multiple of a coarser step): a sum
// that is not zero is at least 2^-112, far above the floats' subnormals. And
// up to 2^32 of them add up to less than 2^113 (with the roundings' growth),
// far below the floats' overflow; no NaN arises from finite values.
bool InSumRange(double v) {
  const double a = std::fabs(v);
  return v == 0 || (a >= 0x1p-60 && a <= 0x1p80);
}

void SumEqualWidths(const double* Window, float* Sums, std::uint32_t* Suspect, std::size_t Count, std::uint32_t N) {
  switch (SumKernel()) {
#if defined(__x86_64__)
    case TSumKernel::Avx512:
      return SumEqualWidthsAvx512<1, false>(&Window, &Sums, &Suspect, Count, N);
    case TSumKernel::Avx2:
      return SumEqualWidthsAvx2(Window, Sums, Suspect, Count, N);
#endif
    default:
      return SumEqualWidthsPlain(Window, Sums, Suspect, Count, N);
  }
}

// The sums of one window (Windows 1) or two with the same widths; InRange:
// every value is InSumRange.
void SumEqualWidths(int Windows, const double* const* Window, float* const* Sums, std::uint32_t* const* Suspect,
                    std::size_t Count, std::uint32_t N, bool InRange) {
#if defined(__x86_64__)
  if (InRange && SumKernel() == TSumKernel::Avx512) {
    if (Windows == 2) return SumEqualWidthsAvx512<2, true>(Window, Sums, Suspect, Count, N);
    return SumEqualWidthsAvx512<1, true>(Window, Sums, Suspect, Count, N);
  }
  if (InRange && SumKernel() == TSumKernel::Avx2) {
    for (int v = 0; v < Windows; ++v) SumEqualWidthsAvx2InRange(Window[v], Sums[v], Suspect[v], Count, N);
    return;
  }
#endif
  for (int v = 0; v < Windows; ++v) SumEqualWidths(Window[v], Sums[v], Suspect[v], Count, N);
}

}  // namespace

bool SumKernelAvailable(TSumKernel Kernel) {
#if defined(__x86_64__)
  __builtin_cpu_init();
#endif
  switch (Kernel) {
    case TSumKernel::Plain:
      return true;
#if defined(__x86_64__)
    case TSumKernel::Avx2:
      return __builtin_cpu_supports("avx2");
    case TSumKernel::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl");
#endif
    default:
      return false;
  }
}

TSumKernel BestSumKernel() {
  for (TSumKernel k : {TSumKernel::Avx512, TSumKernel::Avx2})
    if (SumKernelAvailable(k)) return k;
  return TSumKernel::Plain;
}

void SetSumKernel(TSumKernel Kernel) {
  if (!SumKernelAvailable(Kernel)) throw ERangeError("the processor lacks the instructions of this summing kernel");
  SumKernel() = Kernel;
}

TSumKernel CurrentSumKernel() { return SumKernel(); }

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
  ResetHistory(0);
}

void TAverageN::Reset(TExtended Value) {
  fBuff.Reset(Value);
  ResetHistory(Value);
  fBuffIsFilled = false;
  fNfill = 0;
}

void TAverageN::ResetHistory(TExtended Value) {
  const std::size_t size = fBuff.Size();
  fHistEnd = 0;
  fHistValid = 0;
  fHistOddEnd = 0;
  const double d = static_cast<double>(Value);
  if (static_cast<TExtended>(d) != Value) return;  // no double (or NaN): the ring alone holds it
  fHist.assign(2 * size + kSumLanes, 0.0);
  std::fill_n(fHist.begin(), size, d);
  fHistEnd = size;
  fHistValid = static_cast<std::uint32_t>(size);
  if (!InSumRange(d)) fHistOddEnd = size;
}

template <class T>
void TAverageN::PushHistory(std::span<const T> Values) {
  const std::size_t size = fBuff.Size();
  const std::size_t count = Values.size();
  if (fHistEnd + count + kSumLanes > fHist.size()) {
    // The newest values move to the front.
    const std::size_t shift = fHistEnd - fHistValid;
    std::copy(fHist.begin() + static_cast<std::ptrdiff_t>(shift), fHist.begin() + static_cast<std::ptrdiff_t>(fHistEnd),
              fHist.begin());
    fHistEnd = fHistValid;
    fHistOddEnd = fHistOddEnd > shift ? fHistOddEnd - shift : 0;
    if (fHistEnd + count + kSumLanes > fHist.size()) fHist.resize(std::max(fHistEnd + count, 2 * size) + kSumLanes);
  }
  double* out = fHist.data() + fHistEnd;
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = static_cast<double>(Values[k]);
    if (!InSumRange(out[k])) fHistOddEnd = fHistEnd + k + 1;
  }
  fHistEnd += count;
  fHistValid = static_cast<std::uint32_t>(std::min<std::size_t>(fHistValid + count, size));
}

template <class T>
std::size_t TAverageN::Push(std::span<const T> Input, std::uint32_t N) {
  N = std::clamp(N, fNmin, std::max(fNmin, fNmax));
  const std::size_t count = Input.size();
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
  // of the ring, then the inputs, read from the history (Window). It holds
  // them: the outputs reach back no further than the values pushed since the
  // last reset or resize, or the ring's size once it is filled.
  if (back > fHistValid) throw ERangeError("running mean: the values before the call are not at hand");
  for (std::size_t i = 0; i < count; ++i) fBuff.FillOne(Input[i]);
  PushHistory(Input);
  fNfill = nfill;
  fBuffIsFilled = filled;
  return back;
}

// Each output is the buffer's mean of its newest n values: a running sum
// held in single precision, oldest value first (TCiklBufferExtended::
// AvgLastN). The sums of the outputs are independent and are advanced side
// by side, each with exactly the steps of its own sequential sum.
// Outputs of one width run side by side (vector instructions); an output
// whose window starts where its forerunner's does (the means since a reset)
// goes on from the forerunner's sum; any other is summed on its own.
void TAverageN::SumOutputs(std::size_t Back, std::size_t Count) {
  const double* window = Window(Back, Count);
  const bool inRange = WindowInSumRange(Back, Count);
  fSums.assign(Count, 0.0f);
  std::size_t i = 0;
  while (i < Count) {
    const std::uint32_t n = fWidths[i];
    const std::size_t start = Back + i + 1 - n;
    std::size_t j = i + 1;
    while (j < Count && fWidths[j] == n) ++j;
    if (j - i >= 2) {
      fSuspect.assign(j - i, 0);
      const double* w = window + start;
      float* sums = fSums.data() + i;
      std::uint32_t* suspect = fSuspect.data();
      SumEqualWidths(1, &w, &sums, &suspect, j - i, n, inRange);
      ResumSuspects(w, i, j - i, n);
      i = j;
      continue;
    }
    if (i > 0 && n == fWidths[i - 1] + 1) {
      fSums[i] = static_cast<float>(static_cast<TExtended>(fSums[i - 1]) + static_cast<TExtended>(window[Back + i]));
    } else {
      fSums[i] = ExtendedSum(window + start, n);
    }
    ++i;
  }
}

void TAverageN::ResumSuspects(const double* Window, std::size_t First, std::size_t Count, std::uint32_t Width) {
  for (std::size_t k = 0; k < Count; ++k) {
    if (fSuspect[k] != 0) fSums[First + k] = ExtendedSum(Window + k, Width);
  }
}

template <class T>
void TAverageN::PutMeans(std::span<T> Output) const {
  for (std::size_t k = 0; k < Output.size(); ++k)
    Output[k] = static_cast<T>(static_cast<TExtended>(fSums[k]) / fWidths[k]);
}

template <class T>
void TAverageN::CalculateT(std::span<const T> Input, std::span<T> Output, std::uint32_t N) {
  const std::size_t count = std::min(Input.size(), Output.size());
  if (count == 0) return;
  SumOutputs(Push(Input.first(count), N), count);
  PutMeans(Output.first(count));
}

void TAverageN::Calculate(std::span<const float> Input, std::span<float> Output, std::uint32_t N) {
  CalculateT(Input, Output, N);
}
void TAverageN::Calculate(std::span<const double> Input, std::span<double> Output, std::uint32_t N) {
  CalculateT(Input, Output, N);
}

void TAverageN::CalculatePair(TAverageN& A, std::span<const double> InputA, std::span<double> OutputA, TAverageN& B,
                              std::span<const double> InputB, std::span<double> OutputB, std::uint32_t N) {
  const std::size_t count = std::min(InputA.size(), OutputA.size());
  if (&A == &B || count < 2 || count != std::min(InputB.size(), OutputB.size()) || A.fBuff.Size() == 0 ||
      B.fBuff.Size() == 0) {
    A.Calculate(InputA, OutputA, N);
    B.Calculate(InputB, OutputB, N);
    return;
  }
  const std::size_t backA = A.Push(InputA.first(count), N);
  const std::size_t backB = B.Push(InputB.first(count), N);
  // Both at their full width (the usual case): one group each, summed
  // together.
  const std::uint32_t n = A.fWidths[0];
  const bool together = A.fWidths == B.fWidths && A.fWidths.back() == n &&
                        A.WindowInSumRange(backA, count) && B.WindowInSumRange(backB, count);
  if (together) {
    A.fSums.assign(count, 0.0f);
    B.fSums.assign(count, 0.0f);
    A.fSuspect.assign(count, 0);
    B.fSuspect.assign(count, 0);
    const double* windows[2] = {A.Window(backA, count), B.Window(backB, count)};
    float* sums[2] = {A.fSums.data(), B.fSums.data()};
    std::uint32_t* suspects[2] = {A.fSuspect.data(), B.fSuspect.data()};
    SumEqualWidths(2, windows, sums, suspects, count, n, true);
    A.ResumSuspects(windows[0], 0, count, n);
    B.ResumSuspects(windows[1], 0, count, n);
  } else {
    A.SumOutputs(backA, count);
    B.SumOutputs(backB, count);
  }
  A.PutMeans(OutputA.first(count));
  B.PutMeans(OutputB.first(count));
}

bool TAverageN::NewestInHistory(std::uint32_t& N) const {
  if (N > fNfill) N = fNfill;
  const std::uint32_t n = std::min(N, fBuff.Size());
  return n >= 2 && n <= fHistValid;
}

void TAverageN::GetAVGAndStdDev(std::uint32_t N, TExtended& AVG, TExtended& StdDev, bool OnlyPositive) const {
  // The newest values from the history when it holds them all (doubles, in
  // one run); the same sums as the ring's.
  if (NewestInHistory(N)) {
    const std::uint32_t n = std::min(N, fBuff.Size());
    MeanAndSampleDeviation(std::span<const double>(fHist.data() + (fHistEnd - n), n), std::span<const double>(), AVG,
                           StdDev, OnlyPositive);
    return;
  }
  fBuff.AVGandStdDevLastN(N, AVG, StdDev, OnlyPositive);
}

void TAverageN::GetAVGAndStdDevPair(const TAverageN& A, const TAverageN& B, std::uint32_t N, TExtended& AVGA,
                                    TExtended& StdDevA, TExtended& AVGB, TExtended& StdDevB, bool OnlyPositive) {
  std::uint32_t na = N, nb = N;
  if (A.NewestInHistory(na) && B.NewestInHistory(nb) && std::min(na, A.fBuff.Size()) == std::min(nb, B.fBuff.Size())) {
    const std::uint32_t n = std::min(na, A.fBuff.Size());
    MeanAndSampleDeviationPair(std::span<const double>(A.fHist.data() + (A.fHistEnd - n), n),
                               std::span<const double>(B.fHist.data() + (B.fHistEnd - n), n), AVGA, StdDevA, AVGB,
                               StdDevB, OnlyPositive);
    return;
  }
  A.GetAVGAndStdDev(N, AVGA, StdDevA, OnlyPositive);
  B.GetAVGAndStdDev(N, AVGB, StdDevB, OnlyPositive);
}

}  // namespace orb
