/*
 * Checks how TTripChart turns a loaded trip into drawable series: points, colours, labels, limit
 * lines and axis ticks. The fixture builds a small synthetic trip and a chart that looks at the
 * trip and settings by reference, so a test changes either one after construction and sees the
 * change at the next Draw call. Output series are passed in and reused between calls, which also
 * checks that a redraw replaces what was there. A NaN in Y marks a gap in a trace.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/core/tests/synthetic_trip.h"
#include "viewer/core/trip_chart.h"

namespace orb {
namespace {

using namespace analysis;

TLinkTRC Rec(float dist, float curr) {
  TLinkTRC r{};
  r.Distance = dist;
  r.Params.Curr = curr;
  return r;
}

TEST(ViewerTripChart, TRCMergeKeepsTheLargestCurrentPerDistance) {
  TTonalRecords lists;
  for (const TLinkTRC& r : {Rec(1.0f, 0.5f), Rec(2.0f, -0.3f), Rec(3.0f, 0.2f)}) lists.Append(0, r);
  for (const TLinkTRC& r : {Rec(1.0f, 0.9f), Rec(2.5f, 0.1f)}) lists.Append(1, r);
  for (const TLinkTRC& r : {Rec(0.5f, 0.05f), Rec(2.9f, 0.1f)}) lists.Append(2, r);
  auto out = TTripChart::TRCMerge(lists);
  std::vector<std::pair<float, float>> got;
  // Copies: the records are packed, their fields not aligned for a reference.
  for (const auto& r : out) got.emplace_back(float{r.Distance}, float{r.Params.Curr});
  // 1.0: the larger of two carriers; 0.5 (another list, smaller, below the
  // reference) is consumed; at 2.5 the record of list 0 at 2.0 has the larger
  // magnitude, is chosen, and as a negative current gives no point; 2.9 below
  // 3.0 and smaller: consumed.
  EXPECT_EQ(got, (std::vector<std::pair<float, float>>{{1.0f, 0.9f}, {3.0f, 0.2f}}));
}

class ViewerTripChartTrip : public ::testing::Test {
 protected:
  TInfoDB trip = testing::MakeSyntheticTrip({.RailCircuits = 3, .PointsPerCircuit = 4});
  TViewerSettings settings;
  // Declared last because members are initialised in declaration order and the chart takes both
  // the trip and the settings.
  TTripChart chart{trip, {3, 2.5, 1.5, 20}, settings};
};

TEST_F(ViewerTripChartTrip, ALSNColoursAndGaps) {
  trip.DataPoint[1].Wrong = true;
  // Data is per circuit and DataPoint per point: with 4 points a circuit, a break in Data[2]
  // blanks the trace from point 2 * 4 = 8.
  trip.Data[2].RouteBreak = true;
  TSeriesData s;
  chart.DrawALSN(s);
  ASSERT_EQ(s.Count(), 12u);
  EXPECT_EQ(s.Colors[0], clALSN);
  EXPECT_EQ(s.Colors[1], clGray);
  EXPECT_EQ(s.Colors[3], clALSNFault);  // point 3 of each circuit has a fault
  EXPECT_TRUE(std::isnan(s.Y[8]));      // the route break: gaps
  EXPECT_EQ(s.Labels[0], FloatToStrF(trip.DataPoint[0].KPIOrd, TFloatFormat::ffFixed, 6, 2, UserFormatSettings()));
  chart.ColorTrafficLight = true;
  chart.DrawALSN(s);
  // Point 1 is still marked Wrong, yet in this mode it takes the colour of its code instead of
  // grey.
  EXPECT_EQ(s.Colors[1], CodeColor(trip.DataPoint[1].ALSN.Code));
  chart.SelKmSc = mSc;
  chart.DrawALSN(s);
  EXPECT_TRUE(std::isnan(s.Y[8]));  // and on the time axis too
  EXPECT_NEAR(s.X[0], DistanceToTime(trip, trip.DataPoint[0].KPIDist), 1e-12);
  EXPECT_DOUBLE_EQ(chart.FullScale(dwsgnlALSN), 2.5 + 0.6);

  // Gaps of ALS-EN and magnet traces on the time axis stand at their times.
  TSeriesData en, r, l;
  chart.DrawALSEN(en);
  chart.DrawMagnet(r, l);
  for (const auto* series : {&en, &r}) {
    const std::size_t last = series->Count() - 1;
    EXPECT_TRUE(std::isnan(series->Y[last]));
    // The X of a gap has to be converted too: left as a distance in this three-circuit trip it
    // would be a few units at most.
    EXPECT_GT(series->X[last], 40000);
  }
}

TEST_F(ViewerTripChartTrip, AxesAndNames) {
  TSeriesData s;
  chart.DrawALSN(s);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(dwsgnlALSN, 0, 9), 0.001);
  // The second argument is a percentage of the full scale: 50 % of 2.5 + 0.6 = 3.1 gives 1.55. At
  // 0 % the result stops at 0.001, so the axis keeps a height above zero.
  EXPECT_NEAR(chart.AxisMaximum(dwsgnlALSN, 50, 9), 1.55, 1e-12);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(dwsgnlNull, 50, 9), 9);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(dwsgnlTRC, 100, 9), 0.001);  // never drawn
  EXPECT_TRUE(chart.RCNamesActive(14.9));
  // The limit of 15 is exclusive, and the names also depend on the RCs layer being on.
  EXPECT_FALSE(chart.RCNamesActive(15.0));
  chart.Layers.RCs = false;
  EXPECT_FALSE(chart.RCNamesActive(1));
}

TEST_F(ViewerTripChartTrip, LayerSwitchesGoBackIntoTheSettings) {
  TLayerSwitches sw;
  sw.KPT = false;
  sw.Limits = false;
  sw.ToSettings(settings);
  EXPECT_FALSE(settings.EnableDrawKPT);
  EXPECT_FALSE(settings.EnableDrawLimits);
  EXPECT_TRUE(settings.EnableDrawTRC);
  EXPECT_FALSE(TLayerSwitches::FromSettings(settings).KPT);
}

TEST_F(ViewerTripChartTrip, RailCircuitLayer) {
  std::vector<TRouteResult> results{{0, 1, "A", 100, "1СП"}, {1, 2, "A", 100, ""}, {2, 3, "B", 50, "3СП"}};
  TSeriesData rc, names, bu;
  chart.DrawRCLayer(results, rc, names, bu);
  EXPECT_EQ(rc.X, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(names.Labels, (std::vector<std::string>{"1СП", "3СП"}));
  // A name stands at the middle of its circuit, (0 + 1) / 2 and (2 + 3) / 2; the circuit with an
  // empty name gets no label.
  EXPECT_EQ(names.X, (std::vector<double>{0.5, 2.5}));
  ASSERT_EQ(bu.Count(), 1u);
  // The label belongs to the change from A to B at 2 and is set back by A's own 100 / 1000 = 0.1,
  // not by B's 50. B ends the list with no change after it, so it has none.
  EXPECT_DOUBLE_EQ(bu.X[0], 2 - 0.1);
  EXPECT_EQ(bu.Labels[0], "A");
  chart.DrawRCLayer({}, rc, names, bu);
  EXPECT_EQ(rc.Count() + names.Count() + bu.Count(), 0u);
}

TEST_F(ViewerTripChartTrip, KPTAndMarkerLabels) {
  EXPECT_EQ(TTripChart::KPTLabel(kptch57), "КПТ5  КПТ7");
  EXPECT_EQ(TTripChart::KPTLabel(kptch75), "КПТ7  КПТ5");
  for (auto k : {kptch05, kptch07, kptch50, kptch70, kptchNoChange}) EXPECT_EQ(TTripChart::KPTLabel(k), "");
  EXPECT_EQ(TTripChart::MarkerLabel(1), "     1");
  EXPECT_EQ(TTripChart::MarkerLabel(123456), "123456");
  trip.DataPoint[2].KPTChange = {kptch57, 0.6f};
  trip.DataPoint[5].KPTChange = {kptch50, 1.3f};
  TSeriesData k;
  chart.DrawKPTLayer(k);
  // Only changes between 5 and 7 have a text, so the kptch50 at point 5 adds no entry, not even an
  // empty one.
  EXPECT_EQ(k.Labels, std::vector<std::string>{"КПТ5  КПТ7"});
}

TEST_F(ViewerTripChartTrip, LimitsFollowTheSides) {
  trip.NumObj[0].Traction = 0;
  trip.NumObj[0].Falsn = 2;
  trip.NumObj[1].Traction = 1;
  settings.MinLimitCurrentALSN = {1.4f, 1.2f, 1.5f, 2.0f};
  settings.MaxLimitCurrentALSN = {25, 26, 27, 28};
  chart.LeftDrawSignal = dwsgnlALSN;
  chart.RightDrawSignal = dwsgnlSpeed;
  TSeriesData lmin, lmax, rmin, rmax;
  bool lActive, rActive;
  chart.DrawLimits(lmin, lmax, rmin, rmax, lActive, rActive);
  EXPECT_TRUE(lActive);
  EXPECT_FALSE(rActive);
  // Each circuit adds two points, its begin and its end, which makes a flat step. Circuit 0
  // (Traction 0, Falsn 2) takes element 1 of the limits, circuit 1 (Traction 1) takes element 2.
  EXPECT_EQ(std::vector<float>(lmin.Y.begin(), lmin.Y.begin() + 4), (std::vector<float>{1.2f, 1.2f, 1.5f, 1.5f}));
  EXPECT_EQ(std::vector<float>(lmax.Y.begin(), lmax.Y.begin() + 4), (std::vector<float>{26, 26, 27, 27}));
  EXPECT_EQ(std::vector<double>(lmin.X.begin(), lmin.X.begin() + 4), (std::vector<double>{0, 1, 1, 2}));
  // Speed still gets an upper line although rActive is false.
  EXPECT_EQ(rmax.Y[0], 250.f);
  // A circuit of a traction outside 0..2 (a damaged database) has no limit
  // lines; the other circuits keep theirs.
  trip.NumObj[1].Traction = 3;
  chart.DrawLimits(lmin, lmax, rmin, rmax, lActive, rActive);
  EXPECT_EQ(lmin.Y[0], 1.2f);
  EXPECT_TRUE(std::isnan(lmin.Y[2]) && std::isnan(lmax.Y[3]));
  trip.NumObj[1].Traction = 1;
  // Back to a signal with limits: its lower line shows again.
  chart.RightDrawSignal = dwsgnlALSEN;
  chart.DrawLimits(lmin, lmax, rmin, rmax, lActive, rActive);
  EXPECT_TRUE(rActive);
}

TEST_F(ViewerTripChartTrip, OrdinateAxis) {
  TSeriesData km, pk;
  std::string title;
  chart.DrawOrdinAxis(2.5, {[](double d) { return 99.85 + d; }, [](double) { return 1; }}, km, pk, title);
  EXPECT_EQ(title, "Ордината, км");
  ASSERT_GE(km.Count(), 2u);
  // The ordinate starts at 99.85, so the first whole kilometre, 100, is reached 0.15 along the
  // axis.
  EXPECT_NEAR(km.X[0], 0.15, 1e-9);
  EXPECT_GT(pk.Count(), 10u);
  chart.SelKmSc = mSc;
  chart.DrawOrdinAxis(2.5, {[](double d) { return d; }, [](double) { return 1; }}, km, pk, title);
  EXPECT_EQ(title, "Время, ч:м:с");
  // The series still held the ticks of the distance axis; the time axis has to empty them.
  EXPECT_EQ(km.Count() + pk.Count(), 0u);
}

}  // namespace
}  // namespace orb
