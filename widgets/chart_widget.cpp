#include "widgets/chart_widget.h"

#include <QLocale>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/datetime.h"
#include "widgets/enum_table.h"

namespace orb {

QColor ChartColorToQColor(TChartColor color) {
  int r, g, b;
  ChartColorToRgb(color, r, g, b);
  return QColor(r, g, b);
}

namespace {

constexpr double kPixelLimit = 1e5;  // painters misbehave far outside the device
constexpr std::size_t kMaxLabels = 5000;
// The patch under a point label: the background, three quarters opaque.
constexpr int kLabelPatchAlpha = 190;
// The least room between two point labels side by side, pixels.
constexpr double kPointLabelGap = 6;
constexpr int kDragThreshold = 5;
// Rows for the labels of a chart that stacks its crowded labels.
constexpr int kStackRows = 6;

double ClampPixel(double v) { return std::clamp(v, -kPixelLimit, kPixelLimit); }

// Model value → pixel along one axis; linear axes without a call per point.
struct TAxisMapper {
  explicit TAxisMapper(QCPAxis* axis) : axis(axis) {
    log = axis->scaleType() == QCPAxis::stLogarithmic;
    if (!log) {
      offset = axis->coordToPixel(0);
      scale = axis->coordToPixel(1) - offset;
    }
  }
  double operator()(double v) const {
    if (log) return v > 0 ? ClampPixel(axis->coordToPixel(v)) : kPixelLimit;
    return ClampPixel(offset + scale * v);
  }
  QCPAxis* axis;
  bool log = false;
  double offset = 0, scale = 1;
};

Qt::PenStyle PenStyleOf(TChartPenStyle style) {
  // In the order of TChartPenStyle.
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
  return OfEnum(kStyles, style, Qt::SolidLine);
}

// Lines gathered per colour and drawn with one call each.
class TColorLines {
 public:
  QVector<QLineF>& For(TChartColor color) {
    for (auto& [c, lines] : groups_)
      if (c == color) return lines;
    groups_.emplace_back(color, QVector<QLineF>());
    return groups_.back().second;
  }
  void Draw(QCPPainter* painter, const QPen& base) {
    for (auto& [color, lines] : groups_) {
      QPen pen = base;
      pen.setColor(ChartColorToQColor(color));
      painter->setPen(pen);
      painter->drawLines(lines);
    }
  }

 private:
  std::vector<std::pair<TChartColor, QVector<QLineF>>> groups_;
};

// The ticks of a range at the coarsest round step (1, 2 or 5 times a power of
// ten) that puts at least three in it.
QVector<double> AtLeastThreeTicks(const QCPRange& range) {
  const double size = range.size();
  if (!(size > 0) || !std::isfinite(size)) return {};
  static constexpr double kRound[] = {5, 2, 1};
  for (double decade = std::pow(10.0, std::ceil(std::log10(size))); decade > size * 1e-6; decade /= 10)
    for (double r : kRound) {
      const double step = decade * r / 10;
      const double first = std::ceil(range.lower / step), last = std::floor(range.upper / step);
      if (last - first < 2) continue;
      QVector<double> ticks;
      for (double k = first; k <= last; ++k) ticks.push_back(k * step);
      return ticks;
    }
  return {};
}

int TicksIn(const QVector<double>& ticks, const QCPRange& range) {
  return static_cast<int>(std::count_if(ticks.begin(), ticks.end(), [&](double t) { return range.contains(t); }));
}

// A value ticker of print mode: its own ticks, or at least three.
template <class Base>
class TAtLeastThree : public Base {
 public:
  using Base::Base;

 protected:
  QVector<double> createTickVector(double step, const QCPRange& range) override {
    QVector<double> ticks = Base::createTickVector(step, range);
    return TicksIn(ticks, range) >= 3 ? ticks : AtLeastThreeTicks(range);
  }
};

// Labels per axis style.
class TDateTimeTicker : public QCPAxisTicker {
 public:
  explicit TDateTimeTicker(std::string format) : format_(std::move(format)) {}

 protected:
  double getTickStep(const QCPRange& range) override {
    static const double kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                    600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const double seconds = range.size() * 86400.0 / std::max(1, tickCount());
    for (double s : kSteps)
      if (s >= seconds) return s / 86400.0;
    return std::ceil(seconds / 86400.0);
  }
  int getSubTickCount(double) override { return 0; }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(FormatDateTime(format_, tick));
  }

 private:
  std::string format_;
};

class TProviderTicker : public QCPAxisTicker {
 public:
  explicit TProviderTicker(std::function<std::string(double)> provider) : provider_(std::move(provider)) {}

 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
    if (!provider_) return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
    return QString::fromStdString(provider_(tick));
  }

 private:
  std::function<std::string(double)> provider_;
};

// Text ticks at the marks' positions, thinned at the axis' present length:
// the main marks' labels (kilometres, frequencies) first, each left out where
// it would touch one already kept, then the minor marks' labels (pickets) in
// the room left between them. Dense marks stay readable, and a view between
// two main marks still gets the minor ones.
//
// With several rows (a top or bottom axis), a label that would touch one
// kept goes into the next row away from the plot instead of being left out.
//
// In print mode a view with fewer than three marks gets value ticks instead,
// named by the provider when there is one; on the screen a view without any
// mark gets them when there is a provider.
class TThinTextTicker : public QCPAxisTickerText {
 public:
  TThinTextTicker(QCPAxis* axis, const QFont& font, bool print = false,
                  std::function<std::string(double)> provider = {}, int rows = 1)
      : axis_(axis), metrics_(font), print_(print), provider_(std::move(provider)),
        rows_(axis->orientation() == Qt::Horizontal ? std::max(1, rows) : 1) {}

