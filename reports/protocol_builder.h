// The measurement protocol of a loaded trip: for each selected district its
// caption and head tables, the ALS section (per block section or for the
// whole district), the magnetisation section, the SAUT section and the
// signature block, as the options of the current protocol form choose;
// written through the report writer into "<trip>/Протокол/<date> <branch>
// (<form>).doc" or ".pdf".
//
// The charts are the program's own rail-circuit and SAUT pictures, drawn
// off-screen by the viewer's charts; without them the protocol has no charts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/resources_bd.h"
#include "platform/datetime.h"
#include "reports/options_tree.h"
#include "reports/protocol_tables.h"
#include "reports/report_data.h"

namespace orb {

// The protocol's pictures. A picture not given, or an empty one, leaves its
// place out.
struct TProtocolPictures {
  // The block section of route entry Entry (an index of the trip's Data):
  // the ALS currents and/or the rails' magnetisation.
  std::function<TReportBitmap(int Entry, bool ShowALS, bool ShowMagnet)> RailCircuit;
  // The loop currents of SAUT point Point of the trip.
  std::function<TReportBitmap(int Point)> SAUT;
};

// What the protocol names of the trip besides its results.
struct TProtocolContext {
  std::string BranchName;      // the session's branch
  TDateTime StartTime = 0;     // the session's start
  std::string TrainNumber;     // decimal
  std::string LocomotiveType;
  std::string PresetName;      // the protocol form's name
};

// The route entry a block section's picture is drawn for: its first rail
// circuit with results (-1 when none has).
int SectionPictureEntry(const analysis::TInfoDB& Trip, int Bu);

// The protocol's file: "<trip>/Протокол/yyyy.mm.dd hh-nn-ss <branch> (<form>)" + ".pdf" or ".doc", the
// first free variant with (2), (3) … when it exists; an unsaved form is named
// "Пользовательская" (ProtocolFormFileName).
std::string ProtocolFileName(const analysis::TInfoDB& Trip, const TProtocolContext& Context, bool Pdf);

class TProtocolBuilder {
 public:
  // The trip and the options are referred to while the protocol is built
  // (never a temporary: the overloads below refuse one); the settings and the
  // context are kept as copies.
  TProtocolBuilder(const analysis::TInfoDB& Trip, const TOptionsNodes& Options, const TProtocolSettings& Settings,
                   const TProtocolContext& Context);
  TProtocolBuilder(analysis::TInfoDB&&, const TOptionsNodes&, const TProtocolSettings&,
                   const TProtocolContext&) = delete;
  TProtocolBuilder(const analysis::TInfoDB&, TOptionsNodes&&, const TProtocolSettings&,
                   const TProtocolContext&) = delete;

  TProtocolPictures Pictures;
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
  void AddPicture(TReportData& R, const std::string& Name, const std::string& Caption, TReportBitmap Picture);
  std::string Caption(const std::string& Kind) const;
  bool On(const char* Name) const { return tables_.On(Name); }
  std::string Value(const char* Name) const;
  // Block sections with a rail circuit in the district.
  std::vector<int> SectionsOf(const analysis::TDistrict& D) const;

  const analysis::TInfoDB& trip_;
  const TOptionsNodes& options_;
  const TProtocolSettings s_;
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
