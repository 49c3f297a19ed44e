/*
 * Checks little-endian reads and writes at an offset and in sequence, and length-prefixed strings
 * in fixed fields, including reads that would pass the end.
 */
#include "platform/binary.h"

#include <gtest/gtest.h>

using namespace orb;

TEST(Binary, LittleEndianFieldsAndBounds) {
  std::vector<std::uint8_t> buf(8, 0);
  PutLE<std::uint32_t>(buf, 1, 0x11223344u);
  EXPECT_EQ(0x44, buf[1]);
  EXPECT_EQ(0x11, buf[4]);
  EXPECT_EQ(0x11223344u, GetLE<std::uint32_t>(buf, 1));
  // Four bytes from offset 5 would reach index 8, one past the last.
  EXPECT_THROW(GetLE<std::uint32_t>(buf, 5), EFileFormatError);
  EXPECT_THROW(GetLE<std::uint8_t>(buf, 9), EFileFormatError);
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.Write<std::int16_t>(-2);
  w.Write<double>(1.5);
  ByteReader r(out);
  EXPECT_EQ(-2, r.Read<std::int16_t>());
  EXPECT_DOUBLE_EQ(1.5, r.Read<double>());
  EXPECT_THROW(r.Read<std::uint8_t>(), EFileFormatError);
}

TEST(Binary, ShortStrings) {
  std::vector<std::uint8_t> field(6, 0xEE);
  WriteShortString(field, "Ключ-12");  // cut to the capacity of 5 characters
  // The length counts one-byte characters, though these five take nine bytes in UTF-8.
  EXPECT_EQ(5, field[0]);
  EXPECT_EQ("Ключ-", ReadShortString(field));
  field[0] = 200;  // a length beyond the capacity is clamped
  EXPECT_EQ("Ключ-", ReadShortString(field));
}
