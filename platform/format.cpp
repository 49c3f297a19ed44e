/*
 * Turns numbers into text and back, and builds text from printf-like patterns. A double bound for
 * text goes through FloatToStrF, which has ToDecimal round it to a digit string and then lays
 * those digits out with FixedText or ScientificText. Format walks its pattern, hands
 * floating-point values to that same path and pads the result. In the other direction the TryStrTo
 * functions do the parsing, and the throwing and default-value variants wrap them. The one piece
 * of changeable shared state is the object behind UserFormatSettings, which Format reads when it
 * is called without settings.
 */
#include "platform/format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/cp1251.h"
#include "platform/exception.h"

namespace orb {
namespace {

// Decimal digits of |value| rounded half away from zero (on the exact decimal
// expansion, as the original platform rounds its digit strings) to `sig`
// significant digits or to `decimals` digits after the point, whichever keeps
// fewer. exp10 is the position of the decimal point: value = 0.d1d2… × 10^exp10.
struct Decimal {
  std::string digits;  // no leading zeros; empty for zero
  // Can be zero or negative: 0.05 is held as digits "5" with exp10 -1.
  int exp10 = 0;
  // Also set for a negative value that rounded to zero; FixedText and ScientificText drop the sign
  // when digits is empty.
  bool negative = false;
};

// Takes finite values only, because the digits are read out of to_chars output, which spells
// infinities and NaN as words. FloatToStrF filters those first and limits sig to 1..18, well
// inside the 40 digits held here.
Decimal ToDecimal(double value, int sig, int decimals /* -1: none */) {
  Decimal d;
  d.negative = std::signbit(value);
  double a = std::fabs(value);
  if (a == 0.0) return d;
  char buf[64];
  // 40 significant digits of the exact binary value are enough to decide every
  // rounding (correctly rounded, as printf's "%.39e" gives them).
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 39);
  (void)ec;  // 64 characters hold every double's 40 digits and exponent
  std::string all;
  all.reserve(40);
  int e = 0;
  {
    const char* p = buf;
    for (; p != end && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') all += *p;
    // from_chars reads a '-' but not a '+', so the plus that to_chars writes before a positive
    // exponent has to be skipped.
    if (p != end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
  }
  int exp10 = e + 1;  // digits before the point
  int keep = sig;
  // Digits before the point plus the wanted decimals: 12.345 with 2 decimals has exp10 2, so 4
  // digits are kept, and the fifth, a 5, rounds it to 12.35.
  if (decimals >= 0) keep = std::min(keep, exp10 + decimals);
  // A negative count means the first digit lies beyond the place that decides the rounding, so the
  // result is zero: 0.001 with 1 decimal has exp10 -2 and gives -1. A count of exactly 0 goes on,
  // since 0.07 still rounds up to 0.1.
  if (keep < 0) {
    d.digits.clear();
    d.exp10 = 0;
    return d;
  }
  std::string kept = all.substr(0, static_cast<std::size_t>(keep));
  bool roundUp = static_cast<std::size_t>(keep) < all.size() && all[static_cast<std::size_t>(keep)] >= '5';
  if (roundUp) {
    // Carries the round-up leftwards through the nines until a digit can take it.
    int i = keep - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
      kept[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    // The carry ran past the first digit. 9.99 with 1 decimal keeps "99", which turns into "00"
    // and then "100"; exp10 goes from 1 to 2 and the extra last digit is dropped, leaving 10. With
    // no digits kept, the inserted 1 is the whole result and must stay.
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      ++exp10;
      if (static_cast<int>(kept.size()) > std::max(keep, 1)) kept.pop_back();
    } else {
      kept[static_cast<std::size_t>(i)]++;
    }
    if (keep == 0) kept = "1";
  }
  while (!kept.empty() && kept.back() == '0') kept.pop_back();
  // Reached when no digit was kept and the first one was below 5, as for 0.02 with 1 decimal.
  if (kept.empty()) return Decimal{"", 0, d.negative};
  d.digits = kept;
  d.exp10 = exp10;
  return d;
}

// Expects bare digits without a sign, which FixedText adds in front afterwards. A separator of 0
// switches grouping off.
std::string GroupThousands(const std::string& intPart, char sep) {
  if (sep == 0) return intPart;
  std::string r;
  int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    r += intPart[static_cast<std::size_t>(i)];
    // Digits still to come: in "1234567" six are left after the 1 and three after the 4, so
    // separators go there, and none follows the last digit.
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) r += sep;
  }
  return r;
}

// Lays the digits out around the point. The value must already be rounded to this number of
// decimals, as nothing is rounded here.
std::string FixedText(const Decimal& d, int decimals, char decSep, char thouSep) {
  std::string intPart, frac;
  if (d.digits.empty()) {
    intPart = "0";
  } else if (d.exp10 <= 0) {
    intPart = "0";
    // Puts back the zeros between the point and the first digit: digits "5" with exp10 -1 become
    // "05", that is 0.05.
    frac = std::string(static_cast<std::size_t>(-d.exp10), '0') + d.digits;
  } else {
    if (static_cast<int>(d.digits.size()) <= d.exp10) {
      // ToDecimal strips trailing zeros, so whole numbers need them again: 500 arrives as "5" with
      // exp10 3.
      intPart = d.digits + std::string(static_cast<std::size_t>(d.exp10 - static_cast<int>(d.digits.size())), '0');
    } else {
      intPart = d.digits.substr(0, static_cast<std::size_t>(d.exp10));
      frac = d.digits.substr(static_cast<std::size_t>(d.exp10));
    }
  }
  if (static_cast<int>(frac.size()) < decimals) frac += std::string(static_cast<std::size_t>(decimals) - frac.size(), '0');
  if (static_cast<int>(frac.size()) > decimals) frac.resize(static_cast<std::size_t>(decimals));
  // A value that rounded to zero gets no minus: -0.001 with 2 decimals reads 0.00.
  std::string r = (d.negative && !d.digits.empty()) ? "-" : "";
  r += GroupThousands(intPart, thouSep);
  if (decimals > 0) {
    r += decSep;
    r += frac;
  }
  return r;
}

// minDigits is a lower bound filled with zeros: 3 with a minimum of 3 and the plus sign gives
// "E+003", while 0 adds no padding.
std::string ExponentText(int e, int minDigits, bool plusSign) {
  std::string r = "E";
  if (e < 0)
    r += '-';
  else if (plusSign)
    r += '+';
  std::string n = std::to_string(std::abs(e));
  if (static_cast<int>(n.size()) < minDigits) n.insert(0, static_cast<std::size_t>(minDigits) - n.size(), '0');
  return r + n;
}

std::string ScientificText(const Decimal& d, int precision, bool padDigits, int expDigits, bool plusSign, char decSep) {
  std::string digits = d.digits.empty() ? "0" : d.digits;
  // Restores the zeros stripped by ToDecimal so that precision counts the digits shown; the
  // general format leaves them off.
  if (padDigits && static_cast<int>(digits.size()) < precision) digits += std::string(static_cast<std::size_t>(precision) - digits.size(), '0');
  std::string r = (d.negative && !d.digits.empty()) ? "-" : "";
  r += digits[0];
  if (digits.size() > 1) {
    r += decSep;
    r += digits.substr(1);
  }
  // Decimal places its point before the first digit and this notation after it, hence one less.
  int e = d.digits.empty() ? 0 : d.exp10 - 1;
  return r + ExponentText(e, expDigits, plusSign);
}

std::string SpecialText(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

std::size_t CharCount(const std::string& s) { return Utf8Length(s); }

// Marked noreturn so that branches and lambdas that must yield a value can end in this call.
[[noreturn]] void FormatError(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Fills up to width counted by CharCount rather than in bytes. Text that is already wide enough is
// never cut, and the -1 that Format passes for an absent width adds nothing.
std::string Pad(std::string s, int width, bool left) {
  int n = static_cast<int>(CharCount(s));
  if (width > n) {
    std::string pad(static_cast<std::size_t>(width - n), ' ');
    s = left ? s + pad : pad + s;
  }
  return s;
}

}  // namespace

const TFormatSettings& PointFormatSettings() {
  static const TFormatSettings fs{};
  return fs;
}

const TFormatSettings& CommaFormatSettings() {
  static const TFormatSettings fs = [] {
    TFormatSettings f;
    f.DecimalSeparator = ',';
    return f;
  }();
  return fs;
}

// Hands out a reference to one shared object without a lock, so change it only while no other
// thread is formatting or parsing with it.
TFormatSettings& UserFormatSettings() {
  static TFormatSettings fs{};
  return fs;
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return SpecialText(value);
  precision = std::clamp(precision, 1, 18);
  switch (format) {
    case TFloatFormat::ffGeneral: {
      Decimal d = ToDecimal(value, precision, -1);
      if (d.digits.empty()) return "0";
      int e = d.exp10 - 1;
      // Plain notation covers exponents from -5 up to precision - 1. With precision 15, 0.00001
      // stays as it is, while 0.000001 becomes 1E-6 and 10^15 becomes 1E15 when digits is 0.
      if (e >= precision || e < -5) return ScientificText(d, precision, false, std::clamp(digits, 0, 4), false, fs.DecimalSeparator);
      // Just as many decimals as there are significant digits after the point, so no padding zeros
      // appear.
      int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exp10);
      return FixedText(d, decimals, fs.DecimalSeparator, 0);
    }
    case TFloatFormat::ffExponent: {
      Decimal d = ToDecimal(value, precision, -1);
      return ScientificText(d, precision, true, std::clamp(digits, 0, 4), true, fs.DecimalSeparator);
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      digits = std::clamp(digits, 0, 18);
      // Rounded by precision alone to find the size of the integer part. Testing the rounded value
      // matters: 99999999.6 with precision 8 rounds up to nine integer digits and is therefore
      // written as 1E8.
      Decimal probe = ToDecimal(value, precision, -1);
      if (!probe.digits.empty() && probe.exp10 > precision) {
        return ScientificText(probe, precision, false, 0, false, fs.DecimalSeparator);
      }
      Decimal d = ToDecimal(value, precision, digits);
      char thou = format == TFloatFormat::ffFixed ? 0 : fs.ThousandSeparator;
      return FixedText(d, digits, fs.DecimalSeparator, thou);
    }
  }
  return {};
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

// Rewrites the text with '.' as separator and has from_chars convert it. Blanks and control
// characters at both ends are ignored; anything else left over, such as a thousands separator or a
// second decimal separator, fails. On failure value keeps its old content.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  const std::string_view t = text.substr(first, last - first);
  if (t.empty()) return false;
  // The number in the form from_chars reads; never longer than the text.
  char small[64];
  std::string large;
  char* norm = small;
  if (t.size() > sizeof small) {
    large.resize(t.size());
    norm = large.data();
  }
  std::size_t n = 0;
  std::size_t i = 0;
  if (t[i] == '+' || t[i] == '-') norm[n++] = t[i++];
  bool digitsSeen = false, sepSeen = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      norm[n++] = c;
      digitsSeen = true;
    } else if (c == fs.DecimalSeparator && !sepSeen) {
      norm[n++] = '.';
      sepSeen = true;
    } else {
      break;
    }
  }
  // Refuses a lone sign or separator, and words such as "inf" or "nan", which from_chars itself
  // would accept.
  if (!digitsSeen) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm[n++] = 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm[n++] = t[i++];
    bool expDigits = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      norm[n++] = t[i];
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (i != t.size()) return false;
  const char* b = norm;
  // from_chars takes a leading minus but no leading plus.
  if (*b == '+') ++b;
  double v = 0;
  auto [p, ec] = std::from_chars(b, norm + n, v);
  // Also fails when the number is out of range for a double, as with 1E999.
  if (ec != std::errc() || p != norm + n) return false;
  value = v;
  return true;
}