  void AddMark(double position, const QString& label, bool main) {
    if (!main && mTicks.contains(position)) return;  // a main mark's label wins
    mTicks.insert(position, label);
    if (main) main_.insert(position);
  }

 protected:
  QVector<double> createTickVector(double, const QCPRange& range) override {
    const bool horizontal = axis_->orientation() == Qt::Horizontal;
    struct TPlaced {
      double tick, pixel, half;
      int row;
    };
    std::vector<TPlaced> kept;
    rowOf_.clear();
    for (const bool main : {true, false}) {
      for (auto it = mTicks.lowerBound(range.lower); it != mTicks.end() && it.key() <= range.upper; ++it) {
        if (main_.contains(it.key()) != main) continue;
        TPlaced p{it.key(), axis_->coordToPixel(it.key()),
                  (horizontal ? metrics_.horizontalAdvance(it.value()) : metrics_.height()) / 2.0, 0};
        for (; p.row < rows_; ++p.row) {
          const bool free = std::none_of(kept.begin(), kept.end(), [&](const TPlaced& k) {
            return k.row == p.row && std::abs(p.pixel - k.pixel) < p.half + k.half + kLabelGap;
          });
          if (free) break;
        }
        if (p.row == rows_) continue;
        kept.push_back(p);
        if (p.row > 0) rowOf_.insert(p.tick, p.row);
      }
    }
    std::sort(kept.begin(), kept.end(), [](const TPlaced& a, const TPlaced& b) { return a.tick < b.tick; });
    QVector<double> ticks;
    for (const TPlaced& p : kept) ticks.push_back(p.tick);
    values_ = print_ && ticks.size() < 3;
    if (values_) return AtLeastThreeTicks(range);
    // On the screen a view without a mark is named by the provider, at the
    // usual ticks.
    if (ticks.isEmpty() && provider_) {
      values_ = true;
      return QCPAxisTicker::createTickVector(QCPAxisTicker::getTickStep(range), range);
    }
    return ticks;
  }
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
    if (values_) {
      if (provider_) return QString::fromStdString(provider_(tick));
      return locale.toString(tick, 'g', 6);
    }
    const QString label = QCPAxisTickerText::getTickLabel(tick, locale, formatChar, precision);
    const int row = rowOf_.value(tick, 0);
    if (row == 0) return label;
    // A further row: blank rows between the label and the axis.
    QStringList blank;
    for (int i = 0; i < row; ++i) blank << QString(QChar(0x00A0));
    return axis_->axisType() == QCPAxis::atTop ? label + "\n" + blank.join("\n") : blank.join("\n") + "\n" + label;
  }

 private:
  static constexpr double kLabelGap = 6;
  QCPAxis* axis_;
  QFontMetricsF metrics_;
  QSet<double> main_;
  bool print_;
  std::function<std::string(double)> provider_;
  int rows_;
  QMap<double, int> rowOf_;  // the row of each label placed beyond the first
  bool values_ = false;  // the view shows value ticks
};

}  // namespace

// One series of the model, drawn straight from its columns.
class TSeriesPlottable : public QCPAbstractPlottable {
 public:
  // Labels: the plottable draws the series' labels alone (on the layer
  // over every series' lines), else the series without its labels.
  TSeriesPlottable(TChartModel* model, int index, QCPAxis* keyAxis, QCPAxis* valueAxis, const bool& print,
                   std::vector<QRectF>* labels = nullptr)
      : QCPAbstractPlottable(keyAxis, valueAxis), model_(model), index_(index), print_(print), labels_(labels != nullptr),
        placed_(labels) {
    setSelectable(QCP::stNone);
    setAntialiased(false);
  }
  int Index() const { return index_; }

  double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }
  QCPRange getKeyRange(bool& found, QCP::SignDomain) const override {
    TChartExtents e = model_->Extents(index_);
    found = !e.Empty;
    return QCPRange(e.MinX, e.MaxX);
  }
  QCPRange getValueRange(bool& found, QCP::SignDomain, const QCPRange&) const override {
    TChartExtents e = model_->Extents(index_);
    found = !e.Empty;
    return QCPRange(e.MinY, e.MaxY);
  }

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  // The index range [first, last) worth drawing for the visible key range.
  void VisibleRange(const TChartSeries& s, std::size_t& first, std::size_t& last);
  void DrawLine(QCPPainter* painter, const TChartSeries& s, std::size_t first, std::size_t last);
  void DrawBars(QCPPainter* painter, const TChartSeries& s, std::size_t first, std::size_t last);
  void DrawPointers(QCPPainter* painter, const TChartSeries& s, std::size_t first, std::size_t last);
  void DrawLabels(QCPPainter* painter, const TChartSeries& s, std::size_t first, std::size_t last, bool above);
  // A bar's width in pixels.
  double BarPixelWidth(const TChartSeries& s);

  TChartModel* model_;
  int index_;
  const bool& print_;  // the widget's print mode
  bool labels_;
  std::vector<QRectF>* placed_;  // the labels of the chart placed so far in this drawing
};

void TSeriesPlottable::VisibleRange(const TChartSeries& s, std::size_t& first, std::size_t& last) {
  first = 0;
  last = s.Count();
  if (last == 0 || !model_->XMonotonic(index_)) return;
  const QCPRange range = keyAxis()->range();
  auto lo = std::lower_bound(s.X.begin(), s.X.end(), range.lower);
  auto hi = std::upper_bound(lo, s.X.end(), range.upper);
  first = std::size_t(lo - s.X.begin());
  last = std::size_t(hi - s.X.begin());
  if (first > 0) --first;  // the segments that enter and leave the plot
  if (last < s.Count()) ++last;
}

