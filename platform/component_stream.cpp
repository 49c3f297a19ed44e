#include "platform/component_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/ini_file.h"

namespace orb {
namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
// A string longer than this starts on a line of its own in the text form and
// is cut into pieces of at most this many characters.
constexpr std::size_t kLineLength = 64;

std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

bool AsciiSameText(std::string_view a, std::string_view b) { return AsciiUpper(a) == AsciiUpper(b); }

bool IsIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// An identifier (letters of code page 1251 count as letters), optionally a
// dotted path of identifiers.
bool IsIdent(std::string_view s, bool dotted) {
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string KindText(TValueType kind) { return IntToStr(static_cast<int>(kind)); }

// Shortest text that reads back to the same value, with the platform's
// exponent notation ("1E20", "1.5E-7"). std::to_chars never uses the locale.
template <class F>
std::string FloatText(F value, bool keepFloat) {
  char buf[128];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, res.ptr);
  auto e = s.find('e');
  if (e != std::string::npos) {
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

void Utf16Append(std::vector<std::uint16_t>& out, char32_t cp) {
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
  } else if (cp >= 0xD800 && cp <= 0xDFFF) {
    out.push_back(u'?');
  } else if (cp > 0x10FFFF) {
    out.push_back(u'?');
  } else {
    out.push_back(static_cast<std::uint16_t>(cp));
  }
}

// Malformed UTF-8 becomes '?'.
std::string CleanUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) Utf8Append(out, Utf8Next(s, pos));
  return out;
}

// The code page 1251 byte of a character, or -1 when the code page has not got it.
int Cp1251Byte(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  std::string u;
  Utf8Append(u, cp);
  std::string b = Utf8ToCp1251(u);
  if (b.size() != 1 || b[0] == '?') return -1;
  return static_cast<unsigned char>(b[0]);
}

// ---------------------------------------------------------------------------
// Class registry.

struct ClassRegistry {
  std::mutex mutex;
  std::map<std::string, TComponentFactory> classes;  // by upper-case name
};

ClassRegistry& Registry() {
  static ClassRegistry r;
  return r;
}

// Restores the loading state flags of a component when a write ends.
class WritingGuard {
 public:
  explicit WritingGuard(TComponent* c) : c_(c) { c_->SetComponentState(csWriting); }
  ~WritingGuard() { c_->ClearComponentState(csWriting); }
  WritingGuard(const WritingGuard&) = delete;
  WritingGuard& operator=(const WritingGuard&) = delete;

 private:
  TComponent* c_;
};

}  // namespace

void RegisterClass(const std::string& className, TComponentFactory factory) {
  if (!IsIdent(className, false)) throw EFilerError("\"" + className + "\" is not a valid class name");
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  r.classes[AsciiUpper(className)] = std::move(factory);
}

void UnRegisterClass(const std::string& className) {
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  r.classes.erase(AsciiUpper(className));
}

TComponentFactory GetClass(std::string_view className) {
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  auto it = r.classes.find(AsciiUpper(className));
  return it == r.classes.end() ? TComponentFactory() : it->second;
}

TComponentFactory FindClass(std::string_view className) {
  auto f = GetClass(className);
  if (!f) throw EClassNotFound("Class " + std::string(className) + " not found");
  return f;
}

// ---------------------------------------------------------------------------
// 80-bit floating point: 64-bit mantissa with explicit integer bit, 15-bit
// exponent biased by 16383, sign bit.

void EncodeExtended(long double value, std::uint8_t out[10]) {
  std::uint64_t mant = 0;
  std::uint16_t se = 0;
  if (std::isnan(value)) {
    se = 0x7FFF;
    mant = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    se = 0x7FFF;
    mant = 0x8000000000000000ull;
  } else if (value != 0) {
    long double a = std::fabs(value);
    int e = 0;
    long double m = std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
    int biased = e - 1 + 16383;
    if (biased >= 0x7FFF) {
      se = 0x7FFF;
      mant = 0x8000000000000000ull;
    } else if (biased <= 0) {
      long double s = std::nearbyint(std::ldexp(a, 16382 + 63));
      mant = static_cast<std::uint64_t>(s);
      se = (mant >> 63) ? 1 : 0;
    } else {
      long double s = std::nearbyint(std::ldexp(m, 64));
      if (s >= std::ldexp(1.0L, 64)) {
        s = std::ldexp(1.0L, 63);
        ++biased;
      }
      if (biased >= 0x7FFF) {
        se = 0x7FFF;
        mant = 0x8000000000000000ull;
      } else {
        mant = static_cast<std::uint64_t>(s);
        se = static_cast<std::uint16_t>(biased);
      }
    }
  }
  if (std::signbit(value)) se |= 0x8000;
  std::memcpy(out, &mant, 8);
  std::memcpy(out + 8, &se, 2);
}

