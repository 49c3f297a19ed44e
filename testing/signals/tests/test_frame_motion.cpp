// The position part of the synthesised frames: path counts, speed word,
// direction, count jumps, ДМП points and magnetised spots, GPS.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "testing/signals/control_words.h"
#include "testing/signals/frame_synth.h"

namespace orb::signals {
namespace {

std::vector<std::unique_ptr<t_host2term>> Frames(FrameSynthesizer& syn, int n) {
  std::vector<std::unique_ptr<t_host2term>> v;
  for (int i = 0; i < n; ++i) v.push_back(syn.Next());
  return v;
}

TEST(FrameMotion, CountsAndSpeedWordFollowTheRun) {
  FrameSynthesizer syn(WithSpeeds({{0, 60}}));
  const double mpc = syn.Run().MetresPerCount();
  std::uint32_t prev = syn.GetScenario().Car.StartCount;
  for (int n = 0; n < 20; ++n) {
    const auto f = syn.Next();
    const auto& s = f->dsp_data.dsp_save;
    for (int i = 0; i < kSubSamples; ++i) {
      // The count of each sub-sample is the position at its end.
      const double x = 60 / 3.6 * (n * 0.448 + (i + 1) * 0.01792);
      EXPECT_EQ(s.Imp_DP[i], 1000000u + static_cast<std::uint32_t>(std::floor(x / mpc)));
      EXPECT_LE(s.Imp_DP[i] - prev, 10u);  // 8.7 counts per sub-sample
      prev = s.Imp_DP[i];
    }
    EXPECT_EQ(f->syn_data.Speed, 21583u);
    EXPECT_EQ(f->syn_data.State & 1u, 1u);
    EXPECT_EQ(f->syn_data.Distance, s.Imp_DP[24]);
  }
  // 7.467 m a frame: 218 counts.
  EXPECT_NEAR(prev - 1000000.0, 20 * 7.4667 / mpc, 1.0);
}

// A run that waits for the recording: the car stays at its start whatever
// the frames taken meanwhile, with the speed word of the run's start; the
// first frame under a control block of a recording terminal is the run's
// first frame. When the recording stops the car waits at the start again,
// and the next recording runs the line anew, its counts going on from where
// they stood.
TEST(FrameMotion, EachRecordingRunsTheLineFromItsStart) {
  SynthOptions opt;
  opt.HoldUntilRecording = true;
  FrameSynthesizer held(WithSpeeds({{0, 60}}), opt), plain(WithSpeeds({{0, 60}}));
  for (int n = 0; n < 50; ++n) {
    const auto f = held.Next();
    for (int i = 0; i < kSubSamples; ++i) ASSERT_EQ(f->dsp_data.dsp_save.Imp_DP[i], 1000000u) << n;
    EXPECT_EQ(f->syn_data.Speed, 21583u);
    EXPECT_EQ(f->syn_data.DMPCount, 0);
  }
  ControlSettings recording;
  recording.Capturing = true;
  std::uint32_t base = 1000000u;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    FrameSynthesizer again(WithSpeeds({{0, 60}}));
    FrameSynthesizer& reference = round == 0 ? plain : again;
    held.ApplyControl(MakeControlBlock(recording));
    std::uint32_t last = base;
    for (int n = 0; n < 10; ++n) {
      const auto h = held.Next();
      const auto p = reference.Next();
      for (int i = 0; i < kSubSamples; ++i)
        ASSERT_EQ(h->dsp_data.dsp_save.Imp_DP[i] - base, p->dsp_data.dsp_save.Imp_DP[i] - 1000000u) << n;
      EXPECT_EQ(h->syn_data.Speed, p->syn_data.Speed);
      EXPECT_EQ(held.Truth().TimeEnd, reference.Truth().TimeEnd);
      last = h->dsp_data.dsp_save.Imp_DP[kSubSamples - 1];
    }
    ASSERT_GT(last, base + 1000);
    // Stopped: the car stands at the start, the counts where they were.
    held.ApplyControl(MakeControlBlock(ControlSettings{}));
    for (int n = 0; n < 5; ++n) {
      const auto h = held.Next();
      for (int i = 0; i < kSubSamples; ++i) ASSERT_EQ(h->dsp_data.dsp_save.Imp_DP[i], last) << n;
      EXPECT_EQ(held.Truth().TimeEnd, 0.0);
    }
    base = last;
  }
}

TEST(FrameMotion, StopReverseAndCountJump) {
  Scenario sc = WithSpeeds({{0, 36}, {4, 36}, {5, 0}, {7, 0}, {8, -18}});
  sc.Jumps = {{2.0, 300}};
  FrameSynthesizer syn(sc);
  const auto frames = Frames(syn, 30);
  bool sawJump = false, sawStop = false, sawBack = false;
  std::uint32_t last = sc.Car.StartCount;
  for (int n = 0; n < 30; ++n) {
    const auto& f = *frames[static_cast<std::size_t>(n)];
    const auto& dp = f.dsp_data.dsp_save.Imp_DP;
    const double tEnd = (n + 1) * 0.448;
    for (int i = 0; i < kSubSamples; ++i) {
      const auto step = static_cast<std::int32_t>(dp[i] - last);
      const double t = n * 0.448 + (i + 1) * 0.01792;
      if (t >= 2.0 && t - 0.01792 < 2.0) {
        // The jump lands in the sub-sample that holds its time: 300 counts on
        // top of the ordinary step of about 5.
        EXPECT_GE(step, 300);
        EXPECT_LE(step, 306);
        sawJump = true;
      } else if (t < 4.0) {
        EXPECT_LE(step, 6);
        EXPECT_GE(step, 4);
      }
      last = dp[i];
    }
    if (tEnd - 0.448 >= 5.0 && tEnd <= 7.0) {
      EXPECT_EQ(f.syn_data.Speed, 0u);
      EXPECT_EQ(dp[0], dp[24]);
      EXPECT_EQ(f.syn_data.State & 1u, 1u);  // the direction stays while standing
      EXPECT_EQ(f.syn_data.DMPCount, 0);
      sawStop = true;
    }
    if (tEnd > 8.5) {
      EXPECT_EQ(f.syn_data.State & 1u, 0u);
      EXPECT_LT(dp[24], dp[0]);
      EXPECT_NEAR(syn.GetScenario().Car.SpeedFromWord(f.syn_data.Speed) * 3.6, 18.0, 0.01);
      sawBack = true;
    }
  }
  EXPECT_TRUE(sawJump && sawStop && sawBack);
}

TEST(FrameMotion, DMPPointsFollowTheWayAndTheResolution) {
  Scenario sc = WithSpeeds({{0, 60}});
  sc.Magnets = {{20.0, 0.6, true, false, 500, -300, 250}};
  FrameSynthesizer syn(sc);
  const double mpc = syn.Run().MetresPerCount();
  std::uint32_t prevEnd = sc.Car.StartCount;
  int total = 0;
  bool sawPeak = false;
  for (int n = 0; n < 10; ++n) {
    const auto f = syn.Next();
    const auto& y = f->syn_data;
    // 7.467 m a frame at 5 cm.
    EXPECT_GE(y.DMPCount, 148);
    EXPECT_LE(y.DMPCount, 150);
    for (int j = 0; j < y.DMPCount; ++j) {
      EXPECT_GE(y.DMPDistance[j], j ? y.DMPDistance[j - 1] : prevEnd);
      EXPECT_LE(y.DMPDistance[j], f->dsp_data.dsp_save.Imp_DP[24]);
      EXPECT_EQ(y.DMPErrInfo[j], 0u);
      const double x = (y.DMPDistance[j] - sc.Car.StartCount) * mpc;  // within one count of the point
      EXPECT_NEAR(x, syn.Truth().DMPPositions[static_cast<std::size_t>(j)], mpc);
      const double xt = syn.Truth().DMPPositions[static_cast<std::size_t>(j)];
      EXPECT_NEAR(xt, 0.05 * (total + j + 1), 1e-6);
      if (std::fabs(xt - 20.0) < 0.02) {
        EXPECT_NEAR(y.ADC1[0][j], 2048 + 500, 4);
        EXPECT_NEAR(y.ADC2[0][j], 2048 - 300, 4);
        EXPECT_NEAR(y.ADC3[0][j], 2048 + 250, 4);
        EXPECT_NEAR(y.ADC1[1][j], 2048, 2);  // the spot is on rail 0 only
        sawPeak = true;
      } else if (std::fabs(xt - 20.0) > 0.31) {
        EXPECT_NEAR(y.ADC1[0][j], 2048, 2);
        EXPECT_NEAR(y.ADC3[1][j], 2048, 2);
      }
    }
    total += y.DMPCount;
    prevEnd = f->dsp_data.dsp_save.Imp_DP[24];
  }
  EXPECT_TRUE(sawPeak);

  // Low resolution when the control block asks for it: 10 cm, half the points.
  ControlSettings cs;
  cs.DMPHigh = false;
  syn.ApplyControl(MakeControlBlock(cs));
  const auto f = syn.Next();
  EXPECT_GE(f->syn_data.DMPCount, 74);
  EXPECT_LE(f->syn_data.DMPCount, 76);
  EXPECT_EQ(f->syn_data.Control & (1u << 5), 0u);
}

// Points by time when the control block asks for them: standing, each frame
// carries its points at the car's place over a magnetised spot; moving, as
// many again, along the frame's way; by way again, the next point lies ahead.
TEST(FrameMotion, DMPPointsByTimeComeStandingOrMoving) {
  Scenario sc = WithSpeeds({{0, 0}, {2, 0}, {2.5, 60}});
  sc.Magnets = {{0.0, 1.0, true, true, 400, 0, 0}};
  FrameSynthesizer syn(sc);
  ControlSettings cs;
  TFromTermData block = MakeControlBlock(cs);
  block.SYN_Part.SynParams.CtrlWord |= 1u << 4;
  syn.ApplyControl(block);
  const auto standing = syn.Next();
  const auto& y = standing->syn_data;
  ASSERT_EQ(y.DMPCount, kDMPByTimePoints);
  for (int j = 0; j < y.DMPCount; ++j) {
    EXPECT_EQ(y.DMPDistance[j], sc.Car.StartCount);
    EXPECT_NEAR(y.ADC1[0][j], 2048 + 400, 4);
  }
  for (int n = 1; n < 8; ++n) syn.Next();  // 3.584 s: moving
  const auto moving = syn.Next();
  ASSERT_EQ(moving->syn_data.DMPCount, kDMPByTimePoints);
  EXPECT_GT(moving->syn_data.DMPDistance[kDMPByTimePoints - 1], moving->syn_data.DMPDistance[0]);

  syn.ApplyControl(MakeControlBlock(cs));
  const auto byWay = syn.Next();
  EXPECT_GE(byWay->syn_data.DMPCount, 148);
  EXPECT_LE(byWay->syn_data.DMPCount, 150);
  EXPECT_GT(syn.Truth().DMPPositions.front(), 0.0);
  EXPECT_GE(byWay->syn_data.DMPDistance[0], moving->syn_data.DMPDistance[kDMPByTimePoints - 1]);
}

TEST(FrameMotion, DMPFaultWindows) {
  Scenario sc = WithSpeeds({{0, 60}});
  sc.DMPOverflow = {{1.0, 1.4}};
  sc.DMPErrors = {{2.0, 2.2}};
  FrameSynthesizer syn(sc);
  const auto frames = Frames(syn, 6);
  const auto& over = frames[2]->syn_data;  // ends at 1.344 s
  EXPECT_EQ(over.DMPCount, 600);
  EXPECT_GT(over.DMPDistance[559], over.DMPDistance[0]);
  EXPECT_LE(over.DMPDistance[559], frames[2]->dsp_data.dsp_save.Imp_DP[24]);
  EXPECT_LT(frames[3]->syn_data.DMPCount, 560);
  int errors = 0;
  const auto& e = frames[4]->syn_data;  // 1.792 .. 2.240 s
  for (int j = 0; j < e.DMPCount; ++j) errors += e.DMPErrInfo[j] & 0xFF ? 1 : 0;
  EXPECT_GT(errors, 0);
  EXPECT_LT(errors, e.DMPCount);
}

TEST(FrameMotion, GPSFollowsTheTrackAndTheClock) {
  Scenario sc = WithSpeeds({{0, 72}});
  sc.GPS.Heading = 90;  // eastwards
  FrameSynthesizer syn(sc);
  const auto frames = Frames(syn, 3);
  const auto& g = frames[2]->geo_data;
  const double x = 20.0 * 3 * 0.448;
  EXPECT_FLOAT_EQ(g.Latitude, 55.75f);
  EXPECT_NEAR(g.Longitude, 37.62 + x / (111320.0 * std::cos(55.75 * std::numbers::pi / 180)), 1e-5);
  EXPECT_FLOAT_EQ(g.TraverseSpeed, 72.0f);
  EXPECT_NEAR(g.DateTime, EncodeDateTime(2025, 1, 15, 10, 0, 0, 0) + 3 * 0.448 / 86400, 1e-9);
  sc.GPS.Present = false;
  FrameSynthesizer off(sc);
  const auto f = off.Next();
  EXPECT_EQ(f->geo_data.Latitude, 0.0f);
  EXPECT_EQ(f->geo_data.DateTime, 0.0);
}

TEST(FrameMotion, SameSeedSameBytesOtherSeedOtherNoise) {
  const Scenario sc = LineScenario(1, 60);
  FrameSynthesizer a(sc, {.Seed = 7});
  FrameSynthesizer b(sc, {.Seed = 7});
  FrameSynthesizer c(sc, {.Seed = 8});
  for (int n = 0; n < 5; ++n) {
    const auto fa = a.Next();
    const auto fb = b.Next();
    const auto fc = c.Next();
    EXPECT_EQ(std::memcmp(fa.get(), fb.get(), sizeof(t_host2term)), 0);
    EXPECT_NE(std::memcmp(fa.get(), fc.get(), sizeof(t_host2term)), 0);
    EXPECT_EQ(std::memcmp(fa->dsp_data.dsp_save.Imp_DP, fc->dsp_data.dsp_save.Imp_DP, 100), 0);
  }
}

}  // namespace
}  // namespace orb::signals
