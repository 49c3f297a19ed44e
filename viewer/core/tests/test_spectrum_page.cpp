/*
 * Pins how the spectrum page turns signal data and TSelectModes into axis ranges, and how
 * TSpectrumSliders works on those modes. The sliders write through to the modes object they were
 * built on, so the tests read results from both.
 */
#include <gtest/gtest.h>

#include "viewer/core/spectrum_page.h"

namespace orb {
namespace {

TEST(ViewerSpectrumPage, OscillogramAxisIsSymmetricAndRounded) {
  TSignalArr zeros(10);
  TAxisRange r = ScaleOscAxis(zeros, -1, 1);
  EXPECT_DOUBLE_EQ(r.Min, -0.1);
  EXPECT_DOUBLE_EQ(r.Max, 0.1);
  TSignalArr pts{{-0.3f, 0, false}, {0.5f, 0, false}};
  r = ScaleOscAxis(pts, -0.1, 0.1);
  EXPECT_DOUBLE_EQ(r.Min, -0.6);
  EXPECT_DOUBLE_EQ(r.Max, 0.6);
  // Wholly above the old range: the maximum goes first.
  EXPECT_TRUE(ScaleOscAxis(zeros, -5, -1).MaxFirst);
  // With the old range -5..-1 above, a new minimum of -0.1 set first would pass the old maximum;
  // with -1..1 it does not.
  EXPECT_FALSE(ScaleOscAxis(zeros, -1, 1).MaxFirst);
}

TEST(ViewerSpectrumPage, SpectrumAxesFromTheModes) {
  TSelectModes m{false, 33, false, 0, 7};
  TSpectrumAxes a = SpectrumAxes(m);
  EXPECT_DOUBLE_EQ(a.AmplMax, 1089);
  EXPECT_DOUBLE_EQ(a.FreqMin, -1);
  EXPECT_DOUBLE_EQ(a.FreqMax, 49);
  m.SpectrumAmplLog = m.SpectrumFrqLog = true;
  a = SpectrumAxes(m);
  EXPECT_NEAR(a.AmplMax, 60.7406, 1e-4);
  EXPECT_DOUBLE_EQ(a.FreqMin, 0.1);
  EXPECT_STREQ(a.AmplTitle, "Амплитуда, дБ");
}

TEST(ViewerSpectrumPage, SlidersKeepTheirSidesAndHints) {
  TSelectModes m{false, 33, false, 0, 7};
  TSpectrumSliders s(m);
  // The slider runs inverted: 1000 is held at 999 and stored as 1000 - 999 = 1.
  EXPECT_EQ(s.SetAmplitude(1000), 999);
  EXPECT_EQ(m.SpectrumAmplMax, 1);
  EXPECT_EQ(s.AmplitudeHint(), "Максимум:    33 отсч.");
  s.SetMaxFrequency(500);
  EXPECT_EQ(s.SetMinFrequency(500), 499);
  s.SetMinFrequency(300);
  EXPECT_EQ(s.SetMaxFrequency(300), 301);
  EXPECT_EQ(s.SetMaxFrequency(1000), 999);
  EXPECT_EQ(s.MaxFrequencyHint(), "Максимальная:  6993 Гц");

  TSelectModes keep{false, 33, false, 0, 7};
  TSpectrumSliders t(keep);
  // Applying the modes again must not drift: 33 shows as 1000 - 33 = 967 and stays stored as 33.
  for (int i = 0; i < 5; ++i) t.ApplySpectrumModes();
  EXPECT_EQ(t.Amplitude(), 967);
  EXPECT_EQ(keep.SpectrumAmplMax, 33);
}

}  // namespace
}  // namespace orb
