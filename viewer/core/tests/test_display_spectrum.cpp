/*
 * Checks the spectrum's axes, its decibel scale and the place of a known tone. SpectrumInit sizes
 * the arrays and comes before a calculation; SpectrumDone empties them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/exception.h"
#include "viewer/core/display_spectrum.h"

namespace orb {
namespace {

TEST(ViewerSpectrum, FrequencyAndTimeAxes) {
  TDisplaySpectrum s;
  EXPECT_THROW(s.SpectrumInit(0), ERangeError);
  EXPECT_FALSE(s.Ready());
  s.SpectrumInit(65536);
  EXPECT_TRUE(s.Ready());
  ASSERT_EQ(s.Frequencies().size(), 16384u);
  ASSERT_EQ(s.Amplitudes().size(), 16384u);
  // One bin is the sample rate over the transform length, 26785.714 / 65536 = 0.4087 Hz.
  EXPECT_NEAR(s.Frequencies()[1], 0.408723800804, 1e-11);
  EXPECT_NEAR(s.Frequencies()[16383], 6696.1220, 1e-4);
  s.MakeTimeAxisMs(2240, 26785.714285714286);
  // 2240 ms at 26785.714 samples a second make 60000 points, and the last lies one step short of
  // 2240.
  ASSERT_EQ(s.TimeAxis().size(), 60000u);
  EXPECT_NEAR(s.TimeAxis().back(), 2239.9627, 1e-4);
  s.SpectrumDone();
  EXPECT_FALSE(s.Ready());
  EXPECT_TRUE(s.Amplitudes().empty());
}

TEST(ViewerSpectrum, DecibelsNeverGoNegative) {
  std::vector<double> v{1.0, 10.0, 0.5, 100.0};
  TDisplaySpectrum::AmplitudesToDb(v, v, 1.0);
  // 20 * log10(0.5) is about -6 dB and is raised to 0.
  EXPECT_EQ(v, (std::vector<double>{0, 20, 0, 40}));
}

TEST(ViewerSpectrum, ToneShowsAtItsBin) {
  TDisplaySpectrum s;
  s.SpectrumInit(65536);
  std::vector<double> samples(72000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 1000 * std::sin(2 * std::numbers::pi * 420 * i / kRawSampleRate);
  s.CalcDisplaySpectrum(samples);
  auto peak = std::max_element(s.Amplitudes().begin(), s.Amplitudes().end()) - s.Amplitudes().begin();
  // 420 Hz / 0.4087 Hz is 1027.6, so the nearest bin is 1028.
  EXPECT_NEAR(peak, 1028, 1);
  // The Hann window halves a tone's magnitude.
  EXPECT_NEAR(s.Amplitudes()[peak], 500, 60);
}

}  // namespace
}  // namespace orb
