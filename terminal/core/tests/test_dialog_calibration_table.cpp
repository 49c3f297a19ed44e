// The calibration dialog's link to the calibration table: a corrected
// coefficient goes into its row (reciprocal for ALSN, ALS-EN and ТРЦ) and the
// table reads back into the settings.
#include <gtest/gtest.h>

#include "terminal/core/dialog_calibration.h"
#include "terminal/core/term_calibr.h"
#include "terminal/core/term_trip_params.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

TEST(CalibrationTable, CoefficientsRoundTripThroughTheTable) {
  testing::TempDir dir("orb-calibr-dialog");
  TORBCalibr calibr(dir.Str("CALIBRATE"));
  calibr.SelectFile("missing");
  TSets sets;
  // The first three are stored in the table as reciprocals and the SAUT one as it is, so the table
  // should hold 1 / 0.0005 = 2000 for ALSN and plain 6000 for SAUT.
  sets.KoefALSN[1][2] = 0.0005;
  sets.KoefALS_EN[0] = 0.0004;
  sets.Koef_TRC[1][7] = 0.0002;
  sets.Koef_SAUT[0][4] = 6000;
  for (int ch = 0; ch < kCoils; ++ch)
    for (int f = 0; f < kCalibrRowsPerChannel; ++f) CalibrFromSets(calibr, sets, ch, f);
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(1, sf75), 2000);
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(0, sf13060 + 4), 6000);

  TSets back;
  ASSERT_TRUE(SettingsFromCalibr(back, calibr));
  EXPECT_DOUBLE_EQ(back.KoefALSN[1][2], 0.0005);
  EXPECT_DOUBLE_EQ(back.KoefALS_EN[0], 0.0004);
  EXPECT_DOUBLE_EQ(back.Koef_TRC[1][7], 0.0002);
  EXPECT_DOUBLE_EQ(back.Koef_SAUT[0][4], 6000);
  // A coefficient the test never set must also survive being inverted on the way in and again on
  // the way out.
  EXPECT_DOUBLE_EQ(back.KoefALSN[0][0], sets.KoefALSN[0][0]);
}

TEST(CalibrationTable, SummaryGridAndApply) {
  testing::TempDir dir("orb-calibr-summary");
  TORBCalibr calibr(dir.Str("CALIBRATE"));
  calibr.SelectFile("missing");
  const std::string dated = calibr.CurrentFilename();
  ASSERT_FALSE(dated.empty());
  // Row 0 is the heading, so 35 means 34 rows of data and 18 means 17, half as many.
  EXPECT_EQ(CalibrSummary(calibr, kKindSSPS).size(), 35u);
  const auto grid = CalibrSummary(calibr, kKindLab);
  ASSERT_EQ(grid.size(), 18u);
  EXPECT_EQ(grid[0][0], "Канал");
  EXPECT_EQ(grid[1][0], "ПК1");
  EXPECT_EQ(grid[1][2], "25 Гц");
  EXPECT_EQ(grid[1][3], "   396");  // 396,0968892646684
  // The date varies from run to run, so only its length and the dot after the year are compared.
  EXPECT_EQ(grid[1][4].size(), std::string("2026.12.14 16.55:00").size());
  EXPECT_EQ(grid[1][4].substr(4, 1), ".");

  // Apply is off when both names are the same dated file, and on when the temporary name stands in
  // both places or the two names differ.
  EXPECT_FALSE(CalibrApplyEnabled(dated, dated));
  EXPECT_TRUE(CalibrApplyEnabled(kCalibrTempName, kCalibrTempName));
  EXPECT_TRUE(CalibrApplyEnabled(dated, kCalibrTempName));

  TSets sets;
  TModes modes;
  ScriptedPrompts prompts;
  const auto setNew = [&] { SettingsFromCalibr(sets, calibr); };
  // Only the first call gets this queued No. The second finds the queue empty and relies on the
  // default answer of the scripted prompts to go through.
  prompts.QueueAnswer(TPromptResult::No);
  EXPECT_FALSE(ApplyCalibrFile(calibr, modes, prompts, dated, setNew));
  EXPECT_TRUE(modes.CalibrFileName.empty());
  EXPECT_TRUE(ApplyCalibrFile(calibr, modes, prompts, dated, setNew));
  EXPECT_EQ(modes.CalibrFileName, dated);
  // The coefficient reaches sets only through the setNew callback, again as a reciprocal of the
  // table's value.
  EXPECT_NEAR(sets.KoefALSN[0][0], 1 / 396.0968892646684, 1e-12);
  EXPECT_EQ(prompts.Last().text,
            "ВНИМАНИЕ! Вы действительно хотите установить \r\nкорректировочные коэффициенты из данного файла?");
}

}  // namespace
}  // namespace orb
