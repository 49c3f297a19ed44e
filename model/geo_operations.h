// Ordinates and geographic coordinates and their texts.
//
// An ordinate is a railway position held as one decimal number in kilometre
// units: for kilometre post k (counted from 1) of length L metres and d metres
// into it, the ordinate is (k - 1) + d / L. It is shown as decimal kilometres
// ("СЦБ"), as kilometre, picket and metres ("12км,3пк+5м") or as kilometre and
// metres ("12км+205м"). Coordinates are decimal degrees (north and east
// positive) shown decimal or as degrees, minutes and seconds.
//
// The point-decimal number routines used by every file and SQL literal of the
// system (FloatToStrPoint, StrToFloatPoint, TryStrToFloatPoint,
// StrToFloatDefPoint, FormatPoint) and PointFormatSettings live in
// platform/format.h and are reached through this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/user_messages.h"

namespace orb {

// Notation of ordinates.
enum TOrdinType : std::uint8_t {
  ordntpSCB = 0,   // decimal kilometres
  ordntpKMPM = 1,  // kilometre, picket and metres
  ordntpKMM = 2,   // kilometre and metres
};

// Notation of geographic coordinates.
enum TGeoType : std::uint8_t {
  geotpGrad = 0,        // decimal degrees
  geotpGradMinSec = 1,  // degrees, minutes, seconds
};

// Valid kilometre lengths in metres; a length below kUnknownKMLengthLimit
// (conventionally -1) means "unknown" to the readers.
constexpr int kMinKMLength = 0;
constexpr int kMaxKMLength = 9999;
constexpr double kUnknownKMLengthLimit = -0.0005;

// "12км,3пк+5м": kilometre, picket (100 m, counted from 1) and metres within
// the picket. A length below 0.0005 m gives an empty text. When the metres
// round up to the whole kilometre the text names the start of the next one.
// Raises Exception for a length outside 0..9999.
std::string OrdinateToKMPKMStr(double KMLength, float Ordinate);
// "12км+205м": kilometre and metres within it (0 m for a length of 0).
std::string OrdinateToKMMStr(double KMLength, float Ordinate);

// Reads a kilometre-picket-metres text (kilometre-metres texts are accepted
// too). KMLength below -0.0005 means unknown: 1000 m, or the metres rounded up
// to ten when they reach 1000. Raises Exception "некорректное значение
// ординаты" for a text without a leading kilometre number above 0, and
// "ордината не соответствует заданной длине километра" for metres beyond a
// known length.
float StrToOrdinate(std::string_view Text, double KMLength);
// Reads a kilometre-metres text.
float KMMStrToOrdinate(std::string_view Text, double KMLength);
// Rewrites kilometre-picket-metres as kilometre-metres and back; no length check.
std::string KMPKMStrToKMMStr(std::string_view Text);
std::string KMMStrToKMPKMStr(std::string_view Text);

// "N55°45’ 3.50”": hemisphere letter, degrees, minutes and seconds with two
// decimals and the given decimal separator. A latitude is always 13
// characters; a longitude of 100° or more is 14.
std::string LatitudeToString(double Value, char DecimalSeparator);
std::string LongitudeToString(double Value, char DecimalSeparator);
// The reverse. A text of another length gives 0 without error (a longitude
// may also have three degree digits); a bad text of the right length raises
// Exception "Некорректное значение широты!" / "Некорректное значение долготы!".
double StringToLatitude(std::string_view Text, char DecimalSeparator);
double StringToLongitude(std::string_view Text, char DecimalSeparator);

// Roman numeral; 0 and negative values give an empty text.
std::string IntToRoman(int Value);

// True when 0 <= Index < List.Count(); the indexed getters of the railway
// objects check their index with it before raising their index message.
template <class TList>
bool IsValidIndex(const TList& List, int Index) {
  return IsValidIndex(List.Count(), Index);
}

}  // namespace orb
