// The event-loop guard of the Qt programs: every exception that leaves an
// event handler or a slot and reaches the event loop is shown to the user in
// a warning box under the program's caption, written to the program's log,
// and the program goes on with its next event.
//
//   orb::TGuardedApplication app(argc, argv);       // in place of QApplication
//   orb::SetEventGuard({"Терминал ОРБ", [&](const std::string& s) { log(s); }});
//
// Without SetEventGuard the caption is the application's display name and
// nothing is logged. A failure while the box of an earlier one is open is
// only logged (a fault that repeats on every event must not stack boxes).
#pragma once

#include <QApplication>
#include <functional>
#include <string>
#include <utility>

namespace orb {

struct TEventGuard {
  // The caption of the box ("" — the application's display name).
  std::string Caption;
  // The program's log; gets the text of each failure.
  std::function<void(const std::string&)> Log;
};

// Replaces the guard's settings (the last call wins).
void SetEventGuard(TEventGuard guard);
// Sets the guard for its lifetime, then clears it (for guards that log to
// something that goes before the application).
class TEventGuardScope {
 public:
  explicit TEventGuardScope(TEventGuard guard) { SetEventGuard(std::move(guard)); }
  ~TEventGuardScope() { SetEventGuard({}); }
  TEventGuardScope(const TEventGuardScope&) = delete;
  TEventGuardScope& operator=(const TEventGuardScope&) = delete;
};

class TGuardedApplication : public QApplication {
 public:
  TGuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace orb
