// What every dispatcher keeps, checked on each of them: a worker's Invoke runs
// on the main thread and has run when it returns, and an exception of the
// invoked function reaches the worker.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "platform/exception.h"

namespace orb::test {

// A worker invokes Count numbered calls, then runs ThenInWorker; the main
// thread pumps until the worker ends.
inline void ExpectWorkerInvokesRunOnTheMainThread(IDispatcher& d, int Count,
                                                  const std::function<void()>& ThenInWorker = {}) {
  int counter = 0;  // touched only on the main thread
  std::atomic<bool> finished{false};
  std::vector<int> seenByWorker;
  bool allOnMain = true;
  std::thread worker([&] {
    for (int i = 0; i < Count; ++i) {
      int value = 0;
      d.Invoke([&] {
        allOnMain = allOnMain && d.IsMainThread();
        value = ++counter;
      });
      seenByWorker.push_back(value);  // the call has run when Invoke returns
    }
    if (ThenInWorker) ThenInWorker();
    finished = true;
  });
  JoinPumping(d, worker, finished);
  EXPECT_TRUE(allOnMain);
  ASSERT_EQ(seenByWorker.size(), static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) EXPECT_EQ(seenByWorker[i], i + 1);
}

inline void ExpectInvokeRaisesTheMainThreadsErrorInTheWorker(IDispatcher& d) {
  std::atomic<bool> finished{false};
  std::string caught;
  std::thread worker([&] {
    try {
      d.Invoke([] { throw Exception("Ошибка в главном потоке"); });
    } catch (const Exception& e) {
      caught = e.what();
    }
    finished = true;
  });
  JoinPumping(d, worker, finished);
  EXPECT_EQ(caught, "Ошибка в главном потоке");
}

}  // namespace orb::test
