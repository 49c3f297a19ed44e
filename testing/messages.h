// The message of the error a piece of a test raises, for tests that compare
// the system's own texts.
#pragma once

#include <functional>
#include <string>

#include "platform/exception.h"

namespace orb::test {

// The message of the orb::Exception (or of the kind E of it) that f raises;
// "<no exception>" when it raises none (other exceptions pass through and
// fail the test).
template <class E = Exception>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return "<no exception>";
}

}  // namespace orb::test
