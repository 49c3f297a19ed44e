// The text form of the component stream: conversion of the binary form to the
// text form and back, and the component text files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/component_chars.h"
#include "platform/component_stream.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/unique_fd.h"

namespace orb {

using namespace component_chars;

namespace {

// A string longer than this starts on a line of its own in the text form and
// is cut into pieces of at most this many characters.
constexpr std::size_t kLineLength = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The result -1 marks a character that is no hexadecimal digit, so callers use one call both to
// find the end of the digits and to get their value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Shortest text that reads back to the same value, with the platform's
// exponent notation ("1E20", "1.5E-7"). std::to_chars never uses the locale.
template <class F>
std::string FloatText(F value, bool keepFloat) {
  // Without a format argument std::to_chars takes the shorter of the fixed and the exponent
  // notation, so a huge value does not fill the buffer with zeros.
  char buf[128];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, res.ptr);
  auto e = s.find('e');
  if (e != std::string::npos) {
    // std::to_chars writes a signed exponent of at least two digits. The '+' and the leading zeros
    // are dropped here, but the last digit stays: "1e+20" becomes "1E20" and "1.5e-07" becomes
    // "1.5E-7".
    std::string ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    std::size_t i = (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ? 1 : 0;
    while (i + 1 < ex.size() && ex[i] == '0') ++i;
    s = s.substr(0, e) + "E" + (neg ? "-" : "") + ex.substr(i);
  } else if (keepFloat && s.find('.') == std::string::npos) {
    s += ".0";  // "100" would read back as an integer
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Binary form → text form

class ComponentTextWriter {
 public:
  // The reader serves as a cursor over the bytes. No component is created during the conversion,
  // so the class names in the stream need not be registered.
  explicit ComponentTextWriter(std::span<const std::uint8_t> binary) : r_(binary) {}

  // Works once per object, because the collected text is moved out at the end.
  std::string Convert() {
    r_.ReadSignature();
    ConvertObject(1);
    return std::move(out_);
  }

 private:
  // One character of a text value. Both the byte strings and the Unicode strings are brought into
  // this shape, so that WriteText can cut and quote them in the same way.
  struct Unit {
    bool raw;           // written as the byte itself inside quotes
    std::uint8_t byte;  // its code page 1251 byte
    std::uint32_t code; // the code written after '#' otherwise
  };

  void Indent() { out_.append(static_cast<std::size_t>(level_) * 2, ' '); }
  void NewLine() {
    out_ += "\r\n";
    Indent();
  }

  // Reads a short string and accepts it only as an identifier, since ComponentTextParser could not
  // read back a name with, say, a blank in it. On a bad name the position goes back to its length
  // byte before Fail is called, so that the failure is tied to the start of the name.
  std::string Name(bool dotted, bool allowEmpty, const char* what) {
    std::size_t at = r_.pos_;
    std::string s = r_.ReadRawStr();
    if ((s.empty() && !allowEmpty) || (!s.empty() && !IsIdent(s, dotted))) {
      r_.pos_ = at;
      r_.Fail(std::string("invalid ") + what);
    }
    return s;
  }

  // Writes one object and, by recursion, its children. depth counts nesting for the limit and
  // starts at 1 for the root; level_ counts indentation and starts at 0. The two differ, as a
  // string value adds indentation but no depth.
  void ConvertObject(int depth) {
    if (depth > kMaxStreamNesting) r_.Fail("objects nested deeper than " + IntToStr(kMaxStreamNesting) + " levels");
    TReader::Prefix prefix = r_.ReadPrefix();
    std::string className = Name(false, false, "class name");
    std::string name = Name(false, true, "component name");
    Indent();
    if (prefix.flags & ffInherited)
      out_ += "inherited ";
    else if (prefix.flags & ffInline)
      out_ += "inline ";
    else
      out_ += "object ";
    if (!name.empty()) out_ += name + ": ";
    out_ += className;
    if (prefix.flags & ffChildPos) out_ += " [" + IntToStr(prefix.childPos) + "]";
    out_ += "\r\n";
    ++level_;
    while (!r_.EndOfList()) ConvertProperty(depth);
    // This 00 closes the property list. The children follow at once and have a 00 of their own, so
    // both must be consumed or the caller would take the second one for the end of its own list.
    r_.ReadListEnd();
    while (!r_.EndOfList()) ConvertObject(depth + 1);
    r_.ReadListEnd();
    --level_;
    Indent();
    out_ += "end\r\n";
  }

  void ConvertProperty(int depth) {
    std::string name = Name(true, false, "property name");
    Indent();
    out_ += name;
    out_ += " = ";
    // Values count on from the depth of their object, so objects and lists share one limit: a
    // property value of the root is at depth 2, an item of a list there at depth 3.
    ConvertValue(depth + 1);
    out_ += "\r\n";
  }

  template <class F>
  void Float(F v, const char* suffix) {
    // std::to_chars would give "inf" or "nan" here, which the parser would read back as
    // identifiers and not as numbers.
    if (!std::isfinite(v)) r_.Fail("a number that is not finite has no text form");
    // With a suffix the parser knows a float even without a point, as in 100s. Only a number
    // without suffix needs the ".0" that FloatText adds.
    out_ += FloatText(v, *suffix == 0);
    out_ += suffix;
  }

  // The items of a list up to its end, each on a line of its own one level
  // deeper, between open and close.
  template <class F>
  void ListItems(char open, char close, F item) {
    // The closing character follows the last item on the same line, and an empty list comes out as
    // "()" or "<>" with no line break.
    out_ += open;
    ++level_;
    while (!r_.EndOfList()) {
      NewLine();
      item();
    }
    r_.ReadListEnd();
    --level_;
    out_ += close;
  }

  void ConvertValue(int depth) {
    if (depth > kMaxStreamNesting) r_.Fail("values nested deeper than " + IntToStr(kMaxStreamNesting) + " levels");
    TValueType k = r_.NextValue();
    // ReadInt64 takes the kind byte itself, so integers must be handled while that byte is only
    // peeked at. For the other kinds ReadValue consumes it and the cases below read just the data.
    if (IsIntegerValue(k)) {
      out_ += IntToStr(r_.ReadInt64());
      return;
    }
    r_.ReadValue();
    switch (k) {
      // Reached only for a property value. Inside a list the same 00 is taken as the end of the
      // list by ListItems before an item is read.
      case vaNull:
        out_ += "Null";
        break;
      case vaList:
        ListItems('(', ')', [&] { ConvertValue(depth + 1); });
        break;
      case vaExtended:
        Float(r_.ReadExtendedData(), "");
        break;
      case vaDouble:
        // A double has no suffix of its own, so after a trip through the text form it is written
        // as vaExtended.
        Float(r_.ReadLE<double>(), "");
        break;
      case vaSingle:
        Float(r_.ReadLE<float>(), "s");
        break;
      case vaDate:
        Float(r_.ReadLE<double>(), "d");
        break;
      case vaCurrency:
        // The scaled integer is written as it is, which keeps it exact: 12.5 is stored as 125000
        // and appears as 125000c.
        out_ += IntToStr(r_.ReadLE<std::int64_t>());
        out_ += 'c';
        break;
      case vaString:
      case vaLString: {
        std::string bytes = r_.ReadAnsiBytes(k);
        std::vector<Unit> units;
        units.reserve(bytes.size());
        // Control characters and the quote become codes, such as #10 and #39. These values are the
        // same in code page 1251 and in Unicode, so the byte can serve as the code; bytes from 128
        // up go between the quotes unchanged.
        for (unsigned char b : bytes) units.push_back({b >= 32 && b != '\'', b, b});
        WriteText(units);
        break;
      }
      case vaWString:
      case vaUTF8String: {
        std::string utf8 = r_.ReadWideUtf8(k);
        std::vector<Unit> units;
        std::size_t pos = 0;
        while (pos < utf8.size()) {
          char32_t cp = Utf8Next(utf8, pos);
          // A character that code page 1251 has not got is written by its Unicode number, such as
          // #20013. The parser finds no byte for it either and so makes the value a wide string
          // again; a wide string without such a character comes back as vaLString.
          int b = cp >= 32 && cp != '\'' ? CodePointToCp1251(cp) : -1;
          units.push_back({b >= 0, static_cast<std::uint8_t>(b < 0 ? 0 : b), static_cast<std::uint32_t>(cp)});
        }
        WriteText(units);
        break;
      }
      case vaIdent:
        out_ += Name(true, false, "identifier");
        break;
      case vaFalse:
        out_ += "False";
        break;
      case vaTrue:
        out_ += "True";
        break;
      case vaNil:
        out_ += "nil";
        break;
      case vaBinary: {
        std::uint32_t n = r_.ReadLength(1);
        std::string bytes = r_.ReadBytes(n);
        static const char kHex[] = "0123456789ABCDEF";
        out_ += '{';
        ++level_;
        // 32 bytes make a line of 64 digits, the high half of each byte first. Empty data gives
        // "{}".
        for (std::size_t i = 0; i < bytes.size(); i += 32) {
          NewLine();
          for (std::size_t j = i; j < bytes.size() && j < i + 32; ++j) {
            // Without the cast a byte from 128 up could be a negative char, and the shift would
            // give an index in front of the table.
            auto b = static_cast<unsigned char>(bytes[j]);
            out_ += kHex[b >> 4];
            out_ += kHex[b & 15];
          }
        }
        --level_;
        out_ += '}';
        break;
      }
      case vaSet: {
        out_ += '[';
        bool first = true;
        for (;;) {
          std::size_t at = r_.pos_;
          std::string s = r_.ReadRawStr();
          // A set has no count; an empty short string ends it. It is consumed here, so no
          // ReadListEnd follows.
          if (s.empty()) break;
          if (!IsIdent(s, false)) {
            r_.pos_ = at;
            r_.Fail("invalid set element name");
          }
          if (!first) out_ += ", ";
          out_ += s;
          first = false;
        }
        out_ += ']';
        break;
      }
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        break;  // written above, before the value kind was read
      case vaCollection:
        ListItems('<', '>', [&] {
          out_ += "item";
          // The order number of an item is optional. A peek is enough to tell, because an item
          // without one starts with vaList, which is no integer kind.
          TValueType n = r_.NextValue();
          if (IsIntegerValue(n)) out_ += " [" + IntToStr(r_.ReadInt64()) + "]";
          out_ += "\r\n";
          r_.ReadListBegin();
          ++level_;
          while (!r_.EndOfList()) ConvertProperty(depth + 1);
          r_.ReadListEnd();
          --level_;
          // ConvertProperty has already ended its line, so only the indentation is due here;
          // NewLine would leave a blank line before "end".
          Indent();
          out_ += "end";
        });
        break;
    }
  }

  // A text in pieces: printable runs in quotes, other characters as #code; a
  // line holds at most kLineLength characters of the text, lines are joined
  // by " +"; a text longer than a line starts on a line of its own.
  void WriteText(const std::vector<Unit>& u) {
    // The loop below would write nothing for an empty text and leave the property without a value.
    if (u.empty()) {
      out_ += "''";
      return;
    }
    // The lines of a long text stand one level deeper than the property they belong to.
    ++level_;
    if (u.size() > kLineLength) NewLine();
    std::size_t i = 0;
    std::size_t lineStart = 0;
    while (i < u.size()) {
      bool lineBreak = false;
      // A run of printable characters shares one pair of quotes and is cut when the line is full.
      // The limit counts characters of the text, not quotes or digits: 100 letters give one line
      // of 64 and one of 36.
      if (u[i].raw) {
        out_ += '\'';
        do {
          out_ += static_cast<char>(u[i].byte);
          ++i;
        } while (i < u.size() && u[i].raw && i - lineStart < kLineLength);
        out_ += '\'';
      } else {
        out_ += '#';
        out_ += IntToStr(u[i].code);
        ++i;
      }
      if (i - lineStart >= kLineLength) lineBreak = true;
      // The " +" is written only when something follows, since the parser expects another string
      // after it. Pieces on one line need no plus: 'a'#10'b' is read as a single token.
      if (lineBreak && i < u.size()) {
        out_ += " +";
        NewLine();
        lineStart = i;
      }
    }
    --level_;
  }

  TReader r_;
  std::string out_;
  int level_ = 0;
};

std::string ObjectBinaryToText(std::span<const std::uint8_t> binary) {
  ComponentTextWriter w(binary);
  return w.Convert();
}

// ---------------------------------------------------------------------------
// Text form → binary form

namespace {

// Reads the text with one token of lookahead and writes the binary form as it goes. Each
// ConvertObject, ConvertProperty and ConvertValue call expects its first token to be current and
// leaves the token after its construct current; a new branch must keep to this or its caller goes
// astray.
class ComponentTextParser {
 public:
  ComponentTextParser(std::string_view text, bool utf8, std::vector<std::uint8_t>& out)
      : s_(text), utf8_(utf8), w_(out) {}

  void Convert() {
    w_.WriteSignature();
    // The first token must be loaded by hand, because ConvertObject starts by looking at the
    // current one.
    Next();
    ConvertObject(1);
    if (tok_ != tEOF) Error("text after the end of the root object");
  }

 private:
  // Words such as object, item and end are plain tSymbol tokens and get their meaning from the
  // place where they are tested.
  enum Tok { tEOF, tSymbol, tString, tInteger, tFloat, tChar };

  [[noreturn]] void Error(const std::string& what) const {
    // The line reported is that of the current token's start, not the line the scan has reached.
    throw EParserError("Component text, line " + IntToStr(tokLine_) + ": " + what);
  }

  static std::string Show(unsigned char c) {
    // A blank, a control character or a byte above ASCII is shown as its number, such as #9 for a
    // tab, which keeps the message readable and free of code page bytes.
    if (c > 32 && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    return "#" + IntToStr(c);
  }

  std::string TokenText() const {
    switch (tok_) {
      case tEOF:
        return "the end of the text";
      case tSymbol:
        return "'" + text_ + "'";
      case tString:
        return "a string";
      case tInteger:
      case tFloat:
        return "a number";
      case tChar:
        return Show(static_cast<unsigned char>(ch_));
    }
    return {};
  }

  [[noreturn]] void Expected(const std::string& what) const { Error(what + " expected, " + TokenText() + " found"); }

  // The kind has to be tested too, because ch_ keeps its old value while other kinds of token are
  // current.
  bool IsChar(char c) const { return tok_ == tChar && ch_ == c; }
  bool IsSymbol(const char* word) const { return tok_ == tSymbol && AsciiSameText(text_, word); }
  bool IsObjectWord() const { return IsSymbol("object") || IsSymbol("inherited") || IsSymbol("inline"); }

  // A symbol of the text as UTF-8.
  std::string SymbolUtf8(const std::string& raw) const { return utf8_ ? CleanUtf8(raw) : Cp1251ToUtf8(raw); }

  void SkipBlanks() {
    while (p_ < s_.size()) {
      auto c = static_cast<unsigned char>(s_[p_]);
      if (c == 0 || c > 32) break;
      // Lines are counted here alone, which is enough because strings end at a line break with an
      // error and no other token can contain one. Counting LF makes CR LF one line.
      if (c == '\n') ++line_;
      ++p_;
    }
  }

  void Next() {
    SkipBlanks();
    tokLine_ = line_;
    if (p_ >= s_.size()) {
      tok_ = tEOF;
      return;
    }
    auto c = static_cast<unsigned char>(s_[p_]);
    if (IsIdentStart(c)) {
      std::size_t start = p_;
      ++p_;
      for (;;) {
        while (p_ < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[p_]))) ++p_;
        // A dot belongs to the symbol only when a name starts right after it. "Font.Name" is
        // therefore one token, while in "Font ." the dot is a tChar.
        if (p_ + 1 < s_.size() && s_[p_] == '.' && IsIdentStart(static_cast<unsigned char>(s_[p_ + 1]))) {
          ++p_;
          continue;
        }
        break;
      }
      text_.assign(s_.substr(start, p_ - start));
      tok_ = tSymbol;
    } else if (c == '\'' || c == '#') {
      ReadStringToken();
    } else if (IsDigit(static_cast<char>(c)) || c == '$' ||
               (c == '-' && p_ + 1 < s_.size() && (IsDigit(s_[p_ + 1]) || s_[p_ + 1] == '$'))) {
      // A '-' gets here only with a digit or '$' right behind it, so ReadNumber may look at the
      // character after the sign without a check of its own.
      ReadNumber();
    } else if (std::strchr("()[]<>{}=:,+.", static_cast<char>(c))) {
      ch_ = static_cast<char>(c);
      ++p_;
      tok_ = tChar;
    } else {
      Error("unexpected character " + Show(c));
    }
  }

  // A string token: its code page 1251 bytes go to str_ (a character the
  // code page has not got as '?'); once it holds such a character (wide_),
  // its UTF-8 text goes to text_ as well.
  void ReadStringToken() {
    // One token takes in all quoted runs and # codes that touch each other: 'a'#13#10'b' is a
    // single string of four characters. A blank ends it, and ConvertValue then joins further
    // pieces by '+'.
    str_.clear();
    text_.clear();
    wide_ = false;
    for (;;) {
      if (p_ < s_.size() && s_[p_] == '\'') {
        ++p_;
        for (;;) {
          std::size_t start = p_;
          while (p_ < s_.size() && s_[p_] != '\'' && s_[p_] != '\r' && s_[p_] != '\n') ++p_;
          AppendRun(s_.substr(start, p_ - start));
          // The scan stops at a line break as well, so a forgotten quote is reported on its own
          // line and does not swallow the text after it.
          if (p_ >= s_.size() || s_[p_] != '\'') Error("unterminated string");
          ++p_;
          // A doubled quote stands for one quote and the run goes on: 'it''s' gives it's.
          if (p_ < s_.size() && s_[p_] == '\'') {
            AppendCode(U'\'');
            ++p_;
            continue;
          }
          break;
        }
      } else if (p_ < s_.size() && s_[p_] == '#') {
        ++p_;
        std::uint32_t code = 0;
        int digits = 0;
        bool hex = p_ < s_.size() && s_[p_] == '$';
        if (hex) ++p_;
        while (p_ < s_.size()) {
          int d = hex ? HexValue(s_[p_]) : (IsDigit(s_[p_]) ? s_[p_] - '0' : -1);
          if (d < 0) break;
          code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
          // Testing after each digit also keeps the sum from overflowing: at most 0x10FFFF times
          // 16 plus 15 is formed, which fits 32 bits.
          if (code > 0x10FFFF) Error("invalid character code");
          ++digits;
          ++p_;
        }
        // Surrogates are halves of UTF-16 pairs and no characters. One beyond U+FFFF is written as
        // a single code, such as #128512.
        if (digits == 0 || (code >= 0xD800 && code <= 0xDFFF)) Error("invalid character code");
        // The number is a Unicode code, not a byte of the code page: #1048 is the Cyrillic letter
        // stored as byte 200, whereas #200 has no byte in code page 1251 and makes the string
        // wide.
        AppendCode(code);
      } else {
        break;
      }
    }
    tok_ = tString;
  }

  // Text between quotes: code page 1251 bytes as they are, or UTF-8 (malformed
  // bytes read as '?').
  void AppendRun(std::string_view run) {
    if (!utf8_) {
      str_.append(run);
      // From the first character without a byte on, text_ must get everything that str_ gets, or
      // the two would no longer hold the same string.
      if (wide_) Cp1251AppendUtf8(text_, run);
      return;
    }
    std::size_t pos = 0;
    while (pos < run.size()) {
      std::size_t ascii = pos;
      while (ascii < run.size() && static_cast<unsigned char>(run[ascii]) < 0x80) ++ascii;
      if (ascii > pos) {
        // ASCII is the same in UTF-8 and in code page 1251, so such stretches are copied whole;
        // only the other characters are decoded one at a time.
        str_.append(run.substr(pos, ascii - pos));
        if (wide_) text_.append(run.substr(pos, ascii - pos));
        pos = ascii;
        continue;
      }
      AppendCode(Utf8Next(run, pos));
    }
  }

  void AppendCode(char32_t cp) {
    int b = CodePointToCp1251(cp);
    if (b < 0 && !wide_) {
      // Every character so far has its byte, so the bytes give the text.
      wide_ = true;
      Cp1251AppendUtf8(text_, str_);
    }
    // The '?' may be added only after text_ has been filled from str_ above; otherwise it would
    // appear in the Unicode text in front of the real character.
    str_ += b < 0 ? '?' : static_cast<char>(b);
    if (wide_) Utf8Append(text_, cp);
  }

  void ReadNumber() {
    std::size_t start = p_;
    bool neg = false;
    if (s_[p_] == '-') {
      neg = true;
      ++p_;
    }
    if (s_[p_] == '$') {
      ++p_;
      std::uint64_t v = 0;
      int digits = 0;
      while (p_ < s_.size() && HexValue(s_[p_]) >= 0) {
        // Sixteen digits fill 64 bits, and leading zeros count towards them.
        if (++digits > 16) Error("integer too large");
        v = v * 16 + static_cast<std::uint64_t>(HexValue(s_[p_]));
        ++p_;
      }
      if (digits == 0) Error("invalid number");
      if (p_ < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[p_]))) Error("invalid number");
      int_ = static_cast<long long>(v);
      // The bits are taken as they are, so $FFFFFFFFFFFFFFFF reads as -1. The sign is applied in
      // unsigned arithmetic, where it cannot overflow.
      if (neg) int_ = static_cast<long long>(0 - v);
      tok_ = tInteger;
      return;
    }
    bool isFloat = false;
    while (p_ < s_.size() && IsDigit(s_[p_])) ++p_;
    if (p_ < s_.size() && s_[p_] == '.') {
      isFloat = true;
      ++p_;
      while (p_ < s_.size() && IsDigit(s_[p_])) ++p_;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      std::size_t q = p_ + 1;
      if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
      // The 'e' is taken only with a digit behind it. In "1e" it stays unread and the check for a
      // following letter below rejects the number.
      if (q < s_.size() && IsDigit(s_[q])) {
        isFloat = true;
        p_ = q;
        while (p_ < s_.size() && IsDigit(s_[p_])) ++p_;
      }
    }
    numText_.assign(s_.substr(start, p_ - start));
    suffix_ = 0;
    if (p_ < s_.size() && std::strchr("cCdDsS", s_[p_])) {
      suffix_ = static_cast<char>(s_[p_] | 0x20);
      isFloat = true;
      ++p_;
    }
    if (p_ < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[p_]))) Error("invalid number");
    if (isFloat) {
      tok_ = tFloat;
      return;
    }
    // The text still has its sign, so the smallest 64-bit integer is read in one go, although its
    // positive counterpart would not fit.
    auto res = std::from_chars(numText_.data(), numText_.data() + numText_.size(), int_);
    if (res.ec != std::errc() || res.ptr != numText_.data() + numText_.size()) Error("integer out of range");
    tok_ = tInteger;
  }