long double DecodeExtended(const std::uint8_t in[10]) {
  std::uint64_t mant;
  std::uint16_t se;
  std::memcpy(&mant, in, 8);
  std::memcpy(&se, in + 8, 2);
  int e = se & 0x7FFF;
  long double v;
  if (e == 0x7FFF)
    v = (mant << 1) == 0 ? HUGE_VALL : std::nanl("");
  else if (e == 0)
    v = std::ldexp(static_cast<long double>(mant), -16382 - 63);
  else
    v = std::ldexp(static_cast<long double>(mant), e - 16383 - 63);
  return (se & 0x8000) ? -v : v;
}

// ---------------------------------------------------------------------------
// TWriter

TWriter::TWriter(std::vector<std::uint8_t>& out) : out_(out) {}

void TWriter::WriteRaw(const void* data, std::size_t n) {
  auto p = static_cast<const std::uint8_t*>(data);
  out_.insert(out_.end(), p, p + n);
}

template <class T>
void TWriter::WriteLE(T v) {
  WriteRaw(&v, sizeof v);  // little-endian hosts only (binary.h asserts it)
}

void TWriter::WriteSignature() { WriteRaw(kSignature, 4); }

void TWriter::WriteRootComponent(TComponent* root) {
  root_ = root;
  WriteSignature();
  WriteComponent(root);
}

void TWriter::WriteComponent(TComponent* component) {
  if (!root_) root_ = component;
  WriteComponentAt(component, 1);
}

void TWriter::WriteComponentAt(TComponent* component, int depth) {
  if (!component) throw EFilerError("Component stream: a null component cannot be written");
  if (depth > kMaxStreamNesting)
    throw EFilerError("Component stream: components nested deeper than " + IntToStr(kMaxStreamNesting) +
                      " levels cannot be written");
  WritingGuard guard(component);
  WriteStr(component->ClassName());
  WriteStr(component->Name());
  if (component->Tag() != 0) {
    WritePropName("Tag");
    WriteInteger(component->Tag());
  }
  component->DefineProperties(*this);
  WriteListEnd();
  component->GetChildren([this, depth](TComponent* child) { WriteComponentAt(child, depth + 1); }, root_);
  WriteListEnd();
}

void TWriter::DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                             const std::function<void(TWriter&)>& writeData, bool hasData) {
  (void)readData;
  if (!hasData || !writeData) return;
  WritePropName(name);
  std::size_t before = out_.size();
  writeData(*this);
  if (out_.size() == before) throw EFilerError("Component stream: property " + name + " wrote no value");
}

void TWriter::WriteValue(TValueType kind) { out_.push_back(static_cast<std::uint8_t>(kind)); }

void TWriter::WriteStr(std::string_view utf8) {
  std::string s = Utf8ToCp1251(utf8);
  if (s.size() > 255) throw EFilerError("Component stream: name longer than 255 bytes: " + Utf8Left(utf8, 40) + "...");
  out_.push_back(static_cast<std::uint8_t>(s.size()));
  WriteRaw(s.data(), s.size());
}

void TWriter::WriteString(std::string_view utf8) { WriteAnsiString(Utf8ToCp1251(utf8)); }

void TWriter::WriteAnsiString(std::string_view cp1251) {
  if (cp1251.size() > 0xFFFFFFFFu) throw EFilerError("Component stream: text too long");
  WriteValue(vaLString);
  WriteLE(static_cast<std::uint32_t>(cp1251.size()));
  WriteRaw(cp1251.data(), cp1251.size());
}

void TWriter::WriteShortString(std::string_view cp1251) {
  if (cp1251.size() > 255) throw EFilerError("Component stream: short string longer than 255 bytes");
  WriteValue(vaString);
  out_.push_back(static_cast<std::uint8_t>(cp1251.size()));
  WriteRaw(cp1251.data(), cp1251.size());
}

void TWriter::WriteWideString(std::string_view utf8) {
  std::vector<std::uint16_t> units;
  std::size_t pos = 0;
  while (pos < utf8.size()) Utf16Append(units, Utf8Next(utf8, pos));
  if (units.size() > 0xFFFFFFFFu) throw EFilerError("Component stream: text too long");
  WriteValue(vaWString);
  WriteLE(static_cast<std::uint32_t>(units.size()));
  for (std::uint16_t u : units) WriteLE(u);
}

