// The measurement protocol of a loaded trip: for each selected district its
// caption and head tables, the ALS section (per block section or for the
// whole district), the magnetisation section, the SAUT section and the
// signature block, as the options of the current protocol form choose;
// written through the report writer into "<trip>/Протокол/<date> <branch>
// (<form>).doc" or ".pdf".
//
// Charts are built here as chart models (platform/chart_model.h) and turned
// into pictures by the program's chart renderer, which draws them off-screen
// through the chart facade; without a renderer the protocol has no charts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/resources_bd.h"
#include "platform/chart_model.h"
#include "platform/datetime.h"
#include "reports/options_tree.h"
#include "reports/protocol_tables.h"
#include "reports/report_data.h"

namespace orb {

// Draws a chart model into a picture of the given size.
using TChartRenderer = std::function<TReportBitmap(TChartModel& Model, int Width, int Height)>;

// Size of the chart pictures, pixels.
inline constexpr int kProtocolChartWidth = 1600;
inline constexpr int kProtocolChartHeight = 600;

// What the protocol names of the trip besides its results.
struct TProtocolContext {
  std::string BranchName;      // the session's branch
  TDateTime StartTime = 0;     // the session's start
  std::string TrainNumber;     // decimal
  std::string LocomotiveType;
  std::string PresetName;      // the protocol form's name
};

// The chart of block section Bu: ALSN and ALS-EN currents along the route
// and, with ShowMagnet, the rails' magnetisation on a right axis.
void BuildRCChart(const analysis::TInfoDB& Trip, int Bu, bool ShowALS, bool ShowMagnet, TChartModel& Model);
// The chart of SAUT point Point: its loop signals per carrier along the route.
void BuildSAUTChart(const analysis::TInfoDB& Trip, int Point, TChartModel& Model);

// The protocol's file: "<trip>/Протокол/yyyy.mm.dd hh-nn-ss <branch> (<form>)" + ".pdf" or ".doc", the
// first free variant with (2), (3) … when it exists.
std::string ProtocolFileName(const analysis::TInfoDB& Trip, const TProtocolContext& Context, bool Pdf);

class TProtocolBuilder {
 public:
  TProtocolBuilder(const analysis::TInfoDB& Trip, const TOptionsNodes& Options, const TProtocolSettings& Settings,
                   const TProtocolContext& Context);

  TChartRenderer Charts;
  TProgressOperationProc OnStep;

  // The parts of the protocol.
  std::unique_ptr<TReportData> BuildReport();
  // Builds the report and writes it (landscape); the stored file's name.
  std::string BuildProtocol(const TReportOutput& Output);
  // Whether the form asks for PDF (pfDesignDocType's second item).
  bool PdfWanted() const;

 private:
  void WriteDistrictPart(TReportData& R, int District, bool Last);
  void WriteDistrictHeader(TReportData& R, const analysis::TDistrict& D, const analysis::TNumObj& RC);
  void WriteSignature(TReportData& R);
  void AddChart(TReportData& R, const std::string& Name, const std::string& Caption,
                const std::function<void(TChartModel&)>& Build);
  std::string Caption(const std::string& Kind) const;
  bool On(const char* Name) const { return tables_.On(Name); }
  std::string Value(const char* Name) const;
  // Block sections lying in the district.
  std::vector<int> SectionsOf(const analysis::TDistrict& D) const;

  const analysis::TInfoDB& trip_;
  const TOptionsNodes& options_;
  const TProtocolSettings& s_;
  TProtocolContext context_;
  TProtocolTables tables_;
  // The district and block section being written.
  std::string d_;
  std::string b_;
  int district_ = 0;
  int section_ = -1;
  bool blockPartWritten_ = false;
};

}  // namespace orb
