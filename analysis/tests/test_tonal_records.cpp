#include "analysis/tonal_records.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace orb::analysis {
namespace {

TLinkTRC Frame(float Dist, float Ord, double Time, float Curr, std::uint32_t Freq = 0, float FreqReal = 0,
               std::uint8_t Mod = 0, float ModReal = 0) {
  TLinkTRC f{};
  f.Distance = Dist;
  f.Ordinate = Ord;
  f.Time = Time;
  f.Params = {Mod, Freq, FreqReal, ModReal, Curr};
  return f;
}

// The fields a frame keeps, compared bit for bit (NaN and -0 included).
void ExpectSame(const TLinkTRC& a, const TLinkTRC& b, const std::string& Where) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.Distance), std::bit_cast<std::uint32_t>(b.Distance)) << Where;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.Ordinate), std::bit_cast<std::uint32_t>(b.Ordinate)) << Where;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(a.Time), std::bit_cast<std::uint64_t>(b.Time)) << Where;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.Params.Curr), std::bit_cast<std::uint32_t>(b.Params.Curr)) << Where;
  EXPECT_EQ(a.Params.Freq, b.Params.Freq) << Where;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.Params.Freq_Real), std::bit_cast<std::uint32_t>(b.Params.Freq_Real)) << Where;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.Params.Freq_Mod_Real), std::bit_cast<std::uint32_t>(b.Params.Freq_Mod_Real))
      << Where;
  EXPECT_EQ(a.Params.Modulation, b.Params.Modulation) << Where;
}

void ExpectTracks(const TTonalRecords& R, const std::vector<std::vector<TLinkTRC>>& Want) {
  for (int c = 0; c < kTonalCarriers; ++c) {
    const TTonalTrack t = R[static_cast<std::size_t>(c)];
    ASSERT_EQ(t.size(), Want[static_cast<std::size_t>(c)].size()) << c;
    std::size_t k = 0;
    for (const TLinkTRC& f : t) {
      const TLinkTRC& w = Want[static_cast<std::size_t>(c)][k];
      ExpectSame(f, w, "carrier " + std::to_string(c) + " frame " + std::to_string(k));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(t.Distance(k)), std::bit_cast<std::uint32_t>(w.Distance));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(t.Current(k)), std::bit_cast<std::uint32_t>(w.Params.Curr));
      EXPECT_EQ(f.Sample, 0);
      EXPECT_FALSE(f.Detected);
      ++k;
    }
  }
}

TEST(TonalRecords, FramesReadBackBitForBitInTheirOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  // Carrier, frame: places shared by several carriers, places that differ
  // in one bit only (-0 against 0), break frames with a distance alone, odd
  // parameters (a modulation no decoder gives) and currents of every kind.
  const std::vector<std::pair<int, TLinkTRC>> frames = {
      {0, Frame(1.5f, 101.5f, 46000.25, 0.31f, 420, 420.1f, 8, 8.012f)},
      {1, Frame(1.5f, 101.5f, 46000.25, 0.02f, 480)},
      {7, Frame(1.5f, 101.5f, 46000.25, -0.0f, 5555, 5555.f, 12, 11.999f)},
      {0, Frame(-0.0f, 0.0f, 0.0, 0.0f)},
      {0, Frame(0.0f, 0.0f, 0.0, nan)},
      {3, Frame(0.0f, 0.0f, 0.0, tiny, 720, 719.9f, 10, 1e-7f)},
      {0, Frame(1.5f, 101.5f, 46000.25, 0.31f, 420, 420.1f, 8, 8.012f)},  // a place met again
      {5, Frame(3.25f, nan, -1.0, 1e30f, 4545, nan, 255, -3.f)},
      {5, Frame(3.25f, nan, -1.0, 1e30f, 4545, nan, 255, -3.f)},
  };
  TTonalRecords r;
  std::vector<std::vector<TLinkTRC>> want(kTonalCarriers);
  for (const auto& [c, f] : frames) {
    r.Append(c, f);
    want[static_cast<std::size_t>(c)].push_back(f);
  }
  ExpectTracks(r, want);
  // Given back what it reserved, it reads the same and takes new frames.
  r.Compact();
  ExpectTracks(r, want);
  const TLinkTRC late = Frame(9.f, 9.f, 9.0, 9.f, 420, 420.1f, 8, 8.012f);
  r.Append(2, late);
  want[2].push_back(late);
  r.Append(2, frames[5].second);
  want[2].push_back(frames[5].second);
  ExpectTracks(r, want);
  // A copy reads the same; a moved-from record is empty.
  TTonalRecords copy = r;
  ExpectTracks(copy, want);
  const TTonalRecords moved = std::move(copy);
  ExpectTracks(moved, want);
  r.Clear();
  for (int c = 0; c < kTonalCarriers; ++c) EXPECT_TRUE(r[static_cast<std::size_t>(c)].empty());
}

TEST(TonalRecords, CarriersShareTheirPlacesAndParameters) {
  // Blocks of 25 sub-samples, every carrier measured at each: a new current
  // every time, one parameter set per carrier.
  constexpr int kBlocks = 40;
  TTonalRecords r;
  std::vector<std::vector<TLinkTRC>> want(kTonalCarriers);
  for (int b = 0; b < kBlocks; ++b)
    for (int c = 0; c < kTonalCarriers; ++c)
      for (int s = 0; s < kSubSamples; ++s) {
        const int i = b * kSubSamples + s;
        const TLinkTRC f = Frame(0.001f * i, 10 + 0.001f * i, 46000 + i / 86400.0, 0.01f * (i % 97) + c,
                                 kTonalFreqHz[c], static_cast<float>(kTonalFreqHz[c]) + 0.1f, 8, 8.01f);
        r.Append(c, f);
        want[static_cast<std::size_t>(c)].push_back(f);
      }
  r.Compact();
  ExpectTracks(r, want);
  const std::size_t frames = std::size_t{kBlocks} * kSubSamples * kTonalCarriers;
  const std::size_t places = std::size_t{kBlocks} * kSubSamples;
  // 10 bytes a frame, 16 a place (a few places twice), and the short
  // parameter list and the look-up of the places.
  EXPECT_LE(r.HeldBytes(), frames * 10 + places * 16 * 11 / 10 + 4096);
}

TEST(TonalRecords, ManyDistinctParametersStayExact) {
  // More distinct parameter sets than a 16-bit index tells apart.
  constexpr int kFrames = 70000;
  TTonalRecords r;
  std::vector<std::vector<TLinkTRC>> want(kTonalCarriers);
  for (int i = 0; i < kFrames; ++i) {
    const TLinkTRC a = Frame(0.01f * static_cast<float>(i), 0, i, 0.5f, 720, 700.f + 0.001f * static_cast<float>(i), 12,
                             12.f);
    const TLinkTRC b = Frame(0.01f * static_cast<float>(i), 0, i, 0.25f, 420, 420.f, 8, 8.f);
    r.Append(3, a);
    r.Append(0, b);
    want[3].push_back(a);
    want[0].push_back(b);
  }
  ExpectTracks(r, want);
}

}  // namespace
}  // namespace orb::analysis
