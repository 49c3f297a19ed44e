// SIGTERM (the system going down), SIGINT (Ctrl+C in the console that
// started the program) and SIGHUP (that console closed) end a program as the
// end of the desktop session does:
// no question, End runs on the program's loop (it closes the windows; the
// databases are detached as the windows go), then the loop quits and main
// returns 0.
//
// The signal may come at any moment of the start (CatchFromStart catches it
// from main's first lines on), while a box is open in a loop of its own, also
// before the program's loop has started (the warnings of the start-up): the
// box is closed, and End runs on the program's own loop once no box is open
// any more (never inside the code that opened the box); then the loop quits.
//
//   TTermSignal term([&] { window.close(); });
//   window.show();                      // may open a start-up warning
//   return term.Exec();                 // the application's loop
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace orb {

class TTermSignal : public QObject {
 public:
  // One at a time: the handlers of SIGTERM, SIGINT and SIGHUP are this object's
  // while it lives (the database client's handlers, when they were set
  // before, still run: see RefuseClientSignalShutdown in database/firebird.h).
  explicit TTermSignal(std::function<void()> End, QObject* Parent = nullptr);
  ~TTermSignal() override;
  TTermSignal(const TTermSignal&) = delete;
  TTermSignal& operator=(const TTermSignal&) = delete;

  // SIGTERM, SIGINT and SIGHUP caught from here on, before the TTermSignal is made
  // (the first thing main does, before a database is attached on a thread of
  // its own or anything else is started): a signal that comes meanwhile is
  // kept, and ends the program once its TTermSignal is made and a loop runs.
  static void CatchFromStart();

  // The application's loop (QApplication::exec); a signal that came before
  // it started ends it at once.
  int Exec();
  // A signal came (End runs on the program's loop).
  bool Received() const { return received_; }
  // End has run (and the application's loop was asked to quit).
  bool Ended() const { return ended_; }

 private:
  void Receive();
  void Finish();

  std::function<void()> end_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool received_ = false;
  bool ended_ = false;
  bool inLoop_ = false;
};

}  // namespace orb
