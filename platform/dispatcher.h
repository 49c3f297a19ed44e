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

// The queue both dispatchers keep: work handed over by other threads waits in
// it until the main thread (the thread that made the dispatcher) runs it.
// Invoke from the main thread runs the work at once. Shutdown ends waiting
// invokes with EDispatcherStopped and drops posts; later invokes from other
// threads raise EDispatcherStopped and later posts are dropped. Thread-safe.
class TQueuedDispatcher : public IDispatcher {
 public:
  TQueuedDispatcher(const TQueuedDispatcher&) = delete;
  TQueuedDispatcher& operator=(const TQueuedDispatcher&) = delete;

  void Invoke(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override;
  void Wake() override;

  // Number of queued pieces of work.
  std::size_t Pending() const;
  void Shutdown();

 protected:
  TQueuedDispatcher();
  ~TQueuedDispatcher() override = default;

  // Runs the oldest queued piece of work; false when the queue was empty.
  bool RunOne();
  // Waits until work is queued, Wake is called or the time comes.
  void WaitForWork(std::chrono::steady_clock::time_point until);
  // Called after a piece of work was queued (outside the lock).
  virtual void Queued() {}
  // Posted work raised: nobody waits for its end.
  virtual void PostedFailed(std::exception_ptr error) = 0;

 private:
  struct InvokeState {
    bool done = false;
    std::exception_ptr error;
  };
  struct Task {
    std::function<void()> fn;
    std::shared_ptr<InvokeState> state;  // null for posted work
  };
  // False when the dispatcher was shut down.
  bool Enqueue(Task task);

  const std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::condition_variable queueCv_;  // work queued, or Wake
  std::condition_variable doneCv_;   // an invoke finished
  std::deque<Task> queue_;
  bool stopped_ = false;
  unsigned wakeups_ = 0;
};

// A dispatcher that runs queued work only when its main thread pumps.
class ManualDispatcher : public TQueuedDispatcher {
 public:
  ManualDispatcher() = default;
  ~ManualDispatcher() override;

  void WaitPumping(const std::function<bool()>& done) override;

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

 protected:
  void PostedFailed(std::exception_ptr error) override { std::rethrow_exception(error); }

 private:
  void CheckMainThread() const;
};

}  // namespace orb
