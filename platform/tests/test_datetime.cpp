/*
 * Checks date values held as a double, with whole days counted from 30.12.1899 and the time of day
 * as the fraction. Values are built from calendar fields, taken apart, formatted and parsed again,
 * and converted to and from Unix seconds. Only the last test depends on the process time zone,
 * which it sets itself.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/exception.h"

using namespace orb;

TEST(DateTime, EncodeDecode) {
  EXPECT_DOUBLE_EQ(0.0, EncodeDate(1899, 12, 30));
  EXPECT_DOUBLE_EQ(25569.0, EncodeDate(1970, 1, 1));
  EXPECT_DOUBLE_EQ(46000.0 + 0.25, EncodeDate(2025, 12, 9) + EncodeTime(6, 0, 0, 0));
  TDateTime dt = EncodeDateTime(2024, 2, 29, 23, 59, 58, 999);
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::vector<int>{2024, 2, 29, 23, 59, 58, 999}), (std::vector<int>{y, mo, d, h, mi, s, ms}));
  // The whole part -1 gives 29.12.1899, and the fraction 0.25 is used without its sign, giving
  // 06:00 and not 18:00 of the day before.
  DecodeDateTime(-1.25, y, mo, d, h, mi, s, ms);  // the time of a negative value counts forward
  EXPECT_EQ((std::vector<int>{1899, 12, 29, 6}), (std::vector<int>{y, mo, d, h}));
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_EQ(7, DayOfWeek(0.0));  // a Saturday
}

TEST(DateTime, ValuesOutOfTheCalendarAreTakenAtItsEnds) {
  // A damaged marker or header may hold any double.
  struct Case {
    double dt;
    std::vector<int> ymd;
  };
  // Huge values and infinity stop at the nearest end of the calendar, while NaN, which has no
  // nearest end, decodes as day zero.
  for (const Case& c : {Case{1e300, {9999, 12, 31}}, Case{-1e300, {1, 1, 1}}, Case{std::nan(""), {1899, 12, 30}},
                        Case{std::numeric_limits<double>::infinity(), {9999, 12, 31}}}) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(c.dt, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(c.ymd, (std::vector<int>{y, mo, d})) << c.dt;
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 24);
  }
  EXPECT_EQ("31.12.9999 23:59:59", DateTimeToStr(1e300));
}

TEST(DateTime, FormatPatterns) {
  TDateTime dt = EncodeDateTime(2026, 3, 7, 9, 5, 4, 21);
  EXPECT_EQ("2026.03.07 09-05", FormatDateTime("yyyy.mm.dd hh-nn", dt));
  EXPECT_EQ("07.03.2026 09:05:04", FormatDateTime("dd.mm.yyyy hh:nn:ss", dt));
  EXPECT_EQ("9:05:04.021", FormatDateTime("h:mm:ss.zzz", dt));  // m after h is minutes
  EXPECT_EQ("26 марта", FormatDateTime("yy 'марта'", dt));
  EXPECT_EQ("07.03.2026 09:05:04", DateTimeToStr(dt));
  TDateTime back;
  ASSERT_TRUE(TryStrToDateTime("07.03.2026 09:05:04", back));
  // The text has no milliseconds, so the parsed value is compared with a time whose 21 ms are
  // dropped.
  EXPECT_NEAR(EncodeDateTime(2026, 3, 7, 9, 5, 4, 0), back, 1e-9);
  ASSERT_TRUE(TryStrToDateTime("2026-03-07", back));
  EXPECT_DOUBLE_EQ(EncodeDate(2026, 3, 7), back);
  // The format is right but February has no 31st day, so parsing reports false instead of rolling
  // over into March.
  EXPECT_FALSE(TryStrToDateTime("31.02.2026", back));
}

TEST(DateTime, LocalUnixConversions) {
  setenv("TZ", "Europe/Moscow", 1);
  // The C library takes up a changed TZ for certain only after tzset, hence the call here and
  // again after the variable is removed.
  tzset();
  // 2021-06-01 00:00:00 UTC is 03:00 in Moscow.
  TDateTime dt = UnixToDateTimeLocal(1622505600);
  EXPECT_NEAR(EncodeDateTime(2021, 6, 1, 3, 0, 0, 0), dt, 1e-9);
  EXPECT_EQ(1622505600, DateTimeToUnixLocal(dt));
  unsetenv("TZ");
  tzset();
}
