// The chart widget's axes, bars, labels, legend check boxes and rubber-band
// zoom, driven as the user drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/datetime.h"
#include "widgets/chart_widget.h"

namespace orb {
namespace {

// Runs a chart widget that is really shown over a model and checks both directions between them.
// Towards the screen, a test fills the model, a replot or an image render carries the state into
// axes, legend and layout, and the test reads back tick labels, element rectangles or pixels.
// Towards the model, simulated mouse clicks and drags on the widget change series visibility and
// the zoom, and call the model's callbacks. Pixel positions come from the axes as they last stood,
// so a replot has to come between a change of range and the next position computed from it.
constexpr TChartColor kFuchsia = 0xFF00FF;
// The blue byte is the high one: 0x800000 is a dark blue, not a dark red.
constexpr TChartColor kNavy = 0x800000;

class Chart : public ::testing::Test {
 protected:
  void SetUp() override {
    widget.resize(500, 300);
    widget.SetModel(&model);
    widget.show();
  }
  void Render() { image = widget.RenderImage(widget.size()); }
  // Uses the axes' current range and rectangle, so the result is stale until a replot or render
  // has followed a change in the model. Image y grows downwards: a larger value gives a smaller y.
  QPoint Pixel(double x, double y, int xAxis = axBottom, int yAxis = axLeft) const {
    return QPoint(int(std::lround(widget.PlotAxis(xAxis)->coordToPixel(x))),
                  int(std::lround(widget.PlotAxis(yAxis)->coordToPixel(y))));
  }
  // Counts exact matches only, so blended edge pixels of a smoothed line or letter are left out.
  // Both edges of the area are included, and parts of it outside the image count as nothing.
  int CountColour(QRect area, TChartColor colour) const {
    const QColor want = ChartColorToQColor(colour);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.valid(x, y) && image.pixelColor(x, y) == want) ++n;
    return n;
  }
  // Asks the axis' ticker directly, after a replot has brought the model's state to the axis. The
  // C locale is passed in, so number formatting here can differ from what the axis draws; tests of
  // the drawn numbers read tickVectorLabels instead.
  QStringList TickLabels(int axis) {
    widget.replot(QCustomPlot::rpImmediateRefresh);
    QCPAxis* a = widget.PlotAxis(axis);
    QVector<double> ticks;
    QVector<QString> labels;
    a->ticker()->generate(a->range(), QLocale::c(), 'g', 6, ticks, nullptr, &labels);
    return QStringList(labels.begin(), labels.end());
  }

