#include "testing/signals/saut_telegram.h"

#include <gtest/gtest.h>

#include "testing/signals/tests/signal_checks.h"

namespace orb::signals {
namespace {

TEST(SautTelegram, SautCWordsOfAHaulAreTheKnownPair) {
  // Перегон 42, even direction: block 1 and block 2 with equal positions 4..13.
  const auto w = SautCWords(42);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], 0x415720u);
  EXPECT_EQ(w[1], 0x61543Du);
  // Positions 4..13 hold 42, position 3 the block flag, position 2 = 1 (below 1024).
  for (int b = 0; b < 2; ++b) {
    EXPECT_EQ((w[b] >> 11) & 0x3FFu, 42u);
    EXPECT_EQ((w[b] >> 21) & 1u, static_cast<unsigned>(b));
    EXPECT_EQ((w[b] >> 22) & 1u, 1u);
  }
  // A haul from 1024 on clears position 2 and keeps the number modulo 1024.
  const auto high = SautCWords(1024 + 7);
  EXPECT_EQ((high[0] >> 22) & 1u, 0u);
  EXPECT_EQ((high[0] >> 11) & 0x3FFu, 7u);
}

TEST(SautTelegram, EveryEncodedWordPassesTheReceiversCheckAndNoSingleBitErrorDoes) {
  for (std::uint32_t info = 2; info < 0x2000; ++info) {
    const std::uint32_t w = SautEncodeWord(info);
    ASSERT_EQ(w >> 11, info);
    ASSERT_TRUE(checks::WordAccepted(w)) << std::hex << w;
    ASSERT_TRUE(SautWordValid(w));
    if (info % 97 == 0) {
      for (int b = 0; b < 24; ++b) EXPECT_FALSE(checks::WordAccepted(w ^ (1u << b))) << std::hex << w << " bit " << b;
    }
  }
}

TEST(SautTelegram, LineCodeHasTheMarkCellsAndParityOfTheReceiver) {
  for (std::uint32_t w : {0x415720u, 0x61543Du, SautEncodeWord(0x1FFF), SautEncodeWord(2)}) {
    const auto s = SautWordSigns(w);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kSautWordSamples));
    for (int k = 0; k < kSautMarkSamples; ++k) ASSERT_EQ(s[static_cast<std::size_t>(k)], 1);
    // Ends negative, so that the next mark starts with a rising change.
    EXPECT_EQ(s.back(), -1);
  }
}

TEST(SautTelegram, ReceiverDemodulatesTheWordsFromTheSignalAfterHiss) {
  const std::vector<std::uint32_t> words = {0x415720u, 0x61543Du};
  const SautTelegramSignal sig(words);
  EXPECT_EQ(sig.PeriodSamples(), 2u * kSautWordSamples);
  std::vector<std::int32_t> samples;
  // Fast hiss first (a change at every sample: nothing is gathered), then the
  // telegram starting in the middle of a word.
  for (int g = 0; g < 500; ++g) samples.push_back(g % 2 ? -7 : 9);
  for (std::int64_t g = 300; g < 300 + 20 * kSautWordSamples; ++g) {
    const double v = sig.At(g);
    ASSERT_NE(v, 0.0);
    ASSERT_LE(std::fabs(v), 1.0);
    samples.push_back(static_cast<std::int32_t>(std::lround(20000 * v)));
  }
  const auto got = checks::Demodulate(samples);
  ASSERT_GE(got.size(), 18u);
  std::map<std::uint32_t, int> count;
  for (auto w : got) {
    EXPECT_TRUE(checks::WordAccepted(w)) << std::hex << w;
    ++count[w];
  }
  EXPECT_EQ(count.size(), 2u);
  EXPECT_GE(count[0x415720u], 9);
  EXPECT_GE(count[0x61543Du], 9);
}

}  // namespace
}  // namespace orb::signals
