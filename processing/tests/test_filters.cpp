#include "processing/filters_orb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace orb {
namespace {

double WindowValue(TBPFWinFunction wf, std::size_t i, std::size_t n) {
  const double x = i * (2 * std::numbers::pi / n);
  switch (wf) {
    case wf_rectangle:
      return 1;
    case wf_hemming:
      return 0.53836 - 0.46164 * std::cos(x);
    case wf_blackman:
      return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    case wf_henning:
      return 0.5 - 0.5 * std::cos(x);
    case wf_harris:
      return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
  }
  return 1;
}

// The plain windowed DFT magnitude |sum w_j x_j e^{-2 pi i j k / N}| / (N/2).
std::vector<long double> NaiveSpectrum(const std::vector<double>& x, TBPFWinFunction wf) {
  const std::size_t n = x.size();
  std::vector<long double> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const long double v = x[j] * WindowValue(wf, j, n);
      const long double a = -2 * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n;
      re += v * std::cos(a);
      im += v * std::sin(a);
    }
    out[k] = std::sqrt(re * re + im * im) / (n / 2);
  }
  return out;
}

// The lowest 32 bits of Value in reverse order.
std::uint32_t ReverseBits(std::uint32_t Value) {
  std::uint32_t r = 0;
  for (int k = 0; k < 32; ++k) r = (r << 1) | ((Value >> k) & 1u);
  return r;
}

// The radix-2 transform (decimation in time, bit-reversed load, twiddles
// cos - i sin) the spectrum was computed with before the FFTW library: the
// reference the library's results are held to.
std::vector<TComplex> Radix2Transform(const std::vector<double>& x, TBPFWinFunction wf) {
  const std::uint32_t n = static_cast<std::uint32_t>(x.size());
  const std::uint32_t m = static_cast<std::uint32_t>(std::countr_zero(n));
  std::vector<TComplex> a(n), w(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    w[i] = {std::cos(i * std::numbers::pi / (n / 2)), -std::sin(i * std::numbers::pi / (n / 2))};
    const std::uint32_t j = ReverseBits(i) >> (32 - m);
    a[i] = {x[j] * WindowValue(wf, j, n), 0};
  }
  for (std::uint32_t s = 0; s < m; ++s) {
    const std::uint32_t half = 1u << s, stride = 1u << (m - s - 1);
    for (std::uint32_t g = 0; g < stride; ++g) {
      TComplex* p1 = a.data() + 2 * half * g;
      TComplex* p2 = p1 + half;
      for (std::uint32_t k = 0; k < half; ++k) {
        const TComplex& tw = w[k * stride];
        const double tr = p2[k].Re * tw.Re - p2[k].Im * tw.Im;
        const double ti = p2[k].Re * tw.Im + p2[k].Im * tw.Re;
        p2[k] = {p1[k].Re - tr, p1[k].Im - ti};
        p1[k] = {p1[k].Re + tr, p1[k].Im + ti};
      }
    }
  }
  return a;
}

TEST(BPFVarnel, AgreesWithTheRadix2TransformOnLongRegisters) {
  // The display's lengths, fed frame by frame with signal-like samples (tones,
  // noise and a offset) so that the register wraps; every window.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 300);
  const TBPFWinFunction windows[] = {wf_henning, wf_rectangle, wf_harris};
  for (std::uint32_t n : {32768u, 65536u}) {
    for (TBPFWinFunction wf : windows) {
      SCOPED_TRACE(testing::Message() << "n " << n << " window " << int(wf));
      TBPFVarnel f(n, wf);
      std::vector<double> history(n, 0.0), out(n);
      for (int frame = 0; frame < 3; ++frame) {
        std::vector<std::int16_t> samples(n / 2 + 12000);
        for (std::size_t j = 0; j < samples.size(); ++j) {
          const double t = static_cast<double>(history.size() + j) / 26785.7;
          samples[j] = static_cast<std::int16_t>(std::lround(
              8000 * std::sin(2 * std::numbers::pi * 4545 * t) + 2500 * std::sin(2 * std::numbers::pi * 75 * t) +
              noise(rng) + 120));
        }
        history.insert(history.end(), samples.begin(), samples.end());
        f.Calculate(std::span<const std::int16_t>(samples), std::span<double>(out));
        const auto ref = Radix2Transform(std::vector<double>(history.end() - n, history.end()), wf);
        double peak = 0;
        for (const auto& r : ref) peak = std::max(peak, std::hypot(r.Re, r.Im));
        const TComplArr& a = f.A();
        ASSERT_EQ(a.size(), n);
        double worst = 0, worstMag = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
          worst = std::max({worst, std::abs(a[k].Re - ref[k].Re), std::abs(a[k].Im - ref[k].Im)});
          worstMag = std::max(worstMag, std::abs(out[k] - std::hypot(ref[k].Re, ref[k].Im) / (n / 2)));
        }
        EXPECT_LE(worst, 1e-9 * peak) << "frame " << frame;
        EXPECT_LE(worstMag, 1e-9 * peak / (n / 2)) << "frame " << frame;
      }
    }
  }
}