void TWriter::WriteUTF8String(std::string_view utf8) {
  std::string s = CleanUtf8(utf8);
  if (s.size() > 0xFFFFFFFFu) throw EFilerError("Component stream: text too long");
  WriteValue(vaUTF8String);
  WriteLE(static_cast<std::uint32_t>(s.size()));
  WriteRaw(s.data(), s.size());
}

void TWriter::WriteInteger(long long value) {
  if (value >= -128 && value <= 127) {
    WriteValue(vaInt8);
    WriteLE(static_cast<std::int8_t>(value));
  } else if (value >= -32768 && value <= 32767) {
    WriteValue(vaInt16);
    WriteLE(static_cast<std::int16_t>(value));
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    WriteValue(vaInt32);
    WriteLE(static_cast<std::int32_t>(value));
  } else {
    WriteValue(vaInt64);
    WriteLE(static_cast<std::int64_t>(value));
  }
}

void TWriter::WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }

void TWriter::WriteFloat(long double value) {
  std::uint8_t b[10];
  EncodeExtended(value, b);
  WriteValue(vaExtended);
  WriteRaw(b, 10);
}

void TWriter::WriteDouble(double value) {
  WriteValue(vaDouble);
  WriteLE(value);
}

void TWriter::WriteSingle(float value) {
  WriteValue(vaSingle);
  WriteLE(value);
}

void TWriter::WriteCurrency(long long units) {
  WriteValue(vaCurrency);
  WriteLE(static_cast<std::int64_t>(units));
}

void TWriter::WriteDate(double value) {
  WriteValue(vaDate);
  WriteLE(value);
}

void TWriter::WriteIdent(std::string_view ident) {
  if (AsciiSameText(ident, "False")) {
    WriteValue(vaFalse);
  } else if (AsciiSameText(ident, "True")) {
    WriteValue(vaTrue);
  } else if (AsciiSameText(ident, "nil")) {
    WriteValue(vaNil);
  } else if (AsciiSameText(ident, "Null")) {
    WriteValue(vaNull);
  } else {
    if (!IsIdent(Utf8ToCp1251(ident), true))
      throw EFilerError("Component stream: \"" + std::string(ident) + "\" is not an identifier");
    WriteValue(vaIdent);
    WriteStr(ident);
  }
}

void TWriter::WriteSet(const std::vector<std::string>& elements) {
  WriteValue(vaSet);
  for (const auto& e : elements) {
    if (!IsIdent(Utf8ToCp1251(e), false))
      throw EFilerError("Component stream: \"" + e + "\" is not a set element name");
    WriteStr(e);
  }
  out_.push_back(0);
}

void TWriter::WriteBinary(std::span<const std::uint8_t> data) {
  if (data.size() > 0xFFFFFFFFu) throw EFilerError("Component stream: binary value too long");
  WriteValue(vaBinary);
  WriteLE(static_cast<std::uint32_t>(data.size()));
  WriteRaw(data.data(), data.size());
}

// ---------------------------------------------------------------------------
// TReader: bounded primitives

TReader::TReader(std::span<const std::uint8_t> data) : data_(data) {}

void TReader::Fail(const std::string& what) const {
  throw EFilerError("Component stream: " + what + " (at byte " + IntToStr(static_cast<long long>(pos_)) + ")");
}

void TReader::WrongKind(const char* expected, TValueType found, std::size_t at) const {
  throw EReadError("Component stream: " + std::string(expected) + " expected, value kind " + KindText(found) +
                   " found (at byte " + IntToStr(static_cast<long long>(at)) + ")");
}

void TReader::Need(std::size_t n) const {
  if (data_.size() - pos_ < n) Fail("unexpected end of data, the stream is truncated");
}

std::uint8_t TReader::ReadByte() {
  Need(1);
  return data_[pos_++];
}

template <class T>
T TReader::ReadLE() {
  Need(sizeof(T));
  T v;
  std::memcpy(&v, data_.data() + pos_, sizeof(T));
  pos_ += sizeof(T);
  return v;
}

std::string TReader::ReadBytes(std::size_t n) {
  Need(n);
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  return s;
}

std::uint32_t TReader::ReadLength(std::size_t unit) {
  auto n = ReadLE<std::uint32_t>();
  if (static_cast<std::uint64_t>(n) * unit > data_.size() - pos_) {
    pos_ -= 4;
    Fail("a length of " + IntToStr(n) + " runs past the end of the data, the stream is truncated or damaged");
  }
  return n;
}

std::string TReader::ReadRawStr() {
  std::size_t n = ReadByte();
  return ReadBytes(n);
}

