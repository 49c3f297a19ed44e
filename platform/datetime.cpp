/*
 * Converts between calendar fields, Unix time, text and TDateTime, a count of days since
 * 1899-12-30 whose fraction is the time of day. The fraction runs forward from midnight even for
 * negative values, so -1.25 is 06:00 on 1899-12-29; encoding and decoding both keep to this.
 * Decoding goes through Split, which limits the value and rounds it to milliseconds, and then
 * through CivilFromDays. Encoding checks its fields in the Try functions, and the variants without
 * Try throw EConvertError where those return false. Formatting and parsing are built on these two
 * paths.
 */
#include "platform/datetime.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/exception.h"

namespace orb {
namespace {

constexpr int kMonthNamesCount = 12;
const char* const kShortMonth[kMonthNamesCount] = {"янв", "фев", "мар", "апр", "май", "июн",
                                                   "июл", "авг", "сен", "окт", "ноя", "дек"};
const char* const kLongMonth[kMonthNamesCount] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                                  "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
// Indexed by DayOfWeek - 1, so Sunday comes first.
const char* const kShortDay[7] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
const char* const kLongDay[7] = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int y, int m) {
  static const int d[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : d[m - 1];
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March here, so January and February belong to the year before and the
  // leap day falls at the end of a year.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399. An era is 400 years, or
  // 146097 days.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * mp + 2) / 5 gives the days before month mp counted from March: 0 for March, 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 itself era is 4 and
  // doe is 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same years from March and eras of 400 years.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365, so that the last day of a leap year does not
  // spill into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Turns the day of the year back into a month counted from March: day 30 gives 152 / 153 = 0,
  // March, and day 31 gives 157 / 153 = 1, April.
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Splits a date-time into whole days since 1899-12-30 and milliseconds of the day.
// A value out of the years 1–9999 (or not a number, as a damaged file may
// hold) is taken at the nearest end of that range.
void Split(TDateTime dt, long long& days, long long& ms) {
  constexpr double kFirst = -693593.0;  // 0001-01-01
  constexpr double kLast = 2958465.0 + 86399999.0 / MSecsPerDay;  // 9999-12-31 23:59:59.999
  // Must precede the clamp, which passes a NaN through, and converting a NaN to an integer is
  // undefined.
  if (std::isnan(dt)) dt = 0;
  dt = std::clamp(dt, kFirst, kLast);
  days = static_cast<long long>(std::trunc(dt));
  ms = static_cast<long long>(std::llround(std::fabs(dt - std::trunc(dt)) * MSecsPerDay));
  // A time within half a millisecond of midnight rounds to a full 24 hours, which would decode as
  // hour 24. From zero upwards it becomes 00:00 of the next day: 1.9999999999 gives day 2, 0 ms.
  if (ms >= 86400000LL) {
    ms -= 86400000LL;
    days += dt >= 0 ? 1 : -1;
  }
}

std::string Two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}
std::string Pad(int v, std::size_t n) {
  std::string s = std::to_string(v);
  while (s.size() < n) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // The month is checked before DaysInMonth is called, because it serves as an index there. On
  // failure result is left untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  // Adding UnixDateDelta moves the origin from 1970-01-01 to 1899-12-30.
  result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) + UnixDateDelta;
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000) return false;
  result = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  TDateTime d = EncodeDate(year, month, day);
  TDateTime t = EncodeTime(hour, min, sec, msec);
  // Before 1899-12-30 the time is subtracted, as the fraction counts away from zero: day -1 at
  // 06:00 is -1 - 0.25 = -1.25.
  return d >= 0 ? d + t : d - t;
}

// Uses the same rounding as DecodeTime, so when the time rounds up to midnight the date moves with
// it.
void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  long long days, ms;
  Split(dt, days, ms);
  CivilFromDays(days - static_cast<long long>(UnixDateDelta), year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  long long days, ms;
  Split(dt, days, ms);
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

int DayOfWeek(TDateTime dt) {
  long long days, ms;
  Split(dt, days, ms);
  // 1899-12-30 was a Saturday (7).
  long long r = ((days % 7) + 7 + 6) % 7;
  return static_cast<int>(r) + 1;
}

// Yields local wall-clock time. msec must be 0 to 999, otherwise EncodeDateTime throws.
TDateTime UnixToDateTimeLocal(std::int64_t unixSeconds, int msec) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, msec);
}

std::int64_t DateTimeToUnixLocal(TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // Lets mktime work out whether daylight saving time applies on that date. The milliseconds are
  // dropped.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

TDateTime FromSystemClock(std::chrono::system_clock::time_point tp) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
  // Rounds down, so the millisecond remainder is not negative before 1970 either: -1 ms gives
  // second -1 and 999 ms.
  long long sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  return UnixToDateTimeLocal(sec, static_cast<int>(ms - sec * 1000));
}

TDateTime Now() { return FromSystemClock(std::chrono::system_clock::now()); }

TDateTime Date() { return std::trunc(Now()); }