TEST(BPFVarnel, MatchesPlainDFTForEveryWindowAndLength) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> dist(-1000, 1000);
  for (TBPFWinFunction wf : {wf_rectangle, wf_hemming, wf_blackman, wf_henning, wf_harris}) {
    for (std::uint32_t n : {2u, 8u, 16u, 64u, 256u, 1024u}) {
      std::vector<double> x(n);
      for (auto& v : x) v = dist(rng);
      TBPFVarnel f(n, wf);
      std::vector<double> out(n);
      f.Calculate(x, out);
      const auto ref = NaiveSpectrum(x, wf);
      long double peak = 0;
      for (auto v : ref) peak = std::max(peak, v);
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(out[k], static_cast<double>(ref[k]), 1e-9 * static_cast<double>(peak))
            << "window " << int(wf) << " n " << n << " bin " << k;
      }
    }
  }
}

TEST(BPFVarnel, ScalingOfConstantsAndTones) {
  const std::uint32_t n = 64;
  {
    TBPFVarnel f(n, wf_rectangle);
    std::vector<double> x(n, 2.5), out(n);
    f.Calculate(x, out);
    EXPECT_NEAR(out[0], 5.0, 1e-12);  // bin 0 is not halved
    for (std::size_t k = 1; k < n; ++k) EXPECT_NEAR(out[k], 0, 1e-12) << k;
  }
  {
    TBPFVarnel f(n, wf_henning);
    std::vector<double> x(n, 3), out(n);
    f.Calculate(x, out);
    EXPECT_NEAR(out[0], 3, 1e-12);
    EXPECT_NEAR(out[1], 1.5, 1e-12);
    EXPECT_NEAR(out[n - 1], 1.5, 1e-12);
    for (std::size_t k = 2; k < n - 1; ++k) EXPECT_NEAR(out[k], 0, 1e-12) << k;
  }
  // A cosine of amplitude a on bin k gives a at bin k (and at N - k).
  for (std::uint32_t k : {1u, 5u, 31u}) {
    TBPFVarnel f(n, wf_rectangle);
    std::vector<double> x(n), out(n);
    for (std::size_t j = 0; j < n; ++j) x[j] = 7 * std::cos(2 * std::numbers::pi * k * j / n + 0.3);
    f.Calculate(x, out);
    for (std::size_t b = 0; b < n; ++b) {
      EXPECT_NEAR(out[b], (b == k || b == n - k) ? 7 : 0, 1e-9) << "tone " << k << " bin " << b;
    }
  }
}

TEST(BPFVarnel, PureTonePeaksAtItsBinWithHann) {
  // The spectrum display's transform: 32768 points, Hann window, a tone on
  // bin 1000 of amplitude 1000 gives amplitude/2 at the bin (the window's
  // coherent gain) and half that on each neighbour.
  const std::uint32_t n = 32768;
  TBPFVarnel f(n, wf_henning);
  std::vector<std::int16_t> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    x[j] = static_cast<std::int16_t>(std::lround(1000 * std::sin(2 * std::numbers::pi * 1000 * j / n)));
  }
  std::vector<double> out(n / 4);
  f.Calculate(x, out);
  std::size_t peak = 0;
  for (std::size_t b = 0; b < out.size(); ++b) {
    if (out[b] > out[peak]) peak = b;
  }
  EXPECT_EQ(peak, 1000u);
  EXPECT_NEAR(out[1000], 500, 0.05);
  EXPECT_NEAR(out[999], 250, 0.05);
  EXPECT_NEAR(out[1001], 250, 0.05);
  EXPECT_LT(out[990], 0.05);
}

