// The SAUT telegram: words checked against the cyclic code, the line code
// demodulated from the code channel (with noise, a lost word, loud samples),
// the ranking of the valid words and the texts of a telegram.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/exception.h"
#include "platform/string_list.h"
#include "testing/temp_dir.h"
#include "processing/saut_process_telegram.h"
#include "processing/tests/saut_support.h"
#include "testing/signals/saut_telegram.h"
#include "testing/signals/signal_random.h"

namespace orb {
namespace {

std::vector<std::string> Lines(TSAUTCodeData& code, bool checkPages) {
  TStringList l;
  DescribeSAUTPoint(code, checkPages, l);
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.Strings(i));
  return v;
}

TEST(SAUTWord, CodeWordsPassAndDamagedWordsFail) {
  std::uint32_t res = 0;
  int status = -1;
  SAUTDecodeWord(0xC75, res, status);
  EXPECT_EQ(status, kSAUTWordValid);
  EXPECT_EQ(res, 0xC75u);
  SAUTDecodeWord(0xC74, res, status);
  EXPECT_EQ(status, kSAUTWordInvalid);
  SAUTDecodeWord(0x1000000 | 0xC75, res, status);
  EXPECT_EQ(status, kSAUTWordTooWide);

  signals::SignalRandom rnd(7);
  for (int n = 0; n < 200; ++n) {
    const auto message = static_cast<std::uint32_t>(rnd.Int(1, 0x1FFF));
    const std::uint32_t word = MultiplyByGenerator(message);
    res = 0;
    SAUTDecodeWord(word, res, status);
    ASSERT_EQ(status, kSAUTWordValid) << std::hex << word;
    ASSERT_EQ(res, word);
    // Any single flipped bit is caught.
    const int bit = static_cast<int>(rnd.Int(0, 23));
    res = 0;
    SAUTDecodeWord(word ^ (1u << bit), res, status);
    EXPECT_NE(status, kSAUTWordValid) << std::hex << word << " bit " << bit;
    if (bit < 11) {
      EXPECT_EQ(status, kSAUTWordCorrectable);
      EXPECT_EQ(res, word) << "an error in the check part is corrected";
    }
  }
  // The simulator's systematic words are code words too.
  for (std::uint32_t w : signals::SautCWords(42)) EXPECT_EQ(SAUTRemainder(w), 0u);
}

TEST(SAUTDemodulator, FrameMarkCompletesAWordOfTwentyFiveGatheredBits) {
  // Gathered 0 bits followed by a 40-sample frame mark; the mark is falling
  // when the signal goes negative after it.
  auto build = [](int bits, bool falling) {
    const std::int32_t mark = falling ? 100 : -100;
    // The cells alternate; choose the first so that the mark follows the last.
    const std::int32_t first = (bits % 2 == 0) ? mark : -mark;
    std::vector<std::int32_t> s(5, -first);  // a short run: its change clears
    std::int32_t p = first;
    for (int i = 0; i < bits; ++i) {
      s.insert(s.end(), 28, p);
      p = -p;
    }
    s.insert(s.end(), 40, mark);
    s.insert(s.end(), 10, -mark);
    return s;
  };
  {
    const auto b = SAUTDemodulateBits(build(25, true));
    EXPECT_EQ(b.Words, 1);
    EXPECT_EQ(b.Bits, std::vector<std::uint8_t>(24, 0)) << "the first gathered bit is dropped";
  }
  EXPECT_EQ(SAUTDemodulateBits(build(25, false)).Words, 0) << "a rising mark frames nothing";
  EXPECT_EQ(SAUTDemodulateBits(build(24, true)).Words, 0);
  EXPECT_EQ(SAUTDemodulateBits(build(27, true)).Words, 0) << "more than 25 gathered bits frame nothing";

  // A zero sample is no sign change: a zero between the mark and the
  // negative samples after it hides the falling change.
  auto hidden = build(25, true);
  hidden[hidden.size() - 10] = 0;
  EXPECT_EQ(SAUTDemodulateBits(hidden).Words, 0);
}

TEST(SAUTDemodulator, TelegramDecodesWithNoiseALostWordAndLoudSamples) {
  const std::vector<std::uint32_t> words = signals::SautCWords(42);
  struct Case {
    const char* name;
    std::vector<std::int32_t> samples;
  };
  std::vector<Case> cases;
  cases.push_back({"clean", ShapedSignal(words, 20000, kSAUTCodeBufferSize)});
  {
    // Noise below the smallest shaped sample, plus sign spikes that spoil a
    // few words.
    auto s = ShapedSignal(words, 20000, kSAUTCodeBufferSize);
    signals::SignalRandom rnd(3);
    for (auto& v : s) v += static_cast<std::int32_t>(rnd.Int(-5000, 5000));
    for (int k = 0; k < 6; ++k) {
      const auto at = static_cast<std::size_t>(rnd.Int(0, kSAUTCodeBufferSize - 1));
      s[at] = -s[at];
    }
    cases.push_back({"noise", s});
  }
  {
    // A word lost: the signal drops out for the length of a word.
    auto s = ShapedSignal(words, 20000, kSAUTCodeBufferSize);
    std::fill(s.begin() + 9000, s.begin() + 9000 + signals::kSautWordSamples, 0);
    cases.push_back({"lost word", s});
  }
  cases.push_back({"loud", ShapedSignal(words, 46341.0 / 0.3, kSAUTCodeBufferSize)});
  cases.push_back({"full scale", LineCode(words, 2147483647, kSAUTCodeBufferSize)});

  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSAUTCodeData code = DecodeTelegram(c.samples);
    EXPECT_EQ(code.TypeSAUT, 1u);
    ASSERT_EQ(code.NumCodes, 2);
    EXPECT_TRUE(std::is_permutation(code.Block, code.Block + 2, words.begin()));
    for (int i = 2; i < kSAUTMaxCodes; ++i) EXPECT_EQ(code.Block[i], 0u);
  }
}

