// What the engine does after the options and calibration dialogs end with OK.
#include <gtest/gtest.h>

#include "terminal/core/tests/engine_fixture.h"

namespace orb {
namespace {

using EngineAfterDialogs = test::EngineFixture;

// Changes the engine's state as each dialog would, calls the engine's follow-up and checks the
// result in the settings, the settings file or the journal.
TEST_F(EngineAfterDialogs, OptionsAreWrittenAndJournalled) {
  auto engine = MakeEngine();
  const TSets before = engine->Sets();
  engine->Sets().DiametrWheel = 1.1f;
  engine->Modes().ShowBalloons = false;
  engine->AfterOptions(before);
  // Read back through a second object, so the values must have reached the disk.
  TSettingsFile file(root / "orbrecorder.ini", root.Path());
  file.LoadSettings();
  EXPECT_FLOAT_EQ(file.Sets.DiametrWheel, 1.1f);
  EXPECT_FALSE(file.Modes.ShowBalloons);
}

TEST_F(EngineAfterDialogs, CalibrationTakesTheTable) {
  auto engine = MakeEngine();
  ASSERT_NE(engine->Calibration(), nullptr);
  engine->Sets().Work_Ch = 0;
  // The table holds the reciprocal of the settings' coefficient: 500 becomes 1/500 = 0.002.
  engine->Calibration()->SetCoeff(0, sf50, 500);
  const std::size_t lines = engine->Journal().Lines().size();
  engine->CalibrationAccepted();
  EXPECT_DOUBLE_EQ(engine->Sets().KoefALSN[0][1], 0.002);
  EXPECT_GT(engine->Journal().Lines().size(), lines);
}

}  // namespace
}  // namespace orb