void TSeriesPlottable::draw(QCPPainter* painter) {
  if (index_ >= model_->SeriesCount()) return;
  const TChartSeries& s = model_->Series(index_);
  if (!s.Visible) return;
  std::size_t first = 0, last = 0;
  if (labels_) {
    if (!s.LabelsVisible || s.Labels.empty()) return;
    if (s.Kind == TSeriesKind::Bars || s.Kind == TSeriesKind::Points || s.Kind == TSeriesKind::Line) {
      VisibleRange(s, first, last);
      DrawLabels(painter, s, first, last, true);
    }
    return;
  }
  switch (s.Kind) {
    case TSeriesKind::Line:
    case TSeriesKind::FastLine:
      VisibleRange(s, first, last);
      DrawLine(painter, s, first, last);
      if (s.Kind == TSeriesKind::Line && s.Pointer) DrawPointers(painter, s, first, last);
      break;
    case TSeriesKind::Bars:
      VisibleRange(s, first, last);
      DrawBars(painter, s, first, last);
      break;
    case TSeriesKind::Points:
      VisibleRange(s, first, last);
      if (s.Pointer) DrawPointers(painter, s, first, last);
      break;
    case TSeriesKind::HorizontalLine: {
      const double y = TAxisMapper(valueAxis())(s.LineY);
      const QRect r = clipRect();
      QPen pen(ChartColorToQColor(s.Color), s.Width, PenStyleOf(s.Style));
      painter->setPen(pen);
      painter->drawLine(QLineF(r.left(), y, r.right(), y));
      break;
    }
  }
}

void TSeriesPlottable::DrawLine(QCPPainter* painter, const TChartSeries& s, std::size_t first, std::size_t last) {
  const TAxisMapper mx(keyAxis()), my(valueAxis());
  TColorLines lines;
  struct Run {
    bool open = false;
    long column = 0;
    TChartColor color = 0;
    double fx = 0, fy = 0, lx = 0, ly = 0, miny = 0, maxy = 0;
    bool several = false;
  } run;
  bool havePrev = false;
  double prevX = 0, prevY = 0;
  auto flush = [&] {
    if (!run.open) return;
    QVector<QLineF>& v = lines.For(run.color);
    if (havePrev) v.append(QLineF(prevX, prevY, run.fx, run.fy));
    if (run.several) v.append(QLineF(run.fx, run.miny, run.fx, run.maxy + 0.5));
    prevX = run.lx;
    prevY = run.ly;
    havePrev = true;
    run.open = false;
  };
  const bool ownColors = !s.Colors.empty();
  for (std::size_t i = first; i < last; ++i) {
    const double x = s.X[i];
    const float y = s.Y[i];
    // A value a logarithmic axis cannot place (0 Hz) breaks the line too.
    if (!std::isfinite(x) || !std::isfinite(y) || (mx.log && x <= 0) || (my.log && y <= 0)) {
      flush();
      havePrev = false;
      continue;
    }
    const double px = mx(x), py = my(y);
    const long column = long(std::floor(px));
    const TChartColor color = ownColors ? s.ColorAt(i) : s.Color;
    if (run.open && (column != run.column || color != run.color)) flush();
    if (!run.open) {
      run = Run{true, column, color, px, py, px, py, py, py, false};
      continue;
    }
    run.lx = px;
    run.ly = py;
    run.miny = std::min(run.miny, py);
    run.maxy = std::max(run.maxy, py);
    run.several = true;
  }
  flush();
  QPen pen(Qt::black, s.Width, PenStyleOf(s.Style));
  lines.Draw(painter, pen);
}

double TSeriesPlottable::BarPixelWidth(const TChartSeries& s) {
  const TAxisMapper mx(keyAxis());
  if (s.BarWidthPercent > 0) return clipRect().width() * s.BarWidthPercent / 100.0;
  if (s.BarWidth > 0 && !mx.log) return std::abs(mx.scale * s.BarWidth);
  return 1;
}

void TSeriesPlottable::DrawBars(QCPPainter* painter, const TChartSeries& s, std::size_t first, std::size_t last) {
  const TAxisMapper mx(keyAxis()), my(valueAxis());
  const double width = BarPixelWidth(s);
  const double base = my(s.BarBase);
  if (width < 2) {
    // Thin bars: one stroke per pixel column and colour, to the farthest top.
    TColorLines lines;
    long column = 0;
    TChartColor color = 0;
    double top = base, px0 = 0;
    bool open = false;
    auto flush = [&] {
      if (open) lines.For(color).append(QLineF(px0, base, px0, top));
      open = false;
    };
    for (std::size_t i = first; i < last; ++i) {
      if (!std::isfinite(s.X[i]) || !std::isfinite(s.Y[i])) continue;
      const double px = mx(s.X[i]), py = my(s.Y[i]);
      const long c = long(std::floor(px));
      const TChartColor col = s.ColorAt(i);
      if (open && (c != column || col != color)) flush();
      if (!open) {
        open = true;
        column = c;
        color = col;
        px0 = px;
        top = py;
      } else if (std::abs(py - base) > std::abs(top - base)) {
        top = py;
      }
    }
    flush();
    lines.Draw(painter, QPen(Qt::black, 1));
    return;
  }
  painter->setPen(Qt::NoPen);
  for (std::size_t i = first; i < last; ++i) {
    if (!std::isfinite(s.X[i]) || !std::isfinite(s.Y[i])) continue;
    const double px = mx(s.X[i]), py = my(s.Y[i]);
    painter->setBrush(ChartColorToQColor(s.ColorAt(i)));
    painter->drawRect(QRectF(px - width / 2, std::min(py, base), width, std::max(1.0, std::abs(py - base))));
  }
}

