// ALSN and ALS-EN codes, the control block's selection and echo, tonal track
// circuits and the joint detector's words of the synthesised frames.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "testing/signals/frame_synth.h"

namespace orb::signals {
namespace {

constexpr double kSub = 0.01792;

// A run at a constant speed (km/h).
Scenario At(double kmh) {
  Scenario s;
  s.Speed = {{0, kmh}};
  return s;
}

struct CodeSeen {
  double time;
  int coil;
  int code;
  std::int32_t tp[6];
  std::int32_t ta[6];
  std::int32_t current, carrier;
};

// Runs n frames and lists every ALSN code the frames report.
std::vector<CodeSeen> Codes(FrameSynthesizer& syn, int n, std::vector<std::unique_ptr<t_host2term>>* keep = nullptr) {
  std::vector<CodeSeen> out;
  for (int k = 0; k < n; ++k) {
    auto f = syn.Next();
    const auto& s = f->dsp_data.dsp_save;
    for (int c = 0; c < kCoils; ++c) {
      for (int i = 0; i < kSubSamples; ++i) {
        if (!(s.Inf[i] & (1u << (c + 1)))) continue;
        CodeSeen cs{syn.Truth().TimeEnd - (24 - i) * kSub, c, s.Code_ALSN[c][i], {}, {}, s.Crnt_ALSN[c][i], s.Crnt_No_Code[c][i]};
        for (int j = 0; j < 6; ++j) {
          cs.tp[j] = s.TP_ALSN[c][i][j];
          cs.ta[j] = s.TA_ALSN[c][i][j];
        }
        out.push_back(cs);
      }
    }
    if (keep) keep->push_back(std::move(f));
  }
  return out;
}

TEST(FrameTrack, ALSNCodesOncePerWholeCycleWithTheScenariosValues) {
  Scenario sc = At(36);  // 10 m/s
  // A З section on КПТ-5 from 20 m, a Ж section on КПТ-7 with a long first interval from 120 m.
  sc.ALSN = {{20, 120, 25, kCodeZ, 5, {}, 3.0, 2.9, 0.05, 25.02}, {120, 400, 25, kCodeZh, 7, {440, 200, 440, 780}, 1.5}};
  FrameSynthesizer syn(sc);
  std::vector<std::unique_ptr<t_host2term>> frames;
  const auto codes = Codes(syn, 67, &frames);  // 30 s: 300 m

  std::vector<CodeSeen> z, zh;
  for (const auto& c : codes) {
    EXPECT_EQ(c.coil, PK1) << "only the work coil decodes codes";
    (c.code == kCodeZ ? z : zh).push_back(c);
  }
  // The З section is under the coils from 2 s to 12 s: 1.6 s cycles heard whole.
  ASSERT_GE(z.size(), 5u);
  ASSERT_LE(z.size(), 6u);
  EXPECT_GE(z.front().time, 2.0 + 1.6 - kSub);
  EXPECT_LE(z.back().time, 12.0 + kSub);
  for (std::size_t k = 1; k < z.size(); ++k) EXPECT_NEAR(z[k].time - z[k - 1].time, 1.6, kSub + 1e-9);
  for (const auto& c : z) {
    EXPECT_EQ((std::vector<int>(c.tp, c.tp + 6)), (std::vector<int>{350, 120, 220, 120, 220, 570}));
    const int raw = static_cast<int>(std::lround(3.0 / 0.002525));  // 1188
    EXPECT_EQ(c.current, raw);
    EXPECT_EQ(c.carrier, static_cast<int>(std::lround(2.9 / 0.002525)));
    EXPECT_EQ((std::vector<int>(c.ta, c.ta + 6)), (std::vector<int>{raw, 20, raw, 20, raw, 20}));
  }
  ASSERT_GE(zh.size(), 8u);
  for (std::size_t k = 1; k < zh.size(); ++k) EXPECT_NEAR(zh[k].time - zh[k - 1].time, 1.86, kSub + 1e-9);
  EXPECT_EQ((std::vector<int>(zh[0].tp, zh[0].tp + 6)), (std::vector<int>{440, 200, 440, 780, 0, 0}));
  EXPECT_EQ(zh[0].current, std::lround(1.5 / 0.002525));

  // The carrier is reported on both coils in every sub-sample inside a section.
  const auto& in = frames[10]->dsp_data.dsp_save;  // 4.48 .. 4.93 s: 45 .. 49 m
  for (int i = 0; i < kSubSamples; ++i) {
    EXPECT_TRUE(in.Inf[i] & (1u << 15));
    EXPECT_TRUE(in.Inf[i] & (1u << 18));
    EXPECT_EQ(in.freq_25[PK1][i], 25020);
    EXPECT_EQ(in.freq_25[PK2][i], 25020);
    EXPECT_EQ(in.freq_50[PK1][i], 0);
  }
  const auto& out = frames[2]->dsp_data.dsp_save;  // before the section
  for (int i = 0; i < kSubSamples; ++i) EXPECT_EQ(out.Inf[i] & (0x3Fu << 15), 0u);
}

TEST(FrameTrack, ControlBlockSelectsCoilCarrierAndIsEchoed) {
  Scenario sc = At(0);  // standing in a 50 Hz З section
  sc.ALSN = {{-10, 10, 50, kCodeZ, 5, {}, 3.0}};
  sc.ALSEN = {{-10, 10, 0x65, 1.0}};
  FrameSynthesizer syn(sc, {.Seed = 3, .Echo = true, .ControlDelayFrames = 1});
  const TFromTermData def = FrameSynthesizer::DefaultControl(sc);
  EXPECT_EQ(ControlWords(def).ALSNCarrierHz(PK1), 50);
  EXPECT_TRUE(ControlWords(def).ALSENOn(PK1));
  EXPECT_EQ(ControlWords(def).ALSNCarrierHz(PK2), 0);

  auto f = syn.Next();
  EXPECT_EQ(f->dsp_data.dsp_save.ReInf[0], def.DSP_Part.Inf[0]);
  // Codes on PK1, on 50 Hz, every 1.6 s while standing.
  auto codes = Codes(syn, 10);
  ASSERT_GE(codes.size(), 2u);
  for (const auto& c : codes) EXPECT_EQ(c.coil, PK1);

  // The terminal selects PK2 on 25 Hz: no codes (the track carries 50 Hz); the
  // block takes effect one frame late, and the echo with it.
  ControlSettings cs;
  cs.WorkCoil = PK2;
  cs.ALSNCarrierHz = 25;
  cs.ALSEN = false;
  const TFromTermData block = MakeControlBlock(cs);
  syn.ApplyControl(block);
  f = syn.Next();
  EXPECT_EQ(f->dsp_data.dsp_save.ReInf[0], def.DSP_Part.Inf[0]);
  f = syn.Next();
  EXPECT_EQ(f->dsp_data.dsp_save.ReInf[0], block.DSP_Part.Inf[0]);
  EXPECT_EQ(f->dsp_data.dsp_save.ReInf[10], block.DSP_Part.Inf[10]);
  EXPECT_TRUE(Codes(syn, 10).empty());
  for (int i = 0; i < kSubSamples; ++i) EXPECT_EQ(f->dsp_data.dsp_save.Inf[i] & (3u << 21), 0u);

  cs.ALSNCarrierHz = 50;
  cs.ALSEN = true;
  syn.ApplyControl(MakeControlBlock(cs));
  syn.Next();
  codes = Codes(syn, 10);
  ASSERT_GE(codes.size(), 2u);
  for (const auto& c : codes) EXPECT_EQ(c.coil, PK2);
  f = syn.Next();
  const auto& s = f->dsp_data.dsp_save;
  for (int i = 0; i < kSubSamples; ++i) {
    // ALS-EN on PK2 in every sub-sample.
    EXPECT_EQ(s.Inf[i] & (3u << 21), 1u << 22);
    EXPECT_EQ(s.Code_ALS_EN[PK2][i], 0x65);
    EXPECT_EQ(s.Crnt_ALS_EN[PK2][i], std::lround(1.0 / 0.000343434));
    EXPECT_EQ(s.freq_175[PK1][i], 174380);
    EXPECT_EQ(s.freq_175[PK2][i], 174380);
  }

  // Without echo the computer keeps echoing what it echoed before.
  FrameSynthesizer mute(sc, {.Seed = 3, .Echo = false});
  mute.ApplyControl(block);
  EXPECT_EQ(mute.Next()->dsp_data.dsp_save.ReInf[0], def.DSP_Part.Inf[0]);
}

TEST(FrameTrack, UncodedCarrierReportsItsCurrentWithoutCode) {
  Scenario sc = At(0);
  sc.ALSN = {{-10, 10, 75, kCodeNone, 5, {}, 0.0, 2.0}};
  FrameSynthesizer syn(sc);
  const auto codes = Codes(syn, 8);
  ASSERT_GE(codes.size(), 1u);
  EXPECT_EQ(codes[0].code, 0);
  EXPECT_EQ(codes[0].current, 0);
  EXPECT_EQ(codes[0].carrier, std::lround(2.0 / 0.0008777));
  EXPECT_EQ(codes[0].tp[0], 0);
}

TEST(FrameTrack, TonalCircuitsOnBothCoils) {
  Scenario sc = At(36);
  sc.Tonal = {{0, 40, 420, 8, 1.2, 1.6, 420.3, 8.05, 0, 0},
              {40, 80, 580, 12, 0.9, -1, 0, 0, 3.0, 0.6},
              {80, 120, 5000, 0, 0.4}};
  FrameSynthesizer syn(sc);
  const int k420 = 0, k580 = 2, k5000 = 6;
  std::uint32_t prevAmp = 0;
  int backSeen = 0, toneSeen420 = 0, ktsmSeen = 0;
  for (int n = 0; n < 26; ++n) {
    const auto f = syn.Next();
    const auto& t = f->dsp_data.dsp_save.TonalRes;
    for (int i = 0; i < kSubSamples; ++i) {
      const double x = syn.Truth().Position[i];
      // The noise floor of carriers without tone stays below 0.005 A.
      for (int k : {1, 3, 4, 5, 7}) {
        EXPECT_EQ(t.TonalResPK1[k][i], 0u);
        EXPECT_LE(t.AmplitudesPK1[k][i] * sc.Calib.KoefTRC[0][k], 0.005 + 1e-9);
        EXPECT_GE(t.AmplitudesPK1[k][i], 1u);
      }
      if (x < 39.9) {
        const std::uint32_t w = t.TonalResPK1[k420][i];
        EXPECT_EQ(w & 1u, 1u);
        EXPECT_EQ((w >> 1) & 0x7FFFu, 4203u);  // 420.3 Hz in tenths
        EXPECT_EQ((w >> 16) & 3u, 1u);         // 8 Hz
        EXPECT_EQ(w >> 18, 8050u);             // 8.05 Hz in mHz
        const double amps = t.AmplitudesPK1[k420][i] * sc.Calib.KoefTRC[0][k420];
        EXPECT_NEAR(amps, 1.2 + 0.4 * x / 40, 0.01);
        EXPECT_NE(t.AmplitudesPK1[k420][i], prevAmp);  // a new value every sub-sample
        prevAmp = t.AmplitudesPK1[k420][i];
        EXPECT_EQ(t.TonalResPK2[k420][i], 0u);
        ++toneSeen420;
      } else if (x > 40.1 && x < 79.9) {
        EXPECT_EQ(t.TonalResPK1[k420][i], 0u);
        const std::uint32_t w = t.TonalResPK1[k580][i];
        EXPECT_EQ((w >> 1) & 0x7FFFu, 5800u);
        EXPECT_EQ((w >> 16) & 3u, 2u);
        EXPECT_EQ(w >> 18, 12000u);
      } else if (x > 80.1 && x < 82.9) {
        // The other coil hears the 580 Hz circuit for 3 m after the work coil left it.
        EXPECT_EQ(t.TonalResPK2[k580][i] & 1u, 1u);
        EXPECT_NEAR(t.AmplitudesPK2[k580][i] * sc.Calib.KoefTRC[1][k580], 0.6, 0.01);
        ++backSeen;
      }
      if (x > 83.1 && x < 119.9) {
        EXPECT_EQ(t.TonalResPK2[k580][i], 0u);
        const std::uint32_t w = t.TonalResPK1[k5000][i];
        EXPECT_EQ(w & 0x3FFFFu, 1u | (5000u << 1));  // no modulation code
        EXPECT_EQ(w >> 18, 0u);
        ++ktsmSeen;
      }
    }
  }
  EXPECT_GT(toneSeen420, 90);
  EXPECT_GT(backSeen, 10);
  EXPECT_GT(ktsmSeen, 100);
}

TEST(FrameTrack, JointDetectorWordsDipAtJoints) {
  Scenario sc = At(72);  // 20 m/s
  sc.UOIS.Present = true;
  sc.Joints = {{50.0, 0.2, true, true}, {100.0, 0.2, true, false}};
  FrameSynthesizer syn(sc);
  double minR1 = 1e9, minR1At = 0, minR2 = 1e9, minR2At = 0, minL2 = 1e9;
  for (int n = 0; n < 14; ++n) {
    const auto f = syn.Next();
    const auto& k = f->dsp_data.dsp_save.Stk;
    for (int i = 0; i < kSubSamples; ++i) {
      const double x = syn.Truth().Position[i];
      EXPECT_EQ(k.DistanceArr[i], f->dsp_data.dsp_save.Imp_DP[i]);
      EXPECT_EQ(k.Term[i], 1089u);  // 20 °C at KoefTermal 0.65
      if (x < 49.0 || (x > 58 && x < 99.0)) {
        EXPECT_NEAR(k.ADCR[i], 2000, 2);  // 2.44 A
        EXPECT_NEAR(k.ADCL[i], 2000, 2);
      }
      if (x < 75 && k.ADCR[i] < minR1) {
        minR1 = k.ADCR[i];
        minR1At = x;
      }
      if (x > 75 && k.ADCR[i] < minR2) {
        minR2 = k.ADCR[i];
        minR2At = x;
      }
      if (x > 75) minL2 = std::min<double>(minL2, k.ADCL[i]);
    }
  }
  // Deepest half a wagon base past the joint, at 20 % of the current.
  EXPECT_NEAR(minR1At, 53.5, 0.25);
  EXPECT_NEAR(minR1, 400, 60);
  EXPECT_NEAR(minR2At, 103.5, 0.25);
  EXPECT_NEAR(minL2, 2000, 3);  // the second joint is on the right rail only

  sc.UOIS.StatusMode = true;
  sc.UOIS.Status = 0x1FF2;
  FrameSynthesizer status(sc);
  const auto f = status.Next();
  EXPECT_EQ(f->dsp_data.dsp_save.Stk.UORType(), kUORStatusMarker);
  EXPECT_EQ(f->dsp_data.dsp_save.Stk.UORConf(), 0x1FF2u);
  EXPECT_EQ(f->dsp_data.dsp_save.Stk.UORTerm(), 117u);

  sc.UOIS.Present = false;
  FrameSynthesizer none(sc);
  const auto g = none.Next();
  for (int i = 0; i < kSubSamples; ++i) EXPECT_EQ(g->dsp_data.dsp_save.Stk.DistanceArr[i], kNoJointData);
  EXPECT_EQ(g->dsp_data.dsp_save.Stk.ADCR[5], 0u);
}

}  // namespace
}  // namespace orb::signals