  template <class F>
  F ParseFloat(const std::string& text) {
    // The text is parsed directly as the type that is stored, so a single is rounded once and not
    // first to a wider type.
    F v{};
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) Error("invalid number " + text);
    return v;
  }

  void WriteFloatToken() {
    switch (suffix_) {
      case 's':
        w_.WriteSingle(ParseFloat<float>(numText_));
        break;
      case 'd':
        w_.WriteDate(ParseFloat<double>(numText_));
        break;
      case 'c': {
        // The text holds the value times 10000.
        long long units = 0;
        // Whole numbers are read as integers, which keeps all 64 bits exact. Text with a point or
        // exponent, such as 1.5E3c for 1500 units, fails this test and goes through long double.
        auto res = std::from_chars(numText_.data(), numText_.data() + numText_.size(), units);
        if (res.ec != std::errc() || res.ptr != numText_.data() + numText_.size()) {
          long double v = std::nearbyint(ParseFloat<long double>(numText_));
          // The bounds lie just inside the range of long long, so that the conversion below is
          // defined.
          if (!(v >= -9.2e18L && v <= 9.2e18L)) Error("currency value out of range");
          units = static_cast<long long>(v);
        }
        w_.WriteCurrency(units);
        break;
      }
      default:
        w_.WriteFloat(ParseFloat<long double>(numText_));
        break;
    }
  }

  void ConvertHeader() {
    unsigned flags = 0;
    if (IsSymbol("inherited"))
      flags = ffInherited;
    else if (IsSymbol("inline"))
      flags = ffInline;
    else if (!IsSymbol("object"))
      Expected("'object'");
    Next();
    if (tok_ != tSymbol) Expected("a class or component name");
    // Whether this symbol is the class or the component name shows only at the next token. In
    // "Station1: TStation" the colon makes it the name, and the two are exchanged below.
    std::string className = text_;
    std::string name;
    Next();
    if (IsChar(':')) {
      Next();
      if (tok_ != tSymbol) Expected("a class name");
      name = className;
      className = text_;
      Next();
    }
    long long pos = 0;
    if (IsChar('[')) {
      Next();
      if (tok_ != tInteger) Expected("a child position");
      pos = int_;
      Next();
      if (!IsChar(']')) Expected("']'");
      Next();
      flags |= ffChildPos;
    }
    // The tokenizer allows dots inside a symbol, so "A.B" gets this far and is refused here.
    if (!IsIdent(className, false)) Error("invalid class name " + className);
    if (!name.empty() && !IsIdent(name, false)) Error("invalid component name " + name);
    // The binary form has the flags and child position in front of the names, whereas the text has
    // the position last. Nothing can be written until the whole header has been parsed. A plain
    // object has no prefix at all.
    if (flags) {
      w_.WriteValue(static_cast<TValueType>(0xF0 | flags));
      if (flags & ffChildPos) w_.WriteInteger(pos);
    }
    w_.WriteStr(SymbolUtf8(className));
    w_.WriteStr(SymbolUtf8(name));
  }

  void ConvertObject(int depth) {
    if (depth > kMaxStreamNesting) Error("objects nested deeper than " + IntToStr(kMaxStreamNesting) + " levels");
    ConvertHeader();
    while (!IsSymbol("end") && !IsObjectWord()) ConvertProperty(depth);
    // The first object word ends the properties for good: from here on just children are accepted,
    // and a property after a child fails in ConvertHeader.
    w_.WriteListEnd();
    while (!IsSymbol("end")) ConvertObject(depth + 1);
    w_.WriteListEnd();
    Next();
  }

  void ConvertProperty(int depth) {
    if (tok_ != tSymbol) Expected("a property name or 'end'");
    std::string name = text_;
    Next();
    // The tokenizer joins "Font.Name" by itself; this loop handles names with blanks around the
    // dots.
    while (IsChar('.')) {
      Next();
      if (tok_ != tSymbol) Expected("a property name");
      name += "." + text_;
      Next();
    }
    if (!IsIdent(name, true)) Error("invalid property name " + name);
    if (!IsChar('=')) Expected("'='");
    Next();
    w_.WritePropName(SymbolUtf8(name));
    ConvertValue(depth + 1, false);
  }

  void ConvertValue(int depth, bool inList) {
    if (depth > kMaxStreamNesting) Error("values nested deeper than " + IntToStr(kMaxStreamNesting) + " levels");
    switch (tok_) {
      case tInteger:
        w_.WriteInteger(int_);
        Next();
        return;
      case tFloat:
        WriteFloatToken();
        Next();
        return;
      case tString: {
        // Pieces joined by '+': a long string when the code page has every
        // character of the whole text, a wide string otherwise.
        valBytes_ = str_;
        // The token's fields are copied because Next overwrites them when it reads the following
        // piece.
        bool wide = wide_;
        if (wide) valText_ = text_;
        Next();
        while (IsChar('+')) {
          Next();
          if (tok_ != tString) Expected("a string");
          // The first piece that needs Unicode converts all pieces before it. This has to come
          // before str_ is added to valBytes_, or the current piece would enter the text twice.
          if (wide_ && !wide) {
            wide = true;
            valText_.clear();
            Cp1251AppendUtf8(valText_, valBytes_);
          }
          valBytes_ += str_;
          if (wide) {
            if (wide_)
              valText_ += text_;
            else
              Cp1251AppendUtf8(valText_, str_);
          }
          Next();
        }
        if (wide)
          w_.WriteWideString(valText_);
        else
          w_.WriteAnsiString(valBytes_);
        return;
      }
      case tSymbol:
        if (!IsIdent(text_, true)) Error("invalid identifier " + text_);
        // Null is written as the byte 00, which ends a list, so the items after it would be read
        // as something else.
        if (inList && AsciiSameText(text_, "Null")) Error("Null cannot be an item of a list");
        w_.WriteIdent(SymbolUtf8(text_));
        Next();
        return;
      case tChar:
        break;
      case tEOF:
        Expected("a value");
    }
    switch (ch_) {
      case '[': {
        Next();
        w_.WriteValue(vaSet);
        // An empty set has no elements to read. After a comma another element is required, so
        // "[a,]" is refused.
        if (!IsChar(']')) {
          for (;;) {
            if (tok_ != tSymbol || !IsIdent(text_, false)) Expected("a set element");
            w_.WriteStr(SymbolUtf8(text_));
            Next();
            if (!IsChar(',')) break;
            Next();
          }
        }
        if (!IsChar(']')) Expected("']'");
        w_.WriteStr("");
        Next();
        return;
      }
      case '(':
        Next();
        w_.WriteListBegin();
        while (!IsChar(')')) ConvertValue(depth + 1, true);
        w_.WriteListEnd();
        Next();
        return;
      case '{':
        // The digits are read straight from the text with no call of Next before them, since the
        // tokenizer would refuse data such as 12AB as an invalid number.
        w_.WriteBinary(ReadHex());
        Next();
        return;
      case '<':
        Next();
        w_.WriteCollectionBegin();
        while (!IsChar('>')) {
          if (!IsSymbol("item")) Expected("'item'");
          Next();
          if (IsChar('[')) {
            Next();
            if (tok_ != tInteger) Expected("an item index");
            w_.WriteInteger(int_);
            Next();
            if (!IsChar(']')) Expected("']'");
            Next();
          }
          // The properties of each item form a list of their own inside the collection: one 00
          // closes the item, and another after the last item closes the collection.
          w_.WriteListBegin();
          while (!IsSymbol("end")) ConvertProperty(depth + 1);
          w_.WriteListEnd();
          Next();
        }
        w_.WriteListEnd();
        Next();
        return;
      default:
        Expected("a value");
    }
  }

  // Hexadecimal digits up to '}', blanks between them allowed; p_ is just
  // past the '{'.
  std::vector<std::uint8_t> ReadHex() {
    std::vector<std::uint8_t> bytes;
    // The first digit of a byte waits here until the second arrives, -1 meaning that none is
    // waiting. The two may be parted by blanks or a line break; 4 and 1 give 0x41.
    int high = -1;
    for (;;) {
      SkipBlanks();
      if (p_ >= s_.size()) Error("unterminated binary data");
      char c = s_[p_];
      if (c == '}') {
        ++p_;
        break;
      }
      int d = HexValue(c);
      if (d < 0) {
        // The current token is still the '{', perhaps many lines above, so the line is moved to
        // the bad character before the error is raised.
        tokLine_ = line_;
        Error("invalid binary data " + Show(static_cast<unsigned char>(c)));
      }
      ++p_;
      if (high < 0) {
        high = d;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) Error("binary data with an odd number of digits");
    return bytes;
  }

  // Only a view, so the text must outlive the parser.
  std::string_view s_;
  bool utf8_;
  TWriter w_;
  std::size_t p_ = 0;
  int line_ = 1;
  int tokLine_ = 1;
  Tok tok_ = tEOF;
  std::string text_;  // a symbol; a string's UTF-8 text when wide_
  std::string str_;   // a string's code page 1251 bytes
  bool wide_ = false;
  std::string valBytes_;  // a string value being joined
  std::string valText_;
  std::string numText_;
  char suffix_ = 0;
  char ch_ = 0;
  long long int_ = 0;
};

}  // namespace