TEST(BPFVarnel, RegisterKeepsNewestSamplesAcrossCalls) {
  const std::uint32_t n = 16;
  std::vector<double> all(40);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::sin(0.7 * i) * 100 + i;

  // Right after creation the register holds zeros.
  TBPFVarnel f(n, wf_blackman);
  std::vector<double> part(all.begin(), all.begin() + 5), out(n);
  f.Calculate(part, out);
  std::vector<double> padded(n, 0.0);
  std::copy(part.begin(), part.end(), padded.end() - 5);
  auto ref = NaiveSpectrum(padded, wf_blackman);
  for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(out[k], static_cast<double>(ref[k]), 1e-9) << k;

  EXPECT_EQ(f.registr().Chrono(n - 1), part.back());
  EXPECT_EQ(f.registr().Chrono(n - 6), 0);

  // Pieces of 5, 7 and 23 values: the register ends with the newest 16.
  f.Calculate(std::vector<double>(all.begin() + 5, all.begin() + 12), out);
  f.Calculate(std::vector<double>(all.begin() + 12, all.end() - 5), out);
  f.Calculate(std::vector<double>(all.end() - 5, all.end()), out);
  const TCiklBufferExtended reg = f.registr();
  ASSERT_EQ(reg.Size(), n);
  for (std::uint32_t j = 0; j < n; ++j) EXPECT_EQ(reg.Chrono(j), all[all.size() - n + j]) << j;
  ref = NaiveSpectrum(std::vector<double>(all.end() - n, all.end()), wf_blackman);
  for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(out[k], static_cast<double>(ref[k]), 1e-9) << k;

  // A shorter output takes its own length of bins; a longer one n bins and
  // keeps the rest.
  std::vector<double> shortOut(3, -1), longOut(n + 4, -1);
  f.Calculate(std::vector<double>{}, shortOut);
  f.Calculate(std::vector<double>{}, longOut);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(shortOut[k], static_cast<double>(ref[k]), 1e-9);
  for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(longOut[k], static_cast<double>(ref[k]), 1e-9);
  for (std::size_t k = n; k < n + 4; ++k) EXPECT_EQ(longOut[k], -1);
}

TEST(BPFVarnel, LengthsWindowsAndIntegerOutputs) {
  struct P {
    std::uint32_t in, out;
  };
  for (auto p : {P{1000, 1024}, P{1024, 1024}, P{1025, 2048}, P{12000, 16384}, P{2, 2}, P{3, 4}}) {
    TBPFVarnel f(p.in, wf_henning);
    EXPECT_EQ(f.N(), static_cast<std::int32_t>(p.out)) << p.in;
    EXPECT_EQ(1u << f.m(), p.out);
  }
  EXPECT_EQ(TBPFVarnel::RoundUpToPowerOfTwo(0), 0u);
  EXPECT_EQ(TBPFVarnel::RoundUpToPowerOfTwo(1), 1u);
  EXPECT_THROW(TBPFVarnel(0, wf_henning), ERangeError);
  EXPECT_THROW(TBPFVarnel(1, wf_henning), ERangeError);

  TBPFVarnel f(8, wf_henning);
  f.SetN(20);
  EXPECT_EQ(f.N(), 32);
  EXPECT_NEAR(f.ArrWind()[8], 0.5, 1e-15);  // the window follows the length
  EXPECT_NEAR(TBPFVarnel(32, wf_hemming).ArrWind()[0], 0.53836 - 0.46164, 1e-15);
  // A new window kind takes effect on the register as it stands: a constant
  // gives 2c at bin 0 without a window and c under the Hann window (its mean
  // is one half).
  TBPFVarnel w(8, wf_rectangle);
  std::vector<double> ones(8, 1.0), bins(8);
  w.Calculate(ones, bins);
  EXPECT_NEAR(bins[0], 2, 1e-12);
  w.SetTypeWndF(wf_henning);
  EXPECT_EQ(w.TypeWndF(), wf_henning);
  EXPECT_NEAR(w.ArrWind()[2], 0.5, 1e-15);
  w.Calculate(std::vector<double>{}, bins);
  EXPECT_NEAR(bins[0], 1, 1e-12);
  EXPECT_NEAR(bins[1], 0.5, 1e-12);

  // Integer outputs round; a magnitude beyond the type raises.
  TBPFVarnel g(4, wf_rectangle);
  std::vector<std::int32_t> in32 = {3, 3, 3, 3}, out32(4);
  g.Calculate(in32, out32);
  EXPECT_EQ(out32, (std::vector<std::int32_t>{6, 0, 0, 0}));
  TBPFVarnel h(4, wf_rectangle);
  std::vector<std::int16_t> in16 = {30000, 30000, 30000, 30000}, out16(4);
  EXPECT_THROW(h.Calculate(in16, out16), ERangeError);
  std::vector<long double> outX(4);
  h.Calculate(std::vector<std::int16_t>{}, std::span<long double>(outX));
  EXPECT_EQ(outX[0], 60000);
  std::vector<float> inF = {1, 1, 1, 1}, outF(4);
  TBPFVarnel k(4, wf_rectangle);
  k.Calculate(inF, outF);
  EXPECT_FLOAT_EQ(outF[0], 2);
}