  // The model is declared before the widget that points to it, so it is destroyed after it.
  TChartModel model;
  TChartWidget widget;
  QImage image;
};

TEST_F(Chart, BarsOnAHiddenLayerAxisReachTheTopWithTheirLabels) {
  model.LegendVisible = false;
  // The bar gets a scale of its own: its value of 100 is the top of this axis, while on the
  // visible left axis of -1 to 5 it would lie far outside the plot.
  const int layer = model.AddAxis(TAxisSide::Left, false);
  model.SetAxisRange(layer, 0, 100);
  model.SetAxisRange(axBottom, 0, 100);
  model.SetAxisRange(axLeft, -1, 5);
  int marks = model.AddSeries({.Title = "Метки",
                               .Kind = TSeriesKind::Bars,
                               .YAxis = layer,
                               .Color = kFuchsia,
                               .LabelsVisible = true,
                               .BarWidthPercent = 2});
  model.Add(marks, 30, 100, clChartDefault, "7");
  // This kind takes its height from LineY; no points are added to it.
  int limit = model.AddSeries({.Title = "Допуск", .Kind = TSeriesKind::HorizontalLine, .Color = kNavy, .LineY = 2});
  (void)limit;
  Render();
  EXPECT_FALSE(widget.PlotAxis(layer)->visible());
  // The bar spans the plot's height around x 30, about 2 % of its width.
  const QRect plot = widget.axisRect()->rect();
  // A window of 21 columns centred on the bar. On a plot 450 pixels wide the bar is about 9
  // columns, so it fits with room for rounding, and the 1.5 % threshold asks for 6 full columns.
  const int barPixels = CountColour(QRect(Pixel(30, 0).x() - 10, plot.top(), 21, plot.height()), kFuchsia);
  EXPECT_GT(barPixels, plot.height() * int(plot.width() * 0.015));
  // The full-width limit line.
  EXPECT_GT(CountColour(QRect(plot.left(), Pixel(0, 2).y() - 1, plot.width(), 3), kNavy), plot.width() * 9 / 10);
}

TEST_F(Chart, AxisLabelsFromAMarkSeriesDateTimeAndLog) {
  int km = model.AddSeries({.Title = "Километры", .Kind = TSeriesKind::Points, .ShowInLegend = false});
  model.Add(km, 100, 0, clChartDefault, "12");
  model.Add(km, 350, 0, clChartDefault, "13");
  model.Axis(axBottom).LabelStyle = TAxisLabelStyle::SeriesLabels;
  model.Axis(axBottom).LabelSeries = km;
  model.SetAxisRange(axBottom, 0, 500);
  // The ticks are the marks themselves, at 100 and 350, with no numeric ticks in between.
  EXPECT_EQ(TickLabels(axBottom), (QStringList{"12", "13"}));

  model.Axis(axBottom).LabelStyle = TAxisLabelStyle::DateTime;
  const TDateTime t0 = EncodeDateTime(2024, 5, 1, 10, 0, 0, 0);
  // Time on the axis is counted in days, so 60 seconds are 60/86400 of a unit. The middle of this
  // range is 10:00:30, the label looked for below.
  model.SetAxisRange(axBottom, t0, t0 + 60.0 / 86400);  // one minute
  const QStringList times = TickLabels(axBottom);
  ASSERT_GE(times.size(), 2);
  EXPECT_TRUE(times.contains("10:00:30")) << times.join(' ').toStdString();

  model.Axis(axLeft).LabelStyle = TAxisLabelStyle::Provider;
  // Names zero alone, so finding the word proves that the text came from the provider and not from
  // number formatting.
  model.Axis(axLeft).LabelProvider = [](double v) { return v == 0 ? std::string("ноль") : std::string(); };
  model.SetAxisRange(axLeft, -1, 1);
  EXPECT_TRUE(TickLabels(axLeft).contains("ноль"));

  ASSERT_TRUE(model.SetLogarithmic(axLeft, false));
  // The range is made positive before the scale turns logarithmic, since zero and negative values
  // have no logarithm. From 0.1 to 1000 there are four decades, each a quarter of the axis'
  // height.
  model.SetAxisRange(axLeft, 0.1, 1000);
  ASSERT_TRUE(model.SetLogarithmic(axLeft, true));
  model.Axis(axLeft).LabelStyle = TAxisLabelStyle::Value;
  widget.replot(QCustomPlot::rpImmediateRefresh);
  EXPECT_EQ(widget.PlotAxis(axLeft)->scaleType(), QCPAxis::stLogarithmic);
  // Equal ratios take equal heights.
  EXPECT_NEAR(Pixel(0, 1).y() - Pixel(0, 10).y(), Pixel(0, 10).y() - Pixel(0, 100).y(), 1);
}

TEST_F(Chart, TheTitleStandsOverThePlotAndTheLegendUnderIt) {
  model.Title = "Левый рельс";
  int a = model.AddSeries({.Title = "Ток", .Color = kNavy});
  model.AddSeries({.Title = "Допуск", .Color = kFuchsia});
  model.Assign(a, {0, 100}, {0, 1});
  widget.replot(QCustomPlot::rpImmediateRefresh);
  // The cast gives null when the top cell holds something other than a text element, such as the
  // axis rectangle, and the assertion then stops the test before the title is read.
  auto* title = qobject_cast<QCPTextElement*>(widget.plotLayout()->element(0, 0));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Левый рельс"));
  // The outer rectangle includes the margins with the tick labels, so title and legend have to
  // clear those too, not just the plot's inner area.
  const QRect plot = widget.axisRect()->outerRect();
  EXPECT_LE(title->outerRect().bottom(), plot.top());
  EXPECT_TRUE(widget.legend->visible());
  EXPECT_GE(widget.legend->outerRect().top(), plot.bottom());
  EXPECT_LE(widget.legend->outerRect().bottom(), widget.height());
  // Both legend items in one row at this width.
  EXPECT_EQ(widget.legend->item(0)->outerRect().top(), widget.legend->item(1)->outerRect().top());

  // Without title and legend the plot takes the whole height again.
  model.Title.clear();
  model.LegendVisible = false;
  // Title and LegendVisible are plain fields and writing them announces nothing; this call tells
  // of the change before the replot.
  model.Changed(TChartChange::Data);
  widget.replot(QCustomPlot::rpImmediateRefresh);
  // With the title's row gone the axis rectangle itself moves up into the top cell.
  EXPECT_EQ(widget.plotLayout()->element(0, 0), widget.axisRect());
  EXPECT_FALSE(widget.legend->visible());
  EXPECT_GT(widget.axisRect()->outerRect().height(), plot.height());
}

TEST_F(Chart, DenseMarkLabelsAreThinnedSoNoneOverlap) {
  int marks = model.AddSeries({.Title = "Частоты", .Kind = TSeriesKind::Points, .ShowInLegend = false});
  // Sixty labels of four digits, "2500" to "3975", get under 9 pixels each in a widget 500 wide,
  // too little for their text.
  for (int f = 0; f < 60; ++f) model.Add(marks, f, 0, clChartDefault, std::to_string(2500 + f * 25));
  model.Axis(axBottom).LabelStyle = TAxisLabelStyle::SeriesLabels;
  model.Axis(axBottom).LabelSeries = marks;
  model.SetAxisRange(axBottom, 0, 59);
  widget.replot(QCustomPlot::rpImmediateRefresh);
  QCPAxis* axis = widget.PlotAxis(axBottom);
  QVector<double> ticks;
  QVector<QString> labels;
  axis->ticker()->generate(axis->range(), QLocale::c(), 'g', 6, ticks, nullptr, &labels);
  // The lower bound keeps the overlap loop from passing on an almost empty axis; the upper one
  // demands that more than half of the marks are dropped.
  ASSERT_GE(ticks.size(), 5);
  EXPECT_LT(ticks.size(), 30);
  const QFontMetrics metrics(axis->tickLabelFont());
  // Labels are centred on their ticks, so two neighbours stay apart when the distance exceeds half
  // the sum of their widths: two labels of 28 pixels need more than 28.
  for (int i = 1; i < ticks.size(); ++i)
    EXPECT_GT(axis->coordToPixel(ticks[i]) - axis->coordToPixel(ticks[i - 1]),
              (metrics.horizontalAdvance(labels[i]) + metrics.horizontalAdvance(labels[i - 1])) / 2.0)
        << labels[i].toStdString();
}

TEST_F(Chart, PicketLabelsFillTheRoomBetweenKilometres) {
  int km = model.AddSeries({.Title = "Км", .Kind = TSeriesKind::Points, .ShowInLegend = false});
  int pk = model.AddSeries({.Title = "Пикеты", .Kind = TSeriesKind::Points, .ShowInLegend = false});
  model.Add(km, 1000, 0, clChartDefault, "13");
  for (int p = 1; p < 10; ++p) model.Add(pk, 1000 + p * 100, 0, clChartDefault, std::to_string(p));
  // Shares its place with the kilometre mark "13". The last expectation lists "13" and no "0", so
  // the main series wins where both have a mark.
  model.Add(pk, 1000, 0, clChartDefault, "0");  // under the kilometre's own label
  model.Axis(axBottom).LabelStyle = TAxisLabelStyle::SeriesLabels;
  model.Axis(axBottom).LabelSeries = km;
  model.Axis(axBottom).MinorLabelSeries = pk;
  // Within one kilometre: its pickets label the axis.
  model.SetAxisRange(axBottom, 1150, 1850);
  // Pickets 1 and 9, at 1100 and 1900, lie outside the range, as does the kilometre mark at 1000.
  EXPECT_EQ(TickLabels(axBottom), (QStringList{"2", "3", "4", "5", "6", "7", "8"}));
  // With the kilometre post in view its label stands at its place.
  model.SetAxisRange(axBottom, 900, 1500);
  // The picket at 1500 sits exactly on the range's end and still counts as in view.
  EXPECT_EQ(TickLabels(axBottom), (QStringList{"13", "1", "2", "3", "4", "5"}));
}

TEST_F(Chart, NumbersOnAnAxisUseTheDecimalCommaWithoutGrouping) {
  model.SetAxisRange(axLeft, 0, 3);
  model.SetAxisRange(axBottom, 0, 20000);
  widget.replot(QCustomPlot::rpImmediateRefresh);
  // Reads the labels the axis prepared for drawing, since the decimal comma is a matter of the
  // axis' own formatting.
  const QVector<QString> fractions = widget.PlotAxis(axLeft)->tickVectorLabels();
  EXPECT_TRUE(fractions.contains("2,5")) << QStringList(fractions.begin(), fractions.end()).join(' ').toStdString();
  const QVector<QString> large = widget.PlotAxis(axBottom)->tickVectorLabels();
  EXPECT_TRUE(large.contains("15000")) << QStringList(large.begin(), large.end()).join(' ').toStdString();
}

// Many series: the legend folds into as few rows as the width holds, every
// item inside the widget; a chart in a short place keeps the plot height it
// asks for, its minimum following what stands around the plot.
TEST_F(Chart, TheLegendFoldsToTheWidthAndThePlotKeepsItsHeight) {
  for (const char* t : {"Ток АЛСН", "Ток АЛС-ЕН", "Ток ТГ", "Магн. поле П", "Магн. поле Л", "Скорость", "РЦ",
                        "Названия РЦ", "БУ", "САУТ", "Стыки", "КПТ"})
    model.AddSeries({.Title = t});
  int widest = 0, natural = 0;  // an item's width as laid out; the widest item's own
  // Replots, checks the items and returns the number of distinct top edges, which is the number of
  // rows. The two maxima above keep growing over both calls, so they cover the wide and the narrow
  // layout together.
  const auto rows = [&] {
    widget.replot(QCustomPlot::rpImmediateRefresh);
    std::vector<int> tops;
    // The grid's cells left empty by the folding hold no item.
    int items = 0;
    for (int i = 0; i < widget.legend->itemCount(); ++i) {
      const QCPAbstractLegendItem* item = widget.legend->item(i);
      if (!item) continue;
      ++items;
      const QRect r = item->outerRect();
      EXPECT_LE(r.right(), widget.width()) << i;
      natural = std::max(natural, item->minimumOuterSizeHint().width());
      widest = std::max(widest, r.width());
      if (std::find(tops.begin(), tops.end(), r.top()) == tops.end()) tops.push_back(r.top());
    }
    EXPECT_EQ(items, model.SeriesCount());
    return static_cast<int>(tops.size());
  };
  widget.resize(1200, 400);
  const int wide = rows();
  EXPECT_LE(wide, 2);
  widget.resize(500, 400);
  const int narrow = rows();
  EXPECT_GT(narrow, wide);
  // As many columns as items of the widest one's width fit side by side, at least.
  const QMargins m = widget.legend->margins();
  const int spacing = widget.legend->columnSpacing();
  // n items need n widths and n - 1 gaps, hence the one spacing added to the room. With 480 pixels
  // of room, items of 100 and gaps of 6, 486 / 106 gives 4 columns. The minimum of 1 keeps the
  // next line from dividing by zero.
  const int columns = std::max(1, (widget.width() - m.left() - m.right() + spacing) / (natural + spacing));
  // Division rounded up: 12 series in 4 columns may take (12 + 3) / 4 = 3 rows. It is an upper
  // bound, as narrower items can share a row more tightly.
  EXPECT_LE(narrow, (model.SeriesCount() + columns - 1) / columns) << natural << " " << columns;
  // Folded by the items' own widths, not one width for all.
  EXPECT_GT(widget.legend->wrap() * widest, widget.width() / 2);

  QWidget box;
  auto* layout = new QVBoxLayout(&box);
  TChartModel heldModel;
  TChartWidget held;
  for (const char* t : {"Ток", "Допуск"}) heldModel.AddSeries({.Title = t});
  heldModel.Title = "Ток шлейфа";
  held.SetModel(&heldModel);
  held.SetMinimumPlotHeight(120);
  layout->addWidget(&held);
  box.resize(400, 100);  // shorter than the chart needs
  box.show();
  // The chart's minimum height and the box's layout act on each other through posted events, so
  // several rounds of events and replots let the sizes settle.
  for (int pass = 0; pass < 3; ++pass) {
    QApplication::processEvents();
    held.replot(QCustomPlot::rpImmediateRefresh);
  }
  EXPECT_GE(held.axisRect()->height(), 120);
  EXPECT_GE(held.minimumHeight(), 120);  // the widget keeps room for it
  layout->removeWidget(&held);
  // Adding the widget to the layout made the box its parent, and a parent deletes its children; a
  // local object must not be left to that.
  held.setParent(nullptr);  // the widget goes before the box
}

TEST_F(Chart, LegendCheckBoxesHideSeries) {
  int a = model.AddSeries({.Title = "ТРЦ 420", .Color = 0x0000FF});
  model.AddSeries({.Title = "ТРЦ 480", .Color = 0x00FF00});
  model.AddSeries({.Title = "скрытый", .ShowInLegend = false});
  model.Assign(a, {0, 1}, {0, 1});
  widget.replot(QCustomPlot::rpImmediateRefresh);
  // The third series is kept out of the legend, so it has no item to click.
  ASSERT_EQ(widget.legend->itemCount(), 2);
  std::vector<std::pair<int, bool>> checks;
  model.OnLegendCheck = [&](int s, bool v) { checks.push_back({s, v}); };
  // The click goes to the item's centre, so the whole entry has to react and not just its check
  // box.
  const QPoint item = widget.legend->item(0)->outerRect().center();
  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, item);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0], std::make_pair(a, false));
  EXPECT_FALSE(model.Series(a).Visible);
  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, item);
  EXPECT_TRUE(model.Series(a).Visible);
}

