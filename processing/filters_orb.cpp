#include "processing/filters_orb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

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

void TBPFVarnel::SetN(std::uint32_t Value) {
  const std::uint32_t n = RoundUpToPowerOfTwo(Value);
  if (n < 2 || n > (1u << 30)) {
    throw ERangeError("transform length out of range: " + std::to_string(Value));
  }
  fN = static_cast<std::int32_t>(n);
  fm = static_cast<std::uint32_t>(std::countr_zero(n));
  fArrWind.assign(n, 0.0);
  registr.SetSize(n);
  MakeTables();
  MakeWindow();
}

void TBPFVarnel::SetTypeWndF(TBPFWinFunction Value) {
  fTypeWndF = Value;
  MakeWindow();
}

void TBPFVarnel::MakeTables() {
  const std::uint32_t n = static_cast<std::uint32_t>(fN);
  InvAdrArr.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t r = 0;
    ReverseBits(r, i, 32);
    InvAdrArr[i] = r >> (32 - fm);
  }
  W.resize(n);
  const double step = std::numbers::pi / static_cast<double>(n / 2);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double angle = i * step;
    W[i].Re = std::cos(angle);
    W[i].Im = -std::sin(angle);
  }
  fA.assign(n, TComplex{});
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
  TComplex* a = fA.data();
  const TComplex* w = W.data();
  // Load in bit-reversed order: A[i] = x_j * window_j, j = InvAdrArr[i], x_j
  // the register's j-th value counted from the oldest.
  const std::uint32_t cur = registr.CurrIndex();
  const bool windowed = fTypeWndF != wf_rectangle;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t j = InvAdrArr[i];
    std::uint32_t slot = cur + j;
    if (slot >= n) slot -= n;
    double x = static_cast<double>(registr.Slot(slot));
    if (windowed) x *= fArrWind[j];
    a[i].Re = x;
    a[i].Im = 0;
  }
  // Butterflies.
  for (std::uint32_t s = 0; s < fm; ++s) {
    const std::uint32_t half = 1u << s;
    const std::uint32_t stride = 1u << (fm - s - 1);
    for (std::uint32_t g = 0; g < stride; ++g) {
      TComplex* p1 = a + 2 * half * g;
      TComplex* p2 = p1 + half;
      for (std::uint32_t k = 0; k < half; ++k) {
        const TComplex& tw = w[k * stride];
        const double tr = p2[k].Re * tw.Re - p2[k].Im * tw.Im;
        const double ti = p2[k].Re * tw.Im + p2[k].Im * tw.Re;
        p2[k].Re = p1[k].Re - tr;
        p2[k].Im = p1[k].Im - ti;
        p1[k].Re += tr;
        p1[k].Im += ti;
      }
    }
  }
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
  for (const In v : Input) registr.FillOne(static_cast<TExtended>(v));
  Transform();
  const std::size_t count = std::min<std::size_t>(Output.size(), static_cast<std::size_t>(fN));
  const double scale = fN / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const double mag = std::sqrt(fA[i].Re * fA[i].Re + fA[i].Im * fA[i].Im) / scale;
    Output[i] = ToOutput<Out>(mag);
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
  for (std::size_t a = 0; a < back; ++a) fWindow[a] = fBuff.Chrono(static_cast<std::uint32_t>(size - back + a));
  for (std::size_t i = 0; i < count; ++i) fWindow[back + i] = Input[i];
  for (std::size_t i = 0; i < count; ++i) fBuff.FillOne(Input[i]);
  fNfill = nfill;
  fBuffIsFilled = filled;

  // Each output is the buffer's mean of its newest n values: a running sum
  // held in single precision, oldest value first (TCiklBufferExtended::
  // AvgLastN). The sums of the outputs are independent and are advanced side
  // by side, each with exactly the steps of its own sequential sum.
  std::uint32_t widest = 0;
  for (std::size_t i = 0; i < count; ++i) widest = std::max(widest, fWidths[i]);
  fSums.assign(count, 0.0f);
  for (std::uint32_t t = 0; t < widest; ++t) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t n = fWidths[i];
      if (t < n) {
        const TExtended v = fWindow[back + i + 1 - n + t];
        fSums[i] = static_cast<float>(static_cast<TExtended>(fSums[i]) + v);
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) Output[i] = static_cast<T>(static_cast<TExtended>(fSums[i]) / fWidths[i]);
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
