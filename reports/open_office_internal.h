// Helpers shared by the files of the office-suite writer wrapper.
#pragma once

#include "reports/open_office.h"

namespace orb {

inline constexpr const char* kCursorNotWriter = "Cursor must be a Writer property.";

// An object reference that must be bound; EOfficeError otherwise.
const TOfficeObjectPtr& Bound(const TOfficeObjectPtr& object);
// A method call on a bound reference.
TOfficeValue Call(const TOfficeObjectPtr& object, const char* method, const TOfficeArgs& args = {});
TOfficeObjectPtr CallObject(const TOfficeObjectPtr& object, const char* method, const TOfficeArgs& args = {});
// The value a property of the kind given takes for an integer (the colour
// swapped, enumerations with their type, 16-bit and 8-bit integers, floats).
TOfficeValue KindValue(int value, TOOKind kind);
TOfficeValue BorderLineValue(const TOpenBorderLine& line);
TOfficeValue ShadowFormatValue(const TOpenShadowFormat& shadow);
TOfficeValue SizeValue(const TOpenSize& size);

// A removal whose every error becomes the message given.
template <class F>
void RemoveOrFail(const char* message, F remove) {
  try {
    remove();
  } catch (const Exception&) {
    throw Exception(message);
  }
}

// An accessor's work: binds an owned child to a reference and returns it.
template <class T>
T& BindChild(T& child, const TOfficeObjectPtr& object) {
  child.Bind(object);
  return child;
}
// The same for children that hold the document.
template <class T>
T& WithDocument(T& child, const TOfficeObjectPtr& document) {
  child.FDocument = document;
  return child;
}

}  // namespace orb

// Property definitions: Name() and SetName(v) of Class over the suite's property Suite.
#define ORB_OO_INT(Class, Name, Suite, ...)                                                  \
  int Class::Name() const { return ReadInt(Suite, TOOKind{__VA_ARGS__}); }                  \
  void Class::Set##Name(int value) { WriteInt(Suite, value, TOOKind{__VA_ARGS__}); }
#define ORB_OO_ENUM(Class, T, Name, Suite, ...)                                                   \
  T Class::Name() const { return static_cast<T>(ReadInt(Suite, TOOKind{__VA_ARGS__})); }         \
  void Class::Set##Name(T value) { WriteInt(Suite, static_cast<int>(value), TOOKind{__VA_ARGS__}); }
#define ORB_OO_COLOR(Class, Name, Suite) ORB_OO_ENUM(Class, TColor, Name, Suite, TOOKind::Color)
#define ORB_OO_BOOL(Class, Name, Suite)                             \
  bool Class::Name() const { return ReadBool(Suite); }             \
  void Class::Set##Name(bool value) { WriteBool(Suite, value); }
#define ORB_OO_STRING(Class, Name, Suite)                                        \
  std::string Class::Name() const { return ReadString(Suite); }                 \
  void Class::Set##Name(std::string value) { WriteString(Suite, value); }
#define ORB_OO_BORDER(Class, Name, Suite)                                                  \
  TOpenBorderLine Class::Name() const { return ReadBorderLine(Suite); }                   \
  void Class::Set##Name(TOpenBorderLine value) { WriteBorderLine(Suite, value); }
#define ORB_OO_SHADOW(Class, Name, Suite)                                                   \
  TOpenShadowFormat Class::Name() const { return ReadShadowFormat(Suite); }                \
  void Class::Set##Name(TOpenShadowFormat value) { WriteShadowFormat(Suite, value); }
#define ORB_OO_SIZE(Class, Name, Suite)                                      \
  TOpenSize Class::Name() const { return ReadSize(Suite); }                 \
  void Class::Set##Name(TOpenSize value) { WriteSize(Suite, value); }
#define ORB_OO_DOUBLE(Class, Name, Suite)                                       \
  double Class::Name() const { return Read(Suite).AsDouble(); }                \
  void Class::Set##Name(double value) { Write(Suite, TOfficeValue(value)); }