double StrToFloat(std::string_view text, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(text, v, fs)) throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view text, double def, const TFormatSettings& fs) {
  double v;
  return TryStrToFloat(text, v, fs) ? v : def;
}

// The fixed precision of 8 limits significant digits however many decimals are asked for:
// 123.456789 with 6 decimals gives 123.456790, and a value with more than eight integer digits
// comes out in scientific notation.
std::string FloatToStrPoint(double value, int digits) {
  return FloatToStrF(value, TFloatFormat::ffFixed, 8, digits, PointFormatSettings());
}
double StrToFloatPoint(std::string_view text) { return StrToFloat(text, PointFormatSettings()); }
bool TryStrToFloatPoint(std::string_view text, double& value) { return TryStrToFloat(text, value, PointFormatSettings()); }
double StrToFloatDefPoint(std::string_view text, double def) { return StrToFloatDef(text, def, PointFormatSettings()); }

// Accepts leading blanks, a sign, and then decimal digits or hex after "$" or "0x". Trailing
// blanks make it fail, unlike in TryStrToFloat. On failure value is left alone.
bool TryStrToInt64(std::string_view text, long long& value) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  unsigned long long u = 0;
  // Read as unsigned so that hex can use 64 bits and the magnitude of the lowest integer fits. The
  // unsigned form takes no minus, so a second sign as in "+-5" is refused.
  auto [p, ec] = std::from_chars(text.data() + i, text.data() + text.size(), u, base);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  if (base == 10) {
    if (neg) {
      // The negative side reaches one further than the positive: -9223372036854775808 is accepted,
      // the same number without the minus is not.
      if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1) return false;
      value = static_cast<long long>(0ULL - u);
    } else {
      if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return false;
      value = static_cast<long long>(u);
    }
  } else {
    long long v = static_cast<long long>(u);  // hex may fill all 64 bits
    value = neg ? -v : v;
  }
  return true;
}

