// The result grids beside the charts: the measured values of the position
// (geographic data, position and speed, the ALSN decode, the ALS-EN records,
// the TRC carriers near it) and the summaries of its rail circuit (ALSN,
// ALS-EN, TRC, magnetisation). Values outside their limits are written with
// the limit they broke ("  %3.2F > %3.2F", "  %3.2F < %3.2F"); the cell rules
// then frame, embolden or highlight them.
#pragma once

#include <string>

#include "analysis/resources_bd.h"
#include "platform/format.h"
#include "viewer/core/grid_model.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

// The route scheme's state for a position without a data point.
struct TSchemePosition {
  TDateTime Time = 0;
  std::string Ordinate;
};

// The names of a rail circuit's parents, outermost first (its full name
// without the result's own name): what the rail-circuit page shows.
std::string RCParentsName(const analysis::TNumObj& Entry);

class TResultGrids {
 public:
  TResultGrids(const analysis::TInfoDB& Trip, const TViewerSettings& Settings);

  // Screen numbers use ',' as the viewer always shows them.
  TFormatSettings Fs;

  TGridModel Geo{2, 5};         // labels, values
  TGridModel ViewData{4, 2};    // number, time, ordinate, speed
  TGridModel ALSNAmpl{6, 1};    // current, frequency, signal to noise
  TGridModel TimeAmp{9, 4};     // times, amplitudes; column 1 the code
  TGridModel ALSEN{7, 5};       // one row per ALS-EN record
  TGridModel TRC{4, 9};         // carriers 420 .. 5555 Hz
  TGridModel RCALSNCurr{4, 2}, RCALSNTime{6, 2}, RCALSEN{6, 2}, RCTRC{3, 2}, RCMagnet{4, 3};
  std::string NameRC;
  bool NoCodeALSN = false, NoCodeALSEN = false;

  static bool IsOutOfTolerance(const std::string& Text);
  // A position the value cells may show.
  bool ValidPosition(const analysis::TNumberRecord& P) const;

  void SetPointGridHeaders();
  void SetALSENGridHeaders();
  // Empties the position row, the time parameters' values and the ALS-EN rows.
  void ClearPointGrids();
  // Empties every record row of the ALS-EN table.
  void ClearALSENRows();
  void FillGeoGrid(const analysis::TNumberRecord& P);
  void FillPositionRow(const analysis::TNumberRecord& P, const TSchemePosition& Scheme);
  void FillALSNPointGrids(const analysis::TNumberRecord& P);
  void FillALSENPointGrid(const analysis::TNumberRecord& P);
  // NavDistance: the navigation line's distance.
  void FillTRCGrid(const analysis::TNumberRecord& P, double NavDistance);
  // RCFullName: the current rail circuit's names ("" without one).
  void FillRCNameAndHeaders(const std::string& RCFullName);
  void FillRCGrids(const analysis::TNumberRecord& P);
  // The flags of every cell from the grids' rules (after the fillers).
  void ApplyCellRules(const analysis::TNumberRecord& P);
  // The time parameters as tab-separated text for the clipboard.
  std::string TimeParamsClipboardText() const;

 private:
  std::string Value(double V) const { return Format(Fs, "  %3.2F  ", {V}); }
  std::string Above(double V, double Limit) const { return "  " + Compared(V, ">", Limit, 2); }
  std::string Below(double V, double Limit) const { return "  " + Compared(V, "<", Limit, 2); }
  // "value op limit" with Decimals, or more where value and limit would read
  // the same (1,39965 < 1,40 reads "1,3997 < 1,4000", not "1,40 < 1,40").
  std::string Compared(double V, const char* Op, double Limit, int Decimals) const;
  const analysis::TNumObj* NumObjOf(int Entry) const;

  const analysis::TInfoDB& fTrip;
  const TViewerSettings& fSettings;
};

}  // namespace orb
