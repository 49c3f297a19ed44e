// Failures of the system: one exception base with a UTF-8 message.
#pragma once

#include <stdexcept>
#include <string>

namespace orb {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A value outside the range of its type (a 16-bit field read as 40000 ...).
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

// A text that is not a number of the expected kind.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A bad index into one of the system's indexed lists.
class EListIndexError : public Exception {
 public:
  using Exception::Exception;
};

// A file that is shorter than its own lengths claim, or is not of its format.
class EFileFormatError : public Exception {
 public:
  using Exception::Exception;
};

// "Неверный индекс (<index>) для списка <listName>!"
std::string IndexErrorText(const std::string& listName, long long index);

// Throws E with IndexErrorText(listName, index).
template <class E = EListIndexError>
[[noreturn]] void ThrowIndexError(const std::string& listName, long long index) {
  throw E(IndexErrorText(listName, index));
}

}  // namespace orb
