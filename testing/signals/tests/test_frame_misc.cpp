// Sampled parts of the synthesised frames (ADC samples, oscillograms) and the
// frame's own words.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/signals/frame_synth.h"
#include "testing/signals/tests/signal_checks.h"

namespace orb::signals {
namespace {

// Standing inside a 50 Hz uncoded carrier of 2 A, ALS-EN at 1 A and a 420 Hz
// circuit of 1.2 A keyed at 8 Hz.
Scenario Standing() {
  Scenario s;
  s.Speed = {{0, 0}};
  s.ALSN = {{-10, 10, 50, kCodeNone, 5, {}, 0.0, 2.0}};
  s.ALSEN = {{-10, 10, 0x65, 1.0}};
  s.Tonal = {{-10, 10, 420, 8, 1.2}};
  return s;
}

TEST(FrameMisc, ADCSamplesCarryTheCarriersForTheSpectrum) {
  FrameSynthesizer syn(Standing());
  std::vector<double> x;
  for (int n = 0; n < 4; ++n) {
    const auto f = syn.Next();
    for (int k = 0; k < kADCSamplesPerFrame; ++k) x.push_back(f->dsp_data.dsp_save.ADC_Samples[PK1][k]);
  }
  const int n = static_cast<int>(x.size());  // 1.792 s: a whole number of 8 Hz periods
  const double perAmp = 1000.0;
  EXPECT_NEAR(checks::ToneAmplitude(x.data(), n, kADCRate, 50.0), 2.0 * perAmp, 20);
  EXPECT_NEAR(checks::ToneAmplitude(x.data(), n, kADCRate, kALSENCarrierHz), 1.0 * perAmp, 20);
  // Keyed on half the time: the carrier's line holds half the amplitude.
  EXPECT_NEAR(checks::ToneAmplitude(x.data(), n, kADCRate, 420.0), 0.5 * 1.2 * perAmp, 20);
  EXPECT_LT(checks::ToneAmplitude(x.data(), n, kADCRate, 303.0), 10);  // off the 8 Hz sidebands
  EXPECT_LT(checks::ToneAmplitude(x.data(), n, kADCRate, 5000.0), 10);
}

TEST(FrameMisc, OscillogramsFollowCodeAndSelection) {
  Scenario sc;
  sc.Speed = {{0, 0}};
  sc.ALSN = {{-10, 10, 25, kCodeZ, 5, {}, 3.0}};
  sc.ALSEN = {{-10, 10, 0x65, 1.0}};
  sc.Tonal = {{-10, 10, 720, 12, 1.0}};
  FrameSynthesizer syn(sc);
  // Over four frames (1.792 s, more than a cycle) the ALSN oscillogram shows
  // the keyed carrier: peaks at the code current, and quiet intervals.
  double peak = 0;
  int quiet = 0;
  std::unique_ptr<t_host2term> f;
  for (int n = 0; n < 4; ++n) {
    f = syn.Next();
    for (int k = 0; k < kOscALSNSamples; ++k) {
      const auto v = std::abs(f->dsp_data.dsp_disp.Osc_ALSN[PK1][k]);
      peak = std::max<double>(peak, v);
      if (v <= 20) ++quiet;
    }
  }
  EXPECT_NEAR(peak, 3.0 / 0.002525, 15);
  EXPECT_GT(quiet, 200);

  const auto& d = f->dsp_data.dsp_disp;
  std::vector<double> en(d.Osc_ALS_EN[PK1], d.Osc_ALS_EN[PK1] + kOscALSENSamples);
  EXPECT_NEAR(checks::ToneAmplitude(en.data(), kOscALSENSamples, kOscALSENRate, kALSENCarrierHz), 1.0 / 0.000343434, 150);
  // The tonal oscillogram in raw units of the 5000 Hz factor.
  std::vector<double> trc(d.Osc_TRC_3[PK1], d.Osc_TRC_3[PK1] + kOscTRC3Samples);
  EXPECT_NEAR(checks::ToneAmplitude(trc.data(), kOscTRC3Samples, kOscTRCRate, 720.0), 0.5 * 1.0 / 0.000128, 600);

  // ALS-EN off: each group of 60 carries the 20 ALSN samples of its sub-sample.
  ControlSettings cs;
  cs.ALSEN = false;
  syn.ApplyControl(MakeControlBlock(cs));
  f = syn.Next();
  const auto& g = f->dsp_data.dsp_disp;
  for (int i = 0; i < kSubSamples; ++i) {
    for (int m = 0; m < 60; ++m) {
      EXPECT_EQ(g.Osc_ALS_EN[PK1][i * 60 + m], m < 20 ? g.Osc_ALSN[PK1][i * 20 + m] : 0);
    }
  }
}

TEST(FrameMisc, FrameWordsAndDefaultControl) {
  Scenario sc = Standing();
  sc.DSPVersion = 0x00020003;
  sc.Car.LeadCoil = PK2;
  FrameSynthesizer syn(sc);
  const TFromTermData def = FrameSynthesizer::DefaultControl(sc);
  const ControlWords cw(def);
  EXPECT_EQ(cw.ALSNCarrierHz(PK2), 50);
  EXPECT_EQ(cw.ALSNCarrierHz(PK1), 0);
  EXPECT_TRUE(cw.ALSENOn(PK2));
  EXPECT_TRUE(cw.SautCodeOn());
  EXPECT_FALSE(cw.SautRawOn());
  EXPECT_EQ(cw.SautHold(2), 1500u);
  EXPECT_TRUE(cw.DMPHighResolution());
  EXPECT_EQ(def.DSP_Part.Inf[0], 0x001207E0u);  // 50 Hz and ALS-EN in the high half, SAUT 5..10
  const auto f = syn.Next();
  EXPECT_EQ(f->dsp_data.version, 0x00020003u);
  EXPECT_EQ(f->cycle_time, 448000u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(f->dsp_data.dsp_save.ReInf[k], def.DSP_Part.Inf[k]);
  for (int k = 25; k < 50; ++k) EXPECT_EQ(f->dsp_data.dsp_save.Inf[k], 0u);
  EXPECT_EQ(f->syn_data.Control, def.SYN_Part.SynParams.CtrlWord);
  EXPECT_EQ(syn.FramesBuilt(), 1);
}

}  // namespace
}  // namespace orb::signals
