/*
 * Converts texts between UTF-8 and code page 1251 and counts, cuts, case-folds and compares UTF-8
 * texts by character. Utf8Next and Utf8Append do the decoding and encoding for the other
 * functions, so a byte that Utf8Next rejects counts as one character and reads as '?' throughout.
 * ReverseTable and Utf8Forms are both derived from ByteToCodePoint, which keeps the two directions
 * in agreement; each is built on first use and only read afterwards. The two conversions copy
 * ASCII runs in bulk and go through the tables for the other characters.
 */
#include "platform/cp1251.h"

#include <array>
#include <cstring>

#include "platform/format.h"

namespace orb {
namespace {

// Code points of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F. The one
// unassigned byte 0x98 maps to U+0098 so that every byte survives a round trip.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char32_t ByteToCodePoint(unsigned char b) {
  if (b < 0x80) return b;
  if (b < 0xC0) return kHigh[b - 0x80];
  return 0x0410 + (b - 0xC0);
}

// The code page byte of every code point below kReverseSize that has one (0:
// none; no code point above 0x7F maps to byte 0).
constexpr char32_t kReverseSize = 0x2200;  // past the largest code point of kHigh

// Inverts ByteToCodePoint for bytes 0x80 and up; ASCII is left out because CodePointToCp1251
// answers it before looking here. The function-local static is initialised once, even when several
// threads make the first call together.
const std::array<unsigned char, kReverseSize>& ReverseTable() {
  static const auto table = [] {
    std::array<unsigned char, kReverseSize> t{};
    for (int b = 0x80; b < 0x100; ++b) t[ByteToCodePoint(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
    return t;
  }();
  return table;
}

// The UTF-8 form of every byte of the code page: its length and bytes.
struct Utf8Form {
  unsigned char len;
  // Three bytes are enough because every code point of the page lies below 0x10000. The bytes have
  // no terminator, so len must go with them. Byte 0x88, for example, is U+20AC and is stored as E2
  // 82 AC with len 3.
  char bytes[3];
};

const std::array<Utf8Form, 256>& Utf8Forms() {
  static const auto table = [] {
    std::array<Utf8Form, 256> t{};
    for (int b = 0; b < 256; ++b) {
      std::string u;
      Utf8Append(u, ByteToCodePoint(static_cast<unsigned char>(b)));
      t[b].len = static_cast<unsigned char>(u.size());
      for (std::size_t i = 0; i < u.size(); ++i) t[b].bytes[i] = u[i];
    }
    return t;
  }();
  return table;
}

char32_t UpperCp(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  // Covers Ё, whose small letter is U+0451 and capital U+0401: these letters lie 0x50 from their
  // capitals, not 0x20 as а to я do.
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c == 0x0491) return 0x0490;
  return c;
}

char32_t LowerCp(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if (c == 0x0490) return 0x0491;
  return c;
}

// Collation weight after case folding: Ё sorts between Е and Ж.
double Weight(char32_t upper) {
  // By its bare code point U+0401 would sort before А (U+0410). The half step puts it after Е
  // (U+0415) and before Ж (U+0416), and is the reason weights are double.
  if (upper == 0x0401) return 0x0415 + 0.5;
  return static_cast<double>(upper);
}

}  // namespace

// Requires pos < s.size(), as the first byte is read unchecked. Each call advances pos by at least
// one byte, which is what ends the callers' loops.
char32_t Utf8Next(std::string_view s, std::size_t& pos) {
  auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return U'?';
  }
  // A sequence cut off by the end of the text consumes only its first byte, so the bytes after it
  // are examined again on the next calls.
  if (pos + len > s.size()) {
    ++pos;
    return U'?';
  }
  for (int i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      // Skipping one byte instead of len keeps a valid character that follows a broken sequence:
      // E2 82 41 reads as '?', '?', 'A'.
      ++pos;
      return U'?';
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

void Utf8Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  char b[4];
  std::size_t n;
  if (cp < 0x800) {
    // The lead byte carries the top bits and each following byte six more: U+0410 gives 0xC0 |
    // 0x10 = D0, then 0x80 | 0x10 = 90.
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    b[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  out.append(b, n);
}

int CodePointToCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  // Must come before the lookup, since the table ends at kReverseSize.
  if (cp >= kReverseSize) return -1;
  unsigned char b = ReverseTable()[cp];
  return b ? b : -1;
}

namespace {

// The end of the ASCII run of s that starts at from, eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view s, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    // memcpy reads the eight bytes at any alignment. The mask tests the top bit of each byte, so
    // byte order does not matter; the byte loop below then finds the exact end within the block.
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::string Utf8ToCp1251(std::string_view utf8) {
  // One byte for every character, and a character takes at least one byte.
  std::string out(utf8.size(), '\0');
  char* o = out.data();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t ascii = AsciiRunEnd(utf8, pos);
    if (ascii > pos) {
      std::memcpy(o, utf8.data() + pos, ascii - pos);
      o += ascii - pos;
      pos = ascii;
      // Utf8Next needs a byte to read, so a text that ends in an ASCII run must leave here.
      if (pos == utf8.size()) break;
    }
    int b = CodePointToCp1251(Utf8Next(utf8, pos));
    *o++ = b < 0 ? '?' : static_cast<char>(b);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

// The text must not be a view into out, because the resize below can move the storage of out. A
// text of ASCII alone is appended as it is.
void Cp1251AppendUtf8(std::string& out, std::string_view cp1251) {
  std::size_t pos = AsciiRunEnd(cp1251, 0);
  if (pos == cp1251.size()) {
    out.append(cp1251);
    return;
  }
  const auto& forms = Utf8Forms();
  std::size_t n = pos;
  // The exact size is summed first so that out grows once and is then filled through a raw
  // pointer. The bytes 41 C0 88 need 1 + 2 + 3 = 6.
  for (std::size_t i = pos; i < cp1251.size(); ++i) n += forms[static_cast<unsigned char>(cp1251[i])].len;
  const std::size_t at = out.size();
  out.resize(at + n);
  char* o = out.data() + at;
  std::memcpy(o, cp1251.data(), pos);
  o += pos;
  while (pos < cp1251.size()) {
    const Utf8Form& f = forms[static_cast<unsigned char>(cp1251[pos])];
    std::memcpy(o, f.bytes, f.len);
    o += f.len;
    ++pos;
    const std::size_t ascii = AsciiRunEnd(cp1251, pos);
    std::memcpy(o, cp1251.data() + pos, ascii - pos);
    o += ascii - pos;
    pos = ascii;
  }
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  Cp1251AppendUtf8(out, cp1251);
  return out;
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t n = 0, pos = 0;
  while (pos < utf8.size()) {
    Utf8Next(utf8, pos);
    ++n;
  }
  return n;
}

// Walks from the start, so the cost grows with i.
std::size_t Utf8Offset(std::string_view utf8, std::size_t i) {
  std::size_t pos = 0;
  while (i > 0 && pos < utf8.size()) {
    Utf8Next(utf8, pos);
    --i;
  }
  return pos;
}

std::string Utf8Left(std::string_view utf8, std::size_t n) { return std::string(utf8.substr(0, Utf8Offset(utf8, n))); }

std::string Utf8Mid(std::string_view utf8, std::size_t start, std::size_t count) {
  // A start past the end gives the size of the text, for which substr returns an empty view
  // instead of throwing.
  std::size_t b = Utf8Offset(utf8, start);
  std::string_view rest = utf8.substr(b);
  if (count == std::string::npos) return std::string(rest);
  return std::string(rest.substr(0, Utf8Offset(rest, count)));
}

namespace {

// The text with each code point mapped through Map.
template <class TMap>
std::string MapCodePoints(std::string_view utf8, TMap Map) {
  std::string out;
  // Neither case mapping lengthens a character's UTF-8 form, so the input size is enough.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) Utf8Append(out, Map(Utf8Next(utf8, pos)));
  return out;
}

}  // namespace

std::string AnsiUpperCase(std::string_view utf8) { return MapCodePoints(utf8, UpperCp); }

std::string AnsiLowerCase(std::string_view utf8) { return MapCodePoints(utf8, LowerCp); }

int AnsiCompareText(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    // The shortcut needs both characters to be ASCII; otherwise both are decoded and weighed, so
    // that mixed pairs and Ё take their proper order.
    if (ca < 0x80 && cb < 0x80) {
      // ASCII letters weigh as their capitals, every other ASCII character as itself.
      const char ua = AsciiUpperChar(a[i]), ub = AsciiUpperChar(b[j]);
      if (ua != ub) return ua < ub ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    double wa = Weight(UpperCp(Utf8Next(a, i)));
    double wb = Weight(UpperCp(Utf8Next(b, j)));
    if (wa < wb) return -1;
    if (wa > wb) return 1;
  }
  // All characters so far were equal, so the text with characters left over is the greater one.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool SameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

}  // namespace orb