std::string FormatDateTime(std::string_view pattern, TDateTime dt, const TFormatSettings& fs) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  std::string out;
  std::size_t i = 0;
  // Tells minutes from months for 'm'. It stays set across separators and literal text, so "hh:mm"
  // prints minutes, while another field such as a day or year clears it.
  bool lastWasHour = false;
  auto count = [&](char c) {
    std::size_t n = 0;
    while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c) ++n;
    return n;
  };
  // The whole pattern is searched beforehand because the hour normally stands before the mark that
  // switches it to twelve hours.
  bool ampm = pattern.find("am/pm") != std::string_view::npos || pattern.find("AM/PM") != std::string_view::npos;
  while (i < pattern.size()) {
    char c = pattern[i];
    char lc = static_cast<char>(c | 0x20);
    if (c == '\'' || c == '"') {
      std::size_t j = pattern.find(c, i + 1);
      // A quote without its partner takes the rest of the pattern as literal text.
      if (j == std::string_view::npos) j = pattern.size();
      out.append(pattern.substr(i + 1, j - i - 1));
      i = j < pattern.size() ? j + 1 : j;
      continue;
    }
    if (pattern.substr(i, 5) == "am/pm" || pattern.substr(i, 5) == "AM/PM") {
      out += h < 12 ? (c == 'a' ? "am" : "AM") : (c == 'a' ? "pm" : "PM");
      i += 5;
      continue;
    }
    switch (lc) {
      case 'y': {
        std::size_t n = count('y');
        out += n <= 2 ? Two(y % 100) : Pad(y, 4);
        i += n;
        lastWasHour = false;
        break;
      }
      case 'm': {
        std::size_t n = count('m');
        // Three or more letters mean the month name even straight after an hour.
        if (lastWasHour && n <= 2) {
          out += n == 1 ? std::to_string(mi) : Two(mi);
        } else if (n == 1) {
          out += std::to_string(mo);
        } else if (n == 2) {
          out += Two(mo);
        } else if (n == 3) {
          out += kShortMonth[mo - 1];
        } else {
          out += kLongMonth[mo - 1];
        }
        i += n;
        lastWasHour = false;
        break;
      }
      case 'd': {
        std::size_t n = count('d');
        int dow = DayOfWeek(dt) - 1;
        if (n == 1)
          out += std::to_string(d);
        else if (n == 2)
          out += Two(d);
        else if (n == 3)
          out += kShortDay[dow];
        else
          out += kLongDay[dow];
        i += n;
        lastWasHour = false;
        break;
      }
      case 'h': {
        std::size_t n = count('h');
        // On the twelve-hour clock 0 and 12 both print as 12, and 13 prints as 1.
        int hh = ampm ? (h % 12 == 0 ? 12 : h % 12) : h;
        out += n == 1 ? std::to_string(hh) : Two(hh);
        i += n;
        lastWasHour = true;
        break;
      }
      case 'n':
      case 's': {
        std::size_t n = count(lc);
        const int v = lc == 'n' ? mi : s;
        out += n == 1 ? std::to_string(v) : Two(v);
        i += n;
        lastWasHour = false;
        break;
      }
      case 'z': {
        std::size_t n = count('z');
        out += n >= 3 ? Pad(ms, 3) : std::to_string(ms);
        i += n;
        break;
      }
      case 'c':
        // The two formats must not contain an unquoted 'c' themselves, since each would lead back
        // here without end. The time is left out when the value has no fraction.
        out += FormatDateTime(fs.ShortDateFormat, dt, fs);
        if (std::fabs(dt - std::trunc(dt)) > 0) out += " " + FormatDateTime(fs.LongTimeFormat, dt, fs);
        ++i;
        break;
      case '/':
        out += fs.DateSeparator;
        ++i;
        break;
      case ':':
        out += fs.TimeSeparator;
        ++i;
        break;
      default:
        // Bytes of a non-ASCII UTF-8 character pass through here one at a time, unchanged.
        out += c;
        ++i;
        break;
    }
  }
  return out;
}

std::string DateToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(fs.ShortDateFormat, dt, fs); }
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(fs.LongTimeFormat, dt, fs); }
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, dt, fs);
}

// Reads runs of digits, each followed by one separator byte, and assigns them by position. Result
// is written only on success.
bool TryStrToDateTime(std::string_view text, TDateTime& result, const TFormatSettings& fs) {
  std::string t = Trim(text);
  std::vector<int> nums;
  std::vector<char> seps;
  std::size_t i = 0;
  while (i < t.size()) {
    // Reached at the start and after each separator, so two separators in a row are refused.
    if (t[i] < '0' || t[i] > '9') return false;
    int v = 0, n = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      v = v * 10 + (t[i] - '0');
      // Nine digits fit an int, so v cannot overflow.
      if (++n > 9) return false;
      ++i;
    }
    nums.push_back(v);
    if (i < t.size()) {
      seps.push_back(t[i]);
      ++i;
    }
  }
  if (nums.size() < 3) return false;
  int y, mo, d;
  // The first separator alone decides the order: "2024-01-15" is year first, "15.01.2024" day
  // first. A '-' means year first even if it is also fs.DateSeparator. The later separators are
  // not compared with anything, so "2024-01-15T10:30" is accepted too.
  if (seps[0] == '-') {
    y = nums[0];
    mo = nums[1];
    d = nums[2];
  } else if (seps[0] == fs.DateSeparator || seps[0] == '.') {
    d = nums[0];
    mo = nums[1];
    y = nums[2];
  } else {
    return false;
  }
  TDateTime date;
  if (!TryEncodeDate(y, mo, d, date)) return false;
  int h = 0, mi = 0, s = 0, ms = 0;
  if (nums.size() > 3) h = nums[3];
  if (nums.size() > 4) mi = nums[4];
  if (nums.size() > 5) s = nums[5];
  if (nums.size() > 6) ms = nums[6];
  // Four numbers would be a date with an hour alone, which is refused; a time needs at least hour
  // and minute.
  if (nums.size() > 7 || nums.size() == 4) return false;
  TDateTime time;
  if (!TryEncodeTime(h, mi, s, ms, time)) return false;
  // The same sign rule as in EncodeDateTime.
  result = date >= 0 ? date + time : date - time;
  return true;
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs) {
  TDateTime r;
  if (!TryStrToDateTime(text, r, fs)) throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return r;
}

}  // namespace orb
