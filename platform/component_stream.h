// Component streams: a component with the components written under it, in the
// binary form (signature "TPF0") and in the text form of the original class
// library, both directions, and the class registry that turns the class names
// of a stream back into objects.
//
// Binary form (little-endian): "TPF0", then one object:
//   [flags prefix: 0xF0|flags, and a child position (integer value) when
//    ffChildPos is set] class name (short string) component name (short
//   string) {property name (short string) value}* 00 {child object}* 00
// A short string is one length byte and that many code page 1251 bytes. A
// value is one kind byte (TValueType) followed by its data.
//
// Text form: code page 1251 bytes, lines ended by CR LF, two blanks per level:
//   object FileBranch: TBranchLine
//     Params = (
//       'name=...')
//     object Station1: TStation
//       ...
//     end
//   end
//
// Every length read from a stream is checked against what is left of it before
// it is trusted; a truncated or damaged stream raises EFilerError (an
// EFileFormatError) naming the byte or line, never reads past the end and never
// allocates more than the stream holds. Nesting is bounded by
// kMaxStreamNesting.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/exception.h"

namespace orb {

// A damaged, truncated or unreadable component stream, or a component tree
// that cannot be written.
class EFilerError : public EFileFormatError {
 public:
  using EFileFormatError::EFileFormatError;
};
// A stream whose content does not fit the components read from it (unknown
// property, value of the wrong kind, ...).
class EReadError : public EFilerError {
 public:
  using EFilerError::EFilerError;
};
// A class name that is not registered: "Class TFoo not found".
class EClassNotFound : public EFilerError {
 public:
  using EFilerError::EFilerError;
};
// A syntax error of the text form; the message names the line.
class EParserError : public EFilerError {
 public:
  using EFilerError::EFilerError;
};
// A component file that cannot be created or opened.
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
};
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// Value kinds of the binary form.
enum TValueType : std::uint8_t {
  vaNull = 0,  // end of a list (as a property value: the Null variant)
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,  // 80-bit floating point
  vaString = 6,    // short string: 1 length byte
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,  // 4-byte length + bytes
  vaSet = 11,     // short strings until an empty one
  vaLString = 12, // 4-byte length + code page 1251 bytes
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,  // 64-bit integer, the value times 10000
  vaDate = 17,      // double, days since 1899-12-30
  vaWString = 18,   // 4-byte count + UTF-16LE code units
  vaInt64 = 19,
  vaUTF8String = 20,  // 4-byte length + UTF-8 bytes
  vaDouble = 21,
};
inline constexpr int kLastValueType = vaDouble;

// Flags of an object's optional prefix.
enum TFilerFlag : unsigned { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

// Deepest nesting of objects plus lists/collections a stream may have.
inline constexpr int kMaxStreamNesting = 100;
// Largest component text file that is read (bytes).
inline constexpr std::uintmax_t kMaxComponentFileSize = 256u * 1024u * 1024u;

// ---------------------------------------------------------------------------
// Class registry: class names of streams → factories. Names are compared
// without regard to ASCII letter case. Registration normally happens once at
// program start; the registry is safe to use from several threads.

// Creates a component of one class with the given owner.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Registers (or replaces) the factory of a class name.
void RegisterClass(const std::string& className, TComponentFactory factory);
// The factory of class T.
template <class T>
TComponent* NewComponent(TComponent* owner) {
  return new T(owner);
}
template <class T>
void RegisterClass(const std::string& className) {
  RegisterClass(className, &NewComponent<T>);
}
// The factory of a class name; an empty function when it is not registered.
TComponentFactory GetClass(std::string_view className);

// ---------------------------------------------------------------------------
// Writes components and values in the binary form, appending to a byte vector.
class TWriter : public TFiler {
 public:
  explicit TWriter(std::vector<std::uint8_t>& out);

  // "TPF0" followed by the component tree of root.
  void WriteRootComponent(TComponent* root);
  void WriteSignature();
  // One object: class name, component name, its properties (the tag when it
  // is not 0, then those declared by DefineProperties), 00, the components
  // its GetChildren passes for the writer's root, 00. The first component
  // written becomes the root when none is set.
  void WriteComponent(TComponent* component);
  TComponent* Root() const { return root_; }

  // TFiler: writes the property when hasData and writeData are given.
  void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                      const std::function<void(TWriter&)>& writeData, bool hasData) override;

  // Values.
  void WriteValue(TValueType kind);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  // A short string without kind (names): UTF-8 converted to code page 1251,
  // at most 255 bytes, else EFilerError.
  void WriteStr(std::string_view utf8);
  void WritePropName(std::string_view utf8) { WriteStr(utf8); }
  // A text: UTF-8 converted to code page 1251 (characters it has not got
  // become '?'), written as a long string (vaLString).
  void WriteString(std::string_view utf8);
  // Code page 1251 bytes as they are, as a long string.
  void WriteAnsiString(std::string_view cp1251);
  // Code page 1251 bytes as a short string (vaString), at most 255 bytes.
  void WriteShortString(std::string_view cp1251);
  void WriteWideString(std::string_view utf8);  // vaWString (UTF-16LE)
  // The smallest of vaInt8, vaInt16, vaInt32, vaInt64 that holds the value.
  void WriteInteger(long long value);
  void WriteFloat(long double value);  // vaExtended
  void WriteSingle(float value);       // vaSingle
  // vaCurrency: the value in units of 1/10000 (12.5 → 125000).
  void WriteCurrency(long long units);
  void WriteDate(double value);  // vaDate
  // An identifier; "False", "True", "nil" and "Null" (any case) are written
  // as vaFalse, vaTrue, vaNil and vaNull.
  void WriteIdent(std::string_view ident);
  void WriteBinary(std::span<const std::uint8_t> data);
  // vaCollection; then per item an optional integer (its order), a list of
  // properties (WriteListBegin, names and values, WriteListEnd); then
  // WriteListEnd.
  void WriteCollectionBegin() { WriteValue(vaCollection); }

