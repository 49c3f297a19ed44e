// Blocking work (the calls to a database) run off the window's thread: each
// call goes to a worker thread of its own while the window's thread waits
// for it. A call that takes longer than a moment shows a modal box with the
// wait's text and "Отмена", and the window's events are handled from then on
// (the window keeps drawing, its timers run); "Отмена" asks the owner to end
// the call (OnCancel), first gently, then, when it still has not ended, by
// force. Calls run one at a time in the
// order given, so what they share (a database connection) is never used by
// two threads at once.
#pragma once
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QCloseEvent;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace orb {

class FbDatabase;

class TWorkerWait : public QObject {
 public:
  // The box belongs to parent (centred on it); Text is what it says.
  TWorkerWait(QWidget* parent, std::string text);
  // Waits for the call under way, then ends the worker.
  ~TWorkerWait() override;
  TWorkerWait(const TWorkerWait&) = delete;
  TWorkerWait& operator=(const TWorkerWait&) = delete;

  // How long a call runs before the box appears.
  std::chrono::milliseconds BoxDelay{1000};
  // How long a call asked to end gently may take before it is ended by force.
  std::chrono::milliseconds ForceDelay{700};
  // "Отмена": called with false at once, with true when the call has not
  // ended ForceDelay later.
  std::function<void(bool force)> OnCancel;
  // Called once in a call that has run PrepareAfter without ending (it may
  // still end before the box is due): the owner readies what the box is to
  // stand over (a window never drawn is drawn) inside the box's delay, so
  // that the box comes at its delay after the call began, the first time as
  // later.
  std::function<void()> OnSlowCall;
  std::chrono::milliseconds PrepareAfter{100};
  // While a call is waited for with the events handled (the box is up): true
  // at the start, false at the end (the window holds back what must not be
  // drawn half-made).
  std::function<void(bool waiting)> OnWaiting;

  // Runs call on the worker and returns when it has ended, passing on what it
  // raised. A call made while another is waited for (from an event handled
  // meanwhile) waits its turn without handling events.
  void Run(const std::function<void()>& call);
  // A call is under way.
  bool Busy() const { return depth_ > 0; }
  // "Отмена" was pressed while the last outermost call was waited for.
  bool Cancelled() const { return cancelled_; }
  // The force was used on it.
  bool Forced() const { return forced_; }
  // Presses "Отмена" (as the box's button or its close does).
  void Cancel();
  // The box (nullptr until the first long call).
  QDialog* Box() const { return box_; }

 private:
  struct Job {
    const std::function<void()>* Call = nullptr;
    std::exception_ptr Error;
    bool Done = false;
  };
  void Work();
  bool WaitDone(Job& job, std::chrono::milliseconds limit);
  // Waits BoxDelay from now for the call to end (OnSlowCall on the way).
  bool WaitQuickCall(Job& job);
  void ShowBox();
  void HideBox();

  QWidget* parent_;
  std::string text_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::deque<Job*> jobs_;
  bool stop_ = false;
  std::thread worker_;
  int depth_ = 0;
  bool cancelled_ = false;
  bool forced_ = false;
  std::chrono::steady_clock::time_point cancelAt_;
  QDialog* box_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

// The box of a database call that keeps a window waiting.
inline constexpr char kDatabaseWaitText[] = "Ожидание ответа сервера БД…";
// What a call ended by "Отмена" reports (an error box shows its last line):
// the server answered the cancel, or the connection was cut.
inline constexpr char kDatabaseWaitCancelled[] = "Ожидание ответа сервера БД прервано пользователем.";
inline constexpr char kDatabaseWaitDropped[] =
    "Ожидание ответа сервера БД прервано пользователем: соединение с сервером разорвано, оно будет установлено "
    "заново при следующем действии.";

// A window's waits for its database server. While it lives, the database
// calls of the thread that made it (the window's) to a server run on a
// TWorkerWait of the window, whose box says kDatabaseWaitText; the calls to
// the embedded engine stay on the window's thread (it answers from this
// process, and a hand-over per call costs more than it saves). "Отмена" asks
// the server to end the running statement and, when it does not answer that
// either, cuts the connection (made again at the next action); the call so
// ended raises EDatabaseError with kDatabaseWaitCancelled or
// kDatabaseWaitDropped (keeping its kind: a cut connection is a lost one),
// and its own error goes to the log.
//
//   dbWait_ = std::make_unique<TDatabaseWait>(this, [this] { return dm_->Database(); }, WriteLog);
class TDatabaseWait {
 public:
  // Database: the connection the window's calls use now (null: none), asked
  // at each call and at "Отмена". Log: a line for the program's log.
  TDatabaseWait(QWidget* window, std::function<FbDatabase*()> database, std::function<void(const std::string&)> log);
  // The window's calls run on its thread again.
  ~TDatabaseWait();
  TDatabaseWait(const TDatabaseWait&) = delete;
  TDatabaseWait& operator=(const TDatabaseWait&) = delete;

  // The worker and its box (a child of the window).
  TWorkerWait& Wait() const { return *wait_; }
  // A call to the server is under way.
  bool Busy() const { return wait_->Busy(); }
  // The window's close while a call to the server is under way: the close is
  // held back, the call ended (as by "Отмена"), and the window closed again
  // a moment later; true then, false (nothing done) when no call is waited
  // for.
  bool HoldClose(QCloseEvent* event);

 private:
  void Run(const std::function<void()>& call);

  QWidget* window_;
  TWorkerWait* wait_;
  std::function<FbDatabase*()> database_;
  std::function<void(const std::string&)> log_;
};

}  // namespace orb
