#include "widgets/qt_dispatcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <chrono>

namespace orb {

TQtDispatcher::TQtDispatcher() : mainThread_(std::this_thread::get_id()), receiver_(new QObject) {}

TQtDispatcher::~TQtDispatcher() {
  Shutdown();
  delete receiver_;
}

bool TQtDispatcher::IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

bool TQtDispatcher::Enqueue(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return false;
    queue_.push_back(std::move(task));
    queueCv_.notify_all();
  }
  // One queued call per task; a call that finds the queue empty (its task
  // ran inside WaitPumping) does nothing.
  QMetaObject::invokeMethod(
      receiver_, [this] { RunOne(); }, Qt::QueuedConnection);
  return true;
}

void TQtDispatcher::Invoke(std::function<void()> fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto state = std::make_shared<InvokeState>();
  if (!Enqueue(Task{std::move(fn), state})) throw EDispatcherStopped("The main thread takes no more calls");
  std::unique_lock<std::mutex> lock(mutex_);
  doneCv_.wait(lock, [&] { return state->done; });
  if (state->error) std::rethrow_exception(state->error);
}

void TQtDispatcher::Post(std::function<void()> fn) { Enqueue(Task{std::move(fn), nullptr}); }

void TQtDispatcher::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++wakeups_;
  queueCv_.notify_all();
}

bool TQtDispatcher::RunOne() {
  Task task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    task = std::move(queue_.front());
    queue_.pop_front();
  }
  std::exception_ptr error;
  try {
    task.fn();
  } catch (...) {
    error = std::current_exception();
  }
  if (task.state) {
    std::lock_guard<std::mutex> lock(mutex_);
    task.state->error = error;
    task.state->done = true;
    doneCv_.notify_all();
  } else if (error) {
    // A posted message has nobody to report to: the event loop must not end
    // because of it.
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      qWarning("Posted work failed: %s", e.what());
    } catch (...) {
      qWarning("Posted work failed");
    }
  }
  return true;
}

std::size_t TQtDispatcher::RunQueued() {
  if (!IsMainThread()) throw Exception("The dispatcher's queue is run from a thread other than its main thread");
  std::size_t n = 0;
  while (RunOne()) ++n;
  return n;
}

void TQtDispatcher::WaitPumping(const std::function<bool()>& done) {
  if (!IsMainThread()) throw Exception("WaitPumping is called from a thread other than the main thread");
  constexpr auto kSlice = std::chrono::milliseconds(5);
  while (!done()) {
    if (RunOne()) continue;
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::unique_lock<std::mutex> lock(mutex_);
    unsigned seen = wakeups_;
    queueCv_.wait_for(lock, kSlice, [&] { return !queue_.empty() || wakeups_ != seen; });
  }
}

void TQtDispatcher::Shutdown() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    dropped.swap(queue_);
    for (auto& task : dropped) {
      if (!task.state) continue;
      task.state->error = std::make_exception_ptr(EDispatcherStopped("The main thread takes no more calls"));
      task.state->done = true;
    }
    doneCv_.notify_all();
  }
}

}  // namespace orb