void TSeriesPlottable::DrawPointers(QCPPainter* painter, const TChartSeries& s, std::size_t first, std::size_t last) {
  const TAxisMapper mx(keyAxis()), my(valueAxis());
  const double h = std::max(1, s.PointerSize);
  painter->setPen(Qt::NoPen);
  for (std::size_t i = first; i < last; ++i) {
    if (!std::isfinite(s.X[i]) || !std::isfinite(s.Y[i])) continue;
    painter->setBrush(ChartColorToQColor(s.ColorAt(i)));
    painter->drawRect(QRectF(mx(s.X[i]) - h, my(s.Y[i]) - h, 2 * h, 2 * h));
  }
}

void TSeriesPlottable::DrawLabels(QCPPainter* painter, const TChartSeries& s, std::size_t first, std::size_t last,
                                  bool above) {
  if (s.Labels.empty() || last - first > kMaxLabels) return;
  const TAxisMapper mx(keyAxis()), my(valueAxis());
  QFont font = painter->font();
  if (s.LabelFontSize > 0) font.setPointSize(s.LabelFontSize);
  font.setBold(s.LabelBold);
  painter->setFont(font);
  const QFontMetrics metrics(font);
  const QRect plot = clipRect();
  const bool beside = s.Kind == TSeriesKind::Bars && s.LabelBesideBar;
  // The patch under a label lets the lines under it through: the text reads
  // over them, and a label never hides the trace it names.
  QColor background = ChartColorToQColor(model_->BackColor);
  background.setAlpha(kLabelPatchAlpha);
  const double halfBar = beside ? BarPixelWidth(s) / 2 : 0;
  for (std::size_t i = first; i < last; ++i) {
    if (s.Labels[i].empty() || !std::isfinite(s.X[i]) || !std::isfinite(s.Y[i])) continue;
    const QString text = QString::fromStdString(s.Labels[i]);
    const double px = mx(s.X[i]), py = my(s.Y[i]);
    const int w = metrics.horizontalAdvance(text);
    // Where the label may stand: above its point (below it when asked),
    // then on the other side; beside a bar, right of it, then left.
    std::vector<QPointF> places;  // left end and baseline of each
    // A row further out on each side when the nearer ones are taken.
    const double over = py - 4, under = py + metrics.ascent() + 4, row = metrics.height();
    for (const double baseline0 : above ? std::array{over, under, over - row, under + row}
                                        : std::array{under, over, under + row, over - row}) {
      // A label that would stand over the plot's top (a bar of full height)
      // goes just inside it, where it is seen.
      double baseline = baseline0;
      if (baseline - metrics.ascent() < plot.top()) baseline = plot.top() + metrics.ascent() + 2;
      if (beside) {
        places.emplace_back(px + halfBar + 2, baseline);
        places.emplace_back(px - halfBar - 2 - w, baseline);
      } else {
        places.emplace_back(px - w / 2.0, baseline);
      }
    }
    if (beside && places[0].x() + w > plot.right())  // the plot ends first
      for (std::size_t k = 0; k + 1 < places.size(); k += 2) std::swap(places[k], places[k + 1]);
    // The first place where it touches no label drawn before; none: the
    // label is left out (the view closer in shows it).
    const QRectF* chosen = nullptr;
    QRectF box;
    for (const QPointF& at : places) {
      box = QRectF(at.x() - 1, at.y() - metrics.ascent(), w + 2, metrics.height());
      if (box.bottom() > plot.bottom() + 1) continue;  // cut off under the plot
      const QRectF reach = box.adjusted(-kPointLabelGap, 0, kPointLabelGap, 0);
      const bool touches = placed_ && std::any_of(placed_->begin(), placed_->end(),
                                                  [&](const QRectF& r) { return r.intersects(reach); });
      if (!touches) {
        chosen = &box;
        break;
      }
    }
    if (!chosen) continue;
    if (placed_) placed_->push_back(box);
    painter->fillRect(box, background);
    painter->setPen(ChartColorToQColor(s.ColorAt(i)));
    painter->drawText(QPointF(box.left() + 1, box.top() + metrics.ascent()), text);
  }
}

void TSeriesPlottable::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  if (index_ >= model_->SeriesCount()) return;
  const TChartSeries& s = model_->Series(index_);
  // The check box (not in print), then a sample of the series.
  QRectF sample = rect;
  if (!print_) {
    const double side = std::min(rect.height(), 10.0);
    const QRectF box(rect.left(), rect.center().y() - side / 2, side, side);
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    if (s.Visible) {
      painter->setPen(QPen(Qt::black, 1.5));
      painter->drawLine(QLineF(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 2));
      painter->drawLine(QLineF(box.center().x() - 1, box.bottom() - 2, box.right() - 2, box.top() + 2));
    }
    sample = QRectF(box.right() + 4, rect.top(), rect.right() - box.right() - 4, rect.height());
  }
  const QColor color = ChartColorToQColor(s.Color);
  if (s.Kind == TSeriesKind::Bars || s.Kind == TSeriesKind::Points) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRect(QRectF(sample.center().x() - 3, sample.center().y() - 3, 6, 6));
  } else {
    painter->setPen(QPen(color, std::max(1, s.Width), PenStyleOf(s.Style)));
    painter->drawLine(QLineF(sample.left(), sample.center().y(), sample.right(), sample.center().y()));
  }
}

// --- the widget ---

