// The calls into the Firebird client shared by the parts of the client layer
// (the connection and transaction, the statement and its fields): a failing
// call becomes EDatabaseError, and runs on the thread's call runner when it
// has one. Only database/firebird*.cpp include it.
#pragma once

#include <firebird/Interface.h>
#include <ibase.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "database/firebird.h"

namespace orb::firebird_calls {

using namespace Firebird;

inline constexpr unsigned kCharSetUtf8 = 4;
inline constexpr unsigned kCharSetWin1251 = 52;
inline constexpr unsigned kDialect = 3;
// Days from 1858-11-17 (the database's day 0) to 1899-12-30.
inline constexpr int kDateDelta = 15018;
inline constexpr double kTimeUnitsPerDay = 864000000.0;

inline IMaster* Master() {
  static IMaster* master = fb_get_master_interface();
  return master;
}

// The status as EDatabaseError with its texts, SQL code, error code and state.
[[noreturn]] void Raise(IStatus* status);

// The runner of this thread's calls (SetThreadCallRunner); empty: none.
inline thread_local FbCallRunner tlsCallRunner;

// Runs f with a status wrapper; a Firebird error becomes EDatabaseError.
template <class F>
auto CallHere(F&& f) {
  ThrowStatusWrapper st(Master()->getStatus());
  try {
    if constexpr (std::is_void_v<decltype(f(st))>) {
      f(st);
      st.dispose();
    } else {
      auto r = f(st);
      st.dispose();
      return r;
    }
  } catch (const FbException& e) {
    IStatus* copy = e.getStatus()->clone();
    st.dispose();
    struct Guard {
      IStatus* s;
      ~Guard() { s->dispose(); }
    } g{copy};
    Raise(copy);
  }
}

// CallHere on this thread's runner when it has one, else here.
template <class F>
auto Call(F&& f) {
  using Result = decltype(CallHere(f));
  if (!tlsCallRunner) return CallHere(f);
  if constexpr (std::is_void_v<Result>) {
    tlsCallRunner([&] { CallHere(f); });
  } else {
    std::optional<Result> result;
    tlsCallRunner([&] { result.emplace(CallHere(f)); });
    return std::move(*result);
  }
}

// Runs f and ignores every error (cleanup paths).
template <class F>
void QuietlyHere(F&& f) noexcept {
  ThrowStatusWrapper st(Master()->getStatus());
  try {
    f(st);
  } catch (...) {
  }
  st.dispose();
}

template <class F>
void Quietly(F&& f) noexcept {
  if (!tlsCallRunner) return QuietlyHere(f);
  try {
    tlsCallRunner([&] { QuietlyHere(f); });
  } catch (...) {
  }
}

[[noreturn]] void Fail(const std::string& msg);

// A text as the database will hold it: characters without a code-page 1251
// form become '?'.
std::string StorableText(const std::string& utf8);

void WriteBlob(IAttachment* att, ITransaction* tra, ISC_QUAD* id, std::string_view data,
               FbTransaction::BlobStorage storage = FbTransaction::BlobStorage::Main);

// The blob read straight into its text: the engine's length first (a line's
// content is megabytes; growing the text as the segments come copies it over
// and over), its segments then in place.
std::string ReadBlobData(IAttachment* att, ITransaction* tra, ISC_QUAD* id);

}  // namespace orb::firebird_calls
