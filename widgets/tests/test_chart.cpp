// The chart widget over its model: what lands in the rendered image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QStringList>
#include <cmath>
#include <utility>
#include <vector>

#include "widgets/chart_widget.h"
#include "widgets/tests/chart_ticks.h"

namespace orb {
namespace {

constexpr TChartColor kRed = 0x0000FF;
constexpr TChartColor kBlue = 0xFF0000;
constexpr TChartColor kGreen = 0x008000;

// A chart of a fixed size without a legend, rendered; the pixel of a model
// point is found through the widget's axes.
class ChartImage : public ::testing::Test {
 protected:
  void SetUp() override {
    model.LegendVisible = false;
    widget.resize(400, 300);
    widget.SetModel(&model);
  }
  void Render() { image = widget.RenderImage(QSize(400, 300)); }
  // A bar of the series at 50 up to the top of the axes 0 to 100, labelled
  // "КПТ-7 КПТ-5", rendered; the bar's column.
  int RenderBarAtTheTop(TChartSeries series) {
    const int s = model.AddSeries(std::move(series));
    model.SetAxisRange(axBottom, 0, 100);
    model.SetAxisRange(axLeft, 0, 100);
    model.Add(s, 50, 100, clChartDefault, "КПТ-7 КПТ-5");
    Render();
    return Pixel(50, 100).x();
  }
  QPoint Pixel(double x, double y, int xAxis = axBottom, int yAxis = axLeft) const {
    return QPoint(int(std::lround(widget.PlotAxis(xAxis)->coordToPixel(x))),
                  int(std::lround(widget.PlotAxis(yAxis)->coordToPixel(y))));
  }
  // True when a pixel of the colour lies within `reach` pixels of p.
  bool ColourNear(QPoint p, TChartColor colour, int reach = 2) const {
    const QColor want = ChartColorToQColor(colour);
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const QPoint q = p + QPoint(dx, dy);
        if (image.valid(q) && image.pixelColor(q) == want) return true;
      }
    return false;
  }
  // Rows holding the colour in column x or a column beside it (pixel
  // rounding), top down.
  std::vector<int> RowsOf(int x, TChartColor colour) const {
    std::vector<int> rows;
    const QColor want = ChartColorToQColor(colour);
    for (int y = 0; y < image.height(); ++y)
      for (int dx = -1; dx <= 1; ++dx)
        if (image.valid(x + dx, y) && image.pixelColor(x + dx, y) == want) {
          rows.push_back(y);
          break;
        }
    return rows;
  }

  TChartModel model;
  TChartWidget widget;
  QImage image;
};

TEST_F(ChartImage, ColourRunsAndGapsOfALine) {
  int s = model.AddSeries({.Title = "Ток АЛСН", .Kind = TSeriesKind::Line, .Color = kGreen});
  model.SetAxisRange(axBottom, 0, 100);
  model.SetAxisRange(axLeft, 0, 100);
  for (int i = 0; i <= 100; ++i) {
    const float y = (i >= 20 && i < 30) ? NAN : 50.0f;
    model.Add(s, i, y, i < 50 ? clChartDefault : (i < 75 ? kRed : kBlue));
  }
  Render();
  EXPECT_TRUE(ColourNear(Pixel(10, 50), kGreen));
  EXPECT_TRUE(ColourNear(Pixel(60, 50), kRed));
  EXPECT_TRUE(ColourNear(Pixel(90, 50), kBlue));
  // No line in the gap.
  EXPECT_FALSE(ColourNear(Pixel(25, 50), kGreen, 1));
  // The segment ending at the first red point is red (a point colours the
  // stretch that leads to it).
  EXPECT_TRUE(ColourNear(Pixel(49.5, 50), kRed, 1));
}

// A spectrum on a logarithmic frequency axis: its 0 Гц bin cannot be
// placed, and no line runs from it across the plot.
TEST_F(ChartImage, AValueALogAxisCannotPlaceDrawsNoLine) {
  int s = model.AddSeries({.Title = "Спектр", .Kind = TSeriesKind::FastLine, .Color = kBlue});
  model.SetAxisRange(axBottom, 0.1, 7000);
  model.SetLogarithmic(axBottom, true);
  model.SetAxisRange(axLeft, 0, 100);
  model.Add(s, 0, 50);
  model.Add(s, 1, 90);
  for (int f = 2; f <= 7000; f *= 2) model.Add(s, f, 10);
  Render();
  EXPECT_TRUE(ColourNear(Pixel(64, 10), kBlue));
  EXPECT_TRUE(ColourNear(Pixel(1, 90), kBlue));
  // Nothing at the height of the bins next to it, right of them.
  for (double f : {4.0, 100.0, 3000.0})
    for (double y : {50.0, 90.0}) EXPECT_FALSE(ColourNear(Pixel(f, y), kBlue)) << f << " " << y;
}

// A bar up to the top of its axis keeps its label: drawn inside the plot,
// under the bar's top, not above the plot where it would be cut away.
TEST_F(ChartImage, ALabelOfABarAtTheTopStaysInThePlot) {
  const int bar = RenderBarAtTheTop(
      {.Title = "Чередов. КПТ", .Kind = TSeriesKind::Bars, .Color = kRed, .LabelsVisible = true, .BarWidthPercent = 2});
  // Red pixels of the label beside the bar's own column.
  const QColor red = ChartColorToQColor(kRed);
  int label = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      label += std::abs(x - bar) > 12 && image.pixelColor(x, y) == red;
  EXPECT_GT(label, 10);
}

// A bar's label set beside it stands right of the bar, whole on the plot's
// background: none of it on or left of the bar.
TEST_F(ChartImage, ALabelBesideItsBarStandsRightOfIt) {
  const int bar = RenderBarAtTheTop({.Title = "Метки", .Kind = TSeriesKind::Bars, .Color = kRed, .LabelsVisible = true,
                                     .LabelBesideBar = true, .BarWidthPercent = 2});
  const int half = widget.axisRect()->width() / 100 + 2;
  const QColor red = ChartColorToQColor(kRed);
  int left = 0, right = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != red) continue;
      left += x < bar - half;
      right += x > bar + half;
    }
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 10);
}

