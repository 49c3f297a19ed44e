// The spectrum and magnetic-field tabs: axes, controls and settings, the FIFO,
// spectrum peaks and ДМП points of synthesised frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/format.h"
#include "processing/dmp_points.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "terminal/core/tab_magnet.h"
#include "terminal/core/tab_spectrum.h"
#include "testing/signals/frame_synth.h"

namespace orb {
namespace {

TEST(SpectrumTab, AxesFollowTheTrackBars) {
  TModes modes;
  TSpectrum spectrum;
  TSpectrumTabModel m(modes, spectrum);
  EXPECT_EQ(m.Amplitude(), (TAxisRange{0, 32967}));
  m.SetAmplitudePosition(999);
  EXPECT_EQ(m.Amplitude(), (TAxisRange{0, 33}));
  m.SetAmplitudePosition(1000);  // never collapses
  EXPECT_EQ(m.AmplitudePosition(), 999);
  EXPECT_EQ(m.AmplitudeHint(), "Максимум:    33 отсч.");
  m.SetAmplitudeLog(true);
  EXPECT_DOUBLE_EQ(m.Amplitude().Min, 0.1);
  EXPECT_TRUE(modes.SpectrumAmplLog);
  EXPECT_EQ(m.Frequency(), (TAxisRange{-1, 7000}));
  m.SetFrequencyLog(true);
  EXPECT_DOUBLE_EQ(m.Frequency().Min, 0.1);
  m.SetFrequencyMaxPosition(500);
  m.SetFrequencyMinPosition(600);  // onto the maximum: one step below
  EXPECT_EQ(m.FrequencyMinPosition(), 499);
  EXPECT_EQ(m.Frequency(), (TAxisRange{3493, 3500}));
  m.SetFrequencyMaxPosition(100);  // onto the minimum: one step above
  EXPECT_EQ(m.FrequencyMaxPosition(), 500);
  EXPECT_EQ(m.FrequencyMinHint(), "Минимальная:  3493 Гц");
}

TEST(SpectrumTab, SettingsAtTheFirstStart) {
  TModes modes;  // 33000 / -1000 / 7000 as a new settings file holds them
  TSpectrum spectrum;
  TSpectrumTabModel m(modes, spectrum);
  m.Start();
  EXPECT_EQ(m.AmplitudePosition(), 999);
  EXPECT_EQ(modes.SpectrumAmplMax, 999);
  // The frequency bars already show 0 and 1000: no handler, the values stay.
  EXPECT_EQ(modes.SpectrumFrqMin, -1000);
  EXPECT_EQ(modes.SpectrumFrqMax, 7000);
  EXPECT_DOUBLE_EQ(m.Frequency().Max, 7000);
  EXPECT_TRUE(m.AmplitudeLog());
}

TEST(SpectrumTab, FifoLengthsAndNominalMarks) {
  TModes modes;
  TSpectrum spectrum;
  TSpectrumTabModel m(modes, spectrum);
  struct Case {
    int source, ms;
    bool raw;  // raw SAUT samples, two to a code word
    std::uint32_t n;
  };
  for (const Case& c : {Case{0, 1, false, 27}, Case{1, 1, true, 134}, Case{1, 1, false, 67},
                        Case{0, 5000, true, 133929}, Case{1, 5000, true, 669643}, Case{1, 5000, false, 334821}}) {
    modes.RecSAUTRaw = c.raw;
    m.SetSource(c.source);
    m.SetDisplayTime(c.ms);
    ASSERT_NE(spectrum.Fifo(), nullptr);
    EXPECT_EQ(spectrum.Fifo()->Size(), c.n) << c.source << " " << c.ms << " " << c.raw;
  }
  // A change of the source starts the window over at the new rate.
  m.SetSource(0);
  EXPECT_EQ(spectrum.Fifo()->Size(), 133929u);
  EXPECT_NEAR(spectrum.TimeAxis().back(), 5000, 0.1);
  EXPECT_EQ(m.TimeHint(), "Отображаемое время 5000 мс.");
  EXPECT_EQ(SpectrumNominalFrequencies(false, true, false), (std::vector<int>{175, 300}));
  EXPECT_EQ(SpectrumNominalFrequencies(true, true, true).size(), 13u);
}

TEST(SpectrumTab, PeaksAtTheSynthesisedCarriers) {
  signals::Scenario sc;
  sc.Duration = 10;
  sc.Speed = {{0, 40}};
  sc.ALSN.push_back(signals::CodedSection(-100, 1000, signals::kCodeNone, 5, 2.0, 50));
  signals::TonalCircuit t;
  t.From = -100;
  t.To = 1000;
  t.CarrierHz = 720;
  t.ModulationHz = 0;
  t.Current = 1.0;
  sc.Tonal.push_back(t);
  signals::FrameSynthesizer synth(sc);

  TModes modes;
  TSpectrum spectrum;
  TSpectrumTabModel m(modes, spectrum);
  m.Start();
  auto frame = std::make_unique<t_host2term>();
  for (int n = 0; n < 4; ++n) {
    synth.Next(*frame);
    const auto& adc = frame->dsp_data.dsp_save.ADC_Samples[PK1];
    spectrum.PutSpectrumSamples16(std::span<const std::int16_t>(adc, kADCSamplesPerFrame));
    m.DrawOsc();
    spectrum.CalcSpectrum(std::span<const std::int16_t>(adc, kADCSamplesPerFrame));
    m.DrawBPF();
  }
  ASSERT_EQ(m.Bars.Count(), 8192u);
  EXPECT_EQ(m.Osc.Count(), 133929u);
  // The two strongest bins away from each other lie at 50 and 720 Hz.
  auto peakNear = [&](double hz) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < m.Bars.Count(); ++i)
      if (std::fabs(m.Bars.X[i] - hz) < 20 && m.Bars.Y[i] > m.Bars.Y[best]) best = i;
    return best;
  };
  double noise = 0;
  for (std::size_t i = 0; i < m.Bars.Count(); ++i)
    if (std::fabs(m.Bars.X[i] - 50) > 40 && std::fabs(m.Bars.X[i] - 720) > 40) noise = std::max(noise, m.Bars.Y[i]);
  for (double hz : {50.0, 720.0}) {
    const std::size_t p = peakNear(hz);
    EXPECT_NEAR(m.Bars.X[p], hz, 2) << hz;
    EXPECT_GT(m.Bars.Y[p], 5 * noise) << hz;
  }
}

