// The SAUT page of the viewer: the list of the trip's SAUT track points by
// ordinate and, for the selected point, its passage, its one or two loops
// with nominal and measured values, its decoded telegram and its braking
// point, all as the texts the page shows. The Qt page copies them into its
// controls; the five signal series of the page's chart come from the point
// itself (S13 .. S31 over DF).
#pragma once

#include <string>
#include <vector>

#include "analysis/resources.h"
#include "platform/chart_model.h"
#include "platform/format.h"
#include "viewer/core/grid_model.h"

namespace orb {

// The formatted texts of one point. Index 1 is the outer loop ("Внешний"),
// index 2 the inner one ("Внутренний").
struct TSAUTinfo {
  std::string Time, Dist, Ordin, Speed;
  std::string Type1, Type2, F1, F2;
  std::string L1_nom, L1_meas, Dev1, L2_nom, L2_meas, Dev2;
  std::string I1, I2, Lbui, Lbur, Code, lDelta, Decod;
};

// The loop current limits the fault search also uses (A).
struct TSAUTCurrentLimits {
  double Min = 0.4;
  double Max = 0.6;
};

class TSautView {
 public:
  // Points: the trip's SAUT points (they must outlive the view). Clears the
  // page, writes the header rows and fills the list (selecting and showing
  // the first point when there is one).
  TSautView(const std::vector<analysis::TSAUT>& Points, TSAUTCurrentLimits Limits,
            TFormatSettings Fs = UserFormatSettings());

  // The items of the list: the ordinates of the points ("%.3f"), or a
  // four-line notice in a disabled list when there is none.
  void FillListBox();
  // Shows point Index of the list (the list's click); nothing outside it.
  void Select(int Index);
  // Shows a point; nothing when the trip has no SAUT point.
  void InsertInfo(const analysis::TSAUT& Point);
  void FillSAUTInfo(const analysis::TSAUT& Point);

  const TSAUTinfo& SAUTinfo() const { return fInfo; }
  const std::vector<std::string>& ListItems() const { return fList; }
  bool ListEnabled() const { return fListEnabled; }
  int ListIndex() const { return fListIndex; }
  // sgSAUTLPlace (3 × 2), sgSAUTParam (7 × 3), sgSAUTParamDecode (6 × 2).
  const TGridModel& PlaceGrid() const { return fPlace; }
  const TGridModel& ParamGrid() const { return fParam; }
  const TGridModel& DecodeGrid() const { return fDecode; }
  // The telegram description, one line per item.
  const std::vector<std::string>& DecodeLines() const { return fDecodeLines; }
  const std::string& DeltaCaption() const { return fDeltaCaption; }
  bool DeltaCaptionRed() const { return fDeltaRed; }
  const std::string& LBUCaption() const { return fLBUCaption; }
  bool LBUCaptionRed() const { return fLBURed; }
  const std::string& Caption() const { return fCaption; }
  // The SAUT chart: the signals of the point shown per carrier (13, 19,
  // 23, 27, 31 kHz) over their ordinates.
  TChartModel& Chart() { return fChart; }
  // The point shown, null before one is shown.
  const analysis::TSAUT* Shown() const { return fShown; }

 private:
  std::string F2(double v) const;
  std::string CurrentText(const std::string& Text, bool Above, bool Below) const;
  void FillChart(const analysis::TSAUT& Point);

  const std::vector<analysis::TSAUT>& fPoints;
  TSAUTCurrentLimits fLimits;
  TFormatSettings fFs;
  TSAUTinfo fInfo;
  std::vector<std::string> fList;
  bool fListEnabled = false;
  int fListIndex = -1;
  TGridModel fPlace{3, 2}, fParam{7, 3}, fDecode{6, 2};
  std::vector<std::string> fDecodeLines;
  std::string fDeltaCaption, fLBUCaption, fCaption;
  bool fDeltaRed = false, fLBURed = false;
  const analysis::TSAUT* fShown = nullptr;
  TChartModel fChart;
};

}  // namespace orb