// A vertical axis' title longer than the plot is high is broken into two
// lines, each within the plot's height; on a plot tall enough it stays one.
TEST_F(ChartImage, AVerticalTitleLongerThanThePlotStandsInTwoLines) {
  model.Axis(axRight).Visible = true;
  model.Axis(axRight).Title = "Магнитная индукция, мТл";
  const int s = model.AddSeries({.Title = "Поле", .Kind = TSeriesKind::Line, .YAxis = axRight, .Color = kBlue});
  model.Add(s, 0, 0);
  model.Add(s, 1, 5);
  widget.show();
  for (const auto& [height, lines] : {std::pair{130, 2}, std::pair{420, 1}, std::pair{130, 2}}) {
    widget.resize(400, height);
    for (int pass = 0; pass < 3; ++pass) {
      widget.replot();
      QApplication::processEvents();
    }
    const QCPAxis* axis = widget.PlotAxis(axRight);
    const QStringList parts = axis->label().split('\n');
    EXPECT_EQ(parts.size(), lines) << height << ": " << axis->label().toStdString();
    for (const QString& part : parts)
      EXPECT_LE(QFontMetrics(axis->labelFont()).horizontalAdvance(part), axis->axisRect()->height()) << height;
    EXPECT_EQ(parts.join(' ').toStdString(), "Магнитная индукция, мТл");
  }
}

// The bounds of the pixels of one colour; empty when there are none.
QRect BoundsOf(const QImage& image, TChartColor colour) {
  const QColor want = ChartColorToQColor(colour);
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == want) r = r.united(QRect(x, y, 1, 1));
  return r;
}