TChartWidget::TChartWidget(QWidget* parent) : QCustomPlot(parent) {
  // Tick labels are numbers a user reads: decimal comma, no digit grouping,
  // whatever the machine's own locale is.
  QLocale numbers(QLocale::Russian, QLocale::Russia);
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  setLocale(numbers);
  setNoAntialiasingOnDrag(true);
  setPlottingHint(QCP::phCacheLabels, true);
  addLayer("labels", layer("main"), QCustomPlot::limAbove);
  labelLayer_ = layer("labels");
  addLayer("navigation", layer("axes"), QCustomPlot::limAbove);
  overlayLayer_ = layer("navigation");
  overlayLayer_->setMode(QCPLayer::lmBuffered);
  connect(this, &QCustomPlot::beforeReplot, this, [this] { SyncNow(); });
  // Ticks are placed before the layout of their replot: after the plot's
  // size changed, once more, so that labels kept apart by their pixels are
  // kept apart at the size shown.
  connect(this, &QCustomPlot::afterLayout, this, [this] {
    // The ticks of this drawing were placed before its layout: a new count
    // or a new title takes one drawing more.
    const bool spaced = SpaceTicks();
    if (FitLabels() || spaced) {
      replot(QCustomPlot::rpQueuedReplot);
      return;
    }
    if (axisRect()->size() == tickedSize_) return;
    tickedSize_ = axisRect()->size();
    replot(QCustomPlot::rpQueuedReplot);
  });
  connect(this, &QCustomPlot::legendClick, this,
          [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) { LegendClicked(item); });
  axes_ = {yAxis, yAxis2, xAxis, xAxis2};
  // The legend stands in a row of its own under the plot, never over the
  // series; its items run in rows.
  axisRect()->insetLayout()->take(legend);
  legend->setFillOrder(QCPLegend::foColumnsFirst);
  // The title's and the legend's rows as tall as their text, close to the
  // plot: the height is the plot's.
  plotLayout()->setRowSpacing(0);
  legend->setIconSize(32, 12);
  legend->setMargins(QMargins(5, 2, 5, 2));
  legend->setRowSpacing(0);
  legend->setVisible(false);
}

void TChartWidget::SyncLegendAndTitle() {
  QCPLayoutGrid* grid = plotLayout();
  bool changed = false;
  const QString text = QString::fromStdString(model_->Title);
  if (text.isEmpty() && title_) {
    grid->remove(title_);
    title_ = nullptr;
    changed = true;
  } else if (!text.isEmpty() && !title_) {
    QFont font = this->font();
    font.setBold(true);
    title_ = new QCPTextElement(this, text, font);
    grid->insertRow(0);
    grid->addElement(0, 0, title_);
    changed = true;
  } else if (title_ && title_->text() != text) {
    title_->setText(text);
  }
  const bool legendShown = model_->LegendVisible && legend->itemCount() > 0;
  if (legendShown != legendPlaced_) {
    if (legendShown) {
      grid->addElement(grid->rowCount(), 0, legend);
    } else {
      grid->take(legend);
    }
    legend->setVisible(legendShown);
    legendPlaced_ = legendShown;
    changed = true;
  }
  // The legend folds into rows of as many items as the width holds (each
  // column as wide as its widest item), so that it takes as few rows as it can.
  if (legendShown) {
    std::vector<int> widths;
    for (int i = 0; i < legend->itemCount(); ++i)
      widths.push_back(legend->item(i) ? legend->item(i)->minimumOuterSizeHint().width() : 0);
    const QMargins m = legend->margins();
    const int room = width() - m.left() - m.right();
    int wrap = std::max<int>(1, static_cast<int>(widths.size()));
    for (; wrap > 1; --wrap) {
      int used = legend->columnSpacing() * (wrap - 1);
      for (int col = 0; col < wrap; ++col) {
        int widest = 0;
        for (std::size_t i = static_cast<std::size_t>(col); i < widths.size(); i += static_cast<std::size_t>(wrap))
          widest = std::max(widest, widths[i]);
        used += widest;
      }
      if (used <= room) break;
    }
    if (legend->wrap() != wrap) {
      legend->setWrap(wrap);
      legend->setFillOrder(QCPLegend::foColumnsFirst, true);
    }
  }
  if (!changed) return;
  grid->simplify();
  for (int row = 0; row < grid->rowCount(); ++row)
    grid->setRowStretchFactor(row, grid->element(row, 0) == axisRect() ? 1.0 : 0.001);
}

TChartWidget::~TChartWidget() {
  if (model_ && follow_) model_->SetViewListener(nullptr);
  // A legend out of the layout goes with it.
  if (!legendPlaced_) plotLayout()->addElement(plotLayout()->rowCount(), 0, legend);
}

void TChartWidget::SetMinimumPlotHeight(int pixels) {
  minPlot_ = pixels;
  // Until the first layout shows what stands around the plot.
  setMinimumHeight(pixels + 60);
  connect(this, &QCustomPlot::afterLayout, this, &TChartWidget::KeepPlotHeight, Qt::UniqueConnection);
}

bool TChartWidget::SpaceTicks() {
  if (!model_) return false;
  bool changed = false;
  for (int i = 0; i < int(axes_.size()) && i < model_->AxisCount(); ++i) changed = SpaceTicksOf(i) || changed;
  return changed;
}

bool TChartWidget::SpaceTicksOf(int modelAxis) {
  const TChartAxis& a = model_->Axis(modelAxis);
  if (a.LabelStyle != TAxisLabelStyle::Value || a.Logarithmic) return false;
  QCPAxis* axis = axes_[modelAxis];
  const bool vertical = axis->orientation() == Qt::Vertical;
  // On the screen the values of a vertical axis stand at least two lines
  // apart, however low the plot: each reads on its own.
  int spacing = a.MinTickSpacing;
  if (spacing <= 0 && vertical && !print_) spacing = 2 * QFontMetrics(axis->tickLabelFont()).height();
  if (spacing <= 0) return false;
  const int length = vertical ? axis->axisRect()->height() : axis->axisRect()->width();
  const int count = std::clamp(length / spacing, 2, kUsualTickCount);
  if (axis->ticker()->tickCount() == count) return false;
  axis->ticker()->setTickCount(count);
  return true;
}

