// The dispatcher port of the Qt programs: work handed over by worker threads
// runs in the Qt event loop of the main thread (the thread that made the
// dispatcher, normally the one that runs QApplication::exec).
//
//   orb::TQtDispatcher dispatcher;           // in main(), after QApplication
//   engine.SetDispatcher(&dispatcher);
//   ... worker: dispatcher.Invoke([&] { label->setText(...); });   // waits
//               dispatcher.Post([&] { journal.Add(...); });         // returns
//   ... main, stopping a worker: JoinPumping(dispatcher, worker, finished);
//
// Invoke from the main thread runs the work at once. A worker blocked in
// Invoke is served while the main thread waits in WaitPumping (it runs the
// queued work and the other events of the loop). Shutdown (also done by the
// destructor) ends waiting invokes with EDispatcherStopped and drops posts.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dispatcher.h"

class QObject;

namespace orb {

class TQtDispatcher : public IDispatcher {
 public:
  TQtDispatcher();
  ~TQtDispatcher() override;
  TQtDispatcher(const TQtDispatcher&) = delete;
  TQtDispatcher& operator=(const TQtDispatcher&) = delete;

  void Invoke(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override;
  void WaitPumping(const std::function<bool()>& done) override;
  void Wake() override;

  // Runs the queued work now (main thread only); how many were run.
  std::size_t RunQueued();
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
  // False when the dispatcher was shut down.
  bool Enqueue(Task task);
  bool RunOne();

  const std::thread::id mainThread_;
  QObject* receiver_;  // lives in the main thread; queued calls run the queue
  std::mutex mutex_;
  std::condition_variable queueCv_;
  std::condition_variable doneCv_;
  std::deque<Task> queue_;
  bool stopped_ = false;
  unsigned wakeups_ = 0;
};

}  // namespace orb