// Point labels of two series whose points lie close together, and of one
// series whose points crowd: no two labels touch (one goes under its point,
// or is left out), and a line that passes under a label is still seen there.
TEST_F(ChartImage, PointLabelsNeverTouchAndNeverHideALine) {
  model.SetAxisRange(axBottom, 0, 100);
  model.SetAxisRange(axLeft, 0, 100);
  const int line = model.AddSeries({.Title = "Ток АЛСН", .Kind = TSeriesKind::Line, .Color = kGreen});
  model.Add(line, 0, 44);
  model.Add(line, 100, 44);
  const int codes = model.AddSeries({.Title = "ТРЦ", .Kind = TSeriesKind::Points, .Color = kRed, .LabelsVisible = true});
  const int names = model.AddSeries({.Title = "Метки", .Kind = TSeriesKind::Points, .Color = kBlue, .LabelsVisible = true});
  model.Add(codes, 50, 40, clChartDefault, "420/8");
  Render();
  const QRect alone = BoundsOf(image, kRed);
  model.Add(names, 54, 40, clChartDefault, "1");
  Render();
  const QRect red = BoundsOf(image, kRed), blue = BoundsOf(image, kBlue);
  ASSERT_FALSE(red.isEmpty());
  ASSERT_FALSE(blue.isEmpty());
  EXPECT_FALSE(red.adjusted(-2, -1, 2, 1).intersects(blue)) << "420/8 at " << red.x() << ".." << red.right()
                                                            << ", 1 at " << blue.x() << ".." << blue.right();
  // "420/8" whole: nothing is drawn over it.
  EXPECT_EQ(red, alone);
  // The line at 44 passes behind "420/8" (above its point): its pixels
  // there are not the background.
  const int row = Pixel(0, 44).y();
  int seen = 0, under = 0;
  for (int x = red.left(); x <= red.right(); ++x) {
    const QColor c = image.pixelColor(x, row);
    if (c == ChartColorToQColor(kRed)) continue;  // a stroke of the text
    ++under;
    seen += c != Qt::white;
  }
  ASSERT_GT(under, 5);
  EXPECT_EQ(seen, under);

  // Crowded labels of one series (each in a colour of its own): those drawn
  // stand clear of each other.
  model.Clear(codes);
  model.Clear(names);
  const TChartColor colours[] = {kRed, kBlue, 0x800080, 0x008080};
  for (int k = 0; k < 4; ++k) model.Add(codes, 50 + k, 60, colours[k], k % 2 ? "4545/8" : "5000/0");
  Render();
  std::vector<QRect> drawn;
  for (TChartColor c : colours)
    if (const QRect r = BoundsOf(image, c); !r.isEmpty()) drawn.push_back(r);
  EXPECT_GE(drawn.size(), 2u);
  for (std::size_t a = 0; a < drawn.size(); ++a)
    for (std::size_t b = a + 1; b < drawn.size(); ++b)
      EXPECT_FALSE(drawn[a].adjusted(-2, -1, 2, 1).intersects(drawn[b])) << a << " " << b;
}

// On a low plot the values of a vertical axis stand apart, each readable;
// a tall plot keeps its usual ticks.
TEST_F(ChartImage, TheValuesOfALowPlotsAxisStandApart) {
  model.SetAxisRange(axBottom, 0, 100);
  model.SetAxisRange(axLeft, 0, 4);
  const int s = model.AddSeries({.Title = "Ток", .Kind = TSeriesKind::Line, .Color = kBlue});
  model.Add(s, 0, 1);
  model.Add(s, 100, 3);
  widget.show();
  for (const int height : {110, 400}) {
    widget.resize(400, height);
    for (int pass = 0; pass < 3; ++pass) {
      widget.replot();
      QApplication::processEvents();
    }
    QCPAxis* axis = widget.PlotAxis(axLeft);
    const QVector<double> ticks = axis->tickVector();
    ASSERT_GE(ticks.size(), 2) << height;
    const int line = QFontMetrics(axis->tickLabelFont()).height();
    for (int k = 1; k < ticks.size(); ++k)
      EXPECT_GE(std::abs(axis->coordToPixel(ticks[k]) - axis->coordToPixel(ticks[k - 1])), line + 2)
          << height << ": " << ticks[k - 1] << " and " << ticks[k];
    if (height == 400) {
      EXPECT_GE(ticks.size(), 5);
    }
  }
}

TEST_F(ChartImage, DecimationKeepsTheExtremesOfAMillionPoints) {
  int s = model.AddSeries({.Title = "Осциллограмма", .Kind = TSeriesKind::FastLine, .Color = kBlue});
  const int n = 1000000;
  std::vector<double> x(n);
  std::vector<float> y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i;
    y[i] = float(10 + (i % 2));  // a band 10..11
  }
  y[654321] = 90;  // one spike
  y[123456] = -50;
  model.Assign(s, std::move(x), std::move(y));
  EXPECT_EQ(model.EffectiveRange(axLeft), std::make_pair(-50.0, 90.0));
  model.SetAxisRange(axLeft, -60, 100);
  Render();
  auto spike = RowsOf(Pixel(654321, 0).x(), kBlue);
  ASSERT_FALSE(spike.empty());
  EXPECT_NEAR(spike.front(), Pixel(0, 90).y(), 1);
  auto dip = RowsOf(Pixel(123456, 0).x(), kBlue);
  ASSERT_FALSE(dip.empty());
  EXPECT_NEAR(dip.back(), Pixel(0, -50).y(), 1);
  // Elsewhere only the band.
  auto band = RowsOf(Pixel(400000, 0).x(), kBlue);
  ASSERT_FALSE(band.empty());
  EXPECT_GE(band.front(), Pixel(0, 11).y() - 1);
  EXPECT_LE(band.back(), Pixel(0, 10).y() + 1);
}

