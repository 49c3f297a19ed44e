#include "platform/cp1251.h"

#include <gtest/gtest.h>

using namespace orb;

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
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
  EXPECT_EQ("?x", Utf8ToCp1251(std::string("\xC3", 1) + "x"));  // malformed UTF-8
  EXPECT_EQ("°’”", Cp1251ToUtf8("\xB0\x92\x94"));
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
  EXPECT_LT(AnsiCompareText("Ё", "Ж"), 0);
  EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
  // Letters weigh as their capitals, Latin below Cyrillic, in mixed texts too.
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {{"a", "B", -1},          {"_", "a", 1},          {"stn_KEY", "STN_key", 0}, {"z", "а", -1},
               {"Ст-1a", "СТ-1A", 0},   {"Ст-1a", "СТ-1B", -1}, {"ab", "aБ", -1},          {"", "", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.order, AnsiCompareText(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(-c.order, AnsiCompareText(c.b, c.a)) << c.b << " / " << c.a;
  }
}
