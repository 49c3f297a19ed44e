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

#include <cstddef>
#include <exception>
#include <functional>

#include "platform/dispatcher.h"

class QObject;

namespace orb {

class TQtDispatcher : public TQueuedDispatcher {
 public:
  TQtDispatcher();
  ~TQtDispatcher() override;

  void WaitPumping(const std::function<bool()>& done) override;

 protected:
  // One queued call of the event loop per piece of work.
  void Queued() override;
  // Logged: the event loop must not end because of it.
  void PostedFailed(std::exception_ptr error) override;

 private:
  QObject* receiver_;  // lives in the main thread; queued calls run the queue
};

}  // namespace orb