TEST(BPFVarnel, SixteenBitSamplesGiveTheBitsOfTheSameValuesAsDoubles) {
  // The register keeps 16-bit samples as they came until another kind of
  // value arrives; a twin fed every value as a double must give the same
  // bits after each push, whichever kinds and lengths the pushes take.
  enum Kind { Short, Double, Int32, Extended, Float };
  struct Push {
    Kind kind;
    std::size_t count;
  };
  const std::uint32_t n = 4096;
  const Push pushes[] = {{Short, 1500}, {Short, 3000},     {Short, 0},      {Double, 700}, {Short, 2000},
                         {Short, 5000}, {Int32, 9},        {Short, n},      {Extended, 3}, {Float, 4100},
                         {Short, 100},  {Short, n + 1234}, {Short, 12000}, {Short, 31}};
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (TBPFWinFunction wf : {wf_henning, wf_rectangle}) {
    TBPFVarnel f(n, wf), twin(n, wf);
    std::vector<double> out(n), twinOut(n);
    for (const Push& p : pushes) {
      SCOPED_TRACE(testing::Message() << "window " << int(wf) << " kind " << p.kind << " count " << p.count);
      std::vector<double> values(p.count);
      for (auto& v : values) v = sample(rng);
      if (p.kind == Double) values.front() += 0.25;
      switch (p.kind) {
        case Short: {
          const std::vector<std::int16_t> in(values.begin(), values.end());
          f.Calculate(std::span<const std::int16_t>(in), std::span<double>(out));
          break;
        }
        case Int32: {
          const std::vector<std::int32_t> in(values.begin(), values.end());
          std::vector<long double> wide(n);
          f.Calculate(std::span<const std::int32_t>(in), std::span<long double>(wide));
          f.Calculate(std::span<const double>(), std::span<double>(out));
          break;
        }
        case Extended: {
          const std::vector<long double> in(values.begin(), values.end());
          std::vector<long double> wide(n);
          f.Calculate(std::span<const long double>(in), std::span<long double>(wide));
          f.Calculate(std::span<const double>(), std::span<double>(out));
          break;
        }
        case Float: {
          const std::vector<float> in(values.begin(), values.end());
          std::vector<float> narrow(n);
          f.Calculate(std::span<const float>(in), std::span<float>(narrow));
          f.Calculate(std::span<const double>(), std::span<double>(out));
          break;
        }
        case Double:
          f.Calculate(std::span<const double>(values), std::span<double>(out));
          break;
      }
      twin.Calculate(std::span<const double>(values), std::span<double>(twinOut));
      ASSERT_EQ(out, twinOut);
      const TComplArr& a = f.A();
      const TComplArr& b = twin.A();
      for (std::uint32_t k = 0; k < n; ++k) {
        ASSERT_EQ(a[k].Re, b[k].Re) << k;
        ASSERT_EQ(a[k].Im, b[k].Im) << k;
      }
    }
  }
}

