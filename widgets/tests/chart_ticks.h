// The ticks a chart's axis shows: their labels, in the axis' range only.
#pragma once

#include <QStringList>
#include <QVector>

#include "widgets/chart_widget.h"

namespace orb::testing {

inline QStringList TicksInRange(const TChartWidget& chart, int axis) {
  QCPAxis* a = chart.PlotAxis(axis);
  QVector<double> at;
  QVector<QString> labels;
  a->ticker()->generate(a->range(), chart.locale(), 'g', 6, at, nullptr, &labels);
  QStringList in;
  for (int i = 0; i < at.size(); ++i)
    if (a->range().contains(at[i])) in << labels[i];
  return in;
}

}  // namespace orb::testing
