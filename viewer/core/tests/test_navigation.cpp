/*
 * Drives the navigation line and its controller over a made-up trip, with a real route scheme and
 * a fake chart axis, so no widgets are needed. The fixture closes the loop between them: the line
 * reports its moves as redraws, while the scheme's label and draw events go to the controller,
 * which passes them on to the line and the axis. A position is a pair of circuit index and
 * trip-wide point index, so with 20 points per circuit the points of circuit 7 are 140 to 159. The
 * tests check that this loop neither echoes a move back nor leaves the route.
 */
#include <gtest/gtest.h>

#include "viewer/core/navigation.h"
#include "viewer/core/tests/synthetic_trip.h"

namespace orb::analysis {
bool operator==(const TNumberRecord& a, const TNumberRecord& b) {
  return a.NData == b.NData && a.NDataPoint == b.NDataPoint;
}
void PrintTo(const TNumberRecord& r, std::ostream* os) { *os << "(" << r.NData << ", " << r.NDataPoint << ")"; }
}  // namespace orb::analysis

namespace orb {
namespace {

using analysis::mKm;
using analysis::mSc;

// Counts the writes, so a test can tell that the range was left alone and not merely set to equal
// values.
struct FakeAxis : IChartXAxis {
  double min = 0, max = 10;
  int sets = 0;
  double Minimum() const override { return min; }
  double Maximum() const override { return max; }
  void SetRange(double a, double b) override {
    min = a;
    max = b;
    ++sets;
  }
};

class ViewerNavigation : public ::testing::Test {
 protected:
  analysis::TInfoDB trip = testing::MakeSyntheticTrip();  // 10 circuits of 1 km, 20 points each
  TRouteScheme scheme;
  FakeAxis axis;
  int mode = mKm;
  // Built from the members above it, so those must stay declared first. A later change of mode
  // reaches the line without a new object.
  TNavLine line{trip, scheme, axis, mode};
  TNavigationController nav{scheme, axis};
  int redraws = 0;