std::string TReader::ReadAnsiBytes(TValueType kind) {
  if (kind == vaString) return ReadBytes(ReadByte());
  return ReadBytes(ReadLength(1));
}

std::string TReader::ReadWideUtf8(TValueType kind) {
  std::string out;
  if (kind == vaUTF8String) return CleanUtf8(ReadBytes(ReadLength(1)));
  std::uint32_t n = ReadLength(2);
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    char32_t u = ReadLE<std::uint16_t>();
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      std::uint16_t low;
      std::memcpy(&low, data_.data() + pos_, 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        pos_ += 2;
        ++i;
        Utf8Append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        continue;
      }
    }
    Utf8Append(out, (u >= 0xD800 && u <= 0xDFFF) ? U'?' : u);
  }
  return out;
}

long double TReader::ReadExtendedData() {
  Need(10);
  long double v = DecodeExtended(data_.data() + pos_);
  pos_ += 10;
  return v;
}

// ---------------------------------------------------------------------------
// TReader: values

TValueType TReader::NextValue() const {
  Need(1);
  return static_cast<TValueType>(data_[pos_]);
}

TValueType TReader::ReadValue() {
  std::uint8_t b = ReadByte();
  if (b > kLastValueType) {
    --pos_;
    Fail("unknown value kind " + IntToStr(b));
  }
  return static_cast<TValueType>(b);
}

void TReader::CheckValue(TValueType kind) {
  std::size_t at = pos_;
  TValueType k = ReadValue();
  if (k != kind) {
    const char* what = kind == vaList ? "a list" : kind == vaNull ? "the end of a list" : "another value kind";
    WrongKind(what, k, at);
  }
}

std::string TReader::ReadStr() { return Cp1251ToUtf8(ReadRawStr()); }

std::string TReader::ReadString() {
  std::size_t at = pos_;
  TValueType k = ReadValue();
  switch (k) {
    case vaString:
    case vaLString:
      return Cp1251ToUtf8(ReadAnsiBytes(k));
    case vaWString:
    case vaUTF8String:
      return ReadWideUtf8(k);
    default:
      WrongKind("a string", k, at);
  }
}

long long TReader::ReadInt64() {
  std::size_t at = pos_;
  TValueType k = ReadValue();
  switch (k) {
    case vaInt8:
      return ReadLE<std::int8_t>();
    case vaInt16:
      return ReadLE<std::int16_t>();
    case vaInt32:
      return ReadLE<std::int32_t>();
    case vaInt64:
      return ReadLE<std::int64_t>();
    default:
      WrongKind("an integer", k, at);
  }
}

int TReader::ReadInteger() {
  std::size_t at = pos_;
  long long v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX)
    throw EReadError("Component stream: integer " + IntToStr(v) + " out of range (at byte " +
                     IntToStr(static_cast<long long>(at)) + ")");
  return static_cast<int>(v);
}

bool TReader::ReadBoolean() {
  std::size_t at = pos_;
  TValueType k = ReadValue();
  if (k == vaTrue) return true;
  if (k == vaFalse) return false;
  WrongKind("a boolean", k, at);
}

long double TReader::ReadFloat() {
  std::size_t at = pos_;
  TValueType k = NextValue();
  switch (k) {
    case vaExtended:
      ++pos_;
      return ReadExtendedData();
    case vaDouble:
      ++pos_;
      return ReadLE<double>();
    case vaSingle:
      ++pos_;
      return ReadLE<float>();
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      return static_cast<long double>(ReadInt64());
    default:
      ReadValue();
      WrongKind("a number", k, at);
  }
}

double TReader::ReadDouble() { return static_cast<double>(ReadFloat()); }

float TReader::ReadSingle() { return static_cast<float>(ReadFloat()); }

long long TReader::ReadCurrency() {
  std::size_t at = pos_;
  if (NextValue() == vaCurrency) {
    ++pos_;
    return ReadLE<std::int64_t>();
  }
  long long v = ReadInt64();
  if (v > INT64_MAX / 10000 || v < INT64_MIN / 10000)
    throw EReadError("Component stream: currency value out of range (at byte " + IntToStr(static_cast<long long>(at)) +
                     ")");
  return v * 10000;
}

double TReader::ReadDate() {
  if (NextValue() == vaDate) {
    ++pos_;
    return ReadLE<double>();
  }
  return ReadDouble();
}

std::string TReader::ReadIdent() {
  std::size_t at = pos_;
  TValueType k = ReadValue();
  switch (k) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      WrongKind("an identifier", k, at);
  }
}