TEST(BPFVarnel, MagnitudesAreTheRoundedRootsOfTheBins) {
  // Whichever instructions take the square roots, each magnitude is the
  // correctly rounded sqrt(Re^2 + Im^2) / (N/2) of its bin: registers whose
  // bins reach far outside the usual range, silence, and outputs ending
  // inside a vector step.
  const std::uint32_t n = 4096;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-500, 500);
  const std::function<double(std::size_t)> registers[] = {
      [](std::size_t) { return 0.0; },
      [&](std::size_t) { return static_cast<double>(sample(rng)); },
      [&](std::size_t j) { return j % 3 ? static_cast<double>(sample(rng)) : 0.0; },
      [&](std::size_t) { return std::ldexp(mantissa(rng), exponent(rng)); },
      [&](std::size_t j) { return j == 100 ? 1e-170 : 0.0; },
      [&](std::size_t j) { return std::ldexp(mantissa(rng), j < n / 2 ? -480 : 470); },
  };
  for (std::size_t r = 0; r < std::size(registers); ++r) {
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j) x[j] = registers[r](j);
    for (std::size_t length : {std::size_t{n}, std::size_t{13}, std::size_t{3}, std::size_t{n / 4 + 9}}) {
      SCOPED_TRACE(testing::Message() << "register " << r << " length " << length);
      TBPFVarnel f(n, wf_henning);
      std::vector<double> out(length);
      f.Calculate(std::span<const double>(x), std::span<double>(out));
      const TComplArr& a = f.A();
      for (std::size_t k = 0; k < length; ++k) {
        const double expected = std::sqrt(a[k].Re * a[k].Re + a[k].Im * a[k].Im) / (n / 2);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(out[k]), std::bit_cast<std::uint64_t>(expected)) << "bin " << k;
      }
    }
  }
}

TEST(AverageN, WarmUpThenFixedWidth) {
  TAverageN a(3000, 1);  // arguments in either order
  EXPECT_EQ(a.Nmin(), 1u);
  EXPECT_EQ(a.Nmax(), 3000u);
  std::vector<double> in = {2, 4, 6, 8, 10}, out(5);
  a.Calculate(in, out, 3);
  EXPECT_EQ(out, (std::vector<double>{2, 3, 4, 6, 8}));
  EXPECT_EQ(a.Nfill(), 5u);

  // Width clamped into [Nmin, Nmax].
  TAverageN b(2, 4);
  std::vector<float> fin = {1, 2, 3, 4, 5, 6}, fout(6);
  b.Calculate(fin, fout, 10);  // width 4
  EXPECT_EQ(fout, (std::vector<float>{1, 1.5f, 2, 2.5f, 3.5f, 4.5f}));
  EXPECT_TRUE(b.BuffIsFilled());
  b.Calculate(std::vector<float>{7}, std::span<float>(fout).first(1), 0);  // width 2
  EXPECT_EQ(fout[0], 6.5f);
  // The buffer holds the newest Nmax values.
  ASSERT_EQ(b.Buff().Size(), 4u);
  for (std::uint32_t j = 0; j < 4; ++j) EXPECT_EQ(b.Buff().Chrono(j), 4 + j) << j;

  // Mean and deviation over no more values than were pushed.
  TAverageN c(1, 10);
  c.Calculate(std::vector<double>{1, 2, 6}, std::span<double>(out).first(3), 10);
  TExtended avg = 0, sd = 0;
  c.GetAVGAndStdDev(100, avg, sd, false);
  EXPECT_EQ(avg, 3);
  EXPECT_NEAR(static_cast<double>(sd), std::sqrt(7.0), 1e-15);
  c.Reset(0);
  EXPECT_EQ(c.Nfill(), 0u);
  EXPECT_FALSE(c.BuffIsFilled());

  // Zero Nmin counts as 1.
  TAverageN d(0, 5);
  EXPECT_EQ(d.Nmin(), 1u);
  d.Calculate(std::vector<double>{4}, std::span<double>(out).first(1), 0);
  EXPECT_EQ(out[0], 4);
}