TEST_F(ChartImage, OverlayLineMovesWithoutTouchingTheSeries) {
  int s = model.AddSeries({.Title = "a", .Kind = TSeriesKind::Line, .Color = kGreen});
  model.Assign(s, {0, 100}, {20, 20});
  model.SetAxisRange(axLeft, 0, 100);
  int bar = model.AddOverlayLine({.Vertical = true, .Value = 30, .Color = kRed, .Width = 1});
  Render();
  EXPECT_TRUE(ColourNear(Pixel(30, 60), kRed, 1));
  const auto data = model.DataVersion();
  model.SetOverlayX(bar, 70);
  Render();
  EXPECT_FALSE(ColourNear(Pixel(30, 60), kRed, 1));
  EXPECT_TRUE(ColourNear(Pixel(70, 60), kRed, 1));
  EXPECT_EQ(model.DataVersion(), data);
  EXPECT_TRUE(ColourNear(Pixel(50, 20), kGreen));
}

// A picture for print of a short stretch: a current at its range's top, one
// kilometre mark in view, a hidden series. On screen the line lies on the
// frame and the path axis has one tick; in print the range grows over the
// line, the path axis gets value ticks named by the axis' provider, and the
// legend shows only the shown series, whole, without check boxes.
TEST_F(ChartImage, PrintModeForPictures) {
  model.LegendVisible = true;
  const int current = model.AddSeries({.Title = "13 кГц", .Kind = TSeriesKind::Line, .Color = kRed});
  model.Assign(current, {0, 0.02, 0.08, 0.1}, {0, 1, 1, 0});
  const int hidden = model.AddSeries({.Title = "19 кГц", .Color = kBlue});
  model.Assign(hidden, {0, 0.1}, {0.5, 0.5});
  model.SetVisible(hidden, false);
  const int km = model.AddSeries({.Title = "Км", .Kind = TSeriesKind::Points, .ShowInLegend = false});
  model.Add(km, 0.05, 0, clChartDefault, "12");
  TChartAxis& path = model.Axis(axBottom);
  path.LabelStyle = TAxisLabelStyle::SeriesLabels;
  path.LabelSeries = km;
  path.LabelProvider = [](double x) { return "к" + std::to_string(static_cast<int>(std::lround(x * 1000))); };
  model.SetAxisRange(axBottom, 0, 0.1);
  model.SetAxisRange(axLeft, 0, 1);
  auto ticks = [&](int axis) { return testing::TicksInRange(widget, axis); };

  Render();
  const int screenTop = widget.axisRect()->rect().top();
  EXPECT_LE(std::abs(Pixel(0.05, 1).y() - screenTop), 1);  // the line on the frame
  EXPECT_EQ(ticks(axBottom), QStringList{"12"});
  EXPECT_EQ(widget.legend->itemCount(), 2);

  widget.SetPrintMode(true);
  Render();
  const QRect plot = widget.axisRect()->rect();
  EXPECT_GE(Pixel(0.05, 1).y() - plot.top(), 5);
  EXPECT_TRUE(ColourNear(Pixel(0.05, 1), kRed));
  EXPECT_LE(Pixel(0, 0).y(), plot.bottom() - 5);  // nor on the bottom edge
  const QStringList path3 = ticks(axBottom);
  ASSERT_GE(path3.size(), 3);
  EXPECT_TRUE(path3.contains("к50")) << path3.join(' ').toStdString();
  const QStringList current3 = ticks(axLeft);
  EXPECT_GE(current3.size(), 3);
  EXPECT_TRUE(current3.contains("0,2")) << current3.join(' ').toStdString();
  // The legend: the shown series only, by its sample alone, within the image.
  ASSERT_EQ(widget.legend->itemCount(), 1);
  const QRect item = widget.legend->item(0)->outerRect();
  EXPECT_LE(widget.legend->outerRect().bottom(), image.height() - 1);
  int black = 0;
  for (int y = item.top(); y <= item.bottom(); ++y)
    for (int x = item.left(); x < item.left() + 30; ++x) black += image.pixelColor(x, y) == QColor(Qt::black);
  EXPECT_EQ(black, 0);
  // Nor a box around the legend: its edges stay white in print.
  const auto edgeInk = [&] {
    const QRect box = widget.legend->outerRect();
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (const int x : {box.left(), box.right()}) ink += image.valid(x, y) && image.pixelColor(x, y) == QColor(Qt::black);
    return ink;
  };
  EXPECT_EQ(edgeInk(), 0);

  // Back on screen: as before, the box too.
  widget.SetPrintMode(false);
  Render();
  EXPECT_EQ(ticks(axBottom), QStringList{"12"});
  EXPECT_EQ(widget.legend->itemCount(), 2);
  EXPECT_GT(edgeInk(), 0);
}

}  // namespace
}  // namespace orb
