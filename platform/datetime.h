// Date-time values as the original platform holds them: days since
// 1899-12-30 as a double, the fraction being the time of day, in local time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format.h"

namespace orb {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;
// Days between 1899-12-30 and 1970-01-01.
constexpr double UnixDateDelta = 25569.0;

// Local date and time now.
TDateTime Now();
TDateTime Date();

TDateTime EncodeDate(int year, int month, int day);                   // raises EConvertError on a bad date
TDateTime EncodeTime(int hour, int min, int sec, int msec);           // raises EConvertError on a bad time
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday … 7 = Saturday

// Local wall-clock conversions (the value is local time, the Unix time is UTC).
TDateTime UnixToDateTimeLocal(std::int64_t unixSeconds, int msec = 0);
std::int64_t DateTimeToUnixLocal(TDateTime dt);
TDateTime FromSystemClock(std::chrono::system_clock::time_point tp);

// The platform's FormatDateTime patterns: yyyy yy m mm mmm mmmm d dd ddd dddd
// h hh n nn s ss z zzz am/pm, "/" (date separator), ":" (time separator),
// "c" (short date + long time), quoted literal texts ('…' or "…"); an "m"
// right after an "h" is minutes.
std::string FormatDateTime(std::string_view pattern, TDateTime dt, const TFormatSettings& fs = PointFormatSettings());

// Short date "dd.mm.yyyy", time "hh:nn:ss" and both, with the given settings.
std::string DateToStr(TDateTime dt, const TFormatSettings& fs = PointFormatSettings());
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs = PointFormatSettings());
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs = PointFormatSettings());

// Reads "dd.mm.yyyy[ hh:nn[:ss[.zzz]]]" (day-month-year with the settings'
// separators) or ISO "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]".
bool TryStrToDateTime(std::string_view text, TDateTime& result, const TFormatSettings& fs = PointFormatSettings());
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs = PointFormatSettings());

}  // namespace orb
