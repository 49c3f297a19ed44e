// The built-in demo run end to end: what its frames tell a reader.
#include <gtest/gtest.h>

#include <map>

#include "testing/signals/frame_synth.h"
#include "testing/signals/tests/signal_checks.h"

namespace orb::signals {
namespace {

TEST(FrameDemo, TheDemoRunShowsEveryEventItIsMadeOf) {
  const Scenario sc = BuiltinScenario("demo");
  FrameSynthesizer syn(sc);
  double k[5];
  for (int c = 0; c < 5; ++c) k[c] = sc.Calib.KoefSAUT[sc.Car.LeadCoil][c];
  checks::SautCollector saut(k, syn.Run().MetresPerCount());

  std::vector<std::pair<int, int>> codes;  // (cycle ms, code current raw) in order
  std::vector<int> firstIntervals;
  int bigSteps = 0, backFrames = 0, joints = 0;
  bool inDip = false;
  std::uint32_t last = sc.Car.StartCount;
  for (std::int64_t n = 0; n < sc.FrameCount(); ++n) {
    const auto f = syn.Next();
    const auto& s = f->dsp_data.dsp_save;
    saut.Put(*f);
    for (int i = 0; i < kSubSamples; ++i) {
      const auto step = static_cast<std::int32_t>(s.Imp_DP[i] - last);
      if (std::abs(step) > 58) ++bigSteps;  // more than 2 m between sub-samples
      last = s.Imp_DP[i];
      if (s.Inf[i] & 2u) {
        int cycle = 0;
        for (int j = 0; j < 6; ++j) cycle += s.TP_ALSN[0][i][j];
        codes.emplace_back(cycle, s.Crnt_ALSN[0][i]);
        if (s.Code_ALSN[0][i] == kCodeZh) firstIntervals.push_back(s.TP_ALSN[0][i][1]);
      }
      const bool dip = s.Stk.ADCR[i] < 1000 && s.Stk.ADCL[i] < 1000;
      if (dip && !inDip) ++joints;
      inDip = dip;
    }
    if ((f->syn_data.State & 1u) == 0) ++backFrames;
  }
  EXPECT_EQ(bigSteps, 1);     // the one count jump
  EXPECT_GT(backFrames, 20);  // about 17 s backwards
  EXPECT_EQ(joints, 3);

  // КПТ-5 codes, then КПТ-7 ones (cycles of 1600 and 1860 ms) with no return.
  std::size_t firstK7 = 0;
  while (firstK7 < codes.size() && codes[firstK7].first != 1860) ++firstK7;
  ASSERT_LT(firstK7, codes.size());
  EXPECT_GE(firstK7, 7u);
  for (std::size_t j = 0; j < firstK7; ++j) EXPECT_EQ(codes[j].first, 1600);
  for (std::size_t j = firstK7; j < codes.size(); ++j) EXPECT_EQ(codes[j].first, 1860);
  // The КЖ current falls from 3.0 A to 1.5 A and stays there.
  const int high = static_cast<int>(std::lround(3.0 / 0.002525)), low = static_cast<int>(std::lround(1.5 / 0.002525));
  std::size_t fall = 0;
  for (std::size_t j = 1; j < codes.size(); ++j) {
    if (codes[j - 1].second == high && codes[j].second == low) fall = j;
  }
  ASSERT_GT(fall, 0u);
  EXPECT_GE(codes.size() - fall, 4u);
  // Ж with its first interval of 200 ms, above the 180 ms limit.
  ASSERT_FALSE(firstIntervals.empty());
  for (int v : firstIntervals) EXPECT_EQ(v, 200);

  // Both SAUT points: the single loop with its telegram, and the pair.
  const auto& points = saut.Points();
  ASSERT_EQ(points.size(), 2u);
  std::map<std::uint32_t, int> words;
  for (auto w : checks::Demodulate(points[0].code)) {
    if (checks::WordAccepted(w)) ++words[w];
  }
  EXPECT_EQ(words.size(), 2u);
  EXPECT_TRUE(points[1].loop[1] && points[1].loop[2]);
}

}  // namespace
}  // namespace orb::signals
