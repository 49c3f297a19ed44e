/*
 * Converts track positions and geographic coordinates between numbers and display text, and writes
 * integers as Roman numerals. An ordinate is a float whose whole part is the kilometre number
 * minus one and whose fraction is the share of that kilometre covered, so metres have a meaning
 * only together with a kilometre length. Parsing decodes UTF-8 into characters, pulls the digit
 * runs out and builds the ordinate; formatting splits the ordinate and strips the padding. The
 * text-to-text conversions go through kilometre and metres alone and need no length.
 */
#include "model/geo_operations.h"

#include <climits>
#include <cmath>

#include "platform/cp1251.h"
#include "platform/exception.h"

namespace orb {
namespace {

const char* const kBadOrdinate = "некорректное значение ординаты";
const char* const kOrdinateBeyondKM = "ордината не соответствует заданной длине километра";
const char* const kBadLatitude = "Некорректное значение широты!";
const char* const kBadLongitude = "Некорректное значение долготы!";

// Every character with a code of 32 or below removed.
std::string RemoveBlanks(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  // The cast keeps the bytes of Cyrillic letters, which are 128 or above in UTF-8; as a signed
  // char they would be negative and be dropped as blanks.
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') r += c;
  return r;
}

void CheckKMLength(double KMLength) {
  if (KMLength < kMinKMLength || KMLength > kMaxKMLength) {
    throw Exception(Format(PointFormatSettings(), "длина километра %D выходит за границы допустимого диапазона (%D - %D)",
                           {Trunc(KMLength), kMinKMLength, kMaxKMLength}));
  }
}

// Kilometre number and metres into it of an ordinate with a known length.
// Metres that round up to the whole kilometre name the start of the next one,
// so no text ever shows a metre that the kilometre does not have.
void SplitOrdinate(double KMLength, float Ordinate, long long& km, long long& metres) {
  double x = static_cast<double>(Ordinate);
  // With a length of 1000, 12.345 gives kilometre 13 and 345 metres; 12.9996 rounds to 1000 metres
  // and becomes kilometre 14, metre 0.
  km = Trunc(x) + 1;
  metres = RoundHalfEven(KMLength * Frac(x));
  // The test for a positive length keeps a zero length, where metres are 0 too, from moving on to
  // the next kilometre.
  if (KMLength > 0 && static_cast<double>(metres) >= KMLength) {
    ++km;
    metres = 0;
  }
}

std::string KMPKText(long long km, long long metres) {
  // Pickets are 100 m long and counted from 1: 345 metres are picket 4 plus 45, giving
  // "13км,4пк+45м" once the width padding is removed.
  return RemoveBlanks(Format(PointFormatSettings(), "%4Dкм,%2Dпк+%2Dм", {km, metres / 100 + 1, metres % 100}));
}

std::string KMMText(long long km, long long metres) {
  return RemoveBlanks(Format(PointFormatSettings(), "%4Dкм+%2Dм", {km, metres}));
}

// A run of decimal digits in a text of characters.
struct NumberRun {
  bool found = false;
  std::size_t first = 0;  // character positions, 0-based
  std::size_t last = 0;
  long long value = 0;
};

// Callers count positions and remaining characters, which bytes would falsify, since a Cyrillic
// letter takes two of them.
std::u32string Decode(std::string_view utf8) {
  std::u32string r;
  std::size_t pos = 0;
  while (pos < utf8.size()) r += Utf8Next(utf8, pos);
  return r;
}

// The first run of digits at or after `from`. A run that reaches the end of
// the text counts as a number too ("12км+345" holds 345 metres). A number
// beyond 32 bits is not a valid ordinate part.
NumberRun ExtractNumber(const std::u32string& s, std::size_t from) {
  NumberRun r;
  std::size_t i = from;
  while (i < s.size() && !(s[i] >= U'0' && s[i] <= U'9')) ++i;
  if (i >= s.size()) return r;
  r.found = true;
  r.first = i;
  while (i < s.size() && s[i] >= U'0' && s[i] <= U'9') {
    r.value = r.value * 10 + static_cast<long long>(s[i] - U'0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the run is.
    if (r.value > INT_MAX) throw Exception(kBadOrdinate);
    ++i;
  }
  r.last = i - 1;
  return r;
}

// Kilometre, picket and metres of a kilometre-picket-metres text (or of a
// kilometre-metres text: a number followed by at most one character is the
// metres).
void ReadKMPKM(const std::u32string& s, long long& km, long long& picket, long long& metres) {
  NumberRun n1 = ExtractNumber(s, 0);
  // The text must begin with the kilometre digits, so a leading sign or letter is refused, as is
  // kilometre 0.
  if (!n1.found || n1.first != 0 || n1.value <= 0) throw Exception(kBadOrdinate);
  km = n1.value;
  picket = 1;
  metres = 0;
  NumberRun n2 = ExtractNumber(s, n1.last + 1);
  if (!n2.found) return;
  // What follows the second number decides its role. In "13км,4пк+45м" six characters follow the
  // 4, so it is the picket; in "13км+345м" one follows, so 345 is metres and the picket stays 1.
  if (s.size() - (n2.last + 1) >= 2) {
    // Picket 0 counts as 1, which keeps the callers' (picket - 1) * 100 from going negative.
    picket = n2.value == 0 ? 1 : n2.value;
    NumberRun n3 = ExtractNumber(s, n2.last + 1);
    if (n3.found) metres = n3.value;
  } else {
    metres = n2.value;
  }
}

void ReadKMM(const std::u32string& s, long long& km, long long& metres) {
  NumberRun n1 = ExtractNumber(s, 0);
  if (!n1.found || n1.first != 0 || n1.value <= 0) throw Exception(kBadOrdinate);
  km = n1.value;
  // The second number is metres whatever follows it; later digits are ignored.
  NumberRun n2 = ExtractNumber(s, n1.last + 1);
  metres = n2.found ? n2.value : 0;
}

float MakeOrdinate(long long km, long long metres, double KMLength) {
  double length = KMLength;
  if (KMLength < kUnknownKMLengthLimit) {
    // With the length unknown, 1000 m is assumed, or for longer kilometres the metres rounded up
    // to a ten: 1234 metres are taken as a share of 1240.
    length = metres < 1000 ? 1000.0 : std::ceil(static_cast<double>(metres) / 10.0) * 10.0;
  } else if (static_cast<double>(metres) > KMLength) {
    throw Exception(kOrdinateBeyondKM);
  }
  if (length == 0) return static_cast<float>(km - 1);
  return static_cast<float>(static_cast<double>(km - 1) + static_cast<double>(metres) / length);
}

std::string CoordinateToString(double value, char positive, char negative, char decimalSeparator) {
  // Zero takes the positive letter; the sign lives only in the letter, the figures come from the
  // absolute value.
  std::string letter(1, value >= 0 ? positive : negative);
  double v = std::fabs(value);
  long long degrees = Trunc(v);
  long long minutes = Trunc((v - static_cast<double>(degrees)) * 60);
  double seconds = (v - static_cast<double>(degrees) - static_cast<double>(minutes) / 60) * 3600;
  TFormatSettings fs;
  fs.DecimalSeparator = decimalSeparator;
  // The widths pad with blanks to the fixed positions that StringToCoordinate reads: 55.7558 as a
  // latitude becomes N55°45’20.88”, 13 characters.
  return Format(fs, "%S%2D°%2D’%5.2F”", {letter, degrees, minutes, seconds});
}

std::string Utf8Of(const std::u32string& s, std::size_t first, std::size_t count) {
  std::string r;
  for (std::size_t i = first; i < first + count && i < s.size(); ++i) Utf8Append(r, s[i]);
  return r;
}

// Fixed positions: letter, degrees (degreeDigits characters), one separator,
// two minute characters, one separator, five second characters, the closing
// sign. Separators are not examined.
double StringToCoordinate(std::string_view text, char decimalSeparator, char positive, char negative,
                          bool threeDigitDegrees, const char* message) {
  std::u32string s = Decode(text);
  std::size_t degreeDigits = 2;
  // A wrong length yields 0 without an exception, while bad content of the right length throws.
  // The text is not trimmed first, so outer blanks count.
  if (s.size() != 13) {
    if (!(threeDigitDegrees && s.size() == 14)) return 0;
    degreeDigits = 3;
  }
  char32_t letter = s[0];
  if (letter >= U'a' && letter <= U'z') letter = letter - U'a' + U'A';
  double sign;
  if (letter == static_cast<char32_t>(positive))
    sign = 1;
  else if (letter == static_cast<char32_t>(negative))
    sign = -1;
  else
    throw Exception(message);
  int degrees = 0, minutes = 0;
  // Trim drops the padding blanks of one-digit values, here and in the minutes and seconds.
  if (!TryStrToInt(Trim(Utf8Of(s, 1, degreeDigits)), degrees)) throw Exception(message);
  if (!TryStrToInt(Trim(Utf8Of(s, degreeDigits + 2, 2)), minutes)) throw Exception(message);
  TFormatSettings fs;
  fs.DecimalSeparator = decimalSeparator;
  double seconds = 0;
  if (!TryStrToFloat(Trim(Utf8Of(s, degreeDigits + 5, 5)), seconds, fs)) throw Exception(message);
  return sign * (degrees + minutes / 60.0 + seconds / 3600.0);
}

}  // namespace

std::string OrdinateToKMPKMStr(double KMLength, float Ordinate) {
  CheckKMLength(KMLength);
  // Too short a kilometre to divide into pickets gives an empty text.
  if (KMLength < 0.0005) return {};
  long long km, metres;
  SplitOrdinate(KMLength, Ordinate, km, metres);
  return KMPKText(km, metres);
}

std::string OrdinateToKMMStr(double KMLength, float Ordinate) {
  CheckKMLength(KMLength);
  long long km, metres;
  SplitOrdinate(KMLength, Ordinate, km, metres);
  return KMMText(km, metres);
}

float StrToOrdinate(std::string_view Text, double KMLength) {
  std::u32string s = Decode(Trim(Text));
  // Lengths below the limit mean "unknown" and skip the range check; MakeOrdinate then assumes
  // one.
  if (KMLength >= kUnknownKMLengthLimit) CheckKMLength(KMLength);
  long long km, picket, metres;
  ReadKMPKM(s, km, picket, metres);
  // "13км,4пк+45м" with length 1000 gives (4 - 1) * 100 + 45 = 345 metres, hence 12.345.
  return MakeOrdinate(km, (picket - 1) * 100 + metres, KMLength);
}

float KMMStrToOrdinate(std::string_view Text, double KMLength) {
  std::u32string s = Decode(Trim(Text));
  if (KMLength >= kUnknownKMLengthLimit) CheckKMLength(KMLength);
  long long km, metres;
  ReadKMM(s, km, metres);
  return MakeOrdinate(km, metres, KMLength);
}

std::string KMPKMStrToKMMStr(std::string_view Text) {
  std::u32string s = Decode(Trim(Text));
  long long km, picket, metres;
  ReadKMPKM(s, km, picket, metres);
  return KMMText(km, (picket - 1) * 100 + metres);
}

std::string KMMStrToKMPKMStr(std::string_view Text) {
  std::u32string s = Decode(Trim(Text));
  long long km, metres;
  ReadKMM(s, km, metres);
  return KMPKText(km, metres);
}

std::string LatitudeToString(double Value, char DecimalSeparator) {
  return CoordinateToString(Value, 'N', 'S', DecimalSeparator);
}

std::string LongitudeToString(double Value, char DecimalSeparator) {
  return CoordinateToString(Value, 'E', 'W', DecimalSeparator);
}

double StringToLatitude(std::string_view Text, char DecimalSeparator) {
  return StringToCoordinate(Text, DecimalSeparator, 'N', 'S', false, kBadLatitude);
}

double StringToLongitude(std::string_view Text, char DecimalSeparator) {
  return StringToCoordinate(Text, DecimalSeparator, 'E', 'W', true, kBadLongitude);
}

std::string IntToRoman(int Value) {
  static const struct {
    int value;
    const char* letters;
  } kPairs[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},   {1, "I"}};
  std::string r;
  // Works greedily from the largest value down, so the table must stay in descending order; the
  // subtractive pairs in it spare special cases. 1994 becomes M, CM, XC, IV; zero and negative
  // values give an empty text.
  for (const auto& p : kPairs) {
    while (Value >= p.value) {
      r += p.letters;
      Value -= p.value;
    }
  }
  return r;
}

}  // namespace orb
