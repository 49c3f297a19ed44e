// The navigation's cursor over a chart (viewer/core/chart_cursor.h): the
// filter follows the mouse over the chart it is made for and lives with it.
#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>

#include "viewer/core/chart_cursor.h"
#include "widgets/chart_widget.h"

namespace orb {

// Keeps a chart's cursor by the navigation's rules as the mouse moves and
// its buttons go down and up.
class TChartCursorFilter : public QObject {
 public:
  explicit TChartCursorFilter(TChartWidget* Chart) : QObject(Chart), fChart(Chart) {
    Chart->setMouseTracking(true);
    Chart->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        const bool inPlot = fChart->axisRect() && fChart->axisRect()->rect().contains(m->position().toPoint());
        const TChartCursor c = ChartCursorShape(inPlot, m->buttons() & Qt::LeftButton, m->buttons() & Qt::RightButton);
        static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor, Qt::CrossCursor, Qt::SplitHCursor,
                                                  Qt::SizeHorCursor};
        fChart->setCursor(kShapes[static_cast<int>(c)]);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  TChartWidget* fChart;
};

}  // namespace orb
