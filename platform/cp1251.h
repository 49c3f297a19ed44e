// Code page 1251 at the boundaries (files, blobs, wire records, the database)
// and character-counting helpers for the UTF-8 texts used everywhere inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orb {

// UTF-8 → code page 1251; characters without a 1251 form become '?'.
// Malformed UTF-8 bytes become '?' as well.
std::string Utf8ToCp1251(std::string_view utf8);

// Code page 1251 → UTF-8; the one unassigned byte (0x98) becomes '?'.
std::string Cp1251ToUtf8(std::string_view cp1251);
// The same, appended to out.
void Cp1251AppendUtf8(std::string& out, std::string_view cp1251);

// The code page 1251 byte of a code point; -1 when the code page has not got it.
int CodePointToCp1251(char32_t cp);

// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

// The first n characters of a UTF-8 text.
std::string Utf8Left(std::string_view utf8, std::size_t n);

// Characters [start, start+count) (0-based, counted in characters).
std::string Utf8Mid(std::string_view utf8, std::size_t start, std::size_t count = std::string::npos);

// Byte offset of character index i (the size of the text when i is past the end).
std::size_t Utf8Offset(std::string_view utf8, std::size_t i);

// Decodes the code point at byte offset pos and advances pos; '?' for malformed bytes.
char32_t Utf8Next(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 form of a code point.
void Utf8Append(std::string& out, char32_t cp);

// Upper/lower case of a UTF-8 text for ASCII and Cyrillic letters (as the
// original platform's ANSI case functions did for code page 1251).
std::string AnsiUpperCase(std::string_view utf8);
std::string AnsiLowerCase(std::string_view utf8);

// Case-insensitive comparison (ASCII and Cyrillic), <0, 0, >0.
int AnsiCompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

}  // namespace orb
