/*
 * Reads and writes length-prefixed text fields of fixed size, holding code page 1251 in the record
 * and UTF-8 in memory.
 */
#include "platform/binary.h"

#include <algorithm>

#include "platform/cp1251.h"

namespace orb {

std::string ReadShortString(std::span<const std::uint8_t> field) {
  if (field.empty()) throw EFileFormatError("read past the end of a record");
  // A length byte of 200 in an 11-byte field is cut to 10.
  std::size_t n = std::min<std::size_t>(field[0], field.size() - 1);
  return Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(field.data() + 1), n));
}

void WriteShortString(std::span<std::uint8_t> field, std::string_view utf8) {
  if (field.empty()) throw EFileFormatError("write past the end of a record");
  std::string a = Utf8ToCp1251(utf8);
  // Cutting after the conversion counts 1251 bytes, one per character, so no UTF-8 sequence is
  // split.
  std::size_t n = std::min(a.size(), field.size() - 1);
  n = std::min<std::size_t>(n, 255);
  std::fill(field.begin(), field.end(), 0);
  field[0] = static_cast<std::uint8_t>(n);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(a.data()), n, field.begin() + 1);
}

}  // namespace orb
