// Number and text formatting with the original platform's semantics, always
// with an explicit decimal separator: '.' for files and SQL literals
// (PointFormatSettings), ',' for the fixed screen and document texts
// (CommaFormatSettings), the user's separator on screen (UserFormatSettings).
// The process locale is never used.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace orb {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ' ';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd.mm.yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
};

// '.' as decimal separator; never changes.
const TFormatSettings& PointFormatSettings();
// ',' as decimal separator, the rest as PointFormatSettings; never changes
// (the programs' fixed screen and document numbers).
const TFormatSettings& CommaFormatSettings();
// The user's settings for screen texts. Set once by a program at start (from
// its own settings or the desktop locale), on the main thread; '.' until then.
TFormatSettings& UserFormatSettings();

// One argument of Format: integer, floating point or text.
class FormatArg {
 public:
  // An integer (an enumerator through int) is held as long long, an unsigned
  // one of 64 bits as unsigned long long; a char is a text.
  FormatArg(int v) : v_(static_cast<long long>(v)) {}
  template <std::integral T>
    requires(!std::same_as<T, char>)
  FormatArg(T v) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == sizeof(unsigned long long))
      v_ = static_cast<unsigned long long>(v);
    else
      v_ = static_cast<long long>(v);
  }
  FormatArg(double v) : v_(v) {}
  FormatArg(float v) : v_(static_cast<double>(v)) {}
  FormatArg(long double v) : v_(static_cast<double>(v)) {}
  FormatArg(const char* v) : v_(std::string(v)) {}
  FormatArg(std::string_view v) : v_(std::string(v)) {}
  FormatArg(const std::string& v) : v_(v) {}
  FormatArg(char v) : v_(std::string(1, v)) {}
  const std::variant<long long, unsigned long long, double, std::string>& Value() const { return v_; }

 private:
  std::variant<long long, unsigned long long, double, std::string> v_;
};

// The platform's Format: "%[index:][-][width][.precision]type" with the types
// d (decimal), u (unsigned), x (hex, upper case), e (scientific), f (fixed),
// g (general), n (fixed with thousands), m (currency, as n), s (text); type
// letters in either case; "%%" is a percent sign; '*' takes width or precision
// from the arguments. Precision of d/x pads with zeros; of s cuts the text
// (counted in characters); width counts characters. A missing argument or an
// argument of the wrong kind raises EConvertError.
std::string Format(const TFormatSettings& fs, std::string_view fmt, std::initializer_list<FormatArg> args);
// With the user's settings.
std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args);
// With '.' as decimal separator (files, SQL texts).
std::string FormatPoint(std::string_view fmt, std::initializer_list<FormatArg> args);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The platform's FloatToStrF. Precision is the number of significant digits
// (at most 18, at least 1 here); Digits the decimals of ffFixed/ffNumber or the
// minimum exponent digits of ffExponent/ffGeneral. ffFixed switches to
// scientific notation when the integer part has more digits than Precision.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);
// General format with 15 significant digits ("0,333333333333333",
// "5,18518518518519E-6").
std::string FloatToStr(double value, const TFormatSettings& fs);
// Parses a float with the given separator; leading/trailing blanks allowed,
// an exponent allowed. Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs);
double StrToFloatDef(std::string_view text, double def, const TFormatSettings& fs);

// Point-decimal helpers: fixed notation, precision 8, Digits decimals, '.'.
std::string FloatToStrPoint(double value, int digits);
double StrToFloatPoint(std::string_view text);
bool TryStrToFloatPoint(std::string_view text, double& value);
double StrToFloatDefPoint(std::string_view text, double def);

// Integers as the platform reads them: leading blanks, optional sign, decimal digits or a '$'
// / "0x" hex prefix; nothing may follow the digits.
// StrToInt raises EConvertError "'<text>' is not a valid integer value";
// a value outside 32 bits is not valid.
int StrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int def);
bool TryStrToInt(std::string_view text, int& value);
long long StrToInt64(std::string_view text);
long long StrToInt64Def(std::string_view text, long long def);
bool TryStrToInt64(std::string_view text, long long& value);
std::string IntToStr(long long value);
std::string IntToHex(unsigned long long value, int digits);

// Rounding as the original platform does it: halves to even. Both roundings
// raise ERangeError for NaN, infinities and values a 64-bit integer cannot hold.
long long RoundHalfEven(double value);
// Towards zero.
long long Trunc(double value);
// value - Trunc(value).
double Frac(double value);

// Blanks are every character with a code of 32 or below.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII-only case conversion (as the platform's UpperCase/LowerCase).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// An ASCII letter as its capital, any other byte as it is.
constexpr char AsciiUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
// Whether a and b are equal but for the case of ASCII letters (as
// UpperCase(a) == UpperCase(b), without the copies).
bool AsciiSameText(std::string_view a, std::string_view b);

// Replaces every occurrence of `from` by `to`.
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);

}  // namespace orb
