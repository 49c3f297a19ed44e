#include "platform/counter.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orb {
namespace {

// Moves the counter a step at a time ('+' Next, '-' Prev) and expects the
// value after each step.
void ExpectSteps(TCounter& c, const std::string& moves, const std::vector<int>& values) {
  ASSERT_EQ(moves.size(), values.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (moves[i] == '+') {
      c.Next();
    } else {
      c.Prev();
    }
    EXPECT_EQ(c.Value(), values[i]) << "step " << i << " of " << moves;
  }
}

TEST(TCounterTest, CreateOrdersTheBoundsAndStartsAtTheMinimum) {
  TCounter c(5, 2);
  EXPECT_EQ(c.MinValue(), 2);
  EXPECT_EQ(c.MaxValue(), 5);
  EXPECT_EQ(c.Value(), 2);
  EXPECT_TRUE(c.Cikled());
  EXPECT_FALSE(c.Maximal());
}

TEST(TCounterTest, WrappingCounterRunsRoundBothWays) {
  TCounter c(1, 2);
  c.ResetToMax();
  EXPECT_TRUE(c.Maximal());
  ExpectSteps(c, "+++--", {1, 2, 1, 2, 1});
}

TEST(TCounterTest, SaturatingCounterStopsAtTheBounds) {
  TCounter c(0, 3);
  c.SetCikled(false);
  c.ResetToMax();
  ExpectSteps(c, "+", {3});
  c.Reset();
  ExpectSteps(c, "-+", {0, 1});
}

TEST(TCounterTest, ValueIsLimitedButSetMinMaxLeavesItAlone) {
  TCounter c(0, 3);
  c.SetValue(10);
  EXPECT_EQ(c.Value(), 3);
  c.SetValue(-4);
  EXPECT_EQ(c.Value(), 0);
  c.SetValue(2);
  EXPECT_EQ(c.Value(), 2);

  c.SetMinMax(20, 10);
  EXPECT_EQ(c.MinValue(), 10);
  EXPECT_EQ(c.MaxValue(), 20);
  EXPECT_EQ(c.Value(), 2);  // not moved into the new range
  c.Next();
  EXPECT_EQ(c.Value(), 3);  // below the range Next still counts up
}

TEST(TCounterTest, ExtremeBoundsDoNotOverflow) {
  TCounter c(INT_MIN, INT_MAX);
  c.ResetToMax();
  c.Next();
  EXPECT_EQ(c.Value(), INT_MIN);
  c.Prev();
  EXPECT_EQ(c.Value(), INT_MAX);
}

}  // namespace
}  // namespace orb
