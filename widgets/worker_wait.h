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

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace orb {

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

}  // namespace orb
