#include "analysis/tonal_records.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "processing/orb_time.h"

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

// The bits of a value. It takes the value itself: a frame's fields are
// packed, and a reference bound to one would be misaligned.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The fields a frame keeps, compared bit for bit (NaN and -0 included).
void ExpectSame(const TLinkTRC& a, const TLinkTRC& b, const std::string& Where) {
  EXPECT_EQ(Bits(a.Distance), Bits(b.Distance)) << Where;
  EXPECT_EQ(Bits(a.Ordinate), Bits(b.Ordinate)) << Where;
  EXPECT_EQ(Bits(a.Time), Bits(b.Time)) << Where;
  EXPECT_EQ(Bits(a.Params.Curr), Bits(b.Params.Curr)) << Where;
  EXPECT_EQ(std::uint32_t{a.Params.Freq}, std::uint32_t{b.Params.Freq}) << Where;
  EXPECT_EQ(Bits(a.Params.Freq_Real), Bits(b.Params.Freq_Real)) << Where;
  EXPECT_EQ(Bits(a.Params.Freq_Mod_Real), Bits(b.Params.Freq_Mod_Real)) << Where;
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
      EXPECT_EQ(Bits(t.Distance(k)), Bits(w.Distance));
      EXPECT_EQ(Bits(t.Current(k)), Bits(w.Params.Curr));
      EXPECT_EQ(std::int64_t{f.Sample}, 0);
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

TEST(TonalRecords, FramesTakenFromAPackedListAtAnyAddress) {
  // A carrier's frames as the tonal detector keeps them: a list of packed
  // 51-byte records, so that most frames, and in every frame the
  // parameters' floats, lie at addresses their types do not allow. Each is
  // appended straight from the list, as the trip loader hands them over.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<TLinkTRC> list;
  for (int i = 0; i < 8; ++i)
    list.push_back(Frame(0.5f * static_cast<float>(i), 100 - 0.25f * static_cast<float>(i), 46000 + i / 86400.0,
                         i == 5 ? nan : 0.01f * static_cast<float>(i), 420 + 60 * static_cast<std::uint32_t>(i % 3),
                         419.9f + static_cast<float>(i), static_cast<std::uint8_t>(8 + i), 8.5f - static_cast<float>(i)));
  auto misaligned = [&](std::size_t Offset, std::size_t Align) {
    for (std::size_t k = 0; k < list.size(); ++k)
      if (reinterpret_cast<std::uintptr_t>(reinterpret_cast<const char*>(&list[k]) + Offset) % Align != 0) return true;
    return false;
  };
  ASSERT_TRUE(misaligned(offsetof(TLinkTRC, Distance), alignof(float)));
  ASSERT_TRUE(misaligned(offsetof(TLinkTRC, Time), alignof(double)));
  ASSERT_TRUE(misaligned(offsetof(TLinkTRC, Params) + offsetof(TParamTRC, Curr), alignof(float)));

  TTonalRecords r;
  std::vector<std::vector<TLinkTRC>> want(kTonalCarriers);
  for (std::size_t k = 0; k < list.size(); ++k) {
    const int c = static_cast<int>(k % 3);
    r.Append(c, list[k]);
    r.Append(7, list[k]);  // the same place again, from another carrier
    want[static_cast<std::size_t>(c)].push_back(list[k]);
    want[7].push_back(list[k]);
  }
  ExpectTracks(r, want);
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
  // A little over 5 bytes a frame (its current, its step from the run's
  // place, a share of the run), 16 a place (a few places twice), and the
  // short parameter list and the look-up of the places.
  EXPECT_LE(r.HeldBytes(), frames * 51 / 10 + places * 16 * 11 / 10 + 4096);
}

TEST(TonalRecords, CarriersHeardNowAndThenKeepTheirPlaces) {
  // Carrier 0 measured at every sub-sample; carrier 1 in bursts with long
  // silences between (its places lie hundreds apart inside a run of
  // frames), carrier 2 once in a while, carrier 4 at places that go back
  // (a place met again long after).
  TTonalRecords r;
  std::vector<std::vector<TLinkTRC>> want(kTonalCarriers);
  auto put = [&](int c, const TLinkTRC& f) {
    r.Append(c, f);
    want[static_cast<std::size_t>(c)].push_back(f);
  };
  for (int i = 0; i < 20000; ++i) {
    const TLinkTRC f = Frame(0.001f * static_cast<float>(i), 7, 46000 + i / 86400.0, 0.01f * static_cast<float>(i % 89),
                             480, 480.f, 12, 12.f);
    put(0, f);
    if (i % 1000 < 40) put(1, f);
    if (i % 300 == 0) put(2, f);
    if (i % 700 == 0) put(4, Frame(0, 7, 46000, 0.5f, 720, 720.f, 8, 8.f));
    if (i % 700 == 1) put(4, f);
  }
  ExpectTracks(r, want);
  r.Compact();
  ExpectTracks(r, want);
}

TEST(TonalRecords, FramesAtTheirBlocksPlacesReadBackAsAppendedOneByOne) {
  // Blocks of 25 sub-samples whose places are kept once (AddPlace) and the
  // carriers' frames appended at them: carriers heard at a few sub-samples
  // of a block only, one whose frames come one by one in between, two whose
  // frames of a block go in together (one of them with parameters that
  // change within the block, and currents of one byte, then two, then
  // none), and a place that is met again (the block clock's time of
  // another block).
  TTonalRecords byBlock, oneByOne;
  byBlock.SetCurrentFactor(7, 0.25);
  oneByOne.SetCurrentFactor(7, 0.25);
  std::vector<std::vector<TLinkTRC>> want(kTonalCarriers);
  for (int b = 0; b < 300; ++b) {
    std::uint32_t place[kSubSamples];
    std::vector<TLinkTRC> together[kTonalCarriers];
    std::vector<TTonalRecords::TFrameAt> at[kTonalCarriers];
    for (auto& t : together) t.reserve(kSubSamples);
    for (int s = 0; s < kSubSamples; ++s) {
      const int i = b * kSubSamples + s;
      const double time = b == 200 && s == 3 ? 46000.0 : 46000 + i / 86400.0;
      place[s] = byBlock.AddPlace(Frame(0.001f * static_cast<float>(i), 10 - 0.001f * static_cast<float>(i), time, 0));
      for (int c = 0; c < kTonalCarriers; ++c) {
        if (c == 2 ? s % 7 != 0 : c == 6 ? (b % 5 != 0 || s > 3) : false) continue;
        // Carrier 7's currents: quarters of counts below 256, up to 1000,
        // then a current no count gives.
        const float current = c != 7 ? static_cast<float>((i + c) % 300)
                              : b < 100 ? 0.25f * static_cast<float>(i % 200)
                              : b < 200 ? 0.25f * static_cast<float>(i % 1000)
                                        : 0.1f * static_cast<float>(i);
        const float freqReal = 419.5f + static_cast<float>(c == 7 ? s % 4 : b % 3);
        const TLinkTRC f = Frame(0.001f * static_cast<float>(i), 10 - 0.001f * static_cast<float>(i), time, current,
                                 kTonalFreqHz[c], freqReal, static_cast<std::uint8_t>(8 + 4 * (b % 2)), 8.25f);
        if (c == 5) {
          byBlock.Append(c, f);
        } else if (c == 3 || c == 7) {
          together[c].push_back(f);
          at[c].push_back({place[s], &together[c].back().Params, current});
        } else {
          byBlock.AppendAt(c, place[s], f);
        }
        oneByOne.Append(c, f);
        want[static_cast<std::size_t>(c)].push_back(f);
      }
    }
    for (int c : {3, 7}) byBlock.AppendAt(c, at[c].data(), at[c].size());
  }
  ExpectTracks(byBlock, want);
  EXPECT_LE(byBlock.HeldBytes(), oneByOne.HeldBytes());
  byBlock.Compact();
  ExpectTracks(byBlock, want);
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

TEST(TonalRecords, CurrentsCalibratedFromCountsStayExact) {
  // Currents as the trackers calibrate them, float(float(count) x factor):
  // carrier 0 with counts below 256 only, carrier 1 with counts that grow
  // past a byte and then past two, carrier 2 with a current no count gives
  // (and a NaN) among its counts, carrier 3 whose factor changes after some
  // frames, carrier 4 without a factor. Every current reads back bit for
  // bit, whatever the width it is kept in.
  const double factors[kTonalCarriers] = {0.000262, 0.000237, 0.00021, 0.000187, 0, 1, 1, 1};
  auto calibrated = [](std::uint32_t Count, double Factor) {
    return static_cast<float>(static_cast<float>(Count) * Factor);
  };
  TTonalRecords r;
  for (int c = 0; c < kTonalCarriers; ++c) r.SetCurrentFactor(c, factors[c]);
  std::vector<std::vector<TLinkTRC>> want(kTonalCarriers);
  auto put = [&](int c, int i, float Curr) {
    const TLinkTRC f = Frame(0.001f * static_cast<float>(i), 7, 46000 + i / 86400.0, Curr, 480, 480.f, 12, 12.f);
    r.Append(c, f);
    want[static_cast<std::size_t>(c)].push_back(f);
  };
  for (int i = 0; i < 3000; ++i) {
    const auto k = static_cast<std::uint32_t>(i);
    put(0, i, calibrated(k % 256, factors[0]));
    put(1, i, calibrated(i < 1000 ? k % 200 : i < 2000 ? 200 + k * 7 : 60000 + k * 3, factors[1]));
    put(2, i, i == 500 ? 0.3f : i == 501 ? std::numeric_limits<float>::quiet_NaN() : calibrated(k % 300, factors[2]));
    if (i == 1500) r.SetCurrentFactor(3, 0.5);
    put(3, i, calibrated(k % 256, i < 1500 ? factors[3] : 0.5));
    put(4, i, i % 2 ? 0.0f : 0.125f);
  }
  ExpectTracks(r, want);
  r.Compact();
  ExpectTracks(r, want);
  const TTonalRecords copy = r;
  ExpectTracks(copy, want);
}

TEST(TonalRecords, CurrentsOfSmallCountsAndTimesOnTheBlockClockTakeLittle) {
  // One carrier whose currents are counts below 256, measured at the
  // sub-samples of the block clock: a frame takes its count (a byte) and its
  // step from the run's place, and a share of its run; a place its distance,
  // ordinate and the number of its sub-sample. A time off the clock among
  // them turns the times whole, and every frame still reads back bit for bit.
  constexpr int kFrames = 50000;
  const double factor = 0.000126;
  for (const int offClock : {-1, 30000}) {
    TTonalRecords r;
    r.SetCurrentFactor(7, factor);
    std::vector<std::vector<TLinkTRC>> want(kTonalCarriers);
    for (int i = 0; i < kFrames; ++i) {
      double time = SubSampleTimeOf(TORBTimeMeasurer::BlockToTime(i / kSubSamples + 1), i % kSubSamples);
      if (i == offClock) time += 1e-9;
      const TLinkTRC f = Frame(0.001f * static_cast<float>(i), 7, time,
                               static_cast<float>(static_cast<float>(i % 40) * factor), 5555, 5555.f, 0, 0.f);
      r.Append(7, f);
      want[7].push_back(f);
    }
    r.Compact();
    ExpectTracks(r, want);
    if (offClock < 0) { EXPECT_LE(r.HeldBytes(), std::size_t{kFrames} * (2 + 12) * 11 / 10 + 4096); }
  }
}

}  // namespace
}  // namespace orb::analysis