TEST(SAUTDemodulator, WordsOfTwoRawSamplesDecode) {
  // With raw recording each word holds two samples of the code channel at
  // twice the rate, the earlier in the low half. The line code at that rate
  // (half-waves twice as long), begun at an odd sample so that edges fall
  // inside words.
  const std::vector<std::uint32_t> words = signals::SautCWords(1501);
  const auto fast = LineCode(words, 2000, 2 * kSAUTCodeBufferSize + 1, 96, 56, 28);
  std::vector<std::int32_t> packed(kSAUTCodeBufferSize);
  for (std::size_t w = 0; w < packed.size(); ++w) {
    const auto lo = static_cast<std::uint16_t>(fast[2 * w + 1]);
    const auto hi = static_cast<std::uint16_t>(fast[2 * w + 2]);
    packed[w] = static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
  }
  const TSAUTCodeData code = DecodeTelegram(packed);
  ASSERT_EQ(code.NumCodes, 2);
  EXPECT_TRUE(std::is_permutation(code.Block, code.Block + 2, words.begin()));
}

TEST(SAUTDemodulator, NothingFramedAndTooManyWords) {
  // Hiss: a sign change every sample frames nothing.
  std::vector<std::int32_t> hiss(kSAUTCodeBufferSize);
  for (std::size_t i = 0; i < hiss.size(); ++i) hiss[i] = (i & 1) ? -7 : 7;
  const TSAUTCodeData none = DecodeTelegram(hiss);
  EXPECT_EQ(none.TypeSAUT, 0u);
  EXPECT_EQ(none.NumCodes, -1);

  // Framed words that all fail the check.
  const TSAUTCodeData bad = DecodeTelegram(LineCode({0xC74, 0x123456}, 1000, kSAUTCodeBufferSize));
  EXPECT_EQ(bad.TypeSAUT, 0u);
  EXPECT_EQ(bad.NumCodes, 0);

  // The shortest line code fits more than 44 words into the buffer.
  const auto dense = LineCode({0xFFFFFF}, 1000, kSAUTCodeBufferSize, 35, 21, 7);
  EXPECT_THROW(SAUTDemodulateBits(dense), ERangeError);
  EXPECT_THROW(DecodeTelegram(dense), ERangeError);
}

