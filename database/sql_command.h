// SQL statements with bound parameters.
//
// The named SQL texts (database/sqlstrings.h) keep their format placeholders:
// %D an integer, '%S' a text literal, %.nF a number with n decimals, a bare %S
// a column name. SqlFormat turns such a text and its arguments into a
// statement whose values travel as bound parameters: every placeholder becomes
// a '?' marker and its value a parameter of the placeholder's kind, so no value
// ever changes what the statement does. A quoted literal that holds more than
// the placeholder ("'%S 00:00:00'") becomes one text parameter made of the
// literal's parts and the value. A number with n decimals is rounded to n
// decimals exactly as its text form would be, so the stored value is the same
// as when the number was written into the statement. A bare %S takes only a
// column name of the database (checked against the schema's column names).
//
// Scripts for the command-line tool cannot carry parameters; ScriptFormat
// writes the values into the text, with the apostrophes of texts doubled.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/datetime.h"
#include "platform/exception.h"

namespace orb {

// A placeholder that does not fit its argument, or a name that may not stand
// in a statement.
class ESqlFormatError : public Exception {
 public:
  using Exception::Exception;
};

struct SqlNull {
  bool operator==(const SqlNull&) const = default;
};

// Binary content of a blob parameter.
struct SqlBytes {
  std::string Data;
  bool operator==(const SqlBytes&) const = default;
};

// A timestamp parameter.
struct SqlTimestamp {
  TDateTime Value = 0;
  bool operator==(const SqlTimestamp&) const = default;
};

// One bound value.
using SqlParam = std::variant<SqlNull, long long, double, std::string, SqlBytes, SqlTimestamp>;

// One argument of SqlFormat / ScriptFormat.
class SqlArg {
 public:
  // Any integer as a number (a Boolean as 1 or 0), any floating-point value as a double.
  template <std::integral T>
    requires(sizeof(T) < sizeof(long long) || std::is_signed_v<T>)  // no silent wrap of 64-bit unsigned
  SqlArg(T v) : v_(static_cast<long long>(v)) {}
  SqlArg(int v) : v_(static_cast<long long>(v)) {}  // and enumerations, as their number
  template <std::floating_point T>
  SqlArg(T v) : v_(static_cast<double>(v)) {}
  SqlArg(const char* v) : v_(std::string(v)) {}
  SqlArg(std::string_view v) : v_(std::string(v)) {}
  SqlArg(const std::string& v) : v_(v) {}
  const std::variant<long long, double, std::string>& Value() const { return v_; }

 private:
  std::variant<long long, double, std::string> v_;
};

// A statement text with '?' markers and the values of the markers in order.
class SqlCommand {
 public:
  SqlCommand() = default;
  // A text used exactly as it stands (no placeholders are read).
  static SqlCommand Raw(std::string text) {
    SqlCommand c;
    c.text_ = std::move(text);
    return c;
  }
  SqlCommand(std::string text, std::vector<SqlParam> params) : text_(std::move(text)), params_(std::move(params)) {}

  const std::string& Text() const { return text_; }
  const std::vector<SqlParam>& Params() const { return params_; }
  bool Empty() const { return text_.empty(); }

  // Appends a statement piece and its parameters.
  SqlCommand& operator+=(const SqlCommand& other);
  // Appends a piece of text without parameters.
  SqlCommand& Append(std::string_view text);
  void Clear() {
    text_.clear();
    params_.clear();
  }

  friend SqlCommand operator+(SqlCommand a, const SqlCommand& b) {
    a += b;
    return a;
  }
  bool operator==(const SqlCommand& other) const = default;

 private:
  std::string text_;
  std::vector<SqlParam> params_;
};

// A statement from a named text and its arguments (see the file comment).
// Raises ESqlFormatError when an argument is missing, of the wrong kind, or
// when a bare %S is given something other than a column name.
SqlCommand SqlFormat(std::string_view pattern, std::initializer_list<SqlArg> args);
SqlCommand SqlFormat(std::string_view pattern, const std::vector<SqlArg>& args);

// A script line of the command-line tool: the placeholders are replaced by the
// values' texts (point decimals), a quoted text with its apostrophes doubled.
std::string ScriptFormat(std::string_view pattern, std::initializer_list<SqlArg> args);

// The text with each apostrophe doubled (the inside of an SQL text literal).
std::string QuoteSqlLiteralContent(std::string_view text);

// True when name is a column name of the database (letter case ignored).
bool IsKnownColumnName(std::string_view name);

// A readable form of the statement for logs: the text and its values (texts in
// apostrophes, blobs by their size).
std::string DescribeSqlCommand(const SqlCommand& cmd);

}  // namespace orb
