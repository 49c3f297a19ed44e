// The SAUT page's texts: the list of points, the loop rows of one- and
// two-loop points, the current limits, the telegram row and the captions.
#include <gtest/gtest.h>

#include "viewer/core/saut_view.h"

namespace orb {
namespace {

using analysis::TSAUT;

const TFormatSettings& Comma() { return CommaFormatSettings(); }

// Returned by value, so each test can alter its own copy. Several values carry more decimals than
// the page shows, which lets the expected texts pin the rounding as well.
TSAUT TwoLoops() {
  TSAUT p;
  p.Ord_SAUT = 12.3456;
  p.Dist = 12.3;
  p.Speed = 12.5f;
  p.Vnesh = 19;
  p.Vnutr = 27;
  p.DF19 = 19.05f;
  p.DF27 = 27.1f;
  p.L1_nom = 3.0f;
  p.L1_meas = 3.1f;
  p.L_dev1 = 0.1f;
  p.L2_meas = 1.5f;
  p.L_dev2 = 0.2f;
  p.I1 = 0.5f;
  p.I2 = 0.55f;
  p.Delta = 7.25f;
  p.Vogr = 60;
  p.ic = 1.5f;
  p.Lbu_saut = 245;
  p.Lbu_saut2 = 384;
  p.Lbu_real = 1190;
  p.Lbu_bd = 1200;
  p.Station = "B";
  p.PointType = 1;
  p.S19 = {1, 2, 3};
  // One sample fewer than S19 and DF, so the chart test can tell that a series takes its length
  // from its own samples.
  p.S27 = {4, 5};
  p.DF = {0.1f, 0.2f, 0.3f};
  return p;
}

TEST(SautView, NoPointsGiveTheNoticeAndShowNothing) {
  std::vector<TSAUT> none;
  TSautView v(none, {});
  EXPECT_EQ(v.ListItems(), (std::vector<std::string>{"Точек ", "САУТ ", "не обна-", "ружено."}));
  EXPECT_FALSE(v.ListEnabled());
  TSAUT p = TwoLoops();
  // Even a fully filled point is ignored while the list is empty: no point becomes the shown one,
  // and the cells stay blank under their headers.
  v.InsertInfo(p);
  EXPECT_EQ(v.Shown(), nullptr);
  EXPECT_EQ(v.ParamGrid().Text(1, 1), "");
  EXPECT_EQ(v.ParamGrid().Text(1, 0), "  Fном., кГц");
  EXPECT_EQ(v.Caption(), "");
}

TEST(SautView, TwoLoopPointFillsBothRowsAndTheTelegramRow) {
  // Shown() is later compared with the address of this element, so the vector must stay alive and
  // must not reallocate while the view is in use.
  std::vector<TSAUT> pts{TwoLoops()};
  pts[0].SAUTErrors.Include(analysis::sauterrKommutacia);
  // Only the inner loop gets the flag. Both currents, 0.5 and 0.55, lie under the limit 1.0, yet
  // only the inner cell gains "< 1,00": the suffix follows the flag, not a comparison.
  pts[0].SAUTErrors.Include(analysis::sauterrCurrentSLInBelow);
  pts[0].SAUTErrors.Include(analysis::sauterrNedoezd);
  pts[0].TPT = "Недоезд ТПТ 5 м";
  TSautView v(pts, {1.0, 2.0}, Comma());
  ASSERT_EQ(v.ListItems(), std::vector<std::string>{"12,346"});
  EXPECT_TRUE(v.ListEnabled());
  EXPECT_EQ(v.ListIndex(), 0);
  EXPECT_EQ(v.Shown(), &pts[0]);

  const TGridModel& g = v.ParamGrid();
  const std::vector<std::string> outer{"    Внешний", "19", "19,05", "3,00", "3,10", "0,10", "0,50"};
  // The deviation cell is blank although L_dev2 is 0.2, as the fixture gives the inner loop no
  // nominal length.
  const std::vector<std::string> inner{"    Внутренний", "27", "27,10", "", "1,50", "", "0,55 < 1,00"};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(g.Text(c, 1), outer[static_cast<std::size_t>(c)]) << c;
    EXPECT_EQ(g.Text(c, 2), inner[static_cast<std::size_t>(c)]) << c;
  }
  EXPECT_EQ(v.DeltaCaption(), "Расстояние между шлейфами 7,25 м, неправильная коммутация!");
  EXPECT_TRUE(v.DeltaCaptionRed());
  EXPECT_EQ(v.PlaceGrid().Text(0, 1), "12,35");
  // The speed is converted from m/s to km/h: 12.5 * 3.6 = 45.0.
  EXPECT_EQ(v.PlaceGrid().Text(1, 1), "45,0");
  const std::vector<std::string> telegram{"", "60", "1,50", "245 / 384", "1190", "1200"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(v.DecodeGrid().Text(c, 1), telegram[static_cast<std::size_t>(c)]) << c;
  EXPECT_EQ(v.LBUCaption(), "Точка прицельного торможения: Недоезд ТПТ 5 м");
  EXPECT_TRUE(v.LBUCaptionRed());
  EXPECT_EQ(v.Caption(), "Станция B, точка САУТ-У входная");
  EXPECT_EQ(v.SAUTinfo().lDelta, "7,25");
  // The chart: the point's signals per carrier over their ordinates.
  EXPECT_EQ(v.Chart().Series(0).Count(), 0u);
  EXPECT_EQ(v.Chart().Series(1).Y, (std::vector<float>{1, 2, 3}));
  // The float literal matters: the ordinate is stored as a float, and 0.3f widened to double
  // differs from 0.3.
  EXPECT_DOUBLE_EQ(v.Chart().Series(1).X[2], 0.3f);
  EXPECT_EQ(v.Chart().Series(3).Count(), 2u);
}

TEST(SautView, OneLoopAndUnmeasuredInnerLoopLeaveTheSecondRowEmpty) {
  TSAUT one;
  one.OneShl = true;
  one.F13 = one.F23 = true;  // the last set flag names the loop
  one.DF23 = 23.2f;
  one.L1_meas = 2.5f;
  one.I1 = 0.3f;
  one.Lbu_saut = 200;
  one.SAUTErrors.Include(analysis::sauterrCurrentSLOutBelow);
  TSAUT unmeasured = TwoLoops();
  unmeasured.Vnesh = 13;  // no loop text, no frequency
  // Deliberately not zero: a reading this small still counts as an unmeasured loop.
  unmeasured.L2_meas = 0.04f;
  unmeasured.Station.clear();
  std::vector<TSAUT> pts{one, unmeasured};
  // Without format settings the texts use a decimal point, unlike the comma in the test above.
  TSautView v(pts, {0.4, 0.6});

  EXPECT_EQ(v.SAUTinfo().Type1, "23 кГц");
  EXPECT_EQ(v.SAUTinfo().F1, "23.20");
  EXPECT_EQ(v.SAUTinfo().lDelta, "");
  EXPECT_EQ(v.SAUTinfo().Type2, "");
  EXPECT_EQ(v.ParamGrid().Text(6, 1), "0.30 < 0.40");
  EXPECT_EQ(v.ParamGrid().Text(3, 1), "");  // no nominal length
  for (int c = 1; c < 7; ++c) EXPECT_EQ(v.ParamGrid().Text(c, 2), "") << c;
  EXPECT_EQ(v.DeltaCaption(), "");
  // F13: no block-section length, no speed limit, no gradient.
  EXPECT_EQ(v.DecodeGrid().Text(3, 1), "");
  EXPECT_EQ(v.DecodeGrid().Text(2, 1), "");

  v.Select(1);
  EXPECT_EQ(v.ListIndex(), 1);
  EXPECT_EQ(v.SAUTinfo().Type1, "");
  EXPECT_EQ(v.ParamGrid().Text(1, 1), "");
  EXPECT_EQ(v.ParamGrid().Text(2, 1), "");  // "0.00" is not shown
  EXPECT_EQ(v.ParamGrid().Text(4, 2), "");
  // Vogr is still 60 here, so the blank comes from the unmeasured loop, while the gradient beside
  // it remains.
  EXPECT_EQ(v.DecodeGrid().Text(1, 1), "");  // the inner loop was not measured
  EXPECT_EQ(v.DecodeGrid().Text(2, 1), "1.50");
  EXPECT_EQ(v.Caption(), "");
  // With two points the valid indexes are 0 and 1; an index past the end keeps the current
  // selection.
  v.Select(5);
  EXPECT_EQ(v.ListIndex(), 1);
}

}  // namespace
}  // namespace orb
