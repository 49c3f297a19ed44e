/*
 * Checks the lookup, naming, bit-set and clearing helpers with hand-made values, without loading a
 * trip. The table-driven cases include selectors outside the usual set, which either fall back to
 * a default, as an unknown supply kind does, or raise, as an unknown traction does. The last two
 * tests work on state: a set whose bit layout must stay fixed, and buffers that must be zero after
 * clearing.
 */
#include "analysis/resources.h"

#include <gtest/gtest.h>

namespace orb::analysis {
namespace {

TEST(TractionValue, PicksTheValueOfTheTractionAndSupply) {
  const TTractionValues v{1.0f, 2.0f, 3.0f, 4.0f};
  struct Case {
    std::int16_t traction;
    std::uint8_t freqKind;
    float expected;
  };
  // Kind 2 picks the second value for traction 0, while kinds 0, 1 and 3 all give the first.
  for (const Case& c : {Case{0, 1, 1.0f}, Case{0, 3, 1.0f}, Case{0, 0, 1.0f}, Case{0, 2, 2.0f}, Case{1, 2, 3.0f},
                        Case{2, 1, 4.0f}}) {
    EXPECT_EQ(GetTractionValue(v, c.traction, c.freqKind), c.expected) << c.traction << "/" << int(c.freqKind);
  }
}

TEST(TractionValue, UnknownTractionRaisesWithItsValue) {
  for (std::int16_t t : {3, -1}) {
    try {
      GetTractionValue({}, t, 1);
      FAIL() << t;
    } catch (const ETractionError& e) {
      EXPECT_EQ(std::string(e.what()), "Неверно задан тип тяги, значение=" + std::to_string(t) + "! ");
    }
  }
}

TEST(SAUTPointTypeName, KindThenPointType) {
  struct Case {
    std::uint32_t typeSAUT;
    std::uint32_t vnesh;
    std::int16_t pointType;
    const char* expected;
  };
  // With TypeSAUT 0 the kind comes from Vnesh: 13 gives САУТ-ЦМ, 19 and 23 give САУТ-У. Point
  // types -1 and 7 add no suffix.
  for (const Case& c : {Case{1, 13, 0, "САУТ-Ц предвходная"}, Case{0, 13, 1, "САУТ-ЦМ входная"},
                        Case{2, 19, 2, "САУТ-ЦМ выходная"}, Case{0, 19, 3, "САУТ-У маршрутная"},
                        Case{0, 19, -1, "САУТ-У"}, Case{0, 23, 7, "САУТ-У"}}) {
    TSAUT p;
    p.Code.TypeSAUT = c.typeSAUT;
    p.Vnesh = c.vnesh;
    p.PointType = c.pointType;
    EXPECT_EQ(SAUTPointTypeName(p), c.expected);
  }
}

TEST(EnumSet, BitsFollowTheOrdinals) {
  TALSNErrors s{alsnerrCurrentInAbove, alsnerrCode};
  // 0x81 is bits 7 and 0. Dropping alsnerrCode clears bit 7, and alsnerrIntervalAbove adds bit 3,
  // giving 0x09, so reordering the enumeration breaks these values.
  EXPECT_EQ(s.Bits(), 0x81);
  s.Exclude(alsnerrCode);
  s.Include(alsnerrIntervalAbove);
  EXPECT_EQ(s.Bits(), 0x09);
  EXPECT_TRUE(s.Contains(alsnerrIntervalAbove));
  EXPECT_FALSE(s.Contains(alsnerrCurrentBelow));
  EXPECT_EQ(TALSNErrors::FromBits(0x09), s);
}

TEST(ViewerBuffers, ClearingZeroesEveryBuffer) {
  TOscWorkBuffers b;
  b.Buf3000[1][2999] = 5;
  b.Buf9000[2][0] = 7;
  b.Buf684[683] = 1;
  ClearSignalArrays(b);
  EXPECT_EQ(b.Buf3000[1][2999], 0);
  EXPECT_EQ(b.Buf9000[2][0], 0);
  EXPECT_EQ(b.Buf684[683], 0);
  TAls_EN_DecodeParam p{};
  p[4].Current = 2;
  p[0].Code[3] = 9;
  ClearALSENDecodeParams(p);
  EXPECT_EQ(p[4].Current, 0);
  EXPECT_EQ(p[0].Code[3], 0);
}

}  // namespace
}  // namespace orb::analysis
