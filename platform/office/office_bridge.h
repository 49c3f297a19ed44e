// The office bridge: how the system talks to the office suite's object model.
//
// The suite's objects are reached late-bound, member by member: an object
// reference (IOfficeObject) is asked to call a method by its name, or to read
// or write one of its properties by name. Values cross as TOfficeValue, a
// typed value that keeps the suite's exact kinds (16-bit against 32-bit
// integers, enumerations with their type name, structures with their type name
// and members in order, sequences with their element type) so that what the
// wrappers write is what the suite receives.
//
// Two implementations: the real one speaks UNO to a private headless suite
// (platform/office/uno), the recording fake (testing/office_recorder.h) keeps a small
// document in memory and records every call for unit tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace orb {

// An error of the suite or of the bridge, carrying the suite's description
// (the automation exception of the original platform).
class EOfficeError : public Exception {
 public:
  using Exception::Exception;
};

class IOfficeObject;
using TOfficeObjectPtr = std::shared_ptr<IOfficeObject>;

class TOfficeValue {
 public:
  enum class TKind { Empty, Bool, Byte, Short, Long, Hyper, Float, Double, String, Enum, Struct, Sequence, Object };

  TOfficeValue() = default;
  // Plain values: int → Long (32-bit), bool → Bool, double → Double, texts → String.
  TOfficeValue(bool v) : kind_(TKind::Bool), int_(v ? 1 : 0) {}
  TOfficeValue(int v) : kind_(TKind::Long), int_(v) {}
  TOfficeValue(double v) : kind_(TKind::Double), double_(v) {}
  TOfficeValue(const char* v) : kind_(TKind::String), text_(v) {}
  TOfficeValue(std::string v) : kind_(TKind::String), text_(std::move(v)) {}
  TOfficeValue(TOfficeObjectPtr object);

  static TOfficeValue Byte(std::int8_t v);
  static TOfficeValue Short(std::int16_t v);
  static TOfficeValue Long(std::int32_t v);
  static TOfficeValue Hyper(std::int64_t v);
  static TOfficeValue Float(float v);
  // A value of the suite's enumeration typeName ("com.sun.star.style.ParagraphAdjust").
  static TOfficeValue Enum(std::string typeName, std::int32_t v);
  // A structure of typeName with the given members, in the order given.
  static TOfficeValue Struct(std::string typeName, std::vector<std::pair<std::string, TOfficeValue>> members = {});
  // A sequence; elementType empty: a sequence of untyped values.
  static TOfficeValue Sequence(std::vector<TOfficeValue> items, std::string elementType = {});
  // A sequence of "com.sun.star.beans.PropertyValue" structures.
  static TOfficeValue PropertyValues(std::vector<std::pair<std::string, TOfficeValue>> values);
  // One "com.sun.star.beans.PropertyValue".
  static TOfficeValue PropertyValue(std::string name, TOfficeValue value);

  TKind Kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == TKind::Empty; }
  bool IsObject() const { return kind_ == TKind::Object && object_ != nullptr; }
  bool IsInteger() const;
  // The type name of an enumeration or structure, the element type of a sequence.
  const std::string& TypeName() const { return typeName_; }

  // Conversions as the original's automation values read: an empty value is
  // 0, false or ""; numbers of every kind convert to each other (floating
  // values round half to even), a boolean is 0 or 1, an enumeration its
  // ordinal. Anything else raises EOfficeError.
  std::int64_t AsInteger() const;
  int AsInt() const { return static_cast<int>(AsInteger()); }
  double AsDouble() const;
  bool AsBool() const;
  std::string AsString() const;
  // The object of an Object value; EOfficeError for anything else.
  TOfficeObjectPtr AsObject() const;

  // Members of a structure (in order) and the items of a sequence.
  const std::vector<std::string>& MemberNames() const { return names_; }
  const std::vector<TOfficeValue>& Items() const { return items_; }
  std::vector<TOfficeValue>& Items() { return items_; }
  // A member of a structure; EOfficeError when it has none of that name.
  const TOfficeValue& Member(const std::string& name) const;
  // Sets (or adds) a member of a structure.
  void SetMember(const std::string& name, TOfficeValue value);

  // Equal kinds, type names and values (objects: the same reference).
  bool operator==(const TOfficeValue& other) const;
  // A readable form for test messages and logs: 5, short 5, "text",
  // ParagraphAdjust(2), BorderLine{Color=255, ...}, [1, 2], <object>.
  std::string Describe() const;

 private:
  TKind kind_ = TKind::Empty;
  std::int64_t int_ = 0;
  double double_ = 0;
  std::string text_;
  std::string typeName_;
  std::vector<std::string> names_;   // structure members
  std::vector<TOfficeValue> items_;  // structure member values or sequence items
  TOfficeObjectPtr object_;
};

using TOfficeArgs = std::vector<TOfficeValue>;

// A reference to one object of the suite.
class IOfficeObject {
 public:
  virtual ~IOfficeObject() = default;
  // Calls a method by its name ("getText", "createInstance", ...).
  virtual TOfficeValue Invoke(const std::string& method, const TOfficeArgs& args = {}) = 0;
  // Reads or writes a property by its name ("CharHeight", ...).
  virtual TOfficeValue GetProperty(const std::string& name) = 0;
  virtual void SetProperty(const std::string& name, const TOfficeValue& value) = 0;
  // Writes several properties: in one call where the object takes a list of
  // them at once, else one by one in the order given. A name given twice
  // takes its last value.
  virtual void SetProperties(const std::vector<std::pair<std::string, TOfficeValue>>& values);
};

// The connection to the suite.
class IOfficeBridge {
 public:
  virtual ~IOfficeBridge() = default;
  // The suite's service manager ("createInstance" makes its services); starts
  // or connects to the suite when needed. Raises EOfficeError when the suite
  // is missing or does not answer.
  virtual TOfficeObjectPtr ServiceManager() = 0;
  // Whether the suite stores documents in this machine's files, so that a
  // document it stored can be read here and given to it again (a suite of
  // this process's own; not the recording fake).
  virtual bool StoresFiles() const { return false; }
};

}  // namespace orb
