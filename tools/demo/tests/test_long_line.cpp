#include "tools/demo/long_line.h"

#include <gtest/gtest.h>

#include <fstream>

#include "branches/branch_lines.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "testing/signals/scenario.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

// The route file reads back to the line as made: every haul's way split into
// 1 km block sections with one track circuit each, the route's trace as long
// as its kilometres, and a position along the line found in its own block
// section.
TEST(LongLine, RouteFileReadsBackAsMade) {
  RegisterRailObjectClasses();
  testing::TempDir dir("orb-long-line");
  WriteLongLineRoute(dir.Str("long.orbrt"));
  TBranchLine line(nullptr);
  ReadComponentFromTextFile(dir.Str("long.orbrt"), &line);
  line.CalculateRouteTrace(false);
  ASSERT_EQ(line.BranchItemsCount(), 2 * kLongLineStations - 1);
  int blocks = 0;
  for (int i = 1; i < line.BranchItemsCount(); i += 2) {
    auto* haul = dynamic_cast<THaul*>(line.GetBranchItem(i));
    ASSERT_NE(haul, nullptr);
    ASSERT_NE(haul->SelectedWay(), nullptr);
    for (int k = 0; k < haul->SelectedWay()->BlocksCount(); ++k, ++blocks) {
      TBlock* b = haul->SelectedWay()->GetBlock(k);
      ASSERT_EQ(b->TCsCount(), 1);
      EXPECT_NEAR(b->EndDistance() - b->BeginDistance(), 1.0, 1e-4);
    }
  }
  EXPECT_EQ(blocks, (kLongLineStations - 1) * kLongLineBlocksPerHaul);
  EXPECT_NEAR(line.MainLen() / 1000, kLongLineKm, 1e-3);
  int item = -1, block = -1, tc = -1;
  line.FindTCIndex(123.7, item, block, tc);  // haul 13 (10 i + 0.5 .. + 9.5), its 4th section
  EXPECT_EQ(item, 2 * 12 + 1);
  EXPECT_EQ(block, 3);
  EXPECT_EQ(tc, 0);
}

// The run: four hours over the whole line at one speed, ALSN on 50 Hz, as
// the simulator reads it.
TEST(LongLine, ScenarioCoversTheLineInFourHours) {
  const signals::Scenario s = signals::ParseScenario(LongLineScenarioText());
  EXPECT_EQ(s.FrameCount(), 32143);
  EXPECT_GE(s.ALSN.back().To, kLongLineKm * 1000);
  for (const auto& a : s.ALSN) EXPECT_EQ(a.CarrierHz, 50);
  EXPECT_DOUBLE_EQ(s.Speed.front().SpeedKmh, 62.5);
}

}  // namespace
}  // namespace orb
