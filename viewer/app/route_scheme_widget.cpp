/*
 * Paints the route scheme and turns mouse input into changes of TRouteScheme, which holds the
 * visible range and the position. Two linear maps connect pixels and distances: painting uses
 * DistanceToX, a click uses XToDistance. The mouse and wheel handlers change the scheme first and
 * then call update(), so the repaint reads the new state.
 */
#include "viewer/app/route_scheme_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace orb {

TRouteSchemeWidget::TRouteSchemeWidget(TRouteScheme& Scheme, QWidget* parent) : QWidget(parent), fScheme(Scheme) {
  setMinimumHeight(60);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

double TRouteSchemeWidget::XToDistance(double x) const {
  const double b = fScheme.BeginScreenDistance(), e = fScheme.EndScreenDistance();
  // A range of 1000 to 3000 on 800 pixels puts x = 200 at 1000 + 2000 * 200 / 800 = 1500. The max
  // avoids a division by zero at no width.
  return b + (e - b) * x / std::max(1, width());
}

double TRouteSchemeWidget::DistanceToX(double d) const {
  const double b = fScheme.BeginScreenDistance(), e = fScheme.EndScreenDistance();
  // An empty or reversed range maps everything to 0 instead of dividing by zero.
  return e > b ? (d - b) / (e - b) * width() : 0;
}

void TRouteSchemeWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int axisY = height() / 2;
  p.setPen(QPen(QColor(0, 0, 128), 3));
  p.drawLine(0, axisY, width(), axisY);
  if (!fScheme.Trip()) return;
  QFont f = font();
  f.setPointSize(7);
  p.setFont(f);
  for (int i = 0; i < fScheme.BlockResultsCount(); ++i) {
    double b, e;
    fScheme.BlockResultRange(i, b, e);
    const double x1 = DistanceToX(b), x2 = DistanceToX(e);
    // Only blocks wholly outside are skipped; one that is partly visible is drawn past the edge
    // and clipped by the painter.
    if (x2 < 0 || x1 > width()) continue;
    const bool current = i == fScheme.CurrentRCIndex();
    p.fillRect(QRectF(x1, axisY - 6, x2 - x1, 12), current ? QColor(255, 213, 213) : QColor(230, 236, 245));
    p.setPen(Qt::black);
    p.drawLine(QPointF(x2, axisY - 10), QPointF(x2, axisY + 10));
    const auto& o = fScheme.Trip()->NumObj[i];
    const QString name = QString::fromStdString(o.NameRC.empty() ? o.NameObj : o.NameRC);
    if (x2 - x1 > p.fontMetrics().horizontalAdvance(name) + 4)
      p.drawText(QRectF(x1, axisY + 8, x2 - x1, 16), Qt::AlignCenter, name);
  }
  const double x = DistanceToX(fScheme.Distance());
  p.setPen(QPen(Qt::red, 2));
  p.drawLine(QPointF(x, 4), QPointF(x, height() - 4));
}

void TRouteSchemeWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fScheme.SetWidth(width());
}

void TRouteSchemeWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !fScheme.Trip()) return;
  // The flag is off only while SetDistance runs, and is then set to true whatever it was before.
  fScheme.SetScrollByDistance(false);
  fScheme.SetDistance(XToDistance(event->position().x()));
  fScheme.SetScrollByDistance(true);
  update();
}

void TRouteSchemeWidget::mouseDoubleClickEvent(QMouseEvent*) {
  fScheme.Scale(sclBlock, true);
  update();
}

void TRouteSchemeWidget::wheelEvent(QWheelEvent* event) {
  fScheme.ScroolScale(event->angleDelta().y());
  update();
}

}  // namespace orb
