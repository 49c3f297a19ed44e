/*
 * Checks how raw samples become the arrays the viewer draws. A test writes into Raw(),
 * TakeALSNDisplayInput picks the ALSN samples out, SelectDisplayCarrier filters them, and the fill
 * methods scale the result for display, in that order. Filter states live in the TDisplayFilter
 * object and run on from call to call. The code window and the phase symbol steps are static and
 * need no object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/exception.h"
#include "viewer/core/display_filter.h"

namespace orb {
namespace {

using F = TDisplayFilter;

// Where cir is given, the window is cir / 0.896 samples wide, rounded: 1600 / 0.896 gives 1786 =
// 2180 - 394.
TEST(ViewerDisplayFilter, CodeWindow) {
  struct Case {
    int f, cir;
    bool none;
    int start, end;
  } cases[] = {{25, 0, true, 615, 2680}, {0, 1600, false, 394, 2180}, {10, 1860, false, 304, 2380}};
  for (const Case& c : cases) {
    int s, e;
    F::ComputeCodeWindow(c.f, c.cir, c.none, 2750, s, e);
    EXPECT_EQ(s, c.start) << c.f;
    EXPECT_EQ(e, c.end) << c.f;
  }
}

// Steady-state amplitude of a sine after a filter cascade.
double CascadeGain(const std::array<TBiquadCoeffs, 4>& cascade, double freq) {
  std::vector<double> x(6000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(2 * std::numbers::pi * freq * i * F::AlsnStep / 1000);
  std::array<TBiquadState, 4> st{};
  // The sections run in place, so the output of one is the input of the next.
  for (int s = 0; s < 4; ++s) BiquadFilter(x, x, cascade[s], st[s]);
  double peak = 0;
  // The first 4000 samples are skipped to let the start-up transient die away.
  for (std::size_t i = 4000; i < x.size(); ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

TEST(ViewerDisplayFilter, EachAlsnCascadePassesItsCarrier) {
  for (int carrier : {25, 50, 75}) {
    const auto& c = F::AlsnBandPass(carrier);
    const double own = CascadeGain(c, carrier);
    EXPECT_GT(own, 0.5) << carrier;
    for (int other : {25, 50, 75})
      if (other != carrier) { EXPECT_LT(CascadeGain(c, other), own / 3) << carrier << " vs " << other; }
  }
}

TEST(ViewerDisplayFilter, StatesCarryOverBetweenCallsAndAreSharedByCarriers) {
  // Two positions through the display equal one continuous run of the
  // cascade over both.
  std::vector<double> signal(6000);
  // The amplitude switches between 0.2 and 1.0 after each 700 samples, so the filter keeps being
  // disturbed and a state reset between the two calls would show.
  for (std::size_t i = 0; i < signal.size(); ++i)
    signal[i] = (i / 700 % 2 ? 1.0 : 0.2) * std::sin(2 * std::numbers::pi * 25 * i * F::AlsnStep / 1000);
  F f;
  std::vector<double> shown;
  for (int call = 0; call < 2; ++call) {
    // ALSN takes the middle one of three raw samples, hence 3 * i + 1.
    for (int i = 0; i < F::AlsnLen; ++i) f.Raw()[3 * i + 1] = signal[call * F::AlsnLen + i];
    f.TakeALSNDisplayInput();
    f.SelectDisplayCarrier(25);
    shown.insert(shown.end(), f.AlsnBandPassOut().begin(), f.AlsnBandPassOut().end());
  }
  std::array<TBiquadState, 4> st{};
  std::vector<double> ref = signal;
  for (int s = 0; s < 4; ++s) BiquadFilter(ref, ref, F::AlsnBandPass(25)[s], st[s]);
  for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(shown[i], ref[i], 1e-12) << i;

  // Another carrier type: no band-pass, the envelope goes on from the buffer.
  auto bandPass = f.AlsnBandPassOut();
  // Both are copies, so the comparisons below set the old contents against the new.
  auto envelope = f.AlsnEnvelope();
  f.SelectDisplayCarrier(60);
  EXPECT_EQ(f.AlsnBandPassOut(), bandPass);
  EXPECT_NE(f.AlsnEnvelope(), envelope);
}

std::vector<std::int8_t> Runs(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<std::int8_t> s;
  for (auto [value, count] : runs) s.insert(s.end(), count, static_cast<std::int8_t>(value));
  return s;
}

TEST(ViewerDisplayFilter, PhaseSymbolCleanUp) {
  // 1 then 2: relabelled 2 back to the last 0 ...
  auto s = Runs({{0, 10}, {1, 100}, {2, 50}, {0, 40}});
  F::CleanPhaseTransitions(s);
  EXPECT_EQ(s, Runs({{0, 10}, {2, 150}, {0, 40}}));
  // ... or for at most 344 samples.
  s = Runs({{0, 10}, {1, 400}, {2, 5}, {0, 5}});
  F::CleanPhaseTransitions(s);
  // The 2 starts at index 410 and 344 samples before it are relabelled: 400 - 344 = 56 ones stay,
  // and 344 + 5 = 349 twos follow.
  EXPECT_EQ(s, Runs({{0, 10}, {1, 56}, {2, 349}, {0, 5}}));
  // 2 then -1: zeroed forward to the next 0 ...
  s = Runs({{0, 5}, {2, 20}, {-1, 30}, {0, 5}});
  F::CleanPhaseTransitions(s);
  EXPECT_EQ(s, Runs({{0, 5}, {2, 20}, {0, 35}}));
  // ... or for at most 346 samples.
  s = Runs({{0, 5}, {1, 20}, {-1, 400}});
  F::CleanPhaseTransitions(s);
  EXPECT_EQ(s, Runs({{0, 5}, {1, 20}, {0, 346}, {-1, 54}}));
  // All zeros stay.
  s = Runs({{0, 50}});
  F::CleanPhaseTransitions(s);
  EXPECT_EQ(s, Runs({{0, 50}}));
}

TEST(ViewerDisplayFilter, RunEndsAreStretched) {
  auto s = Runs({{0, 1000}, {1, 100}, {0, 1000}});
  // The 7.0 exposes an output sample that is never written.
  std::vector<double> o(s.size(), 7.0);
  F::StretchPhaseSymbols(s, o);
  for (std::size_t i = 0; i < o.size(); ++i) {
    // The run fills 1000 to 1099, so its end is 1100: 1100 - 153 = 947 and 1100 + 172 = 1272, both
    // included.
    const double want = (i >= 947 && i <= 1272) ? 1.0 : 0.0;  // 153 before and 172 after the end
    ASSERT_EQ(o[i], want) << i;
  }
  auto zeros = Runs({{0, 30}});
  std::vector<double> oz(30, 7.0);
  F::StretchPhaseSymbols(zeros, oz);
  EXPECT_EQ(oz, std::vector<double>(30, 0.0));
}

TEST(ViewerDisplayFilter, DisplayArrays) {
  F f;
  for (int i = 0; i < F::RawLen; ++i) f.Raw()[i] = i;
  f.TakeALSNDisplayInput();
  f.SelectDisplayCarrier(25);
  TSignalArr alsn(2750);
  f.FillALSNDisplay(alsnSrcRaw, alsn, 100, 200, 2.0f);
  // Element 0 shows ALSN sample 250, as 3000 - 2750 = 250 samples are left out in front; its raw
  // index is 751.
  EXPECT_FLOAT_EQ(alsn[0].Ampl, static_cast<float>((3 * 250 + 1) * std::numbers::sqrt2 * 2));
  EXPECT_FLOAT_EQ(alsn.back().Ampl, static_cast<float>((3 * 2999 + 1) * std::numbers::sqrt2 * 2));
  EXPECT_FLOAT_EQ(alsn[10].Time, static_cast<float>(10 * 0.896));
  EXPECT_FALSE(alsn[99].CurrentCode);
  EXPECT_TRUE(alsn[100].CurrentCode);
  EXPECT_TRUE(alsn[200].CurrentCode);
  EXPECT_FALSE(alsn[201].CurrentCode);

  TSignalArr tooLong(2751);
  EXPECT_THROW(f.FillALSNDisplay(alsnSrcRaw, tooLong, 0, 0, 1.0f), ERangeError);

  f.DemodulateALSEN();
  TSignalArr a(8250), b(8250);
  f.FillALSENDisplay(alsenSrcPhase, a, b, 0, 0, 1.0f);
  for (const auto& p : a) ASSERT_TRUE(p.Ampl == 0 || p.Ampl == 90 || p.Ampl == -90 || p.Ampl == 180);
  f.FillALSENDisplay(alsenSrcRaw, a, b, 0, 0, 0.5f);
  // Raw ALSEN has no root of two: the first 750 raw samples are left out, and 750 * 0.5 = 375.
  EXPECT_FLOAT_EQ(a[0].Ampl, 375.f);
}

}  // namespace
}  // namespace orb