  void SetUp() override {
    scheme.SetTrip(&trip);
    line.OnPositionChanged = [this] { ++redraws; };
    nav.SetNavLine(&line);
    scheme.OnChangeLabelPosition = [this] { nav.SchemeLabelChanged(); };
    scheme.OnDraw = [this](double b, double e) { nav.SchemeDrawn(b, e); };
  }
};

TEST_F(ViewerNavigation, PositionAtDistance) {
  EXPECT_EQ(line.PositionAtDistance(-5), (TNumberRecord{0, 0}));
  // Summed as double, because rounding to float could move the midpoint towards one point and
  // break the tie.
  const double middle = (double(trip.DataPoint[9].KPIDist) + double(trip.DataPoint[10].KPIDist)) / 2;
  EXPECT_EQ(line.PositionAtDistance(middle), (TNumberRecord{0, 9}));  // equally near: the lower index
  // Circuit 3 starts at point 3 x 20 = 60, the nearest one to 3.01 km.
  EXPECT_EQ(line.PositionAtDistance(3.01), (TNumberRecord{3, 60}));
  EXPECT_EQ(line.PositionAtDistance(99), (TNumberRecord{9, 199}));
  // A circuit without points is still found by distance; only the point index becomes -1.
  trip.Data[4].DataPointBegin = trip.Data[4].DataPointEnd = -1;
  EXPECT_EQ(line.PositionAtDistance(4.5), (TNumberRecord{4, -1}));

  analysis::TInfoDB one = testing::MakeSyntheticTrip({.RailCircuits = 1});
  TNavLine l1{one, scheme, axis, mode};
  // With a single circuit a distance before, inside or beyond it gives circuit 0.
  for (double d : {-1.0, 0.3, 7.0}) EXPECT_EQ(l1.PositionAtDistance(d).NData, 0);
  analysis::TInfoDB none;
  TNavLine l0{none, scheme, axis, mode};
  EXPECT_EQ(l0.PositionAtDistance(1), (TNumberRecord{-1, -1}));
}

TEST_F(ViewerNavigation, SteppingCrossesCircuitsAndStopsAtTheEnds) {
  // Point 19 is the last of circuit 0, so one step forward changes both indices.
  line.SetPosition({0, 19});
  line.MoveNext();
  EXPECT_EQ(line.Position(), (TNumberRecord{1, 20}));
  line.MoveLast();
  EXPECT_TRUE(line.IsLast());
  const int before = redraws;
  line.MoveNext();
  EXPECT_EQ(line.Position(), (TNumberRecord{9, 199}));
  EXPECT_EQ(redraws, before + 1);  // still redrawn
  line.MoveFirst();
  line.MovePrev();
  EXPECT_EQ(line.Position(), (TNumberRecord{0, 0}));
  EXPECT_TRUE(line.IsFirst());
  EXPECT_FALSE(nav.BackwardRecordsEnabled());
  EXPECT_TRUE(nav.ForwardRecordsEnabled());
}

TEST_F(ViewerNavigation, WritingThePositionMovesTheSchemeOnceWithoutEcho) {
  scheme.ScaleByDistance(0, 3);
  line.SetPosition({2, 45});
  EXPECT_DOUBLE_EQ(scheme.Distance(), trip.DataPoint[45].KPIDist);
  EXPECT_EQ(line.Position(), (TNumberRecord{2, 45}));  // the scheme's label event did not move it
  EXPECT_DOUBLE_EQ(scheme.BeginScreenDistance(), 0);  // inside the visible range: no scroll
  // Point 150 lies in circuit 7, beyond the 0 to 3 km on the screen.
  line.SetPosition({7, 150});
  EXPECT_GT(scheme.BeginScreenDistance(), 5);  // outside: the scheme scrolled to it
  EXPECT_TRUE(scheme.ScrollByDistance());
  EXPECT_EQ(scheme.CurrentRCIndex(), 7);
  line.SetPosition({1, -1});  // no point: stays
  EXPECT_EQ(line.Position(), (TNumberRecord{7, 150}));
}

TEST_F(ViewerNavigation, ClicksInTimeModeGoThroughTheTimeAxis) {
  // Changing the mode alone does not touch the axis; the controller has to be told so that it
  // converts the visible distances to times.
  mode = mSc;
  nav.AxisModeChanged();
  const TDateTime t = trip.DataPoint[130].Time;
  EXPECT_NEAR(axis.min, analysis::DistanceToTime(trip, scheme.BeginScreenDistance()), 1e-12);
  nav.ChartClicked(t);
  EXPECT_EQ(line.Position().NDataPoint, 130);
  EXPECT_NEAR(line.BarX(), line.Time(), 1e-12);
  EXPECT_NEAR(line.Distance(), analysis::TimeToDistance(trip, t), 1e-9);
}

TEST_F(ViewerNavigation, PanSpringsBackOutsideTheRoute) {
  scheme.ScaleByDistance(2, 4);
  // One end before the route's start refuses the whole pan: the axis returns to the scheme's 2 to
  // 4 km and is not cut to 0 to 5.
  nav.ChartPanned(-0.1, 5.0);
  EXPECT_DOUBLE_EQ(axis.min, 2);
  EXPECT_DOUBLE_EQ(axis.max, 4);
  nav.ChartPanned(1, 2);
  EXPECT_DOUBLE_EQ(scheme.BeginScreenDistance(), 1);
  EXPECT_DOUBLE_EQ(scheme.EndScreenDistance(), 2);
  const int sets = axis.sets;
  scheme.ScaleByDistance(5, 6);  // while panning the chart does not follow the scheme
  EXPECT_EQ(axis.sets, sets);
  // Ending the pan lets the chart follow the scheme again, from the next draw on.
  nav.ChartPanEnded();
  scheme.ScaleByDistance(5, 6);
  EXPECT_DOUBLE_EQ(axis.min, 5);
}

TEST_F(ViewerNavigation, RailCircuitStepsStayInsideTheRoute) {
  scheme.SelectBlockResult(0);
  nav.StepRailCircuit(true);
  EXPECT_EQ(scheme.CurrentRCIndex(), 0);
  nav.StepRailCircuit(false);
  EXPECT_EQ(scheme.CurrentRCIndex(), 1);
  EXPECT_EQ(line.Position().NData, 1);
  scheme.SelectBlockResult(9);
  nav.StepRailCircuit(false);
  EXPECT_EQ(scheme.CurrentRCIndex(), 9);
  EXPECT_FALSE(nav.NextRCEnabled());
  EXPECT_TRUE(nav.PrevRCEnabled());
}

}  // namespace
}  // namespace orb
