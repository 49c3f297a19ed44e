#include "testing/signals/car_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orb::signals {
namespace {

TEST(CarRun, PathScaleAndSpeedWordOfTheDefaultWheel) {
  const CarParams car;
  EXPECT_EQ(car.NumImpSyn(), 84u);
  EXPECT_DOUBLE_EQ(car.KmPerCount(), std::numbers::pi * 0.916 / 84000.0);
  EXPECT_NEAR(car.MetresPerCount(), 0.0342583, 1e-7);
  // 60 km/h: 42 pulses take 21583 ticks of 8 us.
  EXPECT_EQ(car.SpeedWord(60 / 3.6), 21583u);
  EXPECT_EQ(car.SpeedWord(-60 / 3.6), 21583u);
  EXPECT_NEAR(car.SpeedFromWord(21583) * 3.6, 60.0, 0.003);
  EXPECT_EQ(car.SpeedWord(0.0), 0u);
  EXPECT_EQ(car.SpeedFromWord(0), 0.0);

  CarParams road;
  road.Kind = CarKind::Road;
  EXPECT_DOUBLE_EQ(road.MetresPerCount(), 0.001);  // 1 mm at resolution 5
  const std::uint32_t w = road.SpeedWord(20.0);
  EXPECT_NEAR(road.SpeedFromWord(w), 20.0, 1e-5);

  CarParams all;
  all.AllChannels = true;
  EXPECT_EQ(all.NumImpSyn(), 168u);
}

TEST(CarRun, ProfileIntegratesToPositionAndTravelledWay) {
  // 0 -> 60 km/h in 15 s, hold, stop by 40 s, stand, back at -10 km/h.
  const CarRun run(WithSpeeds({{0, 0}, {15, 60}, {30, 60}, {40, 0}, {50, 0}, {52, -10}, {60, -10}}));
  const double v = 60 / 3.6;
  EXPECT_NEAR(run.Position(15), 0.5 * v * 15, 1e-9);
  EXPECT_NEAR(run.Position(30), 0.5 * v * 15 + v * 15, 1e-9);
  const double stop = 0.5 * v * 15 + v * 15 + 0.5 * v * 10;
  EXPECT_NEAR(run.Position(45), stop, 1e-9);
  EXPECT_EQ(run.Speed(45), 0.0);
  const double back = 10 / 3.6;
  EXPECT_NEAR(run.Position(60), stop - 0.5 * back * 2 - back * 8, 1e-9);
  EXPECT_NEAR(run.Position(100), stop - 0.5 * back * 2 - back * 48, 1e-9);  // the last speed holds
  // The travelled way keeps growing backwards.
  EXPECT_NEAR(run.Travelled(60), stop + 0.5 * back * 2 + back * 8, 1e-9);
  EXPECT_NEAR(run.TimeAtTravelled(run.Travelled(20.3), 0, 60), 20.3, 1e-6);
  // Counts follow the position and stand still at a stop.
  EXPECT_EQ(run.Count(41), run.Count(49));
  EXPECT_LT(run.Count(60), run.Count(50));
  EXPECT_EQ(run.Count(0), 1000000u);
}

TEST(CarRun, SpeedStepsAndReversalInsideASegment) {
  // A step from 40 to 80 km/h at 10 s (two breakpoints at one time).
  const CarRun step(WithSpeeds({{0, 40}, {10, 40}, {10, 80}}));
  EXPECT_NEAR(step.Speed(9.999) * 3.6, 40, 1e-9);
  EXPECT_NEAR(step.Speed(10.001) * 3.6, 80, 1e-9);
  EXPECT_NEAR(step.Position(12), 40 / 3.6 * 10 + 80 / 3.6 * 2, 1e-9);

  // From +36 to -36 km/h in 10 s: it stops at 5 s and comes back.
  const CarRun turn(WithSpeeds({{0, 36}, {10, -36}}));
  EXPECT_NEAR(turn.Position(10), 0.0, 1e-9);
  EXPECT_NEAR(turn.Travelled(10), 2 * 0.5 * 10 * 5, 1e-9);
}

TEST(CarRun, CountJumpsShiftTheCountFromTheirTime) {
  Scenario s = WithSpeeds({{0, 60}});
  s.Jumps = {{5.0, 400}, {8.0, -100}};
  const CarRun run(s);
  EXPECT_EQ(run.JumpOffset(4.99), 0);
  EXPECT_EQ(run.JumpOffset(5.0), 400);
  EXPECT_EQ(run.JumpOffset(9.0), 300);
  const double t = 6.0;
  EXPECT_EQ(run.Count(t), static_cast<std::uint32_t>(1000000 + 400 + run.PositionCounts(run.Position(t))));
}

}  // namespace
}  // namespace orb::signals
