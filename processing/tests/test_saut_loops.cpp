// Measuring the loops of a collected SAUT point: levels, lengths, the choice
// of the real loops, the pair, the derived parameters and the telegram.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "processing/saut_process_loops.h"
#include "processing/saut_process_telegram.h"
#include "processing/tests/saut_support.h"

namespace orb {
namespace {

constexpr float kFactors[kSAUTCarriers] = {5550, 7248, 6471, 7507, 5763};
constexpr double kWay = 0.01;  // m per path count

struct Loop {
  int kHz;
  double start, length, current;
};

// A point as the collection hands it over: one value per path count from
// count 1000 on after 40 history zeros; each loop rises to its current on a
// 10 cm ramp centred on its start and falls on one centred on its end, so it
// is half its level exactly at both.
TSAUTPointData MakePoint(const std::vector<Loop>& loops, double metres = 6.0) {
  TSAUTPointData d;
  const auto n = static_cast<std::size_t>(std::lround(metres / kWay)) + 1;
  d.Axis.assign(40, 0.0);
  for (auto& e : d.Env) e.assign(40, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) * kWay;
    d.Axis.push_back(1000.0 + static_cast<double>(i));
    for (int k = 0; k < kSAUTCarriers; ++k) {
      double v = 0;
      for (const auto& l : loops) {
        if (SAUTCarrierIndex(static_cast<std::uint32_t>(l.kHz)) != k) continue;
        const double w = std::min(0.1, 0.5 * l.length);
        const double u = x - l.start;
        double p = 0;
        if (u > -w / 2 && u < l.length + w / 2) {
          p = u < w / 2 ? (u + w / 2) / w : (u > l.length - w / 2 ? (l.length + w / 2 - u) / w : 1.0);
        }
        v += p * l.current;
      }
      d.Env[static_cast<std::size_t>(k)].push_back(static_cast<float>(v));
    }
  }
  for (const auto& l : loops) d.Inf.SetF(SAUTCarrierIndex(static_cast<std::uint32_t>(l.kHz)), true);
  d.Code.assign(kSAUTCodeBufferSize, 0);
  d.StartDistance = 12.5;
  d.StartCount = 1000;
  for (int k = 0; k < kSAUTCarriers; ++k) d.Koef.SetK(k, kFactors[k]);
  d.Koef.KWay = static_cast<float>(kWay);
  return d;
}

TEST(SAUTLoopMeasure, LevelLengthAndOffset) {
  EXPECT_FLOAT_EQ(LoopLevel(std::vector<float>{0, 1, 10, 9, 8.4f}), 9.5f);
  EXPECT_FLOAT_EQ(LoopLevel(std::vector<float>{}), 0.0f);
  EXPECT_FLOAT_EQ(LoopLevel(std::vector<float>{0, 0}), 0.0f);

  const std::vector<float> axis{0, 1, 2, 3, 4, 5};
  // Rise through 5 between 1 and 2 (at 1.5), fall between 3 and 4 (at 3.5).
  EXPECT_FLOAT_EQ(LoopLength(std::vector<float>{0, 0, 10, 10, 0, 0}, axis, 5), 2.0f);
  // Only the first fall counts; a second loop after it is not measured.
  EXPECT_FLOAT_EQ(LoopLength(std::vector<float>{0, 10, 0, 10, 10, 0}, axis, 5), 1.0f);
  // A flat step exactly at half: the interpolation takes the first point.
  EXPECT_FLOAT_EQ(LoopLength(std::vector<float>{0, 5, 5, 5, 0, 0}, axis, 5), 0.0f);
  // No rise and no fall.
  EXPECT_FLOAT_EQ(LoopLength(std::vector<float>{1, 1, 1, 1, 1, 1}, axis, 5), 0.0f);

  EXPECT_FLOAT_EQ(LoopsOffset(std::vector<float>{0, 10, 10, 10, 10, 0}, std::vector<float>{0, 0, 0, 4, 4, 0}, axis, 5,
                              2),
                  2.0f);  // rises at 0.5 and 2.5
}

struct GeometryCase {
  const char* name;
  std::vector<Loop> loops;
  bool oneShl;
  std::uint32_t vnesh, vnutr;
  float len1, len2, delta;
  TSAUTMsg report;
};

TEST(SAUTLoopMeasure, PointsOfOneAndTwoLoops) {
  const std::vector<GeometryCase> cases = {
      {"single 19 kHz of 0.5 m", {{19, 1.0, 0.5, 1.0}}, true, 0, 0, 0.5f, 0, 0, WMSAUT_MSG},
      {"pair 19/23 of 3.0 and 1.0 m", {{19, 0.5, 3.0, 1.2}, {23, 1.5, 1.0, 0.9}}, false, 19, 23, 3.0f, 1.0f, 1.0f,
       WMSAUT_MSG},
      {"the longer loop is outer", {{19, 1.0, 1.0, 1.0}, {27, 0.5, 2.0, 1.0}}, false, 27, 19, 2.0f, 1.0f, 0.5f,
       WMSAUT_MSG},
      {"a loop of 0.1 m is no loop", {{19, 1.0, 0.1, 1.0}}, true, 0, 0, 0, 0, 0, WMSAUT_MSG_ERR5},
      {"a loop of 0.18 m is not reported", {{19, 1.0, 0.18, 1.0}}, true, 0, 0, 0.18f, 0, 0, WMSAUT_MSG_ERR4},
      {"two loops of 0.2 m or less", {{19, 1.0, 0.18, 1.0}, {23, 2.0, 0.19, 1.0}}, false, 23, 19, 0.19f, 0.18f, 1.0f,
       WMSAUT_MSG_ERR4},
      {"one long loop of a pair is enough", {{19, 1.0, 0.18, 1.0}, {23, 2.0, 0.5, 1.0}}, false, 23, 19, 0.5f, 0.18f,
       1.0f, WMSAUT_MSG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSAUTPointOutcome o = ProcessSAUTPoint(MakePoint(c.loops), 45000.5);
    EXPECT_EQ(o.Inf.OneShl, c.oneShl);
    EXPECT_EQ(o.Inf.Vnesh, c.vnesh);
    EXPECT_EQ(o.Inf.Vnutr, c.vnutr);
    EXPECT_NEAR(o.Inf.Len1, c.len1, 2e-3);
    EXPECT_NEAR(o.Inf.Len2, c.len2, 2e-3);
    EXPECT_NEAR(o.Inf.Delta, c.delta, 2e-3);
    EXPECT_EQ(o.Report, c.report);
    EXPECT_DOUBLE_EQ(o.Inf.Time, 45000.5);
    EXPECT_FLOAT_EQ(o.Inf.Km, 12.5f);
    EXPECT_EQ(o.Inf.ImpDP, 1000u);
  }

  const TSAUTPointOutcome single = ProcessSAUTPoint(MakePoint({{19, 1.0, 0.5, 1.0}}), 0);
  EXPECT_EQ(single.Inf.SAUTPutData.Lbu, 108);  // round(0.5 x 65 + 75), half to even
  EXPECT_TRUE(single.Inf.F19);
  EXPECT_FALSE(single.Inf.F13 || single.Inf.F23 || single.Inf.F27 || single.Inf.F31);
  EXPECT_NEAR(single.Inf.I1, 1.0, 0.01);
  EXPECT_NEAR(single.Inf.Samples1, 1.0 * kFactors[1], 0.01 * kFactors[1]);

  const TSAUTPointOutcome pair = ProcessSAUTPoint(MakePoint({{19, 0.5, 3.0, 1.2}, {23, 1.5, 1.0, 0.9}}), 0);
  EXPECT_EQ(pair.Inf.SAUTPutData.Vogr, 9);  // round(1.0 / 0.0728 - 5)
  EXPECT_NEAR(pair.Inf.SAUTPutData.ic, 1.0 / 0.36 - 16, 0.01);
  EXPECT_NEAR(pair.Inf.I1, 1.2, 0.012);
  EXPECT_NEAR(pair.Inf.I2, 0.9, 0.009);
  EXPECT_NEAR(pair.Inf.Samples2, pair.Inf.I2 * kFactors[2], 1e-2);

  // The axis is metres from the start; the history before it takes the first count.
  const auto& axis = pair.Arrays[kSAUTCarriers];
  ASSERT_EQ(axis.size(), 40u + 601u);
  EXPECT_FLOAT_EQ(axis[0], 0.0f);
  EXPECT_FLOAT_EQ(axis[39], 0.0f);
  EXPECT_NEAR(axis.back(), 6.0, 1e-5);
  EXPECT_EQ(pair.Arrays[1], MakePoint({{19, 0.5, 3.0, 1.2}, {23, 1.5, 1.0, 0.9}}).Env[1]);
}

TEST(SAUTLoopMeasure, OfThreeLoopsTheTwoStrongestStay) {
  // Raw levels: 19 kHz 7248, 23 kHz 3236, 27 kHz 6006.
  const auto three = ProcessSAUTPoint(MakePoint({{19, 0.5, 1.0, 1.0}, {23, 0.5, 1.0, 0.5}, {27, 0.5, 1.0, 0.8}}), 0);
  EXPECT_TRUE(three.Inf.F19 && three.Inf.F27);
  EXPECT_FALSE(three.Inf.F23);
  EXPECT_EQ(three.Inf.Vnesh + three.Inf.Vnutr, 19u + 27u);

  // A strong 13 kHz loop too short to count does not push out the real ones.
  const auto withShort = ProcessSAUTPoint(
      MakePoint({{13, 0.5, 0.1, 3.0}, {19, 0.5, 1.0, 1.0}, {23, 0.5, 1.2, 0.5}, {27, 0.5, 1.0, 0.8}}), 0);
  EXPECT_FALSE(withShort.Inf.F13);
  EXPECT_TRUE(withShort.Inf.F19 && withShort.Inf.F27);
  EXPECT_FALSE(withShort.Inf.F23);
  EXPECT_FALSE(withShort.Inf.OneShl);
}

TEST(SAUTLoopMeasure, TelegramOfTheNineteenKilohertzLoop) {
  const auto words = signals::SautCWords(42);
  auto d = MakePoint({{19, 0.5, 3.0, 1.2}, {23, 1.5, 1.0, 0.9}});
  d.Code = ShapedSignal(words, 20000, kSAUTCodeBufferSize);
  const auto coded = ProcessSAUTPoint(d, 0);
  EXPECT_EQ(coded.Inf.Code.TypeSAUT, 1u);
  EXPECT_EQ(coded.Inf.Code.NumCodes, 2);
  EXPECT_EQ(coded.Inf.SAUTPutData.Vogr, 0) << "a coded point carries no speed limit";
  EXPECT_EQ(coded.Inf.SAUTPutData.ic, 0.0f);
  EXPECT_FALSE(coded.TelegramFailed);

  // Without the 19 kHz loop nothing is decoded, and nothing of an earlier
  // telegram stays in the point.
  auto no19 = MakePoint({{23, 1.5, 1.0, 0.9}});
  no19.Code = d.Code;
  no19.Inf.Code.TypeSAUT = 1;
  no19.Inf.Code.NumCodes = 3;
  std::fill(std::begin(no19.Inf.Code.Block), std::end(no19.Inf.Code.Block), 0xABCDEFu);
  const auto plain = ProcessSAUTPoint(no19, 0);
  EXPECT_EQ(plain.Inf.Code.TypeSAUT, 0u);
  EXPECT_EQ(plain.Inf.Code.NumCodes, -1);
  for (std::uint32_t b : plain.Inf.Code.Block) EXPECT_EQ(b, 0u);

  // A telegram that cannot be decoded leaves the point reported.
  d.Code = LineCode({0xFFFFFF}, 1000, kSAUTCodeBufferSize, 35, 21, 7);
  const auto failed = ProcessSAUTPoint(d, 0);
  EXPECT_TRUE(failed.TelegramFailed);
  EXPECT_FALSE(failed.TelegramError.empty());
  EXPECT_EQ(failed.Report, WMSAUT_MSG);
  EXPECT_EQ(failed.Inf.Code.NumCodes, -1);
  EXPECT_EQ(failed.Inf.SAUTPutData.Vogr, 9);
}

TEST(SAUTLoopMeasure, StopsWhenToldAndRefusesUnevenArrays) {
  std::atomic<bool> stop{true};
  EXPECT_TRUE(ProcessSAUTPoint(MakePoint({{19, 1.0, 0.5, 1.0}}), 0, &stop).Stopped);
  auto d = MakePoint({{19, 1.0, 0.5, 1.0}});
  d.Env[2].pop_back();
  EXPECT_THROW(ProcessSAUTPoint(d, 0), ERangeError);
}

}  // namespace
}  // namespace orb
