/*
 * Checks the chart's model without a view: which range an axis shows, how points keep their
 * colours and labels, and when a listener is told of changes. The range tests change one model
 * step by step, so each expectation depends on the series hidden and the ranges set before it. A
 * zoom takes precedence over a fixed range, and a fixed range over the span of the visible data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/chart_model.h"
#include "platform/exception.h"

namespace orb {
namespace {

using Range = std::pair<double, double>;

TEST(ChartModel, AxisRangesFollowZoomFixedAndVisibleData) {
  TChartModel m;
  int line = m.AddSeries({.Title = "Ток", .Kind = TSeriesKind::Line});
  int right = m.AddSeries({.Title = "ЕН", .Kind = TSeriesKind::Line, .YAxis = axRight});
  int limit = m.AddSeries({.Title = "Допуск", .Kind = TSeriesKind::HorizontalLine, .LineY = 9});
  m.Add(line, 1, 2);
  m.Add(line, 2, NAN);  // a gap: not part of the extents
  m.Add(line, 3, -1);
  m.Add(right, 10, 100);
  m.Add(right, 11, 200);

  EXPECT_EQ(m.EffectiveRange(axLeft), Range(-1, 9));  // the limit line counts
  EXPECT_EQ(m.EffectiveRange(axRight), Range(100, 200));
  // Both line series share the bottom axis: x runs from 1 to 3 in one and from 10 to 11 in the
  // other.
  EXPECT_EQ(m.EffectiveRange(axBottom), Range(1, 11));
  // A hidden series (legend check box off) leaves the automatic range.
  m.SetVisible(limit, false);
  m.SetVisible(right, false);
  EXPECT_EQ(m.EffectiveRange(axLeft), Range(-1, 2));
  EXPECT_EQ(m.EffectiveRange(axBottom), Range(1, 3));
  // Nothing to span: the axis' own Min..Max; one value: widened around it.
  EXPECT_EQ(m.EffectiveRange(axRight), Range(0, 1));
  m.Clear(line);
  m.Add(line, 5, 4);
  // The only value left is 4, so the range becomes one unit to either side of it.
  EXPECT_EQ(m.EffectiveRange(axLeft), Range(3, 5));

  m.SetAxisRange(axLeft, -0.01, 2);
  EXPECT_EQ(m.EffectiveRange(axLeft), Range(-0.01, 2));

  int zooms = 0, undos = 0;
  m.OnZoom = [&] { ++zooms; };
  m.OnUndoZoom = [&] { ++undos; };
  // The bottom range runs backwards, from 7 to 3, so that axis keeps its automatic range: 4 to 6
  // around the only x, 5.
  m.Zoom({{axLeft, {0.5, 1.5}}, {axBottom, {7, 3}}});  // an empty range is ignored
  EXPECT_TRUE(m.Zoomed());
  EXPECT_EQ(m.EffectiveRange(axLeft), Range(0.5, 1.5));
  EXPECT_EQ(m.EffectiveRange(axBottom), Range(4, 6));
  m.UndoZoom();
  EXPECT_FALSE(m.Zoomed());
  // Undoing the zoom returns to the range set by SetAxisRange, not to the automatic one.
  EXPECT_EQ(m.EffectiveRange(axLeft), Range(-0.01, 2));
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(undos, 1);
}

TEST(ChartModel, LogarithmicAxesSkipValuesBelowZeroAndRefuseSuchFixedRanges) {
  TChartModel m;
  int bars = m.AddSeries({.Title = "Спектр", .Kind = TSeriesKind::Bars});
  m.Assign(bars, {1, 2, 3, 4}, {0, 0.5f, 50, -3});
  EXPECT_TRUE(m.SetLogarithmic(axLeft, true));
  // Only 0.5 and 50 are above zero; 0 and -3 have no logarithm and are left out.
  EXPECT_EQ(m.EffectiveRange(axLeft), Range(0.5, 50));
  m.SetLogarithmic(axLeft, false);
  m.SetAxisRange(axLeft, 0, 100);
  // The fixed range starts at 0, so the request is refused and the axis stays linear.
  EXPECT_FALSE(m.SetLogarithmic(axLeft, true));
  EXPECT_FALSE(m.Axis(axLeft).Logarithmic);
  m.SetAxisRange(axLeft, 0.1, 100);
  EXPECT_TRUE(m.SetLogarithmic(axLeft, true));
}

TEST(ChartModel, ColoursAndLabelsStayAlignedWithThePoints) {
  TChartModel m;
  int s = m.AddSeries({.Title = "АЛСН", .Color = 6363156});
  m.Add(s, 0, 1);
  m.Add(s, 1, 2);
  m.Add(s, 2, 3, 198, "КЖ");
  m.Add(s, 3, 4);
  const TChartSeries& series = m.Series(s);
  // Only the third point was given a colour and a label, yet both lists cover all four points, so
  // an index means the same point in each.
  ASSERT_EQ(series.Colors.size(), 4u);
  ASSERT_EQ(series.Labels.size(), 4u);
  EXPECT_EQ(series.ColorAt(0), 6363156u);
  EXPECT_EQ(series.ColorAt(2), 198u);
  EXPECT_EQ(series.ColorAt(3), 6363156u);
  EXPECT_EQ(series.Labels[2], "КЖ");
  EXPECT_EQ(series.Labels[3], "");
  // A wholesale replace drops them.
  m.Assign(s, {0, 1}, {5, 6});
  EXPECT_TRUE(m.Series(s).Colors.empty());
  EXPECT_THROW(m.Assign(s, {0, 1}, {5}), Exception);
  EXPECT_THROW(m.Series(7), Exception);
  EXPECT_THROW(m.AddSeries({.Title = "x", .YAxis = 9}), Exception);
}

TEST(ChartModel, ABatchTellsTheViewOnceAndOverlayMovesApart) {
  TChartModel m;
  std::vector<TChartChange> told;
  m.SetViewListener([&](TChartChange c) { told.push_back(c); });
  int s = m.AddSeries({.Title = "a"});
  int bar = m.AddOverlayLine({});
  // Drops whatever the set-up reported, so that only the batch is counted.
  told.clear();

  m.BeginUpdate();
  m.BeginUpdate();
  for (int i = 0; i < 100; ++i) m.Add(s, i, float(i));
  m.EndUpdate();
  // Updates nest: the inner EndUpdate stays silent, and the outer one reports the 100 points as a
  // single change.
  EXPECT_TRUE(told.empty());
  m.EndUpdate();
  EXPECT_EQ(told, std::vector<TChartChange>{TChartChange::Data});

  told.clear();
  const auto data = m.DataVersion();
  m.SetOverlayX(bar, 42);
  EXPECT_EQ(told, std::vector<TChartChange>{TChartChange::Overlay});
  EXPECT_EQ(m.DataVersion(), data);  // the series need no new paint
  EXPECT_EQ(m.Overlay(bar).Value, 42);
}

}  // namespace
}  // namespace orb