std::vector<std::string> TReader::ReadSet() {
  CheckValue(vaSet);
  std::vector<std::string> r;
  for (;;) {
    std::string s = ReadStr();
    if (s.empty()) break;
    r.push_back(std::move(s));
  }
  return r;
}

std::vector<std::uint8_t> TReader::ReadBinary() {
  CheckValue(vaBinary);
  std::uint32_t n = ReadLength(1);
  std::vector<std::uint8_t> r(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                              data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
  pos_ += n;
  return r;
}

void TReader::SkipValue() { SkipValueAt(1); }

void TReader::SkipValueAt(int depth) {
  if (depth > kMaxStreamNesting) Fail("values nested deeper than " + IntToStr(kMaxStreamNesting) + " levels");
  TValueType k = ReadValue();
  switch (k) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      break;
    case vaList:
      while (!EndOfList()) SkipValueAt(depth + 1);
      ReadListEnd();
      break;
    case vaInt8:
      Need(1), pos_ += 1;
      break;
    case vaInt16:
      Need(2), pos_ += 2;
      break;
    case vaInt32:
    case vaSingle:
      Need(4), pos_ += 4;
      break;
    case vaInt64:
    case vaCurrency:
    case vaDate:
    case vaDouble:
      Need(8), pos_ += 8;
      break;
    case vaExtended:
      Need(10), pos_ += 10;
      break;
    case vaString:
    case vaIdent: {
      std::size_t n = ReadByte();
      Need(n), pos_ += n;
      break;
    }
    case vaLString:
    case vaBinary:
    case vaUTF8String:
      pos_ += ReadLength(1);
      break;
    case vaWString:
      pos_ += static_cast<std::size_t>(ReadLength(2)) * 2;
      break;
    case vaSet:
      while (ReadByte() != 0) {
        --pos_;
        ReadRawStr();
      }
      break;
    case vaCollection:
      while (!EndOfList()) {
        TValueType n = NextValue();
        if (n == vaInt8 || n == vaInt16 || n == vaInt32 || n == vaInt64) ReadInt64();
        ReadListBegin();
        while (!EndOfList()) {
          ReadRawStr();
          SkipValueAt(depth + 1);
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
}

// ---------------------------------------------------------------------------
// TReader: components

void TReader::ReadSignature() {
  if (data_.size() < 4 || std::memcmp(data_.data(), kSignature, 4) != 0)
    throw EFilerError("Component stream: the signature TPF0 is missing, this is not a component stream");
  pos_ = 4;
}

TReader::Prefix TReader::ReadPrefix() {
  Prefix p;
  Need(1);
  if ((data_[pos_] & 0xF0) == 0xF0) {
    p.flags = data_[pos_] & 0x0F;
    ++pos_;
    if (p.flags & ffChildPos) p.childPos = ReadInt64();
  }
  return p;
}

void TReader::DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                             const std::function<void(TWriter&)>& writeData, bool hasData) {
  (void)writeData;
  (void)hasData;
  if (propDone_ || !readData || !SameText(name, propName_)) return;
  std::size_t before = pos_;
  readData(*this);
  propDone_ = true;
  if (pos_ == before) throw EReadError("Component stream: property " + name + " was not read");
}

void TReader::ReadProperty(TComponent* instance) {
  std::size_t at = pos_;
  std::string name = ReadStr();
  if (SameText(name, "Tag")) {
    instance->SetTag(ReadInt64());
    return;
  }
  propName_ = name;
  propDone_ = false;
  instance->DefineProperties(*this);
  bool done = propDone_;
  propName_.clear();
  propDone_ = false;
  if (!done)
    throw EReadError("Component stream: property " + name + " of " + instance->ClassName() +
                     " does not exist (at byte " + IntToStr(static_cast<long long>(at)) + ")");
}

void TReader::ReadData(TComponent* instance, int depth) {
  while (!EndOfList()) ReadProperty(instance);
  ReadListEnd();
  while (!EndOfList()) ReadComponent(instance, depth + 1);
  ReadListEnd();
}

void TReader::ReadComponent(TComponent* parent, int depth) {
  if (depth > kMaxStreamNesting)
    Fail("objects nested deeper than " + IntToStr(kMaxStreamNesting) + " levels");
  std::size_t at = pos_;
  Prefix prefix = ReadPrefix();
  std::string className = ReadStr();
  std::string name = ReadStr();
  TComponent* c = nullptr;
  if (prefix.flags & ffInherited) {
    c = root_->FindComponent(name);
    if (!c)
      throw EReadError("Component stream: ancestor component " + name + " not found (at byte " +
                       IntToStr(static_cast<long long>(at)) + ")");
  } else {
    TComponentFactory factory = GetClass(className);
    if (!factory)
      throw EClassNotFound("Class " + className + " not found (component stream, at byte " +
                           IntToStr(static_cast<long long>(at)) + ")");
    // Room first, so that the push below cannot fail once the object exists;
    // grown by doubling, not one by one (that copies the list each time).
    if (created_.size() == created_.capacity()) created_.reserve(std::max<std::size_t>(64, 2 * created_.capacity()));
    c = factory(root_);
    if (!c) throw EReadError("Component stream: class " + className + " created no object");
    created_.push_back(c);
  }
  c->SetComponentState(csLoading | csReading);
  c->SetName(name);
  c->SetParentComponent(parent);
  ReadData(c, depth);
  loaded_.push_back(c);
}

TComponent* TReader::ReadRootComponent(TComponent* root, TComponent* newRootOwner) {
  created_.clear();
  loaded_.clear();
  ReadSignature();
  ReadPrefix();
  std::size_t at = pos_;
  std::string className = ReadStr();
  std::string name = ReadStr();
  bool rootCreated = false;
  if (!root) {
    TComponentFactory factory = GetClass(className);
    if (!factory)
      throw EClassNotFound("Class " + className + " not found (component stream, at byte " +
                           IntToStr(static_cast<long long>(at)) + ")");
    root = factory(newRootOwner);
    if (!root) throw EReadError("Component stream: class " + className + " created no object");
    rootCreated = true;
  } else if (!AsciiSameText(className, root->ClassName())) {
    throw EReadError("Component stream: the stream holds a " + className + ", not a " + root->ClassName());
  }
  root_ = root;

  try {
    root->SetComponentState(csLoading | csReading);
    loaded_.push_back(root);
    ReadData(root, 1);
    root->SetName(name);
  } catch (...) {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) delete *it;
    created_.clear();
    loaded_.clear();
    if (rootCreated)
      delete root;
    else
      root->ClearComponentState(csLoading | csReading);
    root_ = nullptr;
    throw;
  }

  for (TComponent* c : loaded_) c->ClearComponentState(csReading);
  std::size_t i = 0;
  try {
    for (; i < loaded_.size(); ++i) loaded_[i]->Loaded();
  } catch (...) {
    for (std::size_t j = i + 1; j < loaded_.size(); ++j) loaded_[j]->ClearComponentState(csLoading);
    created_.clear();
    loaded_.clear();
    if (rootCreated) delete root;
    root_ = nullptr;
    throw;
  }
  created_.clear();
  loaded_.clear();
  return root;
}

// ---------------------------------------------------------------------------
// Binary form → text form

class ComponentTextWriter {
 public:
  explicit ComponentTextWriter(std::span<const std::uint8_t> binary) : r_(binary) {}

  std::string Convert() {
    r_.ReadSignature();
    ConvertObject(1);
    return std::move(out_);
  }

 private:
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

  std::string Name(bool dotted, bool allowEmpty, const char* what) {
    std::size_t at = r_.pos_;
    std::string s = r_.ReadRawStr();
    if ((s.empty() && !allowEmpty) || (!s.empty() && !IsIdent(s, dotted))) {
      r_.pos_ = at;
      r_.Fail(std::string("invalid ") + what);
    }
    return s;
  }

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
    ConvertValue(depth + 1);
    out_ += "\r\n";
  }

  template <class F>
  void Float(F v, const char* suffix) {
    if (!std::isfinite(v)) r_.Fail("a number that is not finite has no text form");
    out_ += FloatText(v, *suffix == 0);
    out_ += suffix;
  }

  void ConvertValue(int depth) {
    if (depth > kMaxStreamNesting) r_.Fail("values nested deeper than " + IntToStr(kMaxStreamNesting) + " levels");
    TValueType k = r_.ReadValue();
    switch (k) {
      case vaNull:
        out_ += "Null";
        break;
      case vaList:
        out_ += '(';
        ++level_;
        while (!r_.EndOfList()) {
          NewLine();
          ConvertValue(depth + 1);
        }
        r_.ReadListEnd();
        --level_;
        out_ += ')';
        break;
      case vaInt8:
        out_ += IntToStr(r_.ReadLE<std::int8_t>());
        break;
      case vaInt16:
        out_ += IntToStr(r_.ReadLE<std::int16_t>());
        break;
      case vaInt32:
        out_ += IntToStr(r_.ReadLE<std::int32_t>());
        break;
      case vaInt64:
        out_ += IntToStr(r_.ReadLE<std::int64_t>());
        break;
      case vaExtended:
        Float(r_.ReadExtendedData(), "");
        break;
      case vaDouble:
        Float(r_.ReadLE<double>(), "");
        break;
      case vaSingle:
        Float(r_.ReadLE<float>(), "s");
        break;
      case vaDate:
        Float(r_.ReadLE<double>(), "d");
        break;
      case vaCurrency:
        out_ += IntToStr(r_.ReadLE<std::int64_t>());
        out_ += 'c';
        break;
      case vaString:
      case vaLString: {
        std::string bytes = r_.ReadAnsiBytes(k);
        std::vector<Unit> units;
        units.reserve(bytes.size());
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
          int b = cp >= 32 && cp != '\'' ? Cp1251Byte(cp) : -1;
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
        for (std::size_t i = 0; i < bytes.size(); i += 32) {
          NewLine();
          for (std::size_t j = i; j < bytes.size() && j < i + 32; ++j) {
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
      case vaCollection:
        out_ += '<';
        ++level_;
        while (!r_.EndOfList()) {
          NewLine();
          out_ += "item";
          TValueType n = r_.NextValue();
          if (n == vaInt8 || n == vaInt16 || n == vaInt32 || n == vaInt64) out_ += " [" + IntToStr(r_.ReadInt64()) + "]";
          out_ += "\r\n";
          r_.ReadListBegin();
          ++level_;
          while (!r_.EndOfList()) ConvertProperty(depth + 1);
          r_.ReadListEnd();
          --level_;
          Indent();
          out_ += "end";
        }
        r_.ReadListEnd();
        --level_;
        out_ += '>';
        break;
    }
  }

  // A text in pieces: printable runs in quotes, other characters as #code; a
  // line holds at most kLineLength characters of the text, lines are joined
  // by " +"; a text longer than a line starts on a line of its own.
  void WriteText(const std::vector<Unit>& u) {
    if (u.empty()) {
      out_ += "''";
      return;
    }
    ++level_;
    if (u.size() > kLineLength) NewLine();
    std::size_t i = 0;
    std::size_t lineStart = 0;
    while (i < u.size()) {
      bool lineBreak = false;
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

class ComponentTextParser {
 public:
  ComponentTextParser(std::string_view text, bool utf8, std::vector<std::uint8_t>& out)
      : s_(text), utf8_(utf8), w_(out) {}

  void Convert() {
    w_.WriteSignature();
    Next();
    ConvertObject(1);
    if (tok_ != tEOF) Error("text after the end of the root object");
  }

 private:
  enum Tok { tEOF, tSymbol, tString, tInteger, tFloat, tChar };

  [[noreturn]] void Error(const std::string& what) const {
    throw EParserError("Component text, line " + IntToStr(tokLine_) + ": " + what);
  }

  static std::string Show(unsigned char c) {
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

  bool IsChar(char c) const { return tok_ == tChar && ch_ == c; }
  bool IsSymbol(const char* word) const { return tok_ == tSymbol && AsciiSameText(text_, word); }
  bool IsObjectWord() const { return IsSymbol("object") || IsSymbol("inherited") || IsSymbol("inline"); }

  // A symbol of the text as UTF-8.
  std::string SymbolUtf8(const std::string& raw) const { return utf8_ ? CleanUtf8(raw) : Cp1251ToUtf8(raw); }

  void SkipBlanks() {
    while (p_ < s_.size()) {
      auto c = static_cast<unsigned char>(s_[p_]);
      if (c == 0 || c > 32) break;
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
      ReadNumber();
    } else if (std::strchr("()[]<>{}=:,+.", static_cast<char>(c))) {
      ch_ = static_cast<char>(c);
      ++p_;
      tok_ = tChar;
    } else {
      Error("unexpected character " + Show(c));
    }
  }

  void ReadStringToken() {
    std::string val;
    for (;;) {
      if (p_ < s_.size() && s_[p_] == '\'') {
        ++p_;
        for (;;) {
          std::size_t start = p_;
          while (p_ < s_.size() && s_[p_] != '\'' && s_[p_] != '\r' && s_[p_] != '\n') ++p_;
          std::string_view run = s_.substr(start, p_ - start);
          val += utf8_ ? CleanUtf8(run) : Cp1251ToUtf8(run);
          if (p_ >= s_.size() || s_[p_] != '\'') Error("unterminated string");
          ++p_;
          if (p_ < s_.size() && s_[p_] == '\'') {
            val += '\'';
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
          if (code > 0x10FFFF) Error("invalid character code");
          ++digits;
          ++p_;
        }
        if (digits == 0 || (code >= 0xD800 && code <= 0xDFFF)) Error("invalid character code");
        Utf8Append(val, code);
      } else {
        break;
      }
    }
    text_ = std::move(val);
    tok_ = tString;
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
        if (++digits > 16) Error("integer too large");
        v = v * 16 + static_cast<std::uint64_t>(HexValue(s_[p_]));
        ++p_;
      }
      if (digits == 0) Error("invalid number");
      if (p_ < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[p_]))) Error("invalid number");
      int_ = static_cast<long long>(v);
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
    auto res = std::from_chars(numText_.data(), numText_.data() + numText_.size(), int_);
    if (res.ec != std::errc() || res.ptr != numText_.data() + numText_.size()) Error("integer out of range");
    tok_ = tInteger;
  }

  template <class F>
  F ParseFloat(const std::string& text) {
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
        auto res = std::from_chars(numText_.data(), numText_.data() + numText_.size(), units);
        if (res.ec != std::errc() || res.ptr != numText_.data() + numText_.size()) {
          long double v = std::nearbyint(ParseFloat<long double>(numText_));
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
    if (!IsIdent(className, false)) Error("invalid class name " + className);
    if (!name.empty() && !IsIdent(name, false)) Error("invalid component name " + name);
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
    w_.WriteListEnd();
    while (!IsSymbol("end")) ConvertObject(depth + 1);
    w_.WriteListEnd();
    Next();
  }

  void ConvertProperty(int depth) {
    if (tok_ != tSymbol) Expected("a property name or 'end'");
    std::string name = text_;
    Next();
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
        std::string val = text_;
        Next();
        while (IsChar('+')) {
          Next();
          if (tok_ != tString) Expected("a string");
          val += text_;
          Next();
        }
        std::string ansi = Utf8ToCp1251(val);
        if (Cp1251ToUtf8(ansi) == val)
          w_.WriteAnsiString(ansi);
        else
          w_.WriteWideString(val);
        return;
      }
      case tSymbol:
        if (!IsIdent(text_, true)) Error("invalid identifier " + text_);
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

  std::string_view s_;
  bool utf8_;
  TWriter w_;
  std::size_t p_ = 0;
  int line_ = 1;
  int tokLine_ = 1;
  Tok tok_ = tEOF;
  std::string text_;
  std::string numText_;
  char suffix_ = 0;
  char ch_ = 0;
  long long int_ = 0;
};

}  // namespace

std::vector<std::uint8_t> ObjectTextToBinary(std::string_view text) {
  bool utf8 = false;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    utf8 = true;
    text.remove_prefix(3);
  } else if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
    throw EParserError("Component text: UTF-16 text is not supported");
  }
  std::vector<std::uint8_t> out;
  ComponentTextParser parser(text, utf8, out);
  parser.Convert();
  return out;
}

// ---------------------------------------------------------------------------
// Convenience

std::vector<std::uint8_t> WriteComponentToBinary(TComponent* component) {
  std::vector<std::uint8_t> out;
  TWriter w(out);
  w.WriteRootComponent(component);
  return out;
}

std::string WriteComponentToText(TComponent* component) { return ObjectBinaryToText(WriteComponentToBinary(component)); }

namespace {

std::string ErrnoText(int err) { return std::generic_category().message(err); }

}  // namespace

void WriteComponentToTextFile(TComponent* component, const std::string& fileName) {
  std::string text = WriteComponentToText(component);
  try {
    WriteFileAtomically(fileName, text);
  } catch (const Exception& e) {
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + e.Message());
  }
}

TComponent* ReadComponentFromBinary(std::span<const std::uint8_t> binary, TComponent* root, TComponent* newRootOwner) {
  TReader r(binary);
  return r.ReadRootComponent(root, newRootOwner);
}

TComponent* ReadComponentFromText(std::string_view text, TComponent* root, TComponent* newRootOwner) {
  std::vector<std::uint8_t> binary = ObjectTextToBinary(text);
  return ReadComponentFromBinary(binary, root, newRootOwner);
}

TComponent* ReadComponentFromTextFile(const std::string& fileName, TComponent* root, TComponent* newRootOwner) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + ErrnoText(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + fileName + "\". Not a regular file");
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxComponentFileSize) {
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + fileName + "\". The file is too large");
  }
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw EFOpenError("Cannot read file \"" + fileName + "\". " + ErrnoText(err));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(done);
  return ReadComponentFromText(text, root, newRootOwner);
}

}  // namespace orb