std::vector<std::uint8_t> ObjectTextToBinary(std::string_view text) {
  bool utf8 = false;
  // The mark alone decides the encoding; text without it is taken as code page 1251. It is removed
  // because the tokenizer has no token for it.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    utf8 = true;
    text.remove_prefix(3);
  } else if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
    throw EParserError("Component text: UTF-16 text is not supported");
  }
  std::vector<std::uint8_t> out;
  out.reserve(text.size());  // the binary form is the shorter one
  ComponentTextParser parser(text, utf8, out);
  parser.Convert();
  return out;
}

// ---------------------------------------------------------------------------
// Text files

std::string WriteComponentToText(TComponent* component) { return ObjectBinaryToText(WriteComponentToBinary(component)); }

namespace {

std::string ErrnoText(int err) { return std::generic_category().message(err); }

}  // namespace

void WriteComponentToTextFile(TComponent* component, const std::string& fileName) {
  // The whole text is made before the file is touched. A tree that cannot be written thus leaves
  // an existing file alone, and its exception, raised outside the try block, is not turned into
  // EFCreateError.
  std::string text = WriteComponentToText(component);
  try {
    WriteFileAtomically(fileName, text);
  } catch (const Exception& e) {
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + e.Message());
  }
}


TComponent* ReadComponentFromText(std::string_view text, TComponent* root, TComponent* newRootOwner) {
  // The entire text is converted before any component is created or changed, so a syntax error
  // leaves a given root as it was.
  std::vector<std::uint8_t> binary = ObjectTextToBinary(text);
  return ReadComponentFromBinary(binary, root, newRootOwner);
}

