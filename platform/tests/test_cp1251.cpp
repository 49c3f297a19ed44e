/*
 * Checks the conversions between single-byte code page 1251 text and UTF-8, for whole strings and
 * for lone code points, and the helpers that count, cut, change case and compare text by character
 * instead of by byte. The tests share no state. The 1251 side is mostly written as byte escapes
 * and the UTF-8 side as plain literals.
 */
#include "platform/cp1251.h"

#include <gtest/gtest.h>

using namespace orb;

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
  // The text includes the zero byte, so both conversions must go by the string's length and not
  // stop at a terminator.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = Cp1251ToUtf8(all);
  EXPECT_EQ(all, Utf8ToCp1251(utf8));
  EXPECT_EQ(256u, Utf8Length(utf8));
}

TEST(Cp1251, KnownLettersAndUnmappable) {
  EXPECT_EQ("\xC0\xFF\xA8\xB8\xB9", Utf8ToCp1251("АяЁё№"));
  EXPECT_EQ("км,пк", Cp1251ToUtf8("\xEA\xEC,\xEF\xEA"));
  EXPECT_EQ("a?b", Utf8ToCp1251("a\u4E2Db"));        // no 1251 form
  // C3 announces a two-byte sequence, but x cannot continue it, so C3 alone becomes a question
  // mark and x is kept.
  EXPECT_EQ("?x", Utf8ToCp1251(std::string("\xC3", 1) + "x"));  // malformed UTF-8
  EXPECT_EQ("°’”", Cp1251ToUtf8("\xB0\x92\x94"));
}

TEST(Cp1251, CodePointsOfTheCodePage) {
  // Every byte's own code point, and none of the code points around them that
  // the code page has not got.
  for (int b = 0; b < 256; ++b) {
    std::string utf8 = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
    std::size_t pos = 0;
    // Bytes above 127 must come back as 128 to 255, not as negative chars, because -1 means that
    // there is no mapping.
    EXPECT_EQ(b, CodePointToCp1251(Utf8Next(utf8, pos))) << b;
  }
  for (char32_t cp : {U'\u0080', U'\u00A1', U'\u0400', U'\u040D', U'\u0450', U'\u0492', U'\u2121', U'\u2200',
                      U'\u4E2D', U'\U0001F642'})
    EXPECT_EQ(-1, CodePointToCp1251(cp)) << static_cast<unsigned>(cp);
  // Long ASCII runs before and after other characters.
  std::string ascii(20, 'a');
  EXPECT_EQ(ascii + "Ж" + ascii + "\u0098", Cp1251ToUtf8(ascii + "\xC6" + ascii + "\x98"));
  EXPECT_EQ(ascii + "\xC6?" + ascii, Utf8ToCp1251(ascii + "Ж中" + ascii));
  std::string out = "x";
  Cp1251AppendUtf8(out, "\xC0" + ascii);
  EXPECT_EQ("xА" + ascii, out);
}

TEST(Utf8, CountsCutsAndCases) {
  EXPECT_EQ(5u, Utf8Length("Ст-1a"));
  EXPECT_EQ("Ст", Utf8Left("Станция", 2));
  EXPECT_EQ("анц", Utf8Mid("Станция", 2, 3));
  EXPECT_EQ("ия", Utf8Mid("Станция", 5));
  EXPECT_EQ("СТАНЦИЯ Ё", AnsiUpperCase("станция ё"));
  EXPECT_EQ("abc", AnsiLowerCase("ABC"));
  EXPECT_TRUE(SameText("А - Б", "а - б"));
  EXPECT_LT(AnsiCompareText("Е", "Ё"), 0);
  // Ё has code point U+0401, before А at U+0410, so plain code point order would fail here.
  EXPECT_LT(AnsiCompareText("Ё", "Ж"), 0);
  EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
  // Letters weigh as their capitals, Latin below Cyrillic, in mixed texts too.
  struct Case {
    const char *a, *b;
    // The underscore (5F) lies between A (41) and a (61), so it sorts above "a" only if letters
    // are raised to capitals, not lowered.
    int order;
  } cases[] = {{"a", "B", -1},          {"_", "a", 1},          {"stn_KEY", "STN_key", 0}, {"z", "а", -1},
               {"Ст-1a", "СТ-1A", 0},   {"Ст-1a", "СТ-1B", -1}, {"ab", "aБ", -1},          {"", "", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.order, AnsiCompareText(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(-c.order, AnsiCompareText(c.b, c.a)) << c.b << " / " << c.a;
  }
}