// Calculate gives, bit for bit, the ring buffer's mean of the newest values
// after each single push, across the warm-up, width changes, a resize of the
// buffer and calls longer than the buffer.
TEST(AverageN, SameMeansAsPushingOneByOne) {
  struct Step {
    std::uint32_t N;
    std::size_t count;
    std::uint32_t resize = 0;  // 0: none
  };
  const Step steps[] = {{40, 25},     {40, 25}, {7, 25}, {100, 25}, {100, 300},
                        {100, 25, 64}, {64, 25}, {1, 25}, {500, 200}};
  TAverageN a(1, 120);
  TCiklBufferExtended ref(120);
  std::uint32_t nfill = 0;
  bool filled = false;
  std::uint32_t nmax = 120;
  std::uint64_t x = 12345;
  for (const Step& st : steps) {
    if (st.resize) {
      a.SetNmax(st.resize);
      ref.SetSize(st.resize);
      nmax = st.resize;
    }
    std::vector<double> in(st.count), out(st.count);
    for (double& v : in) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      v = 2.44 + static_cast<double>(x >> 40) / 16777216.0 * 0.37;
    }
    a.Calculate(in, out, st.N);
    const std::uint32_t N = std::clamp<std::uint32_t>(st.N, 1, nmax);
    for (std::size_t i = 0; i < st.count; ++i) {
      ref.FillOne(in[i]);
      if (!filled) {
        ++nfill;
        filled = nfill >= nmax;
      }
      const std::uint32_t n = (filled || nfill >= N) ? N : nfill;
      ASSERT_EQ(out[i], static_cast<double>(ref.AvgLastN(n))) << "width " << st.N << ", value " << i;
    }
  }
}

// The mean and sample deviation of the ring's newest n values, one value at
// a time in extended precision, oldest first.
void SequentialMeanAndDeviation(const TCiklBufferExtended& ring, std::uint32_t n, bool onlyPositive, TExtended& avg,
                                TExtended& sd) {
  const std::uint32_t size = ring.Size();
  TExtended sum = 0;
  for (std::uint32_t k = size - n; k < size; ++k) sum += ring.Chrono(k);
  avg = sum / n;
  TExtended s = 0;
  for (std::uint32_t k = size - n; k < size; ++k) {
    const TExtended d = ring.Chrono(k) - avg;
    if (!onlyPositive || d > 0) s += d * d;
  }
  sd = std::sqrt(s / (n - 1));
}