QString TChartWidget::FittedLabel(int modelAxis) const {
  const QString title = QString::fromStdString(model_->Axis(modelAxis).Title);
  const QCPAxis* axis = axes_[modelAxis];
  const int room = axis->axisRect()->height();
  if (axis->orientation() != Qt::Vertical || room <= 0 || QFontMetrics(axis->labelFont()).horizontalAdvance(title) <= room)
    return title;
  int cut = -1;
  const auto middle = title.size() / 2;
  for (qsizetype k = 0; k < title.size(); ++k)
    if (title[k] == QLatin1Char(' ') && (cut < 0 || std::abs(k - middle) < std::abs(cut - middle))) cut = static_cast<int>(k);
  return cut < 0 ? title : title.left(cut) + QLatin1Char('\n') + title.mid(cut + 1);
}

bool TChartWidget::FitLabels() {
  if (!model_) return false;
  bool changed = false;
  for (int i = 0; i < int(axes_.size()) && i < model_->AxisCount(); ++i) {
    const QString label = FittedLabel(i);
    if (axes_[i]->label() == label) continue;
    axes_[i]->setLabel(label);
    changed = true;
  }
  return changed;
}

void TChartWidget::KeepPlotHeight() {
  if (minPlot_ <= 0) return;
  const int around = height() - axisRect()->rect().height();
  const int wanted = minPlot_ + std::max(0, around);
  if (wanted != minimumHeight()) setMinimumHeight(wanted);
}

void TChartWidget::SetModel(TChartModel* model, bool follow) {
  if (model_ == model && follow_ == follow) return;
  if (model_ && follow_) model_->SetViewListener(nullptr);
  model_ = model;
  follow_ = follow;
  structureVersion_ = dataVersion_ = overlayVersion_ = 0;
  if (model_ && follow_) model_->SetViewListener([this](TChartChange change) { ModelChanged(change); });
  RebuildStructure();
  replot(QCustomPlot::rpQueuedReplot);
}

void TChartWidget::ModelChanged(TChartChange change) {
  if (change == TChartChange::Overlay) {
    ReplotOverlay();
    return;
  }
  replot(QCustomPlot::rpQueuedReplot);
}

QCPAxis* TChartWidget::PlotAxis(int modelAxis) const {
  if (modelAxis < 0 || modelAxis >= int(axes_.size())) return nullptr;
  return axes_[modelAxis];
}

void TChartWidget::RebuildStructure() {
  clearPlottables();
  plottables_.clear();
  for (QCPItemStraightLine* item : overlayItems_) removeItem(item);
  overlayItems_.clear();
  overlayVersion_ = 0;
  QCPAxisRect* rect = axisRect();
  for (std::size_t i = 4; i < axes_.size(); ++i) rect->removeAxis(axes_[i]);
  axes_.resize(4);
  if (!model_) return;
  for (int i = 4; i < model_->AxisCount(); ++i) {
    // In the order of TAxisSide.
    static constexpr QCPAxis::AxisType kTypes[] = {QCPAxis::atLeft, QCPAxis::atRight, QCPAxis::atBottom,
                                                   QCPAxis::atTop};
    const QCPAxis::AxisType type = OfEnum(kTypes, model_->Axis(i).Side, QCPAxis::atLeft);
    axes_.push_back(rect->addAxis(type));
  }
  legend->clearItems();
  for (int i = 0; i < model_->SeriesCount(); ++i) {
    const TChartSeries& s = model_->Series(i);
    auto* p = new TSeriesPlottable(model_, i, axes_[s.XAxis], axes_[s.YAxis], print_);
    p->setName(QString::fromStdString(s.Title));
    if (!s.ShowInLegend) p->removeFromLegend();
    plottables_.push_back(p);
  }
  // The labels over every series' lines, in the series' order.
  for (int i = 0; i < model_->SeriesCount(); ++i) {
    const TChartSeries& s = model_->Series(i);
    if (s.Kind == TSeriesKind::HorizontalLine) continue;
    auto* l = new TSeriesPlottable(model_, i, axes_[s.XAxis], axes_[s.YAxis], print_, &placedLabels_);
    l->removeFromLegend();
    l->setLayer(labelLayer_);
  }
  structureVersion_ = model_->StructureVersion();
}

