// The measurement tables of the protocol: the ALSN table (with or without the
// ALS-EN columns), the rail-magnetisation table and the SAUT table, each with
// its fixed multi-row head, column widths and row rules, filled from the
// loaded trip; and the deviation texts of the ALSN tables.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/resources_bd.h"
#include "platform/format.h"
#include "reports/options_tree.h"
#include "reports/report_data.h"

namespace orb {

// What the protocol reads of the viewer's settings.
struct TProtocolSettings {
  int TypeWagon = 1;  // [Modes] TypeWagon
  // SelectedSignals
  bool ALSEN = true;
  bool SAUT = true;
  bool Magnet = true;
  // [Viewer] limits of the fresh check
  bool IntTimeALSNSec = false;
  int MinInterval_1 = 120;
  int MaxInterval_1 = 180;
  analysis::TTractionValues MinLimits{1.4f, 1.2f, 1.4f, 2.0f};
  analysis::TTractionValues MaxLimits{25.f, 25.f, 25.f, 25.f};
  double MinCurr_0 = 6.0;
  double MinCurr_0_EN = 0.8;
  double MinLimitCurrentALS_EN = 0.28;
  double MaxLimitCurrentALS_EN = 4.0;
  // The ordinate (km) as text in the notation of [Viewer] TypeOrdin; empty:
  // decimal kilometres with three decimals.
  std::function<std::string(double)> OrdinateText;
  // Numbers of the tables: ',' as decimal separator.
  TFormatSettings Numbers = CommaFormatSettings();
};

// x rounded to a multiple of 10^n, halves away from zero (n = -1: one decimal).
double SimpleRound(double x, int n);

// "Откл. АЛСН: ток, интервал" and the like; the ALS-EN part after a CR.
std::string FailureText(analysis::TALSNErrors A, analysis::TALSENErrors E);

// The check of currents and mean first interval of one rail circuit against
// the limits (codes are not checked): the currents' members as the trip's
// fault search set them (the comparison the viewer shows), the mean interval
// against the settings' limits. E only when withALSEN. A traction other than
// 0, 1, 2 raises the traction error.
std::pair<analysis::TALSNErrors, analysis::TALSENErrors> FreshCheck(const analysis::TNumObj& N,
                                                                   const analysis::TData& D,
                                                                   const TProtocolSettings& S, bool withALSEN);

// The decoded telegram's text for the table. Its lines end in CR, LF or
// both (a loaded trip keeps CRs only); with more than one line the first two
// are dropped, the rest stand one a line, each ended by LF but the last,
// trailing blanks trimmed.
std::string SAUTDecodText(const std::string& Decod);

class TProtocolTables {
 public:
  // The trip and the options are referred to while the tables are written
  // (never a temporary: the overloads below refuse one); the settings are
  // kept as a copy.
  TProtocolTables(const analysis::TInfoDB& Trip, const TOptionsNodes& Options, const TProtocolSettings& Settings)
      : trip_(Trip), options_(Options), s_(Settings) {}
  TProtocolTables(analysis::TInfoDB&&, const TOptionsNodes&, const TProtocolSettings&) = delete;
  TProtocolTables(const analysis::TInfoDB&, TOptionsNodes&&, const TProtocolSettings&) = delete;

  // The ALSN table of the NumObj elements First..Last (with the ALS-EN
  // columns when ALS-EN is selected).
  TReportTable& AddALSNTable(TReportData& Report, const std::string& Name, const std::string& Caption, int First,
                             int Last);
  TReportTable& AddMagnetTable(TReportData& Report, const std::string& Name, const std::string& Caption, int First,
                               int Last);
  // Points: indexes into AllSAUT.
  TReportTable& AddSAUTTable(TReportData& Report, const std::string& Name, const std::string& Caption,
                             const std::vector<int>& Points);

  // The common row texts.
  std::string NameRC(const analysis::TNumObj& N) const;
  std::string Ordinate(double km) const;
  // The option's check box is set (a missing option is off).
  bool On(const char* Name) const;

 private:
  // The rail circuits First..Last that rows 1-3 list (the caller adds the
  // ALSN rule 4), each with its entry's data and whether it failed as
  // Failed says; circuits without an entry are passed over.
  void ForListed(int First, int Last, const std::function<bool(const analysis::TData&)>& Failed,
                 const std::function<void(const analysis::TNumObj&, const analysis::TData&, bool)>& Row) const;
  std::string Fixed(double v, int decimals) const;

  const analysis::TInfoDB& trip_;
  const TOptionsNodes& options_;
  const TProtocolSettings s_;
};

}  // namespace orb
