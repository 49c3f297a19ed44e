// The rail-circuit page and the rail-circuit pictures of the protocol: for
// the block section of a rail circuit, the ALSN and ALS-EN currents of every
// rail circuit over route distance with their ends, names and the block
// boundaries, and a second chart with the magnetisation of both rails over
// the same stretch.
#pragma once

#include "platform/chart_model.h"
#include "viewer/core/detail_charts.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

inline constexpr TChartColor clRCALSNFault = 0x0000C6, clRCALSENFault = 0x3C24DB, clRCGray = 0x808080;

// Where the page's series go for a choice of charts.
struct TRCGraphLayout {
  bool ShowALS = true, ShowMagnet = true;
  bool MagnetFills = false;      // the magnetic chart fills the page (no ALS chart)
  int MagnetHeight = 112;        // at the bottom under the ALS chart
  bool MarksOnMagnetTop = true;  // km, pickets and rails on the magnetic chart's top axis
  bool LayersOnALSChart = true;  // the ends, block and name series belong to the ALS chart
};
TRCGraphLayout UpdateRCGraph(bool ALS, bool Magnet);

// The picture's size: 800 pixels wide, the heights of the shown charts; the
// magnetic chart alone fills the height of both, as it fills the page.
struct TRCImageSize {
  int Width = 0, Height = 0;
  int ALSHeight = 0, MagnetHeight = 0;
};
TRCImageSize RCImageSize(bool ShowALS, bool ShowMagnet, int ALSChartHeight = 300, int MagnetChartHeight = 200);

class TRCImageCharts {
 public:
  TRCImageCharts(const analysis::TInfoDB& Trip, const TViewerSettings& Settings, ITripSignals*& Signals);

  TChartModel ChartALS, ChartMagnet;
  int ALSNCurr = -1, ALSENCurr = -1, Bounds = -1, Names = -1, BU = -1, ALSKm = -1, ALSPickets = -1;
  int MagnR = -1, MagnL = -1, MagnKm = -1, MagnPickets = -1;
  // The ends, names and block series of the magnetic chart (used when the
  // layout puts them there).
  int MagnBounds = -1, MagnNames = -1, MagnBU = -1;
  TMagnetReader Reader;
  // Kilometre labels on the magnetic chart (always in the magnetisation-only
  // mode).
  bool ShowRCMagnKM = false;

  // The page's layout: which chart holds the ends, names and block series,
  // and on which axis of the magnetic chart its marks and rails lie.
  void ApplyLayout(const TRCGraphLayout& Layout);
  bool LayersOnALSChart() const { return fLayersOnALS; }
  const TRCGraphLayout& Layout() const { return fLayout; }
  // Both charts for the block section of route entry NData.
  void Draw(const analysis::TNumberRecord& P);
  // The stretch drawn last (-1 when none).
  double MinDistance() const { return fMin; }
  double MaxDistance() const { return fMax; }

 private:
  const analysis::TInfoDB& fTrip;
  const TViewerSettings& fSettings;
  ITripSignals*& fSignals;
  double fMin = -1, fMax = -1;
  bool fLayersOnALS = true;
  TRCGraphLayout fLayout;
};

}  // namespace orb
