/*
 * Writes a tree of components as a binary stream and builds the tree again from such bytes. A
 * component is stored as class name, own name, a list of named values and a list of child
 * components, both lists closed by an end mark. Both directions go through the component's
 * DefineProperties: TWriter::DefineProperty emits the properties that have data, while
 * TReader::DefineProperty picks the one whose name was just read. Reading creates objects through
 * factories that RegisterClass must have stored beforehand, and calls Loaded only after the whole
 * tree is read.
 */
#include "platform/component_stream.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/component_chars.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/ini_file.h"

namespace orb {

using namespace component_chars;

namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

std::string KindText(TValueType kind) { return IntToStr(static_cast<int>(kind)); }

// Adds cp as one unit, or as a surrogate pair from 0x10000 up: 0x1F600 less 0x10000 is 0xF600,
// whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00. Lone surrogates and
// values past 0x10FFFF become a question mark.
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

// ---------------------------------------------------------------------------
// Class registry.

struct ClassRegistry {
  std::mutex mutex;
  std::map<std::string, TComponentFactory> classes;  // by upper-case name
};

ClassRegistry& Registry() {
  // Made on the first call, so classes can be registered from initialisers of static objects in
  // any source file, whatever their order.
  static ClassRegistry r;
  return r;
}

// Restores the loading state flags of a component when a write ends.
class WritingGuard {
 public:
  explicit WritingGuard(TComponent* c) : c_(c) { c_->SetComponentState(csWriting); }
  // Runs when a write throws as well, so csWriting does not outlast the call.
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

// Hands out a copy, so the caller runs the factory after the lock is released. An unknown class
// gives an empty function, which callers must test for.
TComponentFactory GetClass(std::string_view className) {
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  auto it = r.classes.find(AsciiUpper(className));
  return it == r.classes.end() ? TComponentFactory() : it->second;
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
    // frexp yields m in [0.5, 1) while the format wants [1, 2), hence e - 1. For 1.0, m is 0.5 and
    // e is 1: biased is 16383 and the mantissa is 0.5 * 2^64 = 0x8000000000000000.
    int biased = e - 1 + 16383;
    if (biased >= 0x7FFF) {
      se = 0x7FFF;
      mant = 0x8000000000000000ull;
    } else if (biased <= 0) {
      // Below the normal range the exponent field stays 0 and the mantissa is scaled by the fixed
      // smallest exponent. Rounding may carry into bit 63, which makes it the smallest normal
      // number, with exponent 1.
      long double s = std::nearbyint(std::ldexp(a, 16382 + 63));
      mant = static_cast<std::uint64_t>(s);
      se = (mant >> 63) ? 1 : 0;
    } else {
      long double s = std::nearbyint(std::ldexp(m, 64));
      // A long double with more than 64 mantissa bits can round up to 2^64, which does not fit;
      // half of it with the next exponent is the same value.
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
  // Taken from the sign bit, not by comparison, so that -0.0 keeps its sign.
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
  // The shift drops the explicit integer bit: infinity has no other mantissa bit set, a NaN has.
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
  // Without WriteRootComponent the first component written counts as the root, also for later
  // calls on this writer.
  if (!root_) root_ = component;
  WriteComponentAt(component, 1);
}

// Writes one record and, through GetChildren, the records below it. ReadData relies on the order:
// properties, end mark, children, end mark. Both marks are written even when the lists are empty.
void TWriter::WriteComponentAt(TComponent* component, int depth) {
  if (!component) throw EFilerError("Component stream: a null component cannot be written");
  if (depth > kMaxStreamNesting)
    throw EFilerError("Component stream: components nested deeper than " + IntToStr(kMaxStreamNesting) +
                      " levels cannot be written");
  WritingGuard guard(component);
  WriteStr(component->ClassName());
  WriteStr(component->Name());
  // A tag of 0 is the default of a new component and is left out. ReadProperty handles Tag itself,
  // without DefineProperties.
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
  // Without a value the reader would take the next property's name for this one's value.
  if (out_.size() == before) throw EFilerError("Component stream: property " + name + " wrote no value");
}

void TWriter::WriteValue(TValueType kind) { out_.push_back(static_cast<std::uint8_t>(kind)); }

// A name has a length byte but no kind byte. The limit counts bytes of code page 1251: 200
// Cyrillic letters are 400 bytes of UTF-8 but pass as 200.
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

// The length counts 16-bit units, so a character stored as a surrogate pair counts as two.
void TWriter::WriteWideString(std::string_view utf8) {
  std::vector<std::uint16_t> units;
  std::size_t pos = 0;
  while (pos < utf8.size()) Utf16Append(units, Utf8Next(utf8, pos));
  if (units.size() > 0xFFFFFFFFu) throw EFilerError("Component stream: text too long");
  WriteValue(vaWString);
  WriteLE(static_cast<std::uint32_t>(units.size()));
  for (std::uint16_t u : units) WriteLE(u);
}

// Picks the narrowest kind that holds the value: after the kind byte, 127 takes one byte, 128 two
// and 40000 four. ReadInt64 accepts all four kinds, so a reader need not know the width.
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

void TWriter::WriteFloat(long double value) {
  std::uint8_t b[10];
  EncodeExtended(value, b);
  WriteValue(vaExtended);
  WriteRaw(b, 10);
}

void TWriter::WriteSingle(float value) {
  WriteValue(vaSingle);
  WriteLE(value);
}

// units are ten-thousandths, the scale ReadCurrency returns: 1.5 is passed as 15000.
void TWriter::WriteCurrency(long long units) {
  WriteValue(vaCurrency);
  WriteLE(static_cast<std::int64_t>(units));
}

void TWriter::WriteDate(double value) {
  WriteValue(vaDate);
  WriteLE(value);
}

// The four reserved words, in any case, are stored as a bare kind byte. Other text must be an
// identifier or a dotted path; it is checked in code page 1251, where IsIdent takes a byte from
// 0x80 up as a letter.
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

// The caller passes the position, because pos_ has already moved past the kind byte.
void TReader::WrongKind(const char* expected, TValueType found, std::size_t at) const {
  throw EReadError("Component stream: " + std::string(expected) + " expected, value kind " + KindText(found) +
                   " found (at byte " + IntToStr(static_cast<long long>(at)) + ")");
}

void TReader::Need(std::size_t n) const {
  // While pos_ stays within the data the subtraction cannot wrap, whereas pos_ + n could for a
  // huge n.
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
// The values the text form reads.
template std::int8_t TReader::ReadLE<std::int8_t>();
template std::int16_t TReader::ReadLE<std::int16_t>();
template std::int32_t TReader::ReadLE<std::int32_t>();
template std::int64_t TReader::ReadLE<std::int64_t>();
template float TReader::ReadLE<float>();
template double TReader::ReadLE<double>();

std::string TReader::ReadBytes(std::size_t n) { return std::string(ReadView(n)); }

// The view points into the reader's input and is valid only while those bytes live. ReadBytes
// makes a copy.
std::string_view TReader::ReadView(std::size_t n) {
  Need(n);
  std::string_view s(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  return s;
}

std::uint32_t TReader::ReadLength(std::size_t unit) {
  auto n = ReadLE<std::uint32_t>();
  // Checked before the callers allocate anything, so a damaged length cannot ask for gigabytes.
  // The product is 64-bit: 0x80000001 units of 2 bytes would wrap to 2 in 32 bits.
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

std::string TReader::ReadAnsiBytes(TValueType kind) { return std::string(ReadAnsiView(kind)); }

std::string_view TReader::ReadAnsiView(TValueType kind) {
  // Any kind but vaString is read with a four-byte length, so callers must pass vaString or
  // vaLString.
  if (kind == vaString) return ReadView(ReadByte());
  return ReadView(ReadLength(1));
}

std::string TReader::ReadWideUtf8(TValueType kind) {
  std::string out;
  if (kind == vaUTF8String) return CleanUtf8(ReadView(ReadLength(1)));
  std::uint32_t n = ReadLength(2);
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    char32_t u = ReadLE<std::uint16_t>();
    // A high surrogate is joined with the next unit only if that is a low one: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Otherwise it becomes a question mark and the next
    // unit is read on its own. ReadLength has made sure that the bytes of that unit exist.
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

std::string TReader::ReadStr() {
  std::size_t n = ReadByte();
  return Cp1251ToUtf8(ReadView(n));
}

std::string TReader::ReadString() {
  std::size_t at = pos_;
  TValueType k = ReadValue();
  switch (k) {
    case vaString:
    case vaLString:
      return Cp1251ToUtf8(ReadAnsiView(k));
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

long double TReader::ReadFloat() {
  std::size_t at = pos_;
  // Only peeked at, because ReadInt64 reads the kind byte itself. Integers are thus accepted where
  // a float is expected.
  TValueType k = NextValue();
  if (IsIntegerValue(k)) return static_cast<long double>(ReadInt64());
  ReadValue();
  switch (k) {
    case vaExtended:
      return ReadExtendedData();
    case vaDouble:
      return ReadLE<double>();
    case vaSingle:
      return ReadLE<float>();
    default:
      WrongKind("a number", k, at);
  }
}

long long TReader::ReadCurrency() {
  std::size_t at = pos_;
  if (NextValue() == vaCurrency) {
    ++pos_;
    return ReadLE<std::int64_t>();
  }
  // An integer is taken as whole currency units: 5 becomes 50000 ten-thousandths. The range is
  // checked first, since signed overflow in the product is undefined.
  long long v = ReadInt64();
  if (v > INT64_MAX / 10000 || v < INT64_MIN / 10000)
    throw EReadError("Component stream: currency value out of range (at byte " + IntToStr(static_cast<long long>(at)) +
                     ")");
  return v * 10000;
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
  // A first byte of 0xF0 or more holds flags in its low four bits; a lower one is the length of
  // the class name and stays unread.
  if ((data_[pos_] & 0xF0) == 0xF0) {
    p.flags = data_[pos_] & 0x0F;
    ++pos_;
    if (p.flags & ffChildPos) p.childPos = ReadInt64();
  }
  return p;
}

// ReadProperty puts the name from the stream into propName_, and the component then offers its
// properties one after another; just the first match with a reader is run. A readData that
// consumes nothing is an error, as the value would be taken for the next name.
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
  // The result is saved and the state reset before the throw, so a failed lookup leaves no name
  // behind.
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

// parent is the component whose child list holds this record, while the factory of a new object
// gets root_ as owner. Nesting in the stream and ownership are therefore separate.
void TReader::ReadComponent(TComponent* parent, int depth) {
  // Bounds the recursion between ReadData and this method, which the input could otherwise drive
  // to any depth.
  if (depth > kMaxStreamNesting)
    Fail("objects nested deeper than " + IntToStr(kMaxStreamNesting) + " levels");
  std::size_t at = pos_;
  Prefix prefix = ReadPrefix();
  std::string className = ReadStr();
  std::string name = ReadStr();
  TComponent* c = nullptr;
  // An inherited component already exists under the root and is only filled in. It does not enter
  // created_, so the clean-up loop after a failed read does not delete it.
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
  // Set before the name and the parent, so that overrides of SetName and SetParentComponent can
  // see that loading is under way.
  c->SetComponentState(csLoading | csReading);
  c->SetName(name);
  c->SetParentComponent(parent);
  ReadData(c, depth);
  // Added after its children, while the root enters first: for a root R with a child A that holds
  // B, Loaded runs in the order R, B, A.
  loaded_.push_back(c);
}

// Fills a given root, whose class must match the stream, or creates one with newRootOwner as its
// owner argument. When reading fails, a root created here is deleted and a given one is left to
// the caller.
TComponent* TReader::ReadRootComponent(TComponent* root, TComponent* newRootOwner) {
  created_.clear();
  loaded_.clear();
  ReadSignature();
  // Steps over optional flags; for the root they have no effect.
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
    // Newest first, and before the root, as each destructor takes its component off the owner's
    // list. Were the root deleted first, it would delete the components it owns and leave dangling
    // pointers in created_.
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

  // Done for the whole list before the first Loaded, so no Loaded finds another component of this
  // read still marked as reading.
  for (TComponent* c : loaded_) c->ClearComponentState(csReading);
  std::size_t i = 0;
  try {
    for (; i < loaded_.size(); ++i) loaded_[i]->Loaded();
  } catch (...) {
    // The components after the failed one get no Loaded call, which by default clears csLoading,
    // so it is cleared here.
    for (std::size_t j = i + 1; j < loaded_.size(); ++j) loaded_[j]->ClearComponentState(csLoading);
    // Nothing is deleted one by one here: the new objects stay with a given root, and a created
    // root deletes those it owns.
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
// Binary convenience

std::vector<std::uint8_t> WriteComponentToBinary(TComponent* component) {
  std::vector<std::uint8_t> out;
  TWriter w(out);
  w.WriteRootComponent(component);
  return out;
}

TComponent* ReadComponentFromBinary(std::span<const std::uint8_t> binary, TComponent* root, TComponent* newRootOwner) {
  TReader r(binary);
  // Bytes after the root's last end mark are left unread and raise no error.
  return r.ReadRootComponent(root, newRootOwner);
}

}  // namespace orb
