// The engine's calibration entry points: the dialog's OK takes the table
// into the settings, the service system's request writes the settings into
// the table under its own source.
#include <gtest/gtest.h>

#include "terminal/core/tests/engine_fixture.h"

namespace orb {
namespace {

using EngineCalibration = test::EngineFixture;

TEST_F(EngineCalibration, TableAndSettingsFollowEachOther) {
  auto engine = MakeEngine();
  TORBCalibr* calibr = engine->Calibration();
  ASSERT_NE(calibr, nullptr);
  // The first start saved the settings' coefficients as the first file.
  EXPECT_EQ(calibr->CalibrList().size(), 1u);
  EXPECT_EQ(engine->Modes().CalibrFileName, calibr->CalibrList()[0]);

  // The service system's coefficients: written with its source, the file
  // in use becomes the unsaved one.
  engine->Sets().KoefALSN[1][0] = 0.02;
  engine->GetNewCalibrate(clbrsrcSOORB, 1, 0);
  EXPECT_DOUBLE_EQ(calibr->GetCoeff(1, 0), 50);
  EXPECT_EQ(calibr->GetCell(6, 1, 0).CellValue, "СО-ОРБ");
  EXPECT_EQ(calibr->CalibrateSource(), clbrsrcManual);
  EXPECT_EQ(engine->Modes().CalibrFileName, kCalibrTempName);

  // The dialog's OK: the table's values into the settings and the settings file.
  calibr->SetCoeff(0, 4, 250);
  engine->CalibrationAccepted();
  EXPECT_DOUBLE_EQ(engine->Sets().Koef_TRC[0][0], 0.004);
  EXPECT_DOUBLE_EQ(engine->Sets().KoefALSN[1][0], 0.02);
  EXPECT_TRUE(JournalHas(*engine, " Текущие калибровочные коэффициенты Терминала."));
  engine->Close();
  EXPECT_NE(testing::ReadFileBytes(root / "orbrecorder.ini").find("KoefTRC_Calibr_0420_1=0,004"), std::string::npos);
}

}  // namespace
}  // namespace orb
