// The calibration dialog's link to the calibration table: a corrected
// coefficient goes into its row (reciprocal for ALSN, ALS-EN and ТРЦ) and the
// table reads back into the settings.
#include <gtest/gtest.h>

#include "terminal/core/dialog_calibration.h"
#include "terminal/core/term_calibr.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

TEST(CalibrationTable, CoefficientsRoundTripThroughTheTable) {
  testing::TempDir dir("orb-calibr-dialog");
  TORBCalibr calibr(dir.Str("CALIBRATE"));
  calibr.SelectFile("missing");
  TSets sets;
  sets.KoefALSN[1][2] = 0.0005;
  sets.KoefALS_EN[0] = 0.0004;
  sets.Koef_TRC[1][7] = 0.0002;
  sets.Koef_SAUT[0][4] = 6000;
  for (int ch = 0; ch < kCoils; ++ch)
    for (int f = 0; f < kCalibrRowsPerChannel; ++f) CalibrFromSets(calibr, sets, ch, f);
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(1, sf75), 2000);
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(0, sf13060 + 4), 6000);

  TSets back;
  SetsFromCalibr(calibr, back);
  EXPECT_DOUBLE_EQ(back.KoefALSN[1][2], 0.0005);
  EXPECT_DOUBLE_EQ(back.KoefALS_EN[0], 0.0004);
  EXPECT_DOUBLE_EQ(back.Koef_TRC[1][7], 0.0002);
  EXPECT_DOUBLE_EQ(back.Koef_SAUT[0][4], 6000);
  EXPECT_DOUBLE_EQ(back.KoefALSN[0][0], sets.KoefALSN[0][0]);
}

}  // namespace
}  // namespace orb