TEST(SAUTRanking, MostFrequentWordsAreKept) {
  // Ten distinct code words, word i coming i + 1 times: the eight most
  // frequent are kept, most frequent first.
  std::vector<std::uint32_t> in;
  std::vector<std::uint32_t> distinct;
  for (std::uint32_t i = 0; i < 10; ++i) {
    distinct.push_back(MultiplyByGenerator(0x100 + i));
    for (std::uint32_t n = 0; n <= i; ++n) in.push_back(distinct.back());
    in.push_back(0);  // zeros are skipped
  }
  std::reverse(in.begin(), in.end());
  TSAUTCodeData code;
  code.Block[7] = 0xDEAD;
  const auto recs = RankCodes(in, code);
  ASSERT_EQ(code.NumCodes, 8);
  EXPECT_EQ(code.TypeSAUT, 1u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(code.Block[i], distinct[static_cast<std::size_t>(9 - i)]) << i;
    EXPECT_EQ(recs[static_cast<std::size_t>(i)].Num, 10 - i);
  }

  // Equal counts keep their order of arrival; one word fills one block only.
  RankCodes(std::vector<std::uint32_t>{5, 9, 9, 5, 7}, code);
  EXPECT_EQ(code.NumCodes, 3);
  EXPECT_EQ(code.Block[0], 5u);
  EXPECT_EQ(code.Block[1], 9u);
  EXPECT_EQ(code.Block[2], 7u);
  RankCodes(std::vector<std::uint32_t>{0xC75, 0xC75}, code);
  EXPECT_EQ(code.NumCodes, 1);
  EXPECT_EQ(code.Block[1], 0u) << "nothing of an earlier ranking remains";
  RankCodes(std::vector<std::uint32_t>{0, 0}, code);
  EXPECT_EQ(code.TypeSAUT, 0u);
  EXPECT_EQ(code.NumCodes, 0);
}

TEST(SAUTBits, CodeBitsAndBitsToString) {
  struct BitsCase {
    std::uint32_t value;
    int first, last;
    std::uint32_t expected;
  };
  for (const auto& c : std::vector<BitsCase>{{0x800000, 1, 1, 1},
                                             {0x800000, 2, 24, 0},
                                             {0xC00001, 1, 2, 3},
                                             {0x000001, 24, 24, 1},
                                             {0x1FF800, 4, 13, 0x3FF},
                                             {0xABCDEF, 1, 24, 0xABCDEF}}) {
    EXPECT_EQ(CodeBits(c.value, c.first, c.last), c.expected) << std::hex << c.value << " " << c.first;
  }
  EXPECT_THROW(CodeBits(1, 0, 3), ERangeError);
  EXPECT_THROW(CodeBits(1, 3, 25), ERangeError);

  EXPECT_EQ(BitsToString(0b101101, 6, false), "101101");
  EXPECT_EQ(BitsToString(0b101101, 6, true), "10 1101");
  EXPECT_EQ(BitsToString(0xF0F0F0, 24, true), "1111 0000 1111 0000 1111 0000");
  EXPECT_EQ(BitsToString(0xF0, 8, true), "1111 0000");
  EXPECT_EQ(BitsToString(0x80000001u, 40, false), "10000000000000000000000000000001");
  EXPECT_EQ(BitsToString(5, 0, true), "");
}

