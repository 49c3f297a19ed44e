/*
 * Carries work from other threads to the main thread through one locked queue. Enqueue adds a task
 * at the back; RunOne, called from the pump loops, takes one from the front, runs it and, for an
 * Invoke, reports its end through a state shared with the waiting caller. One mutex guards the
 * queue, the stop flag, the wake counter and those states. ManualDispatcher adds the pump loops
 * and shuts the queue down when destroyed, which releases callers still waiting.
 */
#include "platform/dispatcher.h"

namespace orb {
namespace {
constexpr auto kSlice = std::chrono::milliseconds(5);
}

void JoinPumping(IDispatcher& dispatcher, std::thread& worker, const std::atomic<bool>& finished) {
  if (!worker.joinable()) return;
  // A plain join here would deadlock if the worker sits in Invoke, so the queue is run until the
  // flag is set; other threads have no queue to run and go straight to join.
  if (dispatcher.IsMainThread()) dispatcher.WaitPumping([&] { return finished.load(); });
  worker.join();
}

// --- the queue ---

TQueuedDispatcher::TQueuedDispatcher() : mainThread_(std::this_thread::get_id()) {}

bool TQueuedDispatcher::IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

bool TQueuedDispatcher::Enqueue(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return false;
    queue_.push_back(std::move(task));
    queueCv_.notify_all();
  }
  Queued();
  return true;
}

void TQueuedDispatcher::Invoke(std::function<void()> fn) {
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

void TQueuedDispatcher::Post(std::function<void()> fn) { Enqueue(Task{std::move(fn), nullptr}); }

void TQueuedDispatcher::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++wakeups_;
  queueCv_.notify_all();
}

std::size_t TQueuedDispatcher::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

bool TQueuedDispatcher::RunOne() {
  Task task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    // The task leaves the queue before it runs and runs without the lock, so it may itself post,
    // invoke or pump.
    task = std::move(queue_.front());
    queue_.pop_front();
  }
  std::exception_ptr error;
  try {
    task.fn();
  } catch (...) {
    error = std::current_exception();
  }
  if (!task.state) {
    if (error) PostedFailed(error);
    return true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  task.state->error = error;
  task.state->done = true;
  doneCv_.notify_all();
  return true;
}

void TQueuedDispatcher::WaitForWork(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Only a Wake that comes after this line ends the wait early; an earlier one is noticed when the
  // caller's short time slice runs out.
  unsigned seen = wakeups_;
  queueCv_.wait_until(lock, until, [&] { return !queue_.empty() || wakeups_ != seen; });
}

void TQueuedDispatcher::Shutdown() {
  std::deque<Task> dropped;  // destroyed outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  for (auto& task : queue_) {
    if (task.state) {
      task.state->error = std::make_exception_ptr(EDispatcherStopped("The main thread takes no more calls"));
      task.state->done = true;
    }
  }
  dropped.swap(queue_);
  doneCv_.notify_all();
}

// --- pumped by hand ---

ManualDispatcher::~ManualDispatcher() { Shutdown(); }

void ManualDispatcher::CheckMainThread() const {
  if (!IsMainThread()) throw Exception("The dispatcher is pumped from a thread other than its main thread");
}

std::size_t ManualDispatcher::Pump() {
  CheckMainThread();
  std::size_t n = 0;
  while (RunOne()) ++n;
  return n;
}

std::size_t ManualDispatcher::PumpFor(std::chrono::milliseconds duration) {
  CheckMainThread();
  auto end = std::chrono::steady_clock::now() + duration;
  std::size_t n = 0;
  for (;;) {
    while (RunOne()) ++n;
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return n;
    // With 12 ms left and nothing queued, the waits last about 5, 5 and 2 ms.
    WaitForWork(std::min(end, now + kSlice));
  }
}

bool ManualDispatcher::PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  CheckMainThread();
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    if (RunOne()) continue;
    auto now = std::chrono::steady_clock::now();
    // The condition is asked once more, as it may have come true since the check above.
    if (now >= end) return pred();
    WaitForWork(std::min(end, now + kSlice));
  }
}

void ManualDispatcher::WaitPumping(const std::function<bool()>& done) {
  while (!PumpUntil(done, std::chrono::hours(24))) {
  }
}

}  // namespace orb