// --- Magnetic field ---

TEST(MagnetTab, TextsAndScale) {
  EXPECT_DOUBLE_EQ(DMPScaleOfType(1), 0.0053259297);
  EXPECT_DOUBLE_EQ(DMPScaleOfType(-1), 0.0024420025);
  TSets sets;
  TModes modes;
  TMagnetTabModel m(sets, modes);
  m.SetScreenPosition(10);
  EXPECT_FLOAT_EQ(sets.DMPScreenKm, 0.1f);
  EXPECT_EQ(m.ScreenText(), " 100 м.");
  // Only magnitudes 0.5 .. 2.0: 0..2.2 mT and 0..22 Gs on both charts.
  for (double v : {0.5, 2.0}) m.Charts[1].Values[0].Add(v, v);
  m.Charts[0].Values[2].Add(1, -5);  // inactive: counts as nothing
  m.Scale();
  for (const TMagnetChart& c : m.Charts) {
    EXPECT_DOUBLE_EQ(c.Left.Min, 0);
    EXPECT_NEAR(c.Left.Max, 2.2, 1e-9);
    EXPECT_NEAR(c.Right.Max, 22, 1e-9);
  }
  m.Charts[0].Values[3].Active = true;  // Z
  m.Charts[0].Values[3].Add(1, -1.0);
  m.Scale();
  EXPECT_NEAR(m.Charts[0].Left.Min, -1.1, 1e-9);
  // The threshold at 20 mT is 200 Gs across any range.
  sets.MaxLevelDMP = 20;
  m.DrawLimits();
  EXPECT_EQ(m.Charts[0].Threshold.Y, (std::vector<double>{200, 200}));
  EXPECT_LT(m.Charts[0].Threshold.X[0], -1e9);
  EXPECT_GT(m.Charts[0].Threshold.X[1], 1e9);
}

TEST(MagnetTab, StandingCarAndTimeMode) {
  TSets sets;
  TModes modes;
  TMagnetTabModel m(sets, modes);
  std::vector<TPointDMP> standing(30);
  for (auto& p : standing) p.Samples = 1000;
  m.Draw(standing, true, 1, nullptr);
  EXPECT_TRUE(m.Charts[0].Values[0].Empty());
  m.SetDrawingByTime(true);
  m.Draw(standing, true, 1, nullptr);
  m.Draw(standing, false, 1, nullptr);
  const TTabSeries& s = m.Charts[0].Values[0];
  ASSERT_EQ(s.Count(), 60u);
  for (std::size_t i = 0; i < s.Count(); ++i) EXPECT_DOUBLE_EQ(s.X[i], static_cast<double>(i));
  EXPECT_EQ(s.Labels[0], "0");
  EXPECT_EQ(s.Labels[50], "50");
  EXPECT_EQ(s.Labels[49], "");
  standing[3].Error = true;
  m.Draw(standing, true, 1, nullptr);
  EXPECT_TRUE(m.ErrorIndicator());
}

