/*
 * Pins the exact texts and numbers that the formatting, parsing, rounding and trimming functions
 * give, with most of the longer lists kept as local tables that a loop walks. Float texts depend
 * on a decimal separator, so those tests either pass the settings built by Comma() or call the
 * Point variants, which work with a point. Malformed input has to end in EConvertError, a default
 * or false, depending on the function called, and rounding a value that has no integer ends in
 * ERangeError.
 */
#include "platform/format.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/exception.h"

using namespace orb;

namespace {
TFormatSettings Comma() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  return fs;
}
}  // namespace

// Width and precision count characters, not UTF-8 bytes: "%5.3s" cuts the word to three Cyrillic
// letters (six bytes) and still puts two blanks before them. A precision on %d pads with zeros
// after the sign, "*" takes the width from the argument list, and "1:" picks an argument by its
// index.
TEST(Format, IntegersTextsAndWidths) {
  struct Case {
    std::string expected, actual;
  } cases[] = {
      {"12км,3пк+5м", Format("%Dкм,%Dпк+%Dм", {12, 3, 5})},
      {"  12км", Format("%4Dкм", {12})},
      {"12  |", Format("%-4d|", {12})},
      {"007", Format("%.3d", {7})},
      {"-007", Format("%.3d", {-7})},
      {"FF", Format("%x", {255})},
      {"00FF", Format("%.4x", {255})},
      {"FFFFFFFF", Format("%x", {-1})},
      {"Неверный", Format("%s", {"Неверный"})},
      {"  Нев", Format("%5.3s", {"Неверный"})},
      {"b a", Format("%1:s %0:s", {"a", "b"})},
      {"100%", Format("%d%%", {100})},
      {"   42", Format("%*d", {5, 42})},
      {"x(2).orb", Format("%S(%D)%S", {"x", 2, ".orb"})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, FloatsWithExplicitSeparator) {
  EXPECT_EQ("3.14", FormatPoint("%.2f", {3.14159}));
  EXPECT_EQ("3,14", Format(Comma(), "%.2f", {3.14159}));
  EXPECT_EQ("2.00", FormatPoint("%f", {2}));  // integers are taken as floats
  EXPECT_EQ("  1.5", FormatPoint("%5.1f", {1.5}));
  // 0.125 is exact in binary and so a true tie; rounding halves to even would give 0.12.
  EXPECT_EQ("0.13", FormatPoint("%.2f", {0.125}));  // digit strings round half away from zero
  EXPECT_EQ("-0.13", FormatPoint("%.2f", {-0.125}));
  EXPECT_EQ("1 234 567.89", FormatPoint("%n", {1234567.891}));
  EXPECT_EQ("1.50000000000000E+000", FormatPoint("%e", {1.5}));
  EXPECT_EQ(" 12", FormatPoint("%3.0F", {11.5}));
}

TEST(Format, BadFormatOrArgumentRaises) {
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%s", {1}), EConvertError);
  EXPECT_THROW(Format("%d %d", {1}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
}

TEST(FloatText, GeneralFifteenDigits) {
  TFormatSettings c = Comma();
  // The switch to an exponent is pinned from both sides: 0.00001 stays plain while 5.18E-6 does
  // not, and 15 integer digits stay plain while 1e15, with 16, does not.
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.5, "0,5"},
      {1.0 / 3.0, "0,333333333333333"},
      {5.18518518518519e-6, "5,18518518518519E-6"},
      {0.00001, "0,00001"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {-2.25, "-2,25"},
      {0.0, "0"},
      {100.0, "100"},
  };
  for (const auto& k : cases) EXPECT_EQ(k.text, FloatToStr(k.v, c)) << k.v;
  // The round trip compares texts, not doubles, because a third cut to 15 digits reads back as a
  // slightly different double that still prints the same.
  for (const auto& k : cases) EXPECT_EQ(k.text, FloatToStr(StrToFloat(k.text, c), c)) << k.text;
}

TEST(FloatText, PointDecimal) {
  EXPECT_EQ("11.245", FloatToStrPoint(11.245, 3));
  EXPECT_EQ("56.1234570", FloatToStrPoint(56.1234567, 7));  // 8 significant digits, then zeros
  EXPECT_EQ("123456.790", FloatToStrPoint(123456.789, 3));  // precision 8 significant digits
  EXPECT_EQ("-1.000", FloatToStrPoint(-1, 3));
  EXPECT_EQ("0", FloatToStrPoint(0.4, 0));
  // Halves go away from zero here, whereas RoundHalfEven(0.5) gives 0.
  EXPECT_EQ("1", FloatToStrPoint(0.5, 0));
  EXPECT_EQ("1.2345679E10", FloatToStrPoint(12345678912.0, 3));  // more than 8 integer digits
  EXPECT_DOUBLE_EQ(11.245, StrToFloatPoint(" 11.245 "));
  EXPECT_THROW(StrToFloatPoint("11,245"), EConvertError);
  EXPECT_DOUBLE_EQ(-1, StrToFloatDefPoint("abc", -1));
  EXPECT_DOUBLE_EQ(1500, StrToFloatPoint("1.5e3"));
  EXPECT_DOUBLE_EQ(0.5, StrToFloatPoint(".5"));
  double v;
  EXPECT_FALSE(TryStrToFloatPoint("", v));
  EXPECT_FALSE(TryStrToFloatPoint("1.5e", v));
  EXPECT_FALSE(TryStrToFloatPoint("1.2.3", v));
}

TEST(Integers, ParseAsThePlatform) {
  EXPECT_EQ(42, StrToInt("42"));
  EXPECT_EQ(-42, StrToInt("  -42"));
  EXPECT_EQ(255, StrToInt("$FF"));
  EXPECT_EQ(255, StrToInt("0xff"));
  // Hex digits fill the 32 bits directly, so all ones read as -1, while the decimal 3000000000
  // below is out of range and throws.
  EXPECT_EQ(-1, StrToInt("$FFFFFFFF"));
  EXPECT_THROW(StrToInt("42 "), EConvertError);
  EXPECT_THROW(StrToInt("4x"), EConvertError);
  EXPECT_THROW(StrToInt("3000000000"), EConvertError);
  EXPECT_EQ(7, StrToIntDef("", 7));
  EXPECT_EQ(3000000000LL, StrToInt64("3000000000"));
}

TEST(Rounding, HalvesToEven) {
  struct Case {
    double v;
    long long r;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {1234.5, 1234}};
  for (const auto& c : cases) EXPECT_EQ(c.r, RoundHalfEven(c.v)) << c.v;
  EXPECT_EQ(-2, Trunc(-2.7));
  EXPECT_NEAR(-0.7, Frac(-2.7), 1e-12);
  // Values without an integer are refused, not cast.
  const double unrepresentable[] = {std::nan(""), INFINITY, -INFINITY, 9223372036854775808.0, -1e19, 1e300};
  // 9223372036854775808.0 is 2^63, one more than the largest long long, and converting such a
  // double with a cast is undefined behaviour.
  for (double v : unrepresentable) {
    EXPECT_THROW(RoundHalfEven(v), ERangeError) << v;
    EXPECT_THROW(Trunc(v), ERangeError) << v;
  }
  EXPECT_EQ(-9223372036854775807LL - 1, Trunc(-9223372036854775808.0));
}

TEST(Texts, TrimAndReplace) {
  EXPECT_EQ("a b", Trim("\t a b \r\n"));
  EXPECT_EQ(" a", TrimRight(" a  "));
  EXPECT_EQ("ABCабв", UpperCase("abcабв"));  // ASCII only
  // Inserted text is not searched again, otherwise replacing "-" with "--" would never end.
  EXPECT_EQ("x--y--", StringReplaceAll("x-y-", "-", "--"));
}