void TChartWidget::SyncAxes() {
  for (int i = 0; i < int(axes_.size()) && i < model_->AxisCount(); ++i) {
    const TChartAxis& a = model_->Axis(i);
    QCPAxis* axis = axes_[i];
    axis->setVisible(a.Visible);
    axis->setLabel(FittedLabel(i));
    axis->setScaleType(a.Logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    axis->grid()->setVisible(a.Grid && a.Visible);
    QFont font = this->font();
    if (a.LabelFontSize > 0) font.setPointSize(a.LabelFontSize);
    font.setBold(a.LabelBold);
    axis->setTickLabelFont(font);
    axis->setTickLabels(a.LabelStyle != TAxisLabelStyle::None);
    switch (a.LabelStyle) {
      case TAxisLabelStyle::Value:
      case TAxisLabelStyle::None:
        if (a.Logarithmic)
          axis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
        else if (print_)
          axis->setTicker(QSharedPointer<TAtLeastThree<QCPAxisTicker>>::create());
        else
          axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
        break;
      case TAxisLabelStyle::DateTime:
        axis->setTicker(QSharedPointer<TDateTimeTicker>::create(a.DateTimeFormat));
        break;
      case TAxisLabelStyle::Provider:
        if (print_)
          axis->setTicker(QSharedPointer<TAtLeastThree<TProviderTicker>>::create(a.LabelProvider));
        else
          axis->setTicker(QSharedPointer<TProviderTicker>::create(a.LabelProvider));
        break;
      case TAxisLabelStyle::SeriesLabels: {
        auto ticker = QSharedPointer<TThinTextTicker>::create(
            axis, font, print_, a.LabelProvider, stackedAxes_.contains(i) ? std::max(a.LabelRows, kStackRows) : a.LabelRows);
        const bool vertical = a.Side == TAxisSide::Left || a.Side == TAxisSide::Right;
        for (const int series : {a.LabelSeries, a.MinorLabelSeries}) {
          if (series < 0 || series >= model_->SeriesCount()) continue;
          const TChartSeries& marks = model_->Series(series);
          for (std::size_t k = 0; k < marks.Count() && k < marks.Labels.size(); ++k)
            if (!marks.Labels[k].empty())
              ticker->AddMark(vertical ? double(marks.Y[k]) : marks.X[k], QString::fromStdString(marks.Labels[k]),
                              series == a.LabelSeries);
        }
        axis->setTicker(ticker);
        break;
      }
    }
    SpaceTicksOf(i);
    auto [lo, hi] = model_->EffectiveRange(i);
    if (print_ && axis->orientation() == Qt::Vertical && !a.Logarithmic) PadValueRange(i, lo, hi);
    axis->setRange(lo, hi);
  }
}

void TChartWidget::PadValueRange(int modelAxis, double& lo, double& hi) const {
  // Where the shown series' lines, bars and pointers reach on the axis.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (int k = 0; k < model_->SeriesCount(); ++k) {
    const TChartSeries& s = model_->Series(k);
    if (!s.Visible || s.YAxis != modelAxis || (s.Kind == TSeriesKind::Points && !s.Pointer)) continue;
    if (s.Kind == TSeriesKind::HorizontalLine) {
      low = std::min(low, s.LineY);
      high = std::max(high, s.LineY);
      continue;
    }
    const TChartExtents e = model_->Extents(k);
    if (e.Empty) continue;
    low = std::min(low, e.MinY);
    high = std::max(high, e.MaxY);
  }
  const double span = hi - lo;
  if (!(span > 0) || low > high) return;
  const double near = span / 200, margin = span / 20;
  if (high >= hi - near) hi += margin;
  if (low <= lo + near) lo -= margin;
}

void TChartWidget::SyncOverlay() {
  if (!model_) return;
  while (int(overlayItems_.size()) < model_->OverlayCount()) {
    auto* item = new QCPItemStraightLine(this);
    item->setLayer(overlayLayer_);
    item->setSelectable(false);
    item->setAntialiased(false);
    item->setClipToAxisRect(true);
    overlayItems_.push_back(item);
  }
  for (int i = 0; i < model_->OverlayCount(); ++i) {
    const TChartOverlayLine& line = model_->Overlay(i);
    QCPItemStraightLine* item = overlayItems_[i];
    QCPAxis* key = PlotAxis(line.Vertical ? (line.Axis >= 0 ? line.Axis : axBottom) : axBottom);
    QCPAxis* value = PlotAxis(line.Vertical ? axLeft : (line.Axis >= 0 ? line.Axis : axLeft));
    if (!key || !value) continue;
    item->point1->setAxes(key, value);
    item->point2->setAxes(key, value);
    if (line.Vertical) {
      item->point1->setCoords(line.Value, 0);
      item->point2->setCoords(line.Value, 1);
    } else {
      item->point1->setCoords(0, line.Value);
      item->point2->setCoords(1, line.Value);
    }
    item->setPen(QPen(ChartColorToQColor(line.Color), line.Width));
    item->setVisible(line.Visible);
  }
  overlayVersion_ = model_->OverlayVersion();
}

void TChartWidget::SyncNow() {
  // A new drawing: its labels are placed anew.
  placedLabels_.clear();
  if (!model_) return;
  if (structureVersion_ != model_->StructureVersion()) RebuildStructure();
  if (print_) SyncPrintLegend();
  SyncLegendAndTitle();
  if (dataVersion_ != model_->DataVersion()) {
    SyncAxes();
    setBackground(ChartColorToQColor(model_->BackColor));
    for (TSeriesPlottable* p : plottables_) {
      const TChartSeries& s = model_->Series(p->Index());
      p->setVisible(s.Visible);
      p->setName(QString::fromStdString(s.Title));
    }
    dataVersion_ = model_->DataVersion();
  }
  if (overlayVersion_ != model_->OverlayVersion()) SyncOverlay();
}

void TChartWidget::SyncPrintLegend() {
  // The shown series in their order; rebuilt only when that changes.
  std::vector<TSeriesPlottable*> shown;
  for (TSeriesPlottable* p : plottables_) {
    const TChartSeries& s = model_->Series(p->Index());
    if (s.Visible && s.ShowInLegend) shown.push_back(p);
  }
  bool same = legend->itemCount() == static_cast<int>(shown.size());
  for (int i = 0; same && i < legend->itemCount(); ++i) {
    auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
    same = item && item->plottable() == shown[static_cast<std::size_t>(i)];
  }
  if (same) return;
  legend->clearItems();
  for (TSeriesPlottable* p : shown) p->addToLegend();
}

void TChartWidget::SetPrintMode(bool on) {
  if (print_ == on) return;
  print_ = on;
  // A picture's legend stands free, without the box the screen draws (the
  // box's last lines would fall just outside the picture).
  if (on) screenLegendPen_ = legend->borderPen();
  legend->setBorderPen(on ? QPen(Qt::NoPen) : screenLegendPen_);
  // Axes, tickers and legend again from the model.
  structureVersion_ = dataVersion_ = overlayVersion_ = 0;
  replot(QCustomPlot::rpQueuedReplot);
}