  std::size_t Position() const { return out_.size(); }

 private:
  void WriteComponentAt(TComponent* component, int depth);
  void WriteRaw(const void* data, std::size_t n);
  template <class T>
  void WriteLE(T v);

  std::vector<std::uint8_t>& out_;
  TComponent* root_ = nullptr;
};

// ---------------------------------------------------------------------------
// Reads components and values from the binary form. The bytes must outlive the
// reader.
class TReader : public TFiler {
 public:
  explicit TReader(std::span<const std::uint8_t> data);

  // Reads the signature and the stream's object tree into root, or, when root
  // is null, into a new object of the stream's class (created with
  // newRootOwner as owner). Every other object is created by its registered
  // class with the root as owner, gets csLoading, its name through SetName
  // and its parent (the object it is written under) through
  // SetParentComponent; its properties go to its DefineProperties by name.
  // When the whole stream has been read, Loaded runs for the root first and
  // then for every other object after the objects of its own subtree, the
  // subtrees in stream order. The root's name is set from the stream once its
  // objects have been read.
  // On a failure while reading, every object created by the read (and a new
  // root) is freed and the exception passes on; a given root keeps what its
  // own properties received. A failure inside Loaded leaves the objects with
  // their owner (a new root is freed with them).
  TComponent* ReadRootComponent(TComponent* root, TComponent* newRootOwner = nullptr);
  void ReadSignature();

  TComponent* Root() const { return root_; }

  // TFiler: calls readData when name is the property being read.
  void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                      const std::function<void(TWriter&)>& writeData, bool hasData) override;

  // Values. A value of another kind than asked raises EReadError.
  TValueType NextValue() const;  // the next kind byte, not consumed
  TValueType ReadValue();
  void CheckValue(TValueType kind);
  bool EndOfList() const { return NextValue() == vaNull; }
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  // A short string without kind (names), as UTF-8.
  std::string ReadStr();
  // Any string kind (vaString, vaLString, vaWString, vaUTF8String) as UTF-8.
  std::string ReadString();
  int ReadInteger();         // vaInt8/16/32 (vaInt64 when it fits)
  long long ReadInt64();     // vaInt8/16/32/64
  long double ReadFloat();   // any floating kind or integer
  long long ReadCurrency();  // vaCurrency in units of 1/10000, or an integer

  std::size_t Position() const { return pos_; }
  std::size_t Size() const { return data_.size(); }

 private:
  friend class ComponentTextWriter;
  struct Prefix {
    unsigned flags = 0;
    long long childPos = 0;
  };
  Prefix ReadPrefix();
  void ReadData(TComponent* instance, int depth);
  void ReadProperty(TComponent* instance);
  void ReadComponent(TComponent* parent, int depth);

  // Bounded primitives.
  void Need(std::size_t n) const;
  std::uint8_t ReadByte();
  template <class T>
  T ReadLE();
  std::string ReadBytes(std::size_t n);
  std::string_view ReadView(std::size_t n);    // n bytes, valid as long as the data
  std::uint32_t ReadLength(std::size_t unit);  // a 4-byte length whose data must be left
  std::string ReadRawStr();                    // short string, bytes as they are
  std::string ReadAnsiBytes(TValueType kind);  // vaString/vaLString bytes
  std::string_view ReadAnsiView(TValueType kind);
  std::string ReadWideUtf8(TValueType kind);   // vaWString/vaUTF8String as UTF-8
  long double ReadExtendedData();
  [[noreturn]] void Fail(const std::string& what) const;
  [[noreturn]] void WrongKind(const char* expected, TValueType found, std::size_t at) const;

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  TComponent* root_ = nullptr;
  std::vector<TComponent*> created_;  // objects created by this read, in creation order
  std::vector<TComponent*> loaded_;   // objects whose Loaded runs, in that order
  std::string propName_;              // the property being read
  bool propDone_ = false;
};

// ---------------------------------------------------------------------------
// Conversions between the two forms. The text is code page 1251 bytes (a
// text that starts with a UTF-8 byte order mark is read as UTF-8).
std::string ObjectBinaryToText(std::span<const std::uint8_t> binary);
std::vector<std::uint8_t> ObjectTextToBinary(std::string_view text);

// The 80-bit floating-point format of vaExtended.
void EncodeExtended(long double value, std::uint8_t out[10]);
long double DecodeExtended(const std::uint8_t in[10]);

// ---------------------------------------------------------------------------
// Convenience.
std::vector<std::uint8_t> WriteComponentToBinary(TComponent* component);
// Code page 1251 text.
std::string WriteComponentToText(TComponent* component);
// Writes the text form into a file (replacing an existing one only once the
// new content is complete). EFCreateError when the file cannot be written.
void WriteComponentToTextFile(TComponent* component, const std::string& fileName);

// Read into root, or into a new root (owned by newRootOwner) when root is
// null; the root is returned. See TReader::ReadRootComponent.
TComponent* ReadComponentFromBinary(std::span<const std::uint8_t> binary, TComponent* root = nullptr,
                                    TComponent* newRootOwner = nullptr);
TComponent* ReadComponentFromText(std::string_view text, TComponent* root = nullptr,
                                  TComponent* newRootOwner = nullptr);
// EFOpenError when the file cannot be read or is larger than kMaxComponentFileSize.
TComponent* ReadComponentFromTextFile(const std::string& fileName, TComponent* root = nullptr,
                                      TComponent* newRootOwner = nullptr);

}  // namespace orb
