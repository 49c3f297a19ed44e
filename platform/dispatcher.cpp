#include "platform/dispatcher.h"

namespace orb {
namespace {
constexpr auto kSlice = std::chrono::milliseconds(5);
}

void JoinPumping(IDispatcher& dispatcher, std::thread& worker, const std::atomic<bool>& finished) {
  if (!worker.joinable()) return;
  if (dispatcher.IsMainThread()) dispatcher.WaitPumping([&] { return finished.load(); });
  worker.join();
}

ManualDispatcher::ManualDispatcher() : mainThread_(std::this_thread::get_id()) {}

ManualDispatcher::~ManualDispatcher() { Shutdown(); }

bool ManualDispatcher::IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

void ManualDispatcher::CheckMainThread() const {
  if (!IsMainThread()) throw Exception("The dispatcher is pumped from a thread other than its main thread");
}

void ManualDispatcher::Invoke(std::function<void()> fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto state = std::make_shared<InvokeState>();
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopped_) throw EDispatcherStopped("The main thread takes no more calls");
  queue_.push_back(Task{std::move(fn), state});
  queueCv_.notify_all();
  doneCv_.wait(lock, [&] { return state->done; });
  if (state->error) std::rethrow_exception(state->error);
}

void ManualDispatcher::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_) return;
  queue_.push_back(Task{std::move(fn), nullptr});
  queueCv_.notify_all();
}

void ManualDispatcher::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++wakeups_;
  queueCv_.notify_all();
}

std::size_t ManualDispatcher::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

bool ManualDispatcher::RunOne() {
  Task task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    task = std::move(queue_.front());
    queue_.pop_front();
  }
  if (!task.state) {
    task.fn();  // a posted function's exception goes to whoever pumps
    return true;
  }
  std::exception_ptr error;
  try {
    task.fn();
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  task.state->error = error;
  task.state->done = true;
  doneCv_.notify_all();
  return true;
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
    std::unique_lock<std::mutex> lock(mutex_);
    queueCv_.wait_until(lock, std::min(end, now + kSlice), [&] { return !queue_.empty(); });
  }
}

bool ManualDispatcher::PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  CheckMainThread();
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    if (RunOne()) continue;
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return pred();
    std::unique_lock<std::mutex> lock(mutex_);
    unsigned seen = wakeups_;
    queueCv_.wait_until(lock, std::min(end, now + kSlice), [&] { return !queue_.empty() || wakeups_ != seen; });
  }
}

void ManualDispatcher::WaitPumping(const std::function<bool()>& done) {
  while (!PumpUntil(done, std::chrono::hours(24))) {
  }
}

void ManualDispatcher::Shutdown() {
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

}  // namespace orb
