/*
 * Pins the axis rounding and the extreme-value helpers with tables of inputs and results. The
 * values sit at the edges where the rounding step changes, and the empty and text-only inputs fix
 * what callers may rely on.
 */
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "viewer/core/axis_helpers.h"

namespace orb {
namespace {

TEST(ViewerAxis, RoundingTables) {
  // A value already on a step moves on to the next, 1.0 to 1.1 and 60 to 61, while 60.5 already
  // rounds by tens to 70.
  const std::pair<double, double> up[] = {{0, 0.1},  {0.95, 1.0}, {1.0, 1.1}, {1.5, 2},   {60, 61},
                                          {60.5, 70}, {75, 80},    {80, 90},   {-7.2, 8}};
  for (auto [x, want] : up) EXPECT_DOUBLE_EQ(RoundUpForAxis(x), want) << x;
  const std::pair<double, double> down[] = {{0, -0.1},  {-0.95, -1.0}, {-1.5, -2}, {-7.2, -8},
                                            {-75, -80}, {-80, -90},    {0.5, 0.4}, {5.2, 4}};
  for (auto [x, want] : down) EXPECT_DOUBLE_EQ(RoundDownForAxis(x), want) << x;
  // Extended precision: 0.3 * 10 lies a hair below 3.
  EXPECT_DOUBLE_EQ(RoundDownForAxis(0.3), 0.1);
}

TEST(ViewerAxis, ExtremesOfMixedValues) {
  std::vector<TAxisValue> zeros(8, TAxisValue(0));
  EXPECT_EQ(MaxOfValues(zeros), 0.0L);
  std::vector<TAxisValue> texts{std::string("a"), std::string("b")};
  // Texts don't count as numbers, so the search ends at its starting limit.
  EXPECT_EQ(MaxOfValues(texts), -kAxisValueLimit);
  EXPECT_EQ(MinOfValues(texts), kAxisValueLimit);
  std::vector<TAxisValue> mixed{3, std::string("x"), 7.5L, std::int64_t{-2}};
  EXPECT_EQ(MaxOfValues(mixed), 7.5L);
  EXPECT_EQ(MinOfValues(mixed), -2.0L);

  TSignalArr pts{{1.f, 0, false}, {-2.f, 0, false}, {5.f, 0, false}, {0.5f, 0, false}};
  float mn, mx;
  MinMaxOfSingles(pts, mn, mx);
  EXPECT_EQ(mn, -2.f);
  EXPECT_EQ(mx, 5.f);
  // An empty array has no extremes and throws, so callers must check first, as ScaleOscAxis does.
  EXPECT_THROW(MinMaxOfSingles({}, mn, mx), ERangeError);
}

}  // namespace
}  // namespace orb