TEST(SAUTDescription, TextsOfTheTelegramKinds) {
  TSAUTCodeData c;
  EXPECT_EQ(Lines(c, true), (std::vector<std::string>{"Некодируемая точка САУТ"}));
  c.NumCodes = 0;
  EXPECT_EQ(Lines(c, true), (std::vector<std::string>{"Возможно кодируемая точка САУТ, но коды сбойные!"}));
  c.TypeSAUT = 5;
  EXPECT_EQ(Lines(c, true), (std::vector<std::string>{"Сбой в работе ПО декодирования САУТ!"}));

  // САУТ-Ц: the blocks come in either order; block 1 goes first.
  const auto w42 = signals::SautCWords(42);
  c = TSAUTCodeData{};
  c.TypeSAUT = 1;
  c.NumCodes = 2;
  c.Block[0] = w42[1];
  c.Block[1] = w42[0];
  EXPECT_EQ(Lines(c, true), (std::vector<std::string>{"Кодируемая точка САУТ-Ц", "Тип генератора: выходной на АБ",
                                                       "Четное направление", "№ перегона - 42"}));
  EXPECT_EQ(c.Block[0], w42[0]);
  EXPECT_EQ(c.TypeSAUT, 1u);

  const auto w1501 = signals::SautCWords(1501);
  c.Block[0] = w1501[0];
  c.Block[1] = w1501[1];
  EXPECT_EQ(Lines(c, true), (std::vector<std::string>{"Кодируемая точка САУТ-Ц", "Тип генератора: выходной на АБ",
                                                       "Нечетное направление", "№ перегона - 1501"}));

  // САУТ-ЦМ: two pages. Block 1 (bit 21 clear): page bit e = 1 → page 0,
  // перегон 300; block 2: type 1 with generator 5 → route generator, route 9.
  auto info = [](std::uint32_t pos1to3, std::uint32_t pos4to13) {
    return signals::SautEncodeWord((pos1to3 << 10) | pos4to13);
  };
  c = TSAUTCodeData{};
  c.TypeSAUT = 1;
  c.NumCodes = 2;
  c.Block[0] = info(0b011, (9u << 4) | 5u);  // arrives first, but is block 2
  c.Block[1] = info(0b010, 300);
  EXPECT_EQ(Lines(c, true), (std::vector<std::string>{"Кодируемая точка САУТ-ЦМ", "Тип генератора: маршрутный",
                                                       "№ страницы - 0,  № маршрута - 9, № генератора - 5",
                                                       "№ перегона - 300"}));
  EXPECT_EQ(c.TypeSAUT, 2u);
  struct GenCase {
    std::uint32_t type;
    std::uint32_t generator;
    const char* text;
  };
  for (const auto& g : std::vector<GenCase>{{0, 5, "Тип генератора: выходной на ПАБ"},
                                            {1, 0, "Тип генератора: входной на АБ"},
                                            {2, 5, "Тип генератора: предвходной на АБ"},
                                            {3, 5, "Тип генератора: выходной на АБ"}}) {
    c.TypeSAUT = 1;
    c.Block[0] = info(0b010, 300);
    c.Block[1] = info((g.type << 1) | 1u, (9u << 4) | g.generator);
    EXPECT_EQ(Lines(c, true)[1], g.text);
  }
  // Without the page check the same telegram reads as САУТ-Ц.
  c.TypeSAUT = 1;
  EXPECT_EQ(Lines(c, false)[0], "Кодируемая точка САУТ-Ц");
}

TEST(SAUTDescription, OneCodeIsDescribedFromThatCodeAlone) {
  // A telegram of one code with whatever lies in the second block: no pages
  // are compared and the blocks are not exchanged.
  const auto w = signals::SautCWords(42);
  TSAUTCodeData c;
  c.TypeSAUT = 1;
  c.NumCodes = 1;
  c.Block[0] = w[1];  // block 2 (bit 21 set)
  c.Block[1] = 0x5A5A5A;
  EXPECT_EQ(Lines(c, true), (std::vector<std::string>{"Кодируемая точка САУТ-Ц", "Тип генератора: выходной на АБ",
                                                       "Четное направление", "№ перегона - 42"}));
  EXPECT_EQ(c.TypeSAUT, 1u);
  EXPECT_EQ(c.Block[0], w[1]);
}

TEST(SAUTDescription, DebugSwitchFromTheIniFileAddsTheBits) {
  testing::TempDir dir;
  ReadSAUTDebugIni(dir.Path());
  EXPECT_FALSE(SAUTDebugFlag()) << "no file";
  dir.Write("sautdll.ini", "[Debug]\r\nSAUTTLG_ON=0\r\n");
  ReadSAUTDebugIni(dir.Path());
  EXPECT_FALSE(SAUTDebugFlag());
  dir.Write("sautdll.ini", "[Debug]\r\nSAUTTLG_ON=1\r\n");
  ReadSAUTDebugIni(dir.Path());
  EXPECT_TRUE(SAUTDebugFlag());

  const auto w = signals::SautCWords(42);
  TSAUTCodeData c;
  c.TypeSAUT = 1;
  c.NumCodes = 2;
  c.Block[0] = w[0];
  c.Block[1] = w[1];
  const auto lines = Lines(c, true);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "1-й блок: " + BitsToString(w[0], 24, true) + "\r\n2-й блок: " + BitsToString(w[1], 24, true));
  SetSAUTDebugFlag(false);
}

}  // namespace
}  // namespace orb