TComponent* ReadComponentFromTextFile(const std::string& fileName, TComponent* root, TComponent* newRootOwner) {
  // Without blocking: a FIFO in the file's place is refused at once.
  UniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) throw EFOpenError("Cannot open file \"" + fileName + "\". " + ErrnoText(errno));
  struct stat st {};
  // The checks use the open descriptor and not the name, so they apply to the very file that is
  // read below, even if the name is given to another one meanwhile.
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EFOpenError("Cannot open file \"" + fileName + "\". Not a regular file");
  // Checked before the buffer is allocated, since its size comes from the file.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxComponentFileSize)
    throw EFOpenError("Cannot open file \"" + fileName + "\". The file is too large");
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::read(fd.Get(), text.data() + done, text.size() - done);
    // A read interrupted by a signal has failed without transferring data and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because building the message can allocate memory and change errno.
      const int err = errno;
      throw EFOpenError("Cannot read file \"" + fileName + "\". " + ErrnoText(err));
    }
    // The file has become shorter since its size was taken; the buffer is cut to what was read.
    // Bytes appended in the meantime are not read.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // The descriptor is no longer needed and is not kept open while the components are built.
  fd.Reset();
  text.resize(done);
  return ReadComponentFromText(text, root, newRootOwner);
}

}  // namespace orb