TEST(MagnetTab, MagnetisedSpotOfASynthesisedRun) {
  signals::Scenario sc;
  sc.Duration = 20;
  sc.Speed = {{0, 36}};
  sc.Magnets.push_back({100, 0.5, true, false, 400, -300, 200});
  signals::FrameSynthesizer synth(sc);
  TSets sets;
  TModes modes;
  test::Car car(1.0);
  ApplySettingsToWagon(car.wagon, sets, modes);
  car.wagon.Reset();
  TDMPPoints points;
  TMagnetTabModel m(sets, modes);
  m.ApplyTypeDMP(1);
  EXPECT_FLOAT_EQ(sets.KoefDMP, 0.0053259297f);
  auto frame = std::make_unique<t_host2term>();
  double peak = 0, peakLeft = 0;
  for (std::int64_t n = 0; n < sc.FrameCount(); ++n) {
    synth.Next(*frame);
    car.wagon.PutData(frame->dsp_data.dsp_save, frame->syn_data, frame->geo_data);
    points.FillDMPPoints(frame->syn_data, car.wagon, sets);
    m.Draw(points.Points(), frame->syn_data.DMPCount > 0, points.DecimationStep(), &car.wagon);
    peak = std::max(peak, m.Charts[0].Values[0].MaxY());
    peakLeft = std::max(peakLeft, m.Charts[1].Values[0].MaxY());
  }
  // The spot lies under rail 0 only; the right chart sees it, the left does not.
  EXPECT_GT(peak, 3 * peakLeft);
  EXPECT_FALSE(m.Charts[0].Km.Empty() && m.Charts[0].Pickets.Empty());
  // The shown length stays bounded by DMPScreenKm.
  const double d = points.DecimationStep() * car.wagon.RealResolutionDMP();
  ASSERT_GT(d, 0);
  EXPECT_LE(static_cast<double>(m.Charts[0].Values[0].Count()), sets.DMPScreenKm / d + 1);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// The magnetisation tab's model on its own settings, counting the
// synchroniser words it sends.
struct MagnetTabRig {
  MagnetTabRig() {
    m.OnSendSynWord = [this] { ++sent; };
  }
  TSets sets;
  TModes modes;
  TMagnetTabModel m{sets, modes};
  int sent = 0;
};

// "Без учёта движ." ticked at a stop after a run: the kilometre and picket
// marks of the run go with the ordinate, so that the bottom axis holds the
// consecutive numbers alone; recording going on unticks it.
TEST(MagnetTab, OverNumbersAtAStopOnlyTheNumbersStandOnTheAxis) {
  MagnetTabRig rig;
  TMagnetTabModel& m = rig.m;
  for (TMagnetChart& c : m.Charts) {
    c.Km.Add(1.2e6, 0, kTabColorDefault, "12");
    c.Pickets.Add(1.1e6, 0, kTabColorDefault, "5");
  }
  m.SetDrawingByTime(true);
  std::vector<TPointDMP> standing(30);
  for (auto& p : standing) p.Samples = 1'200'000;
  m.Draw(standing, false, 1, nullptr);
  for (const TMagnetChart& c : m.Charts) {
    EXPECT_TRUE(c.Km.Empty());
    EXPECT_TRUE(c.Pickets.Empty());
    for (const TTabSeries& v : c.Values)
      if (!v.Empty()) { EXPECT_LT(v.X.back(), 30.5); }
  }
  // Paused: the box stays; recording: it goes off, the graphs over ordinate.
  m.RecordingPaused(true);
  EXPECT_TRUE(m.DrawingByTime());
  m.RecordingPaused(false);
  EXPECT_FALSE(m.DrawingByTime());
  EXPECT_FALSE(rig.modes.DrawingByTimeDMP);
  EXPECT_EQ(rig.sent, 2);
  EXPECT_EQ(m.BottomTitle(), "Ордината, км.");
}

TEST(MagnetTab, TimeChoiceResendsTheSynchroniserWordAndRetitlesTheAxis) {
  MagnetTabRig rig;
  TMagnetTabModel& m = rig.m;
  m.Charts[0].Values[0].Add(1, 1);
  EXPECT_EQ(m.BottomTitle(), "Ордината, км.");
  m.SetDrawingByTime(true);
  EXPECT_EQ(rig.sent, 1);
  EXPECT_TRUE(rig.modes.DrawingByTimeDMP);
  EXPECT_TRUE(m.Charts[0].Values[0].Empty());
  EXPECT_EQ(m.BottomTitle(), "Отcчёты, ед.");
}

}  // namespace
}  // namespace orb
