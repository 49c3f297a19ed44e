#include "processing/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/exception.h"

namespace orb {
namespace {

TEST(Spectrum, AxesAndSizes) {
  TSpectrum s;
  s.CreateSpectrumFilter(32768);
  ASSERT_EQ(s.Magnitudes().size(), 8192u);
  ASSERT_EQ(s.Frequencies().size(), 8192u);
  // Bin i lies at i x rate / N.
  EXPECT_EQ(s.Frequencies()[0], 0);
  EXPECT_NEAR(s.Frequencies()[1], 26785.714285714286 / 32768, 1e-12);
  EXPECT_NEAR(s.Frequencies()[8191], 6695.611, 0.001);

  s.CreateSpectrumFifo(200, kADCSampleRate);
  ASSERT_NE(s.Fifo(), nullptr);
  EXPECT_EQ(s.Fifo()->Buffer().size(), 5357u);
  ASSERT_EQ(s.TimeAxis().size(), 5357u);
  EXPECT_NEAR(s.TimeAxis().back(), 5356 * 1000 / 26785.714285714286, 1e-9);
  EXPECT_NEAR(s.TimeAxis().back(), 199.96, 0.005);
  s.CreateSpectrumFifo(1, kADCSampleRate);
  EXPECT_EQ(s.Fifo()->Buffer().size(), 27u);
  s.CreateSpectrumFifo(1, kSAUTCodeSampleRate);
  EXPECT_EQ(s.Fifo()->Buffer().size(), 134u);
  EXPECT_THROW(s.CreateSpectrumFifo(-5, kADCSampleRate), ERangeError);

  s.FreeSpectrumFilter();
  s.FreeSpectrumFifo();
  EXPECT_TRUE(s.Magnitudes().empty());
  EXPECT_EQ(s.Fifo(), nullptr);
  // Nothing to feed: no failure.
  s.CalcSpectrum(std::vector<std::int16_t>(10));
  s.PutSpectrumSamples16(std::vector<std::int16_t>(10));
}

TEST(Spectrum, FramesOfASineBuildUpTheSpectrumAndTheOscillogram) {
  // A 50 Hz sine of amplitude 2000 in the work coil's 12000 samples per
  // frame. The first two frames include the register's zeros; from the
  // third on the register is full of the sine and the Hann peak is A/2 at
  // the nearest bin.
  const double A = 2000;
  TSpectrum s;
  s.CreateSpectrumFilter(32768);
  s.CreateSpectrumFifo(200, kADCSampleRate);
  const std::size_t bin = static_cast<std::size_t>(std::lround(50.0 / (kADCSampleRate / 32768)));
  std::vector<double> peaks;
  std::vector<std::int16_t> frame(12000);
  std::size_t t = 0;
  for (int f = 0; f < 4; ++f) {
    for (auto& v : frame) {
      v = static_cast<std::int16_t>(std::lround(A * std::sin(2 * std::numbers::pi * 50 * t / kADCSampleRate)));
      ++t;
    }
    s.PutSpectrumSamples16(frame);
    s.CalcSpectrum(frame);
    peaks.push_back(s.Magnitudes()[bin]);
  }
  EXPECT_LT(peaks[0], 0.6 * A / 2);  // 12000 of 32768 samples
  EXPECT_LT(peaks[1], peaks[2]);
  std::size_t best = 0;
  for (std::size_t b = 0; b < s.Magnitudes().size(); ++b) {
    if (s.Magnitudes()[b] > s.Magnitudes()[best]) best = b;
  }
  EXPECT_EQ(best, bin);
  // 50 Hz lies 0.16 bins from bin 61: the Hann main lobe loses a few percent.
  EXPECT_NEAR(peaks[3], A / 2, 0.05 * A / 2);

  // The oscillogram window holds the frame's newest 200 ms.
  const auto& osc = s.Fifo()->Buffer();
  ASSERT_EQ(osc.size(), 5357u);
  for (std::size_t i = 0; i < osc.size(); ++i) {
    ASSERT_EQ(osc[i], frame[frame.size() - osc.size() + i]) << i;
  }
  // Pushing 32-bit samples moves the window on.
  s.PutSpectrumSamples32(std::vector<std::int32_t>{7, 8});
  EXPECT_EQ(s.Fifo()->Buffer().back(), 8);
  EXPECT_EQ(s.Fifo()->Buffer()[5355], 7);
}

TEST(Spectrum, DoubleSamplesOfTheRecordedSignal) {
  TSpectrum s;
  s.CreateSpectrumFilter(1024);
  std::vector<double> x(1024);
  for (std::size_t j = 0; j < x.size(); ++j) x[j] = 10 * std::cos(2 * std::numbers::pi * 64 * j / 1024);
  s.CalcSpectrum(x);
  ASSERT_EQ(s.Magnitudes().size(), 256u);
  EXPECT_NEAR(s.Magnitudes()[64], 5, 1e-9);
  EXPECT_NEAR(s.Magnitudes()[63], 2.5, 1e-9);
}

}  // namespace
}  // namespace orb
