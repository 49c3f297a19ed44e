/*
 * Implements the typed value that crosses to the office suite, plus the default way to write
 * several properties. A value is a kind tag over shared storage: integer kinds, booleans and
 * enumerations use int_, both floating kinds use double_, and structures and sequences share
 * items_. The factories fill the storage and then set the tag, and the conversions branch on that
 * tag. Failed conversions put Describe() into their EOfficeError, so the message shows the
 * offending value.
 */
#include "platform/office/office_bridge.h"

#include <algorithm>

#include "platform/format.h"

namespace orb {

void IOfficeObject::SetProperties(const std::vector<std::pair<std::string, TOfficeValue>>& values) {
  // An exception from SetProperty ends the loop: properties earlier in the list stay written,
  // later ones are not tried.
  for (const auto& [name, value] : values) SetProperty(name, value);
}

TOfficeValue::TOfficeValue(TOfficeObjectPtr object) : kind_(TKind::Object), object_(std::move(object)) {
  // A null reference becomes Empty, so it reads as 0, false or "", while AsObject raises an error
  // for it.
  if (!object_) kind_ = TKind::Empty;
}


TOfficeValue TOfficeValue::Byte(std::int8_t v) {
  TOfficeValue r(static_cast<int>(v));
  r.kind_ = TKind::Byte;
  return r;
}
TOfficeValue TOfficeValue::Short(std::int16_t v) {
  TOfficeValue r(static_cast<int>(v));
  r.kind_ = TKind::Short;
  return r;
}
TOfficeValue TOfficeValue::Long(std::int32_t v) { return TOfficeValue(static_cast<int>(v)); }
TOfficeValue TOfficeValue::Hyper(std::int64_t v) {
  // Starts from an empty value because the int constructor would cut the number to 32 bits.
  TOfficeValue r;
  r.kind_ = TKind::Hyper;
  r.int_ = v;
  return r;
}
TOfficeValue TOfficeValue::Float(float v) {
  TOfficeValue r(static_cast<double>(v));
  r.kind_ = TKind::Float;
  return r;
}
TOfficeValue TOfficeValue::Enum(std::string typeName, std::int32_t v) {
  TOfficeValue r(static_cast<int>(v));
  r.kind_ = TKind::Enum;
  r.typeName_ = std::move(typeName);
  return r;
}
TOfficeValue TOfficeValue::Struct(std::string typeName, std::vector<std::pair<std::string, TOfficeValue>> members) {
  TOfficeValue r;
  // The kind must be set before the loop, since SetMember refuses anything but a structure. A name
  // given twice keeps its first position and takes the last value.
  r.kind_ = TKind::Struct;
  r.typeName_ = std::move(typeName);
  for (auto& [name, value] : members) r.SetMember(name, std::move(value));
  return r;
}
TOfficeValue TOfficeValue::Sequence(std::vector<TOfficeValue> items, std::string elementType) {
  TOfficeValue r;
  r.kind_ = TKind::Sequence;
  r.typeName_ = std::move(elementType);
  r.items_ = std::move(items);
  return r;
}
TOfficeValue TOfficeValue::PropertyValue(std::string name, TOfficeValue value) {
  return Struct("com.sun.star.beans.PropertyValue", {{"Name", TOfficeValue(std::move(name))}, {"Value", std::move(value)}});
}
TOfficeValue TOfficeValue::PropertyValues(std::vector<std::pair<std::string, TOfficeValue>> values) {
  std::vector<TOfficeValue> items;
  for (auto& [name, value] : values) items.push_back(PropertyValue(name, std::move(value)));
  return Sequence(std::move(items), "com.sun.star.beans.PropertyValue");
}

bool TOfficeValue::IsInteger() const {
  switch (kind_) {
    case TKind::Bool:
    case TKind::Byte:
    case TKind::Short:
    case TKind::Long:
    case TKind::Hyper:
    case TKind::Enum:
      return true;
    default:
      return false;
  }
}

std::int64_t TOfficeValue::AsInteger() const {
  if (kind_ == TKind::Empty) return 0;
  if (IsInteger()) return int_;
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  if (kind_ == TKind::Float || kind_ == TKind::Double) return RoundHalfEven(double_);
  if (kind_ == TKind::String) {
    try {
      // Texts are parsed only here; AsDouble and AsBool refuse them. A parse failure is swallowed
      // so that the caller gets the EOfficeError below instead.
      return StrToInt64(text_);
    } catch (const Exception&) {
    }
  }
  throw EOfficeError("Cannot convert " + Describe() + " to an integer");
}

double TOfficeValue::AsDouble() const {
  if (kind_ == TKind::Float || kind_ == TKind::Double) return double_;
  // An empty value still has int_ at 0, so it needs no branch of its own. Hyper values beyond 2^53
  // may lose their low digits in a double.
  if (kind_ == TKind::Empty || IsInteger()) return static_cast<double>(int_);
  throw EOfficeError("Cannot convert " + Describe() + " to a number");
}

bool TOfficeValue::AsBool() const {
  // Compared without rounding, so 0.5 is true although AsInteger gives 0 for it.
  if (kind_ == TKind::Float || kind_ == TKind::Double) return double_ != 0;
  if (kind_ == TKind::Empty || IsInteger()) return int_ != 0;
  throw EOfficeError("Cannot convert " + Describe() + " to a boolean");
}

std::string TOfficeValue::AsString() const {
  switch (kind_) {
    case TKind::Empty:
      return {};
    case TKind::String:
      return text_;
    case TKind::Float:
    case TKind::Double:
      return FloatToStr(double_, PointFormatSettings());
    case TKind::Bool:
      return int_ ? "True" : "False";
    default:
      // Byte, Short, Long, Hyper and Enum end here as plain digits, an enumeration without its
      // type name. Structures, sequences and objects raise the error.
      if (IsInteger()) return std::to_string(int_);
      throw EOfficeError("Cannot convert " + Describe() + " to a text");
  }
}

TOfficeObjectPtr TOfficeValue::AsObject() const {
  if (kind_ != TKind::Object) throw EOfficeError("Cannot convert " + Describe() + " to an object reference");
  return object_;
}

const TOfficeValue& TOfficeValue::Member(const std::string& name) const {
  auto it = std::find(names_.begin(), names_.end(), name);
  if (kind_ != TKind::Struct || it == names_.end())
    throw EOfficeError("Unknown member " + name + " of " + (typeName_.empty() ? Describe() : typeName_));
  // names_ and items_ run in parallel, so the position of the name is the index of its value. The
  // returned reference can dangle once SetMember adds a member, because items_ may reallocate.
  return items_[static_cast<std::size_t>(it - names_.begin())];
}

void TOfficeValue::SetMember(const std::string& name, TOfficeValue value) {
  if (kind_ != TKind::Struct) throw EOfficeError("Not a structure: " + Describe());
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it != names_.end()) {
    // Replacing in place keeps the member order, which both operator== and Describe depend on.
    items_[static_cast<std::size_t>(it - names_.begin())] = std::move(value);
  } else {
    names_.push_back(name);
    items_.push_back(std::move(value));
  }
}

