/*
 * Checks the conversions between numeric positions and their text forms: ordinates as kilometre,
 * picket and metre or as kilometre and metre, coordinates as degrees, minutes and seconds, and
 * integers as Roman numerals. Tables feed the writers and the readers separately, then round trips
 * join them, so a change to one side has to keep the other in step. The ordinate functions also
 * take the kilometre's length in metres, which scales the fraction. Failures are compared by their
 * exact message text.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/geo_operations.h"
#include "platform/cp1251.h"
#include "platform/exception.h"
#include "testing/messages.h"

using namespace orb;
using orb::test::MessageOf;

namespace {

const std::string kRangeMessage = "длина километра %1 выходит за границы допустимого диапазона (0 - 9999)";
std::string RangeMessage(const std::string& length) {
  // Works on a copy because replace edits in place and the template serves several checks; the 2
  // is the length of "%1".
  std::string m = kRangeMessage;
  return m.replace(m.find("%1"), 2, length);
}

}  // namespace

// The whole part plus one names the kilometre, and the fraction times the length gives the metres.
// For length 1200 and ordinate 11.5 that is kilometre 12 and 600 m, and 600 / 100 + 1 makes picket
// 7 with 0 m over. A zero length leaves the picket form empty.
TEST(OrdinateWriters, Table) {
  struct Case {
    double length;
    float ordinate;
    const char* kmpkm;
    const char* kmm;
  } cases[] = {
      {1000, 11.25f, "12км,3пк+50м", "12км+250м"},
      {1000, 0.005f, "1км,1пк+5м", "1км+5м"},
      {1000, 11.0f, "12км,1пк+0м", "12км+0м"},
      {1200, 11.5f, "12км,7пк+0м", "12км+600м"},
      {0, 11.25f, "", "12км+0м"},
      // Metres that round up to the whole kilometre name the next one.
      {1000, 11.9996f, "13км,1пк+0м", "13км+0м"},
      {100, 3.996f, "5км,1пк+0м", "5км+0м"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ordinate);
    EXPECT_EQ(OrdinateToKMPKMStr(c.length, c.ordinate), c.kmpkm);
    EXPECT_EQ(OrdinateToKMMStr(c.length, c.ordinate), c.kmm);
  }
}

TEST(OrdinateWriters, LengthOutOfRangeRaises) {
  EXPECT_EQ(MessageOf([] { OrdinateToKMPKMStr(-1, 1.5f); }), RangeMessage("-1"));
  EXPECT_EQ(MessageOf([] { OrdinateToKMMStr(-1, 1.5f); }), RangeMessage("-1"));
  EXPECT_EQ(MessageOf([] { OrdinateToKMMStr(10000, 1.5f); }), RangeMessage("10000"));
  // The upper limit is inclusive: 9999 passes where 10000 raises.
  EXPECT_NO_THROW(OrdinateToKMMStr(9999, 1.5f));
}

// Reading reverses the writers: picket 3 and 45 m make (3 - 1) * 100 + 45 = 245 m, and 12 - 1 +
// 245 / 1000 is 11.245. With the unknown length -1, 345 m is divided by 1000 but 1234 m by 1240,
// which keeps the result inside its kilometre.
TEST(OrdinateReaders, Table) {
  struct Case {
    const char* text;
    double length;
    float expected;
  } cases[] = {
      {"12км,3пк+45м", 1000, 11.245f},
      {"  12км,3пк+45м ", 1000, 11.245f},
      {"12км,0пк+5м", 1000, 11.005f},      // picket 0 counts as 1
      {"12км+345м", -1, 11.345f},           // kilometre-metres accepted, unknown length
      {"12км+1234м", -1, static_cast<float>(11 + 1234.0 / 1240)},
      {"12км+1000м", -1, 12.0f},
      {"12км", 1000, 11.0f},
      {"12км+345", -1, 11.345f},            // a number at the very end is a number
      {"12км,3пк+45", 1000, 11.245f},
      {"12", 1000, 11.0f},
      {"12км", 0, 11.0f},                   // zero length: the kilometre's start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(StrToOrdinate(c.text, c.length), c.expected);
  }
  EXPECT_FLOAT_EQ(KMMStrToOrdinate("12км+250м", 1000), 11.25f);
  EXPECT_FLOAT_EQ(KMMStrToOrdinate("12км+1234м", -1), static_cast<float>(11 + 1234.0 / 1240));
  EXPECT_FLOAT_EQ(KMMStrToOrdinate("7км", 1000), 6.0f);
}

TEST(OrdinateReaders, Errors) {
  const std::string bad = "некорректное значение ординаты";
  const std::string beyond = "ордината не соответствует заданной длине километра";
  EXPECT_EQ(MessageOf([] { StrToOrdinate("км12", 1000); }), bad);
  EXPECT_EQ(MessageOf([] { StrToOrdinate("0км+5м", 1000); }), bad);
  EXPECT_EQ(MessageOf([] { StrToOrdinate("", 1000); }), bad);
  // The number is too large for a 32-bit integer and must give the same message as malformed text.
  EXPECT_EQ(MessageOf([] { StrToOrdinate("99999999999км", 1000); }), bad);
  EXPECT_EQ(MessageOf([] { KMMStrToOrdinate("x1км+5м", 1000); }), bad);
  // These texts are well formed, but 245 m and 201 m lie beyond a kilometre of 200 m, which has
  // its own message.
  EXPECT_EQ(MessageOf([] { StrToOrdinate("12км,3пк+45м", 200); }), beyond);
  EXPECT_EQ(MessageOf([] { KMMStrToOrdinate("12км+201м", 200); }), beyond);
  // -0.0001 is neither unknown nor a valid length.
  EXPECT_EQ(MessageOf([] { StrToOrdinate("12км", -0.0001); }), RangeMessage("0"));
  EXPECT_NO_THROW(StrToOrdinate("12км", -1));
}

TEST(OrdinateTexts, RewriteBetweenNotations) {
  EXPECT_EQ(KMPKMStrToKMMStr("12км,3пк+45м"), "12км+245м");
  EXPECT_EQ(KMMStrToKMPKMStr("12км+245м"), "12км,3пк+45м");
  // No length is passed here, so 1245 m is accepted and becomes picket 1245 / 100 + 1 = 13 with 45
  // m over.
  EXPECT_EQ(KMMStrToKMPKMStr("12км+1245м"), "12км,13пк+45м");
  EXPECT_THROW(KMPKMStrToKMMStr("пк"), Exception);
}

TEST(OrdinateTexts, RoundTripThroughEveryNotation) {
  for (float x : {0.001f, 11.245f, 123.999f, 7.5f}) {
    SCOPED_TRACE(x);
    // The texts hold whole metres, so with a length of 1000 the tolerance is half a metre, the
    // largest rounding loss.
    EXPECT_NEAR(StrToOrdinate(OrdinateToKMPKMStr(1000, x), 1000), x, 0.0005);
    EXPECT_NEAR(KMMStrToOrdinate(OrdinateToKMMStr(1000, x), 1000), x, 0.0005);
  }
}

TEST(Coordinates, Texts) {
  EXPECT_EQ(LatitudeToString(55.75, '.'), "N55°45’ 0.00”");
  // The sign goes into the letter, and one-digit degrees and seconds are padded with a space to
  // keep the width fixed.
  EXPECT_EQ(LatitudeToString(-5.5, ','), "S 5°30’ 0,00”");
  EXPECT_EQ(LongitudeToString(37.6175, '.'), "E37°37’ 3.00”");
  EXPECT_EQ(LongitudeToString(-0.5, '.'), "W 0°30’ 0.00”");
  EXPECT_EQ(Utf8Length(LatitudeToString(89.999999, '.')), 13u);
  // Seconds that round up are written as 60.00; they still read back right.
  double v = 10 + 59 / 60.0 + 59.999 / 3600;
  EXPECT_EQ(LatitudeToString(v, '.'), "N10°59’60.00”");
  EXPECT_NEAR(StringToLatitude(LatitudeToString(v, '.'), '.'), v, 1e-6);
}

TEST(Coordinates, RoundTrips) {
  for (double v : {55.7558, -33.8688, 0.0, 89.5, 12.3456789}) {
    SCOPED_TRACE(v);
    EXPECT_NEAR(StringToLatitude(LatitudeToString(v, ','), ','), v, 0.5 / 3600);
  }
  // Longitudes of 100 degrees and more have three degree digits and read back.
  for (double v : {37.6175, 104.2964, -179.999, 100.0, 135.0}) {
    SCOPED_TRACE(v);
    // The tolerance is half a second of arc.
    EXPECT_NEAR(StringToLongitude(LongitudeToString(v, '.'), '.'), v, 0.5 / 3600);
  }
  EXPECT_EQ(Utf8Length(LongitudeToString(104.2964, '.')), 14u);
}

TEST(Coordinates, ReaderEdges) {
  EXPECT_NEAR(StringToLatitude("n55°45’30.00”", '.'), 55.758333, 1e-6);
  EXPECT_NEAR(StringToLatitude("S55°45’30.00”", '.'), -55.758333, 1e-6);
  // Other lengths read as 0 without error.
  EXPECT_EQ(StringToLatitude("N55°45’30.0”", '.'), 0);
  EXPECT_EQ(StringToLatitude("N155°45’30.00”", '.'), 0);
  EXPECT_EQ(StringToLongitude("", '.'), 0);
  // With the right length, a wrong letter, digit or decimal separator raises instead of giving 0.
  EXPECT_EQ(MessageOf([] { StringToLatitude("X55°45’30.00”", '.'); }), "Некорректное значение широты!");
  EXPECT_EQ(MessageOf([] { StringToLatitude("N5x°45’30.00”", '.'); }), "Некорректное значение широты!");
  EXPECT_EQ(MessageOf([] { StringToLatitude("N55°45’30,00”", '.'); }), "Некорректное значение широты!");
  EXPECT_EQ(MessageOf([] { StringToLongitude("N55°45’30.00”", '.'); }), "Некорректное значение долготы!");
  EXPECT_EQ(MessageOf([] { StringToLongitude("E1x4°45’30.00”", '.'); }), "Некорректное значение долготы!");
}

TEST(Roman, Numerals) {
  EXPECT_EQ(IntToRoman(1994), "MCMXCIV");
  EXPECT_EQ(IntToRoman(3999), "MMMCMXCIX");
  EXPECT_EQ(IntToRoman(4), "IV");
  // Zero and negative numbers have no numeral and give an empty text.
  EXPECT_EQ(IntToRoman(0), "");
  EXPECT_EQ(IntToRoman(-3), "");
}
