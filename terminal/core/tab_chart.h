// A live tab's chart: the series of a tab model shown through a chart model
// (platform/chart_model.h), which the chart widget follows. Each chart series
// is bound to one series of the tab model; Sync brings the chart up to the
// model, appending only the new points of a series that merely grew (the
// graphs of a capture grow by a few points a frame) and taking a series whole
// when it was cleared, cut or replaced. A legend check box switches the bound
// series' Active flag.
//
//   TTabChart chart;
//   chart.Model.Axis(axLeft).Title = "Ток, А";
//   chart.Bind(model.Graph().ALSN, ChartSeries("Ток АЛСН", TSeriesKind::Line, kColorALSN));
//   ... per frame:
//   chart.Sync();
//   chart.SetRange(axLeft, model.Graph().Left());
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/chart_model.h"
#include "terminal/core/tab_common.h"

namespace orb {

class TTabChart {
 public:
  TTabChart();
  TTabChart(const TTabChart&) = delete;
  TTabChart& operator=(const TTabChart&) = delete;

  TChartModel Model;

  // Adds a chart series showing Source (which must outlive the chart); its
  // Title and Color are taken from Settings, or from Source when empty there.
  int Bind(TTabSeries& Source, TChartSeries Settings);
  // Brings every bound series up to its source, in one batch.
  void Sync();
  // Sets a fixed axis range; a range whose ends are not ordered is refused
  // (false) and the axis keeps its range.
  bool SetRange(int Axis, const TAxisRange& Range);

  // After a legend check box switched a bound series (Active already set).
  std::function<void(TTabSeries& Source, bool Active)> OnActiveChanged;

 private:
  struct TBinding {
    TTabSeries* Source = nullptr;
    int Series = -1;
    std::uint64_t Epoch = 0;
    std::size_t Count = 0;
    bool Active = true;
    bool Synced = false;
  };
  void Copy(TBinding& B);
  void Append(TBinding& B);

  std::vector<TBinding> fBindings;
};

// Settings of a chart series (the rest as TChartSeries has them).
TChartSeries ChartSeries(std::string Title, TSeriesKind Kind = TSeriesKind::Line, TChartColor Color = 0,
                         int YAxis = axLeft);

// The chart colour of a tab colour (the series' own colour stays its own).
inline TChartColor TabToChartColor(TTabColor Color) {
  return Color == kTabColorDefault ? clChartDefault : static_cast<TChartColor>(Color);
}

}  // namespace orb
