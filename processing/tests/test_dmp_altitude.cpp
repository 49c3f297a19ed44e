/*
 * Checks two calculations: the factors that correct the signals for the coil height, and the
 * points built from a frame's ДМП magnet samples. The factor test compares the results with cubic
 * polynomials worked out on the spot. The point tests share a fixture that fills a block and gives
 * it to the wagon; FillDMPPoints then combines the raw samples with the wagon's distances, so
 * Block has to run before each fill.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "processing/altitude.h"
#include "processing/dmp_points.h"
#include "processing/tests/detector_support.h"

namespace orb {
namespace {

TEST(Altitude, FactorsFromTheCoilHeight) {
  TAltitude alt;
  alt.Enabled = true;
  alt.ValueMean = 100;
  alt.ValueRight = 300;
  CalcAltitudeCoeffs(ssRels, taALA1, alt);
  // The factor is the reciprocal of a cubic in the height; its four terms are already multiplied
  // out for height 100 and add up to about 1.7191.
  EXPECT_NEAR(alt.Koef[sf25], 1 / (2.2176 - 0.58155 + 0.087714 - 0.0046667), 1e-6);
  EXPECT_NEAR(alt.Koef[sf25], 0.5817006, 1e-6);

  // One value per antenna, source and row group, against the cubic in double.
  struct Case {
    TTypeAntenna antenna;
    TSourceSignal source;
    int channel;
    double c0, c1, c2, c3;
  };
  const std::vector<Case> cases = {
      {taALA1, ssRels, 1, 10.2956, -0.066351, 0.00015841, -1.2667e-07},
      {taALA1, ssRels, 9, 3.5694, -0.011739, 1.7029e-05, -9.3333e-09},
      {taALA1, ssTail, 3, 6.0584, -0.025326, 4.1571e-05, -2.4667e-08},
      {taALA1, ssTail, 16, 4.2898, -0.014136, 1.9029e-05, -1.0667e-08},
      {taALA2, ssRels, 2, 6.398, -0.034589, 7.6571e-05, -5.9333e-08},
      {taALA2, ssRels, 12, 4.5913, -0.020126, 3.9057e-05, -2.8e-08},
      {taALA2, ssTail, 0, 4.3483, -0.016116, 2.4914e-05, -1.4e-08},
      {taALA2, ssTail, 4, 5.2341, -0.020791, 3.3514e-05, -2e-08},
  };
  for (const auto& c : cases) {
    TAltitude a;
    a.Enabled = true;
    a.ValueMean = 250;
    a.ValueRight = 350;
    CalcAltitudeCoeffs(c.source, c.antenna, a);
    // Channels 0 to 11 take the mean height and those from 12 on the right one; the two differ so
    // that a mix-up shows. The first case gives p = 1.6293 and a factor of about 0.6138.
    const double h = c.channel < 12 ? 250 : 350;
    const double p = c.c0 + c.c1 * h + c.c2 * h * h + c.c3 * h * h * h;
    EXPECT_NEAR(a.Koef[c.channel], 1 / p, 1e-5 / std::fabs(p)) << int(c.antenna) << "/" << int(c.source) << "/"
                                                               << c.channel;
  }

  // Off or without antenna: exactly 1.
  TAltitude off;
  // The 7 must be overwritten, so a function that merely returned early when switched off would
  // fail.
  off.Koef.fill(7);
  CalcAltitudeCoeffs(ssTail, taALA2, off);
  for (double k : off.Koef) EXPECT_EQ(k, 1.0);
  TAltitude none;
  none.Enabled = true;
  none.Koef.fill(7);
  CalcAltitudeCoeffs(ssRels, taNone, none);
  for (double k : none.Koef) EXPECT_EQ(k, 1.0);
}

class DMPPointsTest : public ::testing::Test {
 protected:
  test::RecordingDrawer drawer;
  TRailWagon wagon;
  std::unique_ptr<t_dsp2term_save> dsp = std::make_unique<t_dsp2term_save>();
  t_syn2host syn{};
  t_geoparams geo{};
  TSetsView sets;
  TDMPPoints points;

  void SetUp() override {
    drawer.distance = 2.0;
    wagon.SetRoute(&drawer);
    wagon.CalculateDistanceKoeff();
    wagon.Reset();
    sets.KoefDMP = 2;
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < kDMPMaxPoints; ++i) syn.ADC1[j][i] = syn.ADC2[j][i] = syn.ADC3[j][i] = 2048;
    }
  }
  // A block with n ДМП points `step` counts apart.
  void Block(std::int32_t n, std::int64_t first, std::int64_t step) {
    for (int i = 0; i < kSubSamples; ++i) dsp->Imp_DP[i] = static_cast<std::uint32_t>(first + i);
    syn.DMPCount = n;
    // The whole array is filled whatever n is, so n alone decides how many points count, and a
    // huge n writes nothing out of range.
    for (int i = 0; i < kDMPMaxPoints; ++i) syn.DMPDistance[i] = static_cast<std::uint32_t>(first + step * i);
    wagon.PutData(*dsp, syn, geo);
  }
};

TEST_F(DMPPointsTest, MagnetValuesAndErrorFlag) {
  syn.ADC1[1][1] = 2048 + 3;
  syn.ADC2[1][1] = 2048 + 4;
  syn.ADC1[0][2] = 2048 - 6;
  syn.DMPErrInfo[1] = 0x01;
  syn.DMPErrInfo[2] = 0xFF00;  // only the low byte marks an error
  Block(3, 1000, 1);
  points.FillDMPPoints(syn, wagon, sets);
  ASSERT_EQ(points.Points().size(), 3u);
  const auto& p = points.Points();
  for (float m : p[0].Magnet) EXPECT_EQ(m, 0);
  // Row 1 fills slots 4 to 7, the vector's length first and then its three axes. Offsets 3, 4 and
  // 0 have length 5, and KoefDMP = 2 turns them into 10, 6, 8 and 0.
  EXPECT_FLOAT_EQ(p[1].Magnet[4], 10);  // 5 x k
  EXPECT_FLOAT_EQ(p[1].Magnet[5], 6);
  EXPECT_FLOAT_EQ(p[1].Magnet[6], 8);
  EXPECT_FLOAT_EQ(p[1].Magnet[7], 0);
  EXPECT_FLOAT_EQ(p[2].Magnet[0], 12);
  EXPECT_FLOAT_EQ(p[2].Magnet[1], -12);
  EXPECT_FALSE(p[0].Error);
  EXPECT_TRUE(p[1].Error);
  EXPECT_FALSE(p[2].Error);
  EXPECT_EQ(p[2].Samples, 1002);
  EXPECT_FLOAT_EQ(p[2].Distance, wagon.DMPPointRouteDistance(2));
  EXPECT_FLOAT_EQ(p[2].Ordinate, static_cast<float>(100 + wagon.DMPPointRouteDistance(2)));
}

TEST_F(DMPPointsTest, ThinningKeepsGroupExtremes) {
  // 500 points 1 count apart: RealResolutionDMP = Ks; DMPScreenKm chosen for
  // a step of 7.
  Block(500, 10000, 1);
  Block(500, 10500, 1);
  // Set after the blocks because the resolution comes from the wagon; dividing this value by
  // resolution x 10000 gives back the 7.
  sets.DMPScreenKm = static_cast<float>(7 * wagon.RealResolutionDMP() * 10000);
  // A peak inside group 3 (points 21..27) at point 23, not the shown one (27).
  syn.ADC1[0][23] = 2048 + 100;
  syn.ADC2[1][22] = 2048 - 50;
  syn.ADC2[1][24] = 2048 + 40;
  points.FillDMPPoints(syn, wagon, sets);
  EXPECT_EQ(points.DecimationStep(), 7);
  const auto& p = points.Points();
  // 500 points make 71 whole groups of 7, and the 3 left over are not shown. A group takes the
  // sample count of its last point, so group 70 ends at 70 x 7 + 6 = 496.
  ASSERT_EQ(p.size(), 71u);
  EXPECT_EQ(p[0].Samples, 10500 + 6);
  EXPECT_EQ(p[70].Samples, 10500 + 496);
  EXPECT_FLOAT_EQ(p[3].Magnet[0], 200);
  EXPECT_FLOAT_EQ(p[3].Magnet[1], 200);
  EXPECT_FLOAT_EQ(p[3].Magnet[4], 100);
  // The offset of -50 scales to -100 and beats the 80 that comes from +40.
  EXPECT_FLOAT_EQ(p[3].Magnet[6], -100);  // largest absolute value, sign kept
  for (float m : p[2].Magnet) EXPECT_EQ(m, 0);
  for (float m : p[4].Magnet) EXPECT_EQ(m, 0);

  // A step at least the count shows every point.
  Block(3, 11000, 1);
  sets.DMPScreenKm = static_cast<float>(5 * wagon.RealResolutionDMP() * 10000);
  points.FillDMPPoints(syn, wagon, sets);
  EXPECT_EQ(points.DecimationStep(), 5);
  EXPECT_EQ(points.Points().size(), 3u);

  // A frame without points keeps the previous points.
  Block(0, 11003, 1);
  points.FillDMPPoints(syn, wagon, sets);
  EXPECT_EQ(points.Points().size(), 3u);
  Block(-7, 11003, 1);
  points.FillDMPPoints(syn, wagon, sets);
  EXPECT_EQ(points.Points().size(), 3u);
  points.ClearDMPPoints();
  EXPECT_TRUE(points.Points().empty());
}

TEST_F(DMPPointsTest, UntrustedCountIsLimitedToTheFrame) {
  Block(100000, 5000, 1);
  sets.DMPScreenKm = 0;  // step 1
  points.FillDMPPoints(syn, wagon, sets);
  // The count of 100000 is cut to 560, so the last point has index 559.
  EXPECT_EQ(points.Points().size(), 560u);
  EXPECT_EQ(points.Points().back().Samples, 5000 + 559);
}

}  // namespace
}  // namespace orb
