#include "analysis/work_stage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orb::analysis {
namespace {

// Items worked in order whether the stage keeps up or the producer waits for
// free slots, and every item is in once Drain returns; a stage that is never
// drained (only destroyed) ends too.
TEST(WorkStage, WorksEveryItemInOrderAndDrains) {
  for (int slowEvery : {0, 1, 7}) {
    SCOPED_TRACE(slowEvery);
    std::vector<int> seen;
    {
      TWorkStage<int> stage(8, [&](int& v) {
        if (slowEvery && v % slowEvery == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        seen.push_back(v);
      });
      int next = 0;
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 37; ++i) {
          stage.Slot() = next++;
          stage.Push();
        }
        stage.Drain();
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(next));
      }
      stage.Drain();  // nothing queued
      stage.Slot() = next;
      stage.Push();
    }
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int>(i));
  }
}

// A work that throws: the items after it up to Drain are passed over, Drain
// rethrows it once, and the items pushed after that are worked again.
TEST(WorkStage, AnErrorSkipsToTheNextDrainWhichRethrowsIt) {
  std::vector<int> seen;
  TWorkStage<int> stage(4, [&](int& v) {
    if (v == 3 || v == 4) throw std::runtime_error("item " + std::to_string(v));
    seen.push_back(v);
  });
  for (int v = 0; v < 10; ++v) {
    stage.Slot() = v;
    stage.Push();
  }
  try {
    stage.Drain();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item 3");
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_NO_THROW(stage.Drain());
  for (int v = 10; v < 13; ++v) {
    stage.Slot() = v;
    stage.Push();
  }
  stage.Drain();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 10, 11, 12}));
}

}  // namespace
}  // namespace orb::analysis