bool TryStrToInt(std::string_view text, int& value) {
  long long v;
  if (!TryStrToInt64(text, v)) return false;
  // Hex texts of eight digits fill the 32 bits, as the platform reads them.
  std::string_view t = text;
  // Searching the whole text is enough, because a text that parsed can hold these marks only as
  // its prefix.
  bool hex = t.find('$') != std::string_view::npos || t.find("0x") != std::string_view::npos ||
             t.find("0X") != std::string_view::npos;
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
    // Reinterprets the 32 bits, so "$FFFFFFFF" gives -1, whereas decimal 4294967295 fails the
    // range check below.
    value = static_cast<int>(static_cast<unsigned>(v));
    return true;
  }
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view text) {
  int v;
  if (!TryStrToInt(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}
int StrToIntDef(std::string_view text, int def) {
  int v;
  return TryStrToInt(text, v) ? v : def;
}
long long StrToInt64(std::string_view text) {
  long long v;
  if (!TryStrToInt64(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}
long long StrToInt64Def(std::string_view text, long long def) {
  long long v;
  return TryStrToInt64(text, v) ? v : def;
}

std::string IntToStr(long long value) { return std::to_string(value); }

// digits is a minimum: 255 with 4 gives "00FF", and longer values are not shortened.
std::string IntToHex(unsigned long long value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", value);
  std::string s = buf;
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return s;
}

namespace {

// A whole value that a 64-bit integer holds; NaN, infinities and values at or
// beyond 2^63 are refused instead of cast (the cast of those is undefined).
long long ToInt64(double whole) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // Written as a negated range test because every comparison with NaN is false, which makes NaN
  // throw too. The lower limit itself fits and is let through.
  if (!(whole >= -kLimit && whole < kLimit)) throw ERangeError("Invalid floating point operation");
  return static_cast<long long>(whole);
}

}  // namespace

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Raises ERangeError when the result
// does not fit.
long long RoundHalfEven(double value) {
  // The default floating-point environment rounds to nearest, ties to even.
  return ToInt64(std::nearbyint(value));
}

// Cuts toward zero, so -2.7 gives -2. Raises ERangeError when the result does not fit.
long long Trunc(double value) { return ToInt64(std::trunc(value)); }

// Keeps the sign of value: -2.75 gives -0.75. No integer cast is involved, so large values do not
// raise.
double Frac(double value) { return value - std::trunc(value); }

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// Drops control characters as well as spaces. The cast to unsigned char keeps bytes from 128 up,
// such as those of Cyrillic letters in UTF-8, from counting as negative and being trimmed.
std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpperChar(c);
  return r;
}

bool AsciiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpperChar(a[i]) != AsciiUpperChar(b[i])) return false;
  return true;
}