// The joint detector's holds at a crawl: frames of 25 currents (ADC counts
// times 0.00122 A) into a mean 9000 values wide, and values whose double sum
// lies exactly halfway between two floats while the extended sum does not
// (1 + 2^-24 + 2^-60 is 1 + 2^-24 in a double but rounds up to a float from
// the extended sum). Bit for bit the buffer's mean of the newest values, with
// every summing kernel the processor has, for one rail and for two side by
// side; the automatic hold's mean and deviation over ten times the width as
// the ring's, value by value.
TEST(AverageN, CrawlFramesAndHalfwaySumsMatchTheBufferMeans) {
  struct Case {
    const char* name;
    std::uint32_t nmax, width;
    int frames;
    std::function<double(std::size_t)> value;
    TExtended reset = 0;
  };
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> adc(-300, 2600);
  const double halfway[] = {1.0, 0x1p-24 + 0x1p-60, 1.0, -0x1p-24 - 0x1p-58, 3.0, 0x1p-23 + 0x1p-62, 0.5};
  // 2^-130 + 2^-150 + 2^-190 lies just above halfway between two subnormal
  // floats; the double sum drops 2^-190 and lands on the tie. Then sums that
  // overflow the floats.
  const double beyond[] = {0x1p-130, 0x1p-150 + 0x1p-190, 3e38, 3e38, -1e-40};
  // Just below 1: each sum rounds up onto a whole number, often a power of
  // two (the carry runs into the exponent), or lies halfway; the signs turn
  // every six values.
  auto belowWhole = [](std::size_t k) {
    const double v = k % 4 == 3 ? 1 - 0x1p-25 : 1 - 0x1p-26;
    return (k / 6) % 2 != 0 ? -v : v;
  };
  const Case cases[] = {
      {"crawl, hold 9000", 9000, 9000, 400, [&](std::size_t) { return adc(rng) * 0.00122; }},
      {"crawl, base 3000", 3000, 2400, 150, [&](std::size_t) { return adc(rng) * 0.00122; }},
      {"halfway sums", 16, 2, 6, [&](std::size_t k) { return halfway[k % std::size(halfway)]; }},
      {"halfway sums, wide", 64, 7, 12, [&](std::size_t k) { return halfway[(k * 3) % std::size(halfway)]; }},
      {"after a reset to a value no double holds", 300, 40, 20,
       [&](std::size_t k) { return k % 7 == 3 ? std::numeric_limits<double>::quiet_NaN() : adc(rng) * 0.00122; },
       1.0L / 3},
      {"sums beyond the floats' range", 50, 2, 6, [&](std::size_t k) { return beyond[k % std::size(beyond)]; }},
      {"sums rounding up to whole numbers", 64, 9, 8, belowWhole},
  };
  const TSumKernel best = CurrentSumKernel();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two rails' frames, and what the rings give after each value and each
    // frame.
    rng.seed(99);
    struct Frame {
      std::vector<double> in[2], want[2];
      TExtended avg[2][2] = {}, sd[2][2] = {};  // [only positive][rail]
    };
    std::vector<Frame> frames(static_cast<std::size_t>(c.frames));
    TCiklBufferExtended refs[2] = {TCiklBufferExtended(c.nmax), TCiklBufferExtended(c.nmax)};
    for (auto& r : refs) r.Reset(c.reset);
    std::uint32_t nfill = 0;
    bool filled = false;
    std::size_t k = 0;
    for (Frame& fr : frames) {
      for (auto& in : fr.in) {
        in.resize(25);
        for (double& v : in) v = c.value(k++);
      }
      for (std::size_t i = 0; i < 25; ++i) {
        if (!filled) {
          ++nfill;
          filled = nfill >= c.nmax;
        }
        const std::uint32_t n = (filled || nfill >= c.width) ? c.width : nfill;
        for (int side = 0; side < 2; ++side) {
          refs[side].FillOne(fr.in[side][i]);
          fr.want[side].push_back(static_cast<double>(refs[side].AvgLastN(n)));
        }
      }
      const std::uint32_t n = std::min(std::min(10 * c.width, nfill), c.nmax);
      for (int positive = 0; positive < 2; ++positive)
        for (int side = 0; side < 2; ++side)
          SequentialMeanAndDeviation(refs[side], n, positive, fr.avg[positive][side], fr.sd[positive][side]);
    }
    auto same = [](TExtended a, TExtended b) { return a == b || (std::isnan(a) && std::isnan(b)); };

    for (TSumKernel kernel : {TSumKernel::Plain, TSumKernel::Avx2, TSumKernel::Avx512}) {
      if (!SumKernelAvailable(kernel)) continue;
      SetSumKernel(kernel);
      SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)));
      // The rails fed one after the other in odd frames, side by side in
      // even ones.
      TAverageN rails[2] = {TAverageN(1, c.nmax), TAverageN(1, c.nmax)};
      for (auto& r : rails) r.Reset(c.reset);
      std::vector<double> out[2] = {std::vector<double>(25), std::vector<double>(25)};
      for (std::size_t f = 0; f < frames.size(); ++f) {
        const Frame& fr = frames[f];
        const bool together = f % 2 == 0;
        if (together) {
          TAverageN::CalculatePair(rails[0], fr.in[0], out[0], rails[1], fr.in[1], out[1], c.width);
        } else {
          for (int side = 0; side < 2; ++side)
            rails[side].Calculate(std::span<const double>(fr.in[side]), out[side], c.width);
        }
        for (int side = 0; side < 2; ++side) {
          for (std::size_t i = 0; i < 25; ++i) {
            ASSERT_TRUE(std::bit_cast<std::uint64_t>(out[side][i]) == std::bit_cast<std::uint64_t>(fr.want[side][i]) ||
                        (std::isnan(out[side][i]) && std::isnan(fr.want[side][i])))
                << "frame " << f << ", rail " << side << ", value " << i << ": " << out[side][i] << " against "
                << fr.want[side][i];
          }
        }
        for (int positive = 0; positive < 2; ++positive) {
          TExtended avg[2] = {}, sd[2] = {};
          if (together) {
            TAverageN::GetAVGAndStdDevPair(rails[0], rails[1], 10 * c.width, avg[0], sd[0], avg[1], sd[1], positive);
          } else {
            for (int side = 0; side < 2; ++side)
              rails[side].GetAVGAndStdDev(10 * c.width, avg[side], sd[side], positive);
          }
          for (int side = 0; side < 2; ++side) {
            ASSERT_TRUE(same(avg[side], fr.avg[positive][side]) && same(sd[side], fr.sd[positive][side]))
                << "frame " << f << ", rail " << side << ": " << static_cast<double>(avg[side]) << " ± "
                << static_cast<double>(sd[side]);
          }
        }
      }
    }
  }
  SetSumKernel(best);
}

}  // namespace
}  // namespace orb
