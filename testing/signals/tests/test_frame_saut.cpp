// SAUT points of the synthesised frames, judged the way the terminal's SAUT
// collection reads them: loops, their lengths and levels, the offset of a
// pair, the carrier frequencies and the code telegram.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "processing/saut_process_telegram.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/saut_telegram.h"
#include "testing/signals/tests/signal_checks.h"

namespace orb::signals {
namespace {

Scenario Points(double kmh) {
  Scenario s;
  s.Speed = {{0, kmh}};
  // A single 19 kHz loop of 0.5 m with the telegram of перегон 42; a pair of
  // 19 kHz (3.0 m) and 23 kHz (1.0 m, starting 1.0 m later); a weak 27 kHz
  // loop below the field threshold.
  s.Saut = {{30.0, {{19, 0.0, 0.5, 1.0, 19630}}, SautCWords(42)},
            {120.0, {{19, 0.0, 3.0, 1.2, 0}, {23, 1.0, 1.0, 0.9, 0}}, {}},
            {220.0, {{27, 0.0, 1.0, 0.1, 0}}, {}}};
  return s;
}

std::vector<checks::SautPointSeen> Collect(const Scenario& sc, int frames, ControlSettings* cs = nullptr) {
  FrameSynthesizer syn(sc);
  if (cs) syn.ApplyControl(MakeControlBlock(*cs));
  double k[5];
  for (int c = 0; c < 5; ++c) k[c] = sc.Calib.KoefSAUT[sc.Car.LeadCoil][c];
  checks::SautCollector col(k, syn.Run().MetresPerCount());
  for (int n = 0; n < frames; ++n) col.Put(*syn.Next());
  return col.Points();
}

TEST(FrameSaut, LoopsMeasureAsTheScenarioLaysThem) {
  for (double kmh : {20.0, 60.0, 120.0}) {
    SCOPED_TRACE(kmh);
    const Scenario sc = Points(kmh);
    const int frames = static_cast<int>(260.0 / (kmh / 3.6) / 0.448) + 2;
    const auto points = Collect(sc, frames);
    ASSERT_EQ(points.size(), 2u) << "the weak loop stays below the threshold";

    const auto& single = points[0];
    EXPECT_TRUE(single.loop[1]);
    EXPECT_FALSE(single.loop[0] || single.loop[2] || single.loop[3] || single.loop[4]);
    EXPECT_NEAR(single.freqKHz[1], 19.630, 1e-9);
    // The level is the mean of the samples above 0.85 of the peak: the few
    // samples on the loop's edges make it read a little low.
    const double level = checks::LoopLevel(single.env[1]);
    EXPECT_NEAR(level, 1.0, 0.01);
    EXPECT_NEAR(checks::LoopLength(single.env[1], single.axis, level / 2), 0.5, 0.005);

    const auto& pair = points[1];
    EXPECT_TRUE(pair.loop[1] && pair.loop[2]);
    EXPECT_NEAR(pair.freqKHz[1], 19.622, 1e-9);
    EXPECT_NEAR(pair.freqKHz[2], 23.256, 1e-9);
    const double l19 = checks::LoopLevel(pair.env[1]);
    const double l23 = checks::LoopLevel(pair.env[2]);
    EXPECT_NEAR(l19, 1.2, 0.012);
    EXPECT_NEAR(l23, 0.9, 0.009);
    double rise19 = 0, rise23 = 0;
    EXPECT_NEAR(checks::LoopLength(pair.env[1], pair.axis, l19 / 2, &rise19), 3.0, 0.005);
    EXPECT_NEAR(checks::LoopLength(pair.env[2], pair.axis, l23 / 2, &rise23), 1.0, 0.005);
    EXPECT_NEAR(rise23 - rise19, 1.0, 0.005);
  }
}

TEST(FrameSaut, TelegramOfTheNineteenKilohertzLoopDecodes) {
  for (double kmh : {10.0, 60.0, 100.0}) {
    SCOPED_TRACE(kmh);
    const Scenario sc = Points(kmh);
    const auto points = Collect(sc, static_cast<int>(60.0 / (kmh / 3.6) / 0.448) + 2);
    ASSERT_GE(points.size(), 1u);
    std::map<std::uint32_t, int> valid;
    for (auto w : checks::Demodulate(points[0].code)) {
      if (checks::WordAccepted(w)) ++valid[w];
    }
    // Both blocks of the САУТ-Ц telegram and nothing else; at 100 km/h the
    // 0.5 m loop passes in 18 ms, which holds only one and a half words.
    ASSERT_EQ(valid.size(), kmh < 80 ? 2u : 1u);
    for (const auto& [w, n] : valid) EXPECT_TRUE(w == 0x415720u || w == 0x61543Du) << std::hex << w;
    // Behind the zeros the collection starts with, no sample is 0 and none
    // is too large for the receiver's product of neighbours.
    const auto& code = points[0].code;
    auto it = std::find_if(code.begin(), code.end(), [](std::int32_t v) { return v != 0; });
    ASSERT_LE(it - code.begin(), 30000 - 12 * 1200);
    for (; it != code.end(); ++it) {
      ASSERT_NE(*it, 0);
      ASSERT_LE(std::abs(*it), 46340);
    }
  }
  // A point without a telegram gives no valid word.
  const auto points = Collect(Points(60), 20);
  ASSERT_EQ(points.size(), 2u);
  for (auto w : checks::Demodulate(points[1].code)) {
    EXPECT_FALSE(checks::WordAccepted(w));
  }
}

TEST(FrameSaut, CodeRowsOverlapAndControlSwitchesChannels) {
  const Scenario sc = Points(60);
  FrameSynthesizer syn(sc);
  std::int32_t last = 0;
  for (int n = 0; n < 6; ++n) {
    const auto f = syn.Next();
    const auto& code = f->dsp_data.dsp_disp.SAUT_Code;
    if (n > 0) {
      EXPECT_EQ(code[0][0], last);
    }
    for (int i = 1; i < kSubSamples; ++i) EXPECT_EQ(code[0][i], code[1200][i - 1]);
    last = code[1200][24];
  }

  // 19 kHz off, the code channel off: no 19 kHz field, no code samples.
  ControlSettings cs;
  cs.Saut = {true, false, true, true, true};
  cs.SautCode = false;
  const auto points = Collect(sc, 40, &cs);
  ASSERT_EQ(points.size(), 1u);  // the pair, by its 23 kHz loop
  EXPECT_FALSE(points[0].loop[1]);
  EXPECT_TRUE(points[0].loop[2]);
  for (auto v : points[0].code) ASSERT_EQ(v, 0);
}

// Standing over the 19 kHz loop of a pair: every code sample of a frame lies
// in the telegram's field.
Scenario StandingOverACodedPair() {
  Scenario sc;
  sc.Speed = {{0, 0}};
  sc.Saut = {{-1.5, {{19, 0.0, 3.0, 1.2, 0}, {23, 1.0, 1.0, 0.9, 0}}, SautCWords(7)}};
  return sc;
}

std::unique_ptr<t_host2term> FirstFrame(const Scenario& sc, bool raw) {
  FrameSynthesizer syn(sc);
  ControlSettings cs;
  cs.SautRaw = raw;
  syn.ApplyControl(MakeControlBlock(cs));
  return syn.Next();
}

// The code buffer of a frame in the order the collection keeps it: the 1200
// new samples of each sub-sample in turn.
std::vector<std::int32_t> CodeBuffer(const t_host2term& f) {
  std::vector<std::int32_t> code;
  for (int i = 0; i < kSubSamples; ++i)
    for (int j = 1; j <= 1200; ++j) code.push_back(f.dsp_data.dsp_disp.SAUT_Code[j][i]);
  return code;
}

TEST(FrameSaut, RawSamplesCarryTheDetectorOutputAtTwiceTheRate) {
  const Scenario sc = StandingOverACodedPair();
  const auto raw = FirstFrame(sc, true);
  const auto plain = FirstFrame(sc, false);
  const std::vector<std::int32_t> r = CodeBuffer(*raw), p = CodeBuffer(*plain);
  ASSERT_EQ(r.size(), p.size());
  // Each word: two 16-bit samples of the telegram's line signal, the sign of
  // the code sample they stand for in both halves, never 0.
  for (std::size_t k = 0; k < r.size(); ++k) {
    const auto w = static_cast<std::uint32_t>(r[k]);
    const auto lo = static_cast<std::int16_t>(w & 0xFFFFu);
    const auto hi = static_cast<std::int16_t>(w >> 16);
    ASSERT_NE(lo, 0) << k;
    ASSERT_NE(hi, 0) << k;
    ASSERT_EQ(lo > 0, p[k] > 0) << k;
    ASSERT_EQ(hi > 0, p[k] > 0) << k;
    ASSERT_LE(std::abs(hi - p[k]), 0.4 * std::abs(p[k]) + 30) << k;
  }
  // Envelopes and bits are the same in raw mode.
  EXPECT_NEAR(raw->dsp_data.dsp_disp.Osc_SAUT_23[100], 0.9 * 6471, 10);
  EXPECT_EQ(raw->dsp_data.dsp_save.Inf[0], plain->dsp_data.dsp_save.Inf[0]);
}

TEST(FrameSaut, ARawFrameDecodesThroughTheProcessingsDecoder) {
  const auto raw = FirstFrame(StandingOverACodedPair(), true);
  const std::vector<std::int32_t> code = CodeBuffer(*raw);
  ASSERT_EQ(code.size(), static_cast<std::size_t>(kSAUTCodeBufferSize));
  const TSAUTCodeData t = DecodeTelegram(code);
  EXPECT_EQ(t.TypeSAUT, 1u);
  ASSERT_EQ(t.NumCodes, 2);
  const auto words = SautCWords(7);
  EXPECT_NE(t.Block[0], t.Block[1]);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(std::find(words.begin(), words.end(), t.Block[i]), words.end()) << std::hex << t.Block[i];
  }
}

}  // namespace
}  // namespace orb::signals
