// A stage of work on a thread of its own, fed in order by one producer.
//
// The trip loader runs the tonal track-circuit trackers on such a stage
// while it runs the other detectors on its own thread:
//
//   TWorkStage<TItem> stage(64, [&](TItem& Item) { Work(Item); });
//   for (...) { TItem& it = stage.Slot(); Fill(it); stage.Push(); }
//   stage.Drain();   // every item pushed is worked; rethrows the first error
//
// Items are worked one after the other in the order they were pushed. The
// producer fills the slot Slot() gives (waiting while every slot is queued)
// and queues it with Push. Where Work throws, the items after it up to the
// next Drain are passed over and Drain rethrows that error. The producer and
// the stage wake each other only every few items, not for every one.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orb::analysis {

template <class TItem>
class TWorkStage {
 public:
  using TWork = std::function<void(TItem&)>;

  // Slots (at least 4) items may wait at a time. Throws std::system_error
  // where no thread can be had.
  TWorkStage(std::size_t Slots, TWork Work)
      : fWork(std::move(Work)), fSlots(std::max<std::size_t>(Slots, 4)), fWakeAt(fSlots.size() / 4) {
    fThread = std::thread(&TWorkStage::Run, this);
  }
  ~TWorkStage() {
    {
      std::lock_guard l(fLock);
      fStop = true;
    }
    fStageWake.notify_one();
    fThread.join();
  }
  TWorkStage(const TWorkStage&) = delete;
  TWorkStage& operator=(const TWorkStage&) = delete;

  // The next slot to fill; waits while every slot is queued.
  TItem& Slot() {
    const std::uint64_t n = fSlots.size();
    const std::uint64_t pushed = fPushed.load(std::memory_order_relaxed);
    if (pushed - fDone.load(std::memory_order_acquire) == n) WaitDone(pushed - n / 2);
    return fSlots[pushed % n];
  }
  // Queues the slot Slot() gave.
  void Push() {
    const std::uint64_t queued = fPushed.fetch_add(1) + 1 - fDone.load();
    if (queued >= fWakeAt && fStageSleeps.load()) WakeStage();
  }
  // Waits until every item pushed is worked; rethrows the first error a
  // work raised since the last Drain.
  void Drain() {
    WaitDone(fPushed.load(std::memory_order_relaxed));
    if (std::exception_ptr e = std::exchange(fError, nullptr)) std::rethrow_exception(e);
  }

 private:
  void WakeStage() {
    {
      std::lock_guard l(fLock);
    }
    fStageWake.notify_one();
  }
  // Waits until at least Count items are worked.
  void WaitDone(std::uint64_t Count) {
    if (fDone.load() >= Count) return;
    std::unique_lock l(fLock);
    fDoneWanted = Count;
    fProducerWaits.store(true);
    // Every queued item is wanted now: the stage works them without waiting
    // for more.
    fHurry.store(true);
    fStageWake.notify_one();
    while (fDone.load() < Count) fProducerWake.wait(l);
    fProducerWaits.store(false);
    fHurry.store(false);
  }

  // True when a few items wait after the Done first ones, or any item the
  // producer waits for.
  bool EnoughQueued(std::uint64_t Done) const {
    const std::uint64_t queued = fPushed.load() - Done;
    return queued >= fWakeAt || (queued > 0 && fHurry.load());
  }

  void Run() {
    const std::uint64_t n = fSlots.size();
    std::uint64_t done = 0;
    for (;;) {
      if (fPushed.load() == done) {
        std::unique_lock l(fLock);
        fStageSleeps.store(true);
        // Asleep until a few items wait (or the producer waits for them).
        while (!fStop && !EnoughQueued(done)) fStageWake.wait(l);
        fStageSleeps.store(false);
        if (fStop) return;
      }
      TItem& item = fSlots[done % n];
      if (!fError) {
        try {
          fWork(item);
        } catch (...) {
          fError = std::current_exception();
        }
      }
      fDone.store(++done);
      if (fProducerWaits.load()) {
        std::lock_guard l(fLock);
        if (done >= fDoneWanted) fProducerWake.notify_one();
      }
    }
  }

  const TWork fWork;
  std::vector<TItem> fSlots;
  const std::uint64_t fWakeAt;
  std::atomic<std::uint64_t> fPushed{0}, fDone{0};
  std::atomic<bool> fStageSleeps{false}, fProducerWaits{false}, fHurry{false};
  std::uint64_t fDoneWanted = 0;  // under fLock
  bool fStop = false;             // under fLock
  // The first error since the last Drain: written by the stage, read and
  // cleared by the producer once every item pushed is done (and only then).
  std::exception_ptr fError;
  std::mutex fLock;
  std::condition_variable fStageWake, fProducerWake;
  std::thread fThread;
};

}  // namespace orb::analysis