bool TOfficeValue::operator==(const TOfficeValue& o) const {
  // Kinds are compared first, so Short(1) differs from a Long 1. Structures with the same members
  // in another order are unequal too, and items_ compares nested values recursively.
  return kind_ == o.kind_ && int_ == o.int_ && double_ == o.double_ && text_ == o.text_ && typeName_ == o.typeName_ &&
         names_ == o.names_ && items_ == o.items_ && object_ == o.object_;
}

std::string TOfficeValue::Describe() const {
  auto shortType = [this] {
    // Keeps what follows the last dot: "com.sun.star.table.BorderLine" becomes "BorderLine".
    auto dot = typeName_.rfind('.');
    return dot == std::string::npos ? typeName_ : typeName_.substr(dot + 1);
  };
  switch (kind_) {
    case TKind::Empty:
      return "empty";
    case TKind::Bool:
      // Lower case here, unlike the "True" and "False" of AsString.
      return int_ ? "true" : "false";
    case TKind::Byte:
      return "byte " + std::to_string(int_);
    case TKind::Short:
      return "short " + std::to_string(int_);
    case TKind::Long:
      return std::to_string(int_);
    case TKind::Hyper:
      return "hyper " + std::to_string(int_);
    case TKind::Float:
      return "float " + FloatToStr(double_, PointFormatSettings());
    case TKind::Double:
      return "double " + FloatToStr(double_, PointFormatSettings());
    case TKind::String:
      return "\"" + text_ + "\"";
    case TKind::Enum:
      return shortType() + "(" + std::to_string(int_) + ")";
    case TKind::Struct: {
      std::string s = shortType() + "{";
      for (std::size_t i = 0; i < names_.size(); ++i)
        s += (i ? ", " : "") + names_[i] + "=" + items_[i].Describe();
      return s + "}";
    }
    case TKind::Sequence: {
      std::string s = "[";
      for (std::size_t i = 0; i < items_.size(); ++i) s += (i ? ", " : "") + items_[i].Describe();
      return s + "]";
    }
    case TKind::Object:
      return "<object>";
  }
  return {};
}

}  // namespace orb
