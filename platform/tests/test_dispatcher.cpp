#include "platform/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tests/dispatcher_contract.h"

namespace orb {
namespace {

using namespace std::chrono_literals;

TEST(ManualDispatcher, InvokeFromAWorkerRunsOnTheMainThreadWhileTheCallerWaits) {
  ManualDispatcher d;
  test::ExpectWorkerInvokesRunOnTheMainThread(d, 200);

  // On the main thread Invoke runs at once.
  bool ran = false;
  d.Invoke([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(d.Pending(), 0u);
}

TEST(ManualDispatcher, PostedWorkRunsInOrderOnlyWhenPumped) {
  ManualDispatcher d;
  std::string log;
  d.Post([&] { log += "a"; });
  std::thread([&] {
    d.Post([&] { log += "b"; });
    d.Post([&] {
      log += "c";
      d.Post([&] { log += "e"; });  // queued from inside the pump: runs in the same pump
    });
  }).join();
  d.Post([&] { log += "d"; });
  EXPECT_EQ(log, "");
  EXPECT_EQ(d.Pending(), 4u);
  EXPECT_EQ(d.Pump(), 5u);
  EXPECT_EQ(log, "abcde");
}

TEST(ManualDispatcher, ExceptionsTimeoutsAndShutdown) {
  ManualDispatcher d;
  // An exception of an invoked function reaches the calling thread.
  test::ExpectInvokeRaisesTheMainThreadsErrorInTheWorker(d);

  // Nothing arrives: PumpUntil gives up after its timeout, PumpFor returns.
  EXPECT_FALSE(d.PumpUntil([] { return false; }, 30ms));
  EXPECT_EQ(d.PumpFor(10ms), 0u);

  // Pumping from another thread is refused.
  std::thread([&] { EXPECT_THROW(d.Pump(), Exception); }).join();

  // A worker blocked in Invoke is released by Shutdown, later calls fail at once.
  std::atomic<int> stopped{0};
  std::thread blocked([&] {
    try {
      d.Invoke([] {});
    } catch (const EDispatcherStopped&) {
      ++stopped;
    }
    try {
      d.Invoke([] {});
    } catch (const EDispatcherStopped&) {
      ++stopped;
    }
  });
  while (d.Pending() == 0) std::this_thread::sleep_for(1ms);
  d.Post([] { FAIL() << "posted work must be dropped"; });
  d.Shutdown();
  blocked.join();
  EXPECT_EQ(stopped.load(), 2);
  EXPECT_EQ(d.Pump(), 0u);
}

}  // namespace
}  // namespace orb
