// The dispatcher port: how worker threads hand work to the main thread.
//
// Invoke is a synchronised call: the function runs on the main thread while
// the calling thread waits for it (on the main thread itself it simply runs);
// an exception it raises is raised again in the caller. Post queues the
// function to run on the main thread later and returns at once (a posted
// message). The Qt programs implement the port with queued calls into their
// event loop; tests and headless drivers use ManualDispatcher.
//
// An owner that stops a worker thread must keep running the main thread's
// work while it waits for the worker to end: the worker may be blocked in
// Invoke. WaitPumping and JoinPumping do that.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/exception.h"

namespace orb {

// Raised in a thread whose Invoke can no longer run because the dispatcher
// was shut down.
class EDispatcherStopped : public Exception {
 public:
  using Exception::Exception;
};

class IDispatcher {
 public:
  virtual ~IDispatcher() = default;
  virtual void Invoke(std::function<void()> fn) = 0;
  virtual void Post(std::function<void()> fn) = 0;
  virtual bool IsMainThread() const = 0;
  // On the main thread: runs the queued work until done() is true.
  virtual void WaitPumping(const std::function<bool()>& done) = 0;
  // Wakes a WaitPumping so that it looks at done() again at once (it also
  // looks every few milliseconds by itself).
  virtual void Wake() = 0;
};

// Joins a worker from the main thread while running the work the worker hands
// over. The worker sets `finished` as its last action.
void JoinPumping(IDispatcher& dispatcher, std::thread& worker, const std::atomic<bool>& finished);

// A dispatcher whose main thread is the thread that constructed it and which
// runs queued work only when that thread pumps. Thread-safe.
class ManualDispatcher : public IDispatcher {
 public:
  ManualDispatcher();
  ~ManualDispatcher() override;
  ManualDispatcher(const ManualDispatcher&) = delete;
  ManualDispatcher& operator=(const ManualDispatcher&) = delete;

  void Invoke(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override;
  void WaitPumping(const std::function<bool()>& done) override;
  void Wake() override;

  // Main thread only. Runs queued work, in queue order, until the queue is
  // empty (work queued meanwhile included); returns how many were run. An
  // exception of posted work passes to the caller (the rest stays queued).
  std::size_t Pump();
  // Runs work as it arrives for the given time.
  std::size_t PumpFor(std::chrono::milliseconds duration);
  // Runs work as it arrives until pred() is true (true) or the timeout ends
  // (false). pred is checked before each piece of work and at least every few
  // milliseconds.
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

  // Number of queued pieces of work.
  std::size_t Pending() const;

  // Refuses further work: queued invokes end in their callers with
  // EDispatcherStopped, queued posts are dropped, later Invoke calls from
  // other threads raise EDispatcherStopped and later posts are dropped.
  void Shutdown();

 private:
  struct InvokeState {
    bool done = false;
    std::exception_ptr error;
  };
  struct Task {
    std::function<void()> fn;
    std::shared_ptr<InvokeState> state;  // null for posted work
  };

  void CheckMainThread() const;
  // Runs one queued task if there is one; false when the queue was empty.
  bool RunOne();

  const std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::condition_variable queueCv_;  // work queued, or Wake
  std::condition_variable doneCv_;   // an invoke finished
  std::deque<Task> queue_;
  bool stopped_ = false;
  unsigned wakeups_ = 0;
};

}  // namespace orb