void TChartWidget::ReplotOverlay() {
  if (!model_) return;
  if (structureVersion_ != model_->StructureVersion()) {
    replot(QCustomPlot::rpQueuedReplot);  // the overlay follows with the rest
    return;
  }
  SyncOverlay();
  overlayLayer_->replot();
}

QImage TChartWidget::RenderImage(const QSize& size) {
  // The legend's rows follow the chart's width.
  if (!isVisible() && this->size() != size) resize(size);
  SyncNow();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(model_ ? ChartColorToQColor(model_->BackColor) : QColor(Qt::white));
  QCPPainter painter(&image);
  toPainter(&painter, size.width(), size.height());
  painter.end();
  // Leave the layout as drawn when the widget is not on screen, so that
  // pixel positions asked afterwards (captures, tests) match the image.
  setViewport(isVisible() ? rect() : QRect(QPoint(0, 0), size));
  updateLayout();
  return image;
}

void TChartWidget::LegendClicked(QCPAbstractLegendItem* item) {
  auto* plItem = qobject_cast<QCPPlottableLegendItem*>(item);
  if (!plItem || !model_) return;
  auto* p = dynamic_cast<TSeriesPlottable*>(plItem->plottable());
  if (!p) return;
  const int index = p->Index();
  const bool visible = !model_->Series(index).Visible;
  model_->SetVisible(index, visible);
  if (model_->OnLegendCheck) model_->OnLegendCheck(index, visible);
}

bool TChartWidget::OverLegend(const QPointF& pos) const {
  return legend && legend->visible() && legend->outerRect().contains(pos.toPoint());
}

void TChartWidget::mousePressEvent(QMouseEvent* event) {
  QCustomPlot::mousePressEvent(event);
  if (panMode_) {
    if (!model_ || OverLegend(event->position())) return;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
      setFocus(Qt::MouseFocusReason);
      if (model_->OnClick) model_->OnClick(xAxis->pixelToCoord(pos.x()), yAxis->pixelToCoord(pos.y()));
    } else if (event->button() == Qt::RightButton) {
      panning_ = true;
      panLast_ = pos;
    }
    return;
  }
  pressed_ = event->button() == Qt::LeftButton && !OverLegend(event->position());
  dragging_ = false;
  pressPos_ = event->position().toPoint();
}

void TChartWidget::mouseMoveEvent(QMouseEvent* event) {
  QCustomPlot::mouseMoveEvent(event);
  if (panning_ && model_) {
    // The point under the mouse stays under it: the range moves by the
    // drag's length in axis units.
    const QPoint pos = event->position().toPoint();
    QCPAxis* bottom = axes_[axBottom];
    const double delta = bottom->pixelToCoord(panLast_.x()) - bottom->pixelToCoord(pos.x());
    panLast_ = pos;
    if (delta == 0) return;
    const auto [lo, hi] = model_->EffectiveRange(axBottom);
    model_->SetAxisRange(axBottom, lo + delta, hi + delta);
    if (OnPan) OnPan(lo + delta, hi + delta);
    return;
  }
  if (!pressed_) return;
  const QPoint pos = event->position().toPoint();
  if (!dragging_ && (pos - pressPos_).manhattanLength() < kDragThreshold) return;
  dragging_ = true;
  if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
  band_->setGeometry(QRect(pressPos_, pos).normalized());
  band_->show();
}

void TChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  QCustomPlot::mouseReleaseEvent(event);
  if (panMode_) {
    if (event->button() == Qt::RightButton && panning_) {
      panning_ = false;
      if (OnPanEnd) OnPanEnd();
    }
    return;
  }
  if (!pressed_ || !model_) return;
  pressed_ = false;
  const QPoint pos = event->position().toPoint();
  if (band_) band_->hide();
  if (dragging_) {
    dragging_ = false;
    if (pos.x() < pressPos_.x() || pos.y() < pressPos_.y()) {
      model_->UndoZoom();
      return;
    }
    std::vector<std::pair<int, std::pair<double, double>>> ranges;
    for (int i = 0; i < int(axes_.size()); ++i) {
      QCPAxis* axis = axes_[i];
      const bool horizontal = axis->orientation() == Qt::Horizontal;
      double a = axis->pixelToCoord(horizontal ? pressPos_.x() : pressPos_.y());
      double b = axis->pixelToCoord(horizontal ? pos.x() : pos.y());
      ranges.push_back({i, {std::min(a, b), std::max(a, b)}});
    }
    model_->Zoom(ranges);
    return;
  }
  if (model_->OnClick) model_->OnClick(xAxis->pixelToCoord(pos.x()), yAxis->pixelToCoord(pos.y()));
}

void TChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  if (!model_ || !model_->OnDoubleClick || OverLegend(event->position())) return;
  const QPointF pos = event->position();
  model_->OnDoubleClick(xAxis->pixelToCoord(pos.x()), yAxis->pixelToCoord(pos.y()));
}

void TChartWidget::wheelEvent(QWheelEvent* event) {
  QCustomPlot::wheelEvent(event);
  if (model_ && model_->OnWheel) model_->OnWheel(event->angleDelta().y());
}

QImage RenderChart(TChartModel& model, const QSize& size, bool print) {
  // Without following: the model's view listener (a widget on screen) stays.
  TChartWidget widget;
  widget.resize(size);
  widget.SetPrintMode(print);
  widget.SetModel(&model, false);
  return widget.RenderImage(size);
}

}  // namespace orb

// The meta-object code of this file's classes is compiled with it, so that a
// program links only the widgets it uses (and their libraries).
#include "moc_chart_widget.cpp"
