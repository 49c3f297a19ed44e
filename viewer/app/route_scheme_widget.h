// The route scheme under the signal pages: the rail circuits of the loaded
// trip along the visible distance range, the current position, and the
// mouse (click moves the position, wheel zooms, double click shows the
// block section). The state is TRouteScheme's.
#pragma once

#include <QWidget>

#include "viewer/core/navigation.h"

namespace orb {

class TRouteSchemeWidget : public QWidget {
  Q_OBJECT
 public:
  TRouteSchemeWidget(TRouteScheme& Scheme, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  double XToDistance(double x) const;
  double DistanceToX(double d) const;

  TRouteScheme& fScheme;
};

}  // namespace orb