// Changes A to Z only; bytes of other letters pass through unchanged.
std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty pattern is found at every position without moving i forward, so the loop below would
  // never end.
  if (from.empty()) return std::string(s);
  std::string r;
  std::size_t i = 0;
  while (true) {
    std::size_t p = s.find(from, i);
    if (p == std::string_view::npos) break;
    r.append(s.substr(i, p - i));
    r.append(to);
    // Continues behind the match, so inserted text is not searched again: replacing "a" by "aa"
    // ends, and "aaa" holds just one match of "aa".
    i = p + from.size();
  }
  r.append(s.substr(i));
  return r;
}

// Copies plain text and replaces each specifier by its formatted argument. Raises EConvertError
// for an unknown type, an argument that is absent or of the wrong kind, or a pattern that ends
// inside a specifier. Surplus arguments are ignored.
std::string Format(const TFormatSettings& fs, std::string_view fmt, std::initializer_list<FormatArg> args) {
  std::string out;
  const FormatArg* argv = args.begin();
  int argc = static_cast<int>(args.size());
  int next = 0;
  std::size_t i = 0;
  auto takeArg = [&](int index) -> const FormatArg& {
    if (index < 0 || index >= argc) FormatError(fmt);
    return argv[index];
  };
  auto takeInt = [&](int index) -> long long {
    const auto& v = takeArg(index).Value();
    if (auto p = std::get_if<long long>(&v)) return *p;
    if (auto p = std::get_if<unsigned long long>(&v)) return static_cast<long long>(*p);
    FormatError(fmt);
  };
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index:][-][width][.prec]type
    std::size_t start = i;
    auto readNum = [&]() -> int {
      if (i < fmt.size() && fmt[i] == '*') {
        ++i;
        // A star takes its number from the arguments ahead of the value itself: "%*d" with 5 and
        // 42 pads 42 to five characters.
        return static_cast<int>(takeInt(next++));
      }
      int n = -1;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        n = (n < 0 ? 0 : n * 10) + (fmt[i] - '0');
        ++i;
      }
      return n;
    };
    {
      // An argument index: digits followed by ':'.
      std::size_t j = i;
      int index = 0;
      while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') index = index * 10 + (fmt[j++] - '0');
      if (j < fmt.size() && fmt[j] == ':') {
        // An index also moves the running position, so "%1:s %s" prints arguments 1 and 2, counted
        // from zero.
        next = index;
        i = j + 1;
      } else {
        // No colon followed, so these digits are the width and are read again by readNum.
        i = start;
      }
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = readNum();
    int prec = -1;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      prec = readNum();
      // A point without digits means precision 0, which differs from no point at all, where prec
      // stays -1 and the type picks its default.
      if (prec < 0) prec = 0;
    }
    if (i >= fmt.size()) FormatError(fmt);
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
    ++i;
    std::string piece;
    switch (type) {
      case 'd':
      case 'u': {
        const auto& v = takeArg(next++).Value();
        std::string digits;
        bool neg = false;
        if (auto p = std::get_if<long long>(&v)) {
          long long x = *p;
          // Negative values are shown as their low 32 bits, so -1 prints as 4294967295.
          if (type == 'u' && x < 0) x = static_cast<long long>(static_cast<unsigned>(static_cast<int>(x)));
          neg = x < 0;
          // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
          // magnitude has no signed counterpart.
          digits = std::to_string(neg ? 0ULL - static_cast<unsigned long long>(x) : static_cast<unsigned long long>(x));
        } else if (auto q = std::get_if<unsigned long long>(&v)) {
          digits = std::to_string(*q);
        } else {
          FormatError(fmt);
        }
        // Precision is a minimum number of digits, zeros going between sign and number: "%.3d" of
        // -7 gives -007.
        if (prec > static_cast<int>(digits.size())) digits.insert(0, static_cast<std::size_t>(prec) - digits.size(), '0');
        piece = (neg ? "-" : "") + digits;
        break;
      }
      case 'x': {
        const auto& v = takeArg(next++).Value();
        unsigned long long u;
        if (auto p = std::get_if<long long>(&v)) {
          // A negative value within the int range prints as 32 bits, so -1 gives FFFFFFFF; one
          // below that range prints as 64 bits.
          u = *p >= std::numeric_limits<int>::min() && *p <= std::numeric_limits<unsigned>::max() && *p < 0
                  ? static_cast<unsigned>(static_cast<int>(*p))
                  : static_cast<unsigned long long>(*p);
        } else if (auto q = std::get_if<unsigned long long>(&v)) {
          u = *q;
        } else {
          FormatError(fmt);
        }
        piece = IntToHex(u, prec < 0 ? 0 : prec);
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        const auto& v = takeArg(next++).Value();
        double x;
        if (auto p = std::get_if<double>(&v))
          x = *p;
        else if (auto q = std::get_if<long long>(&v))
          x = static_cast<double>(*q);
        else if (auto r = std::get_if<unsigned long long>(&v))
          x = static_cast<double>(*r);
        else
          FormatError(fmt);
        switch (type) {
          case 'e':
            // Here precision counts all significant digits, not decimals: "%.3e" of 1234 gives
            // 1.23E+003 with a point as separator.
            piece = FloatToStrF(x, TFloatFormat::ffExponent, prec < 0 ? 15 : prec, 3, fs);
            break;
          case 'f':
            piece = FloatToStrF(x, TFloatFormat::ffFixed, 18, prec < 0 ? 2 : prec, fs);
            break;
          case 'g':
            piece = FloatToStrF(x, TFloatFormat::ffGeneral, prec < 0 ? 15 : prec, 3, fs);
            break;
          default:
            // Serves both n and m, so m yields a grouped number without a currency sign.
            piece = FloatToStrF(x, TFloatFormat::ffNumber, 18, prec < 0 ? 2 : prec, fs);
            break;
        }
        break;
      }
      case 's': {
        const auto& v = takeArg(next++).Value();
        auto p = std::get_if<std::string>(&v);
        // Numbers are not converted to text for this type; they raise the error.
        if (!p) FormatError(fmt);
        piece = prec >= 0 ? Utf8Left(*p, static_cast<std::size_t>(prec)) : *p;
        break;
      }
      default:
        FormatError(fmt);
    }
    out += Pad(std::move(piece), width, left);
  }
  return out;
}

// The separators follow UserFormatSettings at the moment of the call. Text to be read back by the
// Point parsers belongs in FormatPoint, which uses the same fixed settings as they do.
std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args) {
  return Format(UserFormatSettings(), fmt, args);
}

std::string FormatPoint(std::string_view fmt, std::initializer_list<FormatArg> args) {
  return Format(PointFormatSettings(), fmt, args);
}

}  // namespace orb
