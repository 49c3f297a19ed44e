// The texts of numeric codes (device types, error numbers, commands) kept as
// tables of (code, text) pairs.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace orb {

struct TCodeText {
  std::int64_t Code;
  const char* Text;
};

// The text of Code in Table; Other when the table has no such code.
inline const char* CodeText(std::int64_t Code, std::initializer_list<TCodeText> Table, const char* Other) {
  for (const TCodeText& t : Table)
    if (t.Code == Code) return t.Text;
  return Other;
}

}  // namespace orb
