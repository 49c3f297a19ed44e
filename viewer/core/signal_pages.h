// The signal pages of the main window for the navigation position: which
// drawing runs for which page, the state of each page's controls, and the
// grids filled beside the charts. The window's Qt pages show these models.
#pragma once

#include <memory>
#include <string>

#include "viewer/core/detail_charts.h"
#include "viewer/core/main_layout.h"
#include "viewer/core/oscillogram_page.h"
#include "viewer/core/rc_image.h"
#include "viewer/core/result_grids.h"
#include "viewer/core/spectrum_page.h"

namespace orb {

class TSignalPages {
 public:
  TSignalPages(const analysis::TInfoDB& Trip, TViewerSettings& Settings);

  // The trip's raw signals (null: the oscillograms and re-read charts stay
  // empty) and the loader's number of route entries.
  void SetSignals(ITripSignals* Signals, int DataCount);
  ITripSignals* Signals() const { return fSignals; }
  const std::vector<analysis::TSAUT>& SAUTPoints() const { return fTrip.AllSAUT; }

  TOscillogramCharts Osc;
  TTRCDetail TRC;
  TSAUTDetail SAUT;
  TMagnetDetail Magnet;
  TSOISDetail SOIS;
  TRCImageCharts RC;
  TResultGrids Grids;
  TSpectrumSliders Sliders;

  // The SAUT point the SAUT page shows (-1: none).
  int SAUTIndex = -1;

  // The position the pages show; Distance: the navigation line's.
  struct TPosition {
    analysis::TNumberRecord Record{-1, -1};
    double Distance = 0;
    TSchemePosition Scheme;
    std::string RCFullName;
  };

  void DrawOscillogramsAndGrids(int Page, const TPosition& P);
  void DrawOscillograms(int Page, const TPosition& P);
  void DrawGrids(int Page, const TPosition& P);
  // The SAUT point nearest the distance; -1 when the trip has none.
  int SelectSAUTByNavigation(double Distance);
  // The spectrum sliders' modes go to the charts (redrawn for P).
  void ApplySpectrumModes(const analysis::TNumberRecord& P);

 private:
  const analysis::TInfoDB& fTrip;
  TViewerSettings& fSettings;
  ITripSignals* fSignals = nullptr;
};

}  // namespace orb
