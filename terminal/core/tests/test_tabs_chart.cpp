// A tab model's series shown through a chart model: growth is appended,
// anything else taken whole, legend checks reach the tab's series, and
// ranges the chart cannot show are refused.
#include <gtest/gtest.h>

#include "platform/format.h"
#include "terminal/core/tab_chart.h"

namespace orb {
namespace {

TEST(TabChart, GrowthIsAppendedAndCutsAreTakenWhole) {
  TTabSeries src;
  src.Title = "Ток АЛСН";
  TTabChart chart;
  const int s = chart.Bind(src, ChartSeries("", TSeriesKind::Line, 6363156));
  EXPECT_EQ(chart.Model.Series(s).Title, "Ток АЛСН");

  src.Add(1, 0.5);
  src.Add(2, 0.7, 198, "к");
  chart.Sync();
  const std::uint64_t structure = chart.Model.StructureVersion();
  const TChartSeries& c = chart.Model.Series(s);
  ASSERT_EQ(c.Count(), 2u);
  EXPECT_FLOAT_EQ(c.Y[1], 0.7f);
  EXPECT_EQ(c.ColorAt(0), 6363156u);  // the series' own colour
  EXPECT_EQ(c.ColorAt(1), 198u);
  EXPECT_EQ(c.Labels[1], "к");

  // Growth: the points the chart has stay, the new ones follow.
  src.Add(3, 0.9);
  chart.Sync();
  ASSERT_EQ(c.Count(), 3u);
  EXPECT_DOUBLE_EQ(c.X[2], 3);
  EXPECT_EQ(chart.Model.StructureVersion(), structure);

  // Cut at the front, and a refill of the same length with new values:
  // both are taken whole.
  src.DropFront(2);
  chart.Sync();
  ASSERT_EQ(c.Count(), 1u);
  EXPECT_DOUBLE_EQ(c.X[0], 3);
  src.Clear();
  src.Add(3, 5.0);
  chart.Sync();
  ASSERT_EQ(c.Count(), 1u);
  EXPECT_FLOAT_EQ(c.Y[0], 5.0f);

  // Whole arrays written directly.
  src.X = {0, 1, 2, 3};
  src.Y = {4, 3, 2, 1};
  src.Colors.clear();
  src.Labels.clear();
  src.Replaced();
  chart.Sync();
  ASSERT_EQ(c.Count(), 4u);
  EXPECT_FLOAT_EQ(c.Y[3], 1.0f);
  EXPECT_TRUE(c.Colors.empty());
}

TEST(TabChart, LegendChecksAndActivity) {
  TTabSeries trc, joints;
  TTabChart chart;
  const int a = chart.Bind(trc, ChartSeries("Ген. ТРЦ", TSeriesKind::Points));
  const int b = chart.Bind(joints, ChartSeries("Изо. стыки", TSeriesKind::Points));
  std::vector<std::pair<std::string, bool>> told;
  chart.OnActiveChanged = [&](TTabSeries& s, bool on) { told.emplace_back(&s == &trc ? "trc" : "joints", on); };

  chart.Model.SetVisible(a, false);
  chart.Model.OnLegendCheck(a, false);  // as the widget does after a click
  EXPECT_FALSE(trc.Active);
  EXPECT_TRUE(joints.Active);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::make_pair(std::string("trc"), false));

  // The model switches a series off itself: the chart follows at the next sync.
  joints.Active = false;
  chart.Sync();
  EXPECT_FALSE(chart.Model.Series(b).Visible);
}

TEST(TabChart, RangesTheChartCannotShowAreRefused) {
  TTabChart chart;
  EXPECT_TRUE(chart.SetRange(axLeft, {-0.02, 2}));
  EXPECT_FALSE(chart.SetRange(axLeft, {0, 0}));
  EXPECT_FALSE(chart.SetRange(axLeft, {3, 1}));
  EXPECT_EQ(chart.Model.EffectiveRange(axLeft), std::make_pair(-0.02, 2.0));
}

TEST(TabChart, MarksKeepTheirTextsWhenTheOlderOnesGo) {
  TTabSeries km;
  km.Add(10, 0, kTabColorDefault, "1");
  km.Add(20, 0, kTabColorDefault, "2");
  km.Add(30, 0, kTabColorDefault, "3");
  km.DropBelow(5);  // nothing goes: every mark stays where it is
  EXPECT_EQ(km.Labels, (std::vector<std::string>{"1", "2", "3"}));
  km.DropBelow(15);
  EXPECT_EQ(km.X, (std::vector<double>{20, 30}));
  EXPECT_EQ(km.Labels, (std::vector<std::string>{"2", "3"}));
}

// The ordinate named at an x of a graph: between the places around it,
// along the nearest two beyond the ends, by the kilometre and picket marks
// it lies beyond.
TEST(TabChart, OrdinateTraceNamesEveryX) {
  const TFormatSettings saved = UserFormatSettings();
  UserFormatSettings().DecimalSeparator = ',';
  TOrdinateTrace t;
  EXPECT_FALSE(t.OrdinateAt(0).has_value());
  EXPECT_EQ(t.Label(0), "");
  t.Add(1000, 0.731);
  EXPECT_EQ(t.Label(5000), "0км,7пк+31м");  // one place: its ordinate
  t.Add(2000, 0.831);
  t.Add(2000, 9);  // the same x again is left out
  t.Add(4000, 0.631);  // the car turned back
  const struct {
    double x;
    const char* label;
  } cases[] = {{1000, "0км,7пк+31м"}, {1500, "0км,7пк+81м"}, {3000, "0км,7пк+31м"}, {4000, "0км,6пк+31м"},
               {500, "0км,6пк+81м"},  {5000, "0км,5пк+31м"}};
  for (const auto& c : cases) EXPECT_EQ(t.Label(c.x), c.label) << c.x;
  // Forgetting the stretch before 2500 keeps the place before it.
  t.DropBelow(2500);
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_EQ(t.Label(3000), "0км,7пк+31м");
  // Counts that begin again start the trace anew.
  t.Add(10, 5);
  EXPECT_EQ(t.Count(), 1u);
  EXPECT_EQ(t.Label(3000), "5км,0пк+0м");
  // Every place is named by the marks before it, a post or a picket that
  // is ahead of it never; the metres round to the nearest.
  const struct {
    double ordinate;
    const char* text;
  } marks[] = {{5.414, "5км,4пк+14м"}, {5.0996, "5км,1пк+0м"}, {12.9999, "13км,0пк+0м"}, {0, "0км,0пк+0м"},
               {-1.25, "-1км,2пк+50м"}, {0.0004, "0км,0пк+0м"}};
  for (const auto& m : marks) EXPECT_EQ(OrdinateMarkText(m.ordinate), m.text) << m.ordinate;
  UserFormatSettings() = saved;
}

}  // namespace
}  // namespace orb
