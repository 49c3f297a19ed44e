// Characters, names and value kinds shared by the binary and the text form of
// the component stream: identifiers, ASCII case folding, clean UTF-8 and the
// integer value kinds.
#pragma once

#include <string>
#include <string_view>

#include "platform/component_stream.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb::component_chars {

inline std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

// vaInt8, vaInt16, vaInt32 or vaInt64: a value TReader::ReadInt64 reads.
constexpr bool IsIntegerValue(TValueType k) { return k == vaInt8 || k == vaInt16 || k == vaInt32 || k == vaInt64; }

inline bool IsIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
inline bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// An identifier (letters of code page 1251 count as letters), optionally a
// dotted path of identifiers.
inline bool IsIdent(std::string_view s, bool dotted) {
  if (s.empty()) return false;
  bool start = true;
  for (unsigned char c : s) {
    if (start) {
      if (!IsIdentStart(c)) return false;
      start = false;
    } else if (c == '.' && dotted) {
      start = true;
    } else if (!IsIdentChar(c)) {
      return false;
    }
  }
  return !start;
}

// Malformed UTF-8 becomes '?'.
inline std::string CleanUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) Utf8Append(out, Utf8Next(s, pos));
  return out;
}

}  // namespace orb::component_chars