TEST_F(Chart, RubberBandZoomsAndADragBackUndoes) {
  model.LegendVisible = false;
  int s = model.AddSeries({.Title = "a"});
  model.Assign(s, {0, 100}, {0, 100});
  // Puts the automatic range of 0 to 100 on the axes, which the drag's pixel positions depend on.
  widget.replot(QCustomPlot::rpImmediateRefresh);
  int zooms = 0, undos = 0, clicks = 0;
  double clickX = -1;
  model.OnZoom = [&] { ++zooms; };
  model.OnUndoZoom = [&] { ++undos; };
  model.OnClick = [&](double x, double) {
    ++clicks;
    clickX = x;
  };
  // Moves through the midpoint with the button held before releasing, so the widget sees a drag
  // under way and not a press and release in one place.
  auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&widget, (from + to) / 2);
    QTest::mouseMove(&widget, to);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, to);
  };
  // Runs right and down on screen, as 80 stands above 30.
  drag(Pixel(20, 80), Pixel(60, 30));
  EXPECT_TRUE(model.Zoomed());
  EXPECT_EQ(zooms, 1);
  auto [lo, hi] = model.EffectiveRange(axBottom);
  // The tolerance covers the rounding to whole pixels: at about 450 pixels for 100 units one pixel
  // is roughly 0.2.
  EXPECT_NEAR(lo, 20, 1);
  EXPECT_NEAR(hi, 60, 1);
  widget.replot(QCustomPlot::rpImmediateRefresh);
  EXPECT_NEAR(widget.PlotAxis(axBottom)->range().lower, 20, 1);

  // New data does not move a zoomed chart.
  model.Add(s, 200, 50);
  EXPECT_NEAR(model.EffectiveRange(axBottom).second, 60, 1);

  // Both ends lie inside the zoomed view of about 20 to 60 by 30 to 80, which the replot above has
  // put on the axes.
  drag(Pixel(50, 50), Pixel(30, 60));  // dragged to the left: undo
  EXPECT_FALSE(model.Zoomed());
  EXPECT_EQ(undos, 1);
  // The upper end is 200, not 100: the point added during the zoom was held back from the view and
  // counts once the zoom is gone.
  EXPECT_EQ(model.EffectiveRange(axBottom), std::make_pair(0.0, 200.0));

  // Without this the axes would still show 20 to 60, and x = 100 would map to a place outside the
  // plot.
  widget.replot(QCustomPlot::rpImmediateRefresh);
  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, Pixel(100, 50));
  // A total of one also shows that neither drag was reported as a click.
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(clickX, 100, 1);
}

}  // namespace
}  // namespace orb
