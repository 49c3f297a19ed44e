// The fault search of a loaded trip: refines the borders between
// neighbouring entries by the ALSN and ALS-EN currents, computes the
// current, timing and magnetisation statistics of every entry, flags every
// ALSN, ALS-EN and SAUT point that is out of its limits and collects the
// flags into the entries' failure sets.
//
// The search can run again after the limits changed: every run starts from
// the point ranges BindDataToPoints gave and from the loader's point flags
// (kept in TFaultBase), so a second run gives what the first one gave.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/resources.h"
#include "analysis/resources_bd.h"

namespace orb {
class TBranchLine;
}

namespace orb::analysis {

// The limits of the search, named by the viewer's settings keys (the viewer
// fills them from its settings).
struct TFaultLimits {
  TTractionValues MinLimitCurrentALSN{1.4f, 1.2f, 1.4f, 2.0f};
  TTractionValues MaxLimitCurrentALSN{25.f, 25.f, 25.f, 25.f};
  std::int32_t MinInterval_1 = 120;  // ms
  std::int32_t MaxInterval_1 = 180;
  std::int32_t MinIntDov_ALSN = 75;  // plausible first interval, ms
  std::int32_t MaxIntDov_ALSN = 240;
  bool IntTimeALSNSec = false;  // compare intervals rounded to tens of ms
  double MinCurr_0 = 6.0;
  double MinCurr_0_EN = 0.8;
  double MinLimitCurrentALS_EN = 0.28;
  double MaxLimitCurrentALS_EN = 4.0;
  double Deep_PAM_EN = 0.3;
  double DMP_Threshold = 4.0;  // the viewer's value for a missing key
  double MinCurrSaut = 0.4;
  double MaxCurrSaut = 0.6;
  // The viewer's wagon kind ([Modes] TypeWagon): 100 checks the magnetic
  // field only.
  std::int32_t TypeWagon = 1;
};

// What the loader gave before any search ran: the entries' point ranges.
struct TFaultBase {
  struct Range {
    std::int32_t Begin = -1, End = -1, BeginEN = -1, EndEN = -1;
  };
  std::vector<Range> Ranges;
  // Takes the ranges of the trip as they are now.
  static TFaultBase Of(const TInfoDB& Trip);
  // Puts them back and clears the flags the search sets.
  void Restore(TInfoDB& Trip) const;
};

class TDetectFail {
 public:
  // Branch: the session line (for the ALSN supply of the entries' blocks).
  TDetectFail(TInfoDB& Trip, const TFaultLimits& Limits, const TBranchLine* Branch, int Chn)
      : fTrip(Trip), fLimits(Limits), fBranch(Branch), fChannel(Chn) {}

  // The whole search. A traction outside 0..2 raises ETractionError and
  // ends it.
  void Execute();

  // The parts, in the order Execute runs them.
  void CurrentBorders();
  void ALSNFaults();
  void ALSENFaults();
  void TimeParams();
  void SAUTFaults();
  void MagnetStatistics();
  void MagnetFaults();

  int Channel() const { return fChannel; }

 private:
  TInfoDB& fTrip;
  const TFaultLimits& fLimits;
  const TBranchLine* fBranch;
  int fChannel;
};

// The stopping-point text and flag of a SAUT point (empty when not checked).
void CheckTPT(TSAUT& Point);

// The first interval I of a code against the limits: the flag it gets (or
// none), R(v) rounding to tens of ms (halves away from zero) when Round.
void ALSNIntervalFlags(std::int32_t I, const TFaultLimits& Limits, TALSNErrors& Flags);

}  // namespace orb::analysis
