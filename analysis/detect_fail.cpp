/*
 * Looks for faults in a loaded trip and records them as flags on its points and track circuits.
 * Execute first settles which entries belong to a circuit, then flags ALSN, ALS-EN and SAUT faults
 * and gathers timing and magnet statistics. The steps share state through the trip: the borders
 * mark entries Wrong, ALSNFaults marks more, and ALSENFaults and TimeParams pass over marked ones,
 * so their order matters. Ranges are rewritten in place and circuit flags gathered by OR; a second
 * run therefore needs a TFaultBase, taken before the first, to put the trip back.
 */
#include "analysis/detect_fail.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"

namespace orb::analysis {

namespace {

// Signed, so an empty list gives -1 and loops up to it do not run.
int High(const auto& v) { return static_cast<int>(v.size()) - 1; }

// A break's filler point is no measurement: no circuit begins or ends at it.
bool IsFiller(const TDataPoint& p) { return p.Filler; }
bool IsFiller(const TALSEN&) { return false; }

std::int64_t RoundTens(std::int64_t v) {
  // Halves away from zero; wide enough for any interval a settings file holds.
  const std::int64_t a = v < 0 ? -v : v;
  // 124 gives 120, 125 gives 130 and, with the sign put back, -125 gives -130.
  const std::int64_t r = (a + 5) / 10 * 10;
  return v < 0 ? -r : r;
}

double Round2(double v) { return static_cast<double>(RoundHalfEven(v * 100.0)) / 100.0; }

// How a point of an entry's start walk counts.
enum class TStartStep { Lowest, Skip, StartHere };

// The start of an entry from J: a walk of up to 0.025 km and more than two
// points finds the point of the lowest current (Cur) unless Step skips a
// point or settles the start at it. The points before the start are marked
// wrong; the start's current is returned.
template <class Points, class Current, class Step>
float MarkEntryStart(Points& pts, int j, int end, const Current& Cur, Step step) {
  double st = Cur(j);
  int start = j;
  double sum = 0;
  for (int k = j; k <= end && k <= High(pts); ++k) {
    sum += std::fabs(static_cast<double>(pts[static_cast<std::size_t>(k)].KPIDist) -
                     static_cast<double>(pts[static_cast<std::size_t>(std::max(k - 1, j))].KPIDist));
    // Distance can end the walk from the fourth entry on, so sparse points still leave three to
    // compare if the range has them. For currents 5, 3, 4 with no entry skipped, the start is the
    // second entry, the first is marked wrong and 3 is returned.
    if (sum > 0.025 && k - j > 2) break;
    const TStartStep how = step(k);
    if (how == TStartStep::StartHere) {
      st = Cur(k);
      start = k;
      break;
    }
    if (how == TStartStep::Lowest && Cur(k) < st) {
      st = Cur(k);
      start = k;
    }
  }
  for (int k = j; k < start; ++k) pts[static_cast<std::size_t>(k)].Wrong = true;
  return static_cast<float>(st);
}

// The end of a circuit's entries: of the entries within two of E (after the
// entry Begin, up to Last) the one with the highest current, where one after E
// counts only with a current above Floor. Fn gets the end's current.
template <class Points, class TCurrent>
int EntryEnd(const Points& pts, int E, int Last, int Begin, double Floor, const TCurrent& Cur, float& Fn) {
  int end = E;
  double fn = Cur(E);
  for (int p = E - 2; p <= E + 2; ++p) {
    if (p < 0 || p > Last || p <= Begin || p == E || IsFiller(pts[static_cast<std::size_t>(p)])) continue;
    // With a Floor of 10 and a current of 8 at E, 12 at E + 1 moves the end forward, while 9.5
    // there is ignored. A 9 at E - 1 can move it back, and entry E then falls to the next circuit.
    if ((p < E || Cur(p) > Floor) && Cur(p) > fn) {
      fn = Cur(p);
      end = p;
    }
  }
  Fn = static_cast<float>(fn);
  return end;
}

// One signal's walk over the track circuits: a circuit's entries begin after
// the previous circuit's end.
struct TEntryWalk {
  int Last = 0;
  bool First = true;
  // Stays set once the entries have run out, so later circuits are not tried again.
  bool Done = false;
};

// The next circuit's entries Begin..End with their start and end currents;
// false (and the walk done) when the entries ran out before this circuit.
template <class Points, class Current, class Step>
bool NextCircuitEntries(TEntryWalk& w, Points& pts, double Floor, const Current& Cur, Step step, std::int32_t& Begin,
                        std::int32_t& End, float& St, float& Fn) {
  // A circuit after a break begins after the break's filler points.
  auto afterFillers = [&](int j) {
    // The begin moves past the last filler up to the circuit's old End, not just past leading
    // ones: for 10 to 20 with fillers at 13 and 14 it becomes 15. Entry j itself is looked at even
    // when it lies beyond End.
    for (int k = j; k <= High(pts) && (k <= End || k == j); ++k) {
      if (IsFiller(pts[static_cast<std::size_t>(k)])) j = k + 1;
    }
    return j;
  };
  if (w.First) {
    w.First = false;
    Begin = afterFillers(0);
    if (Begin > High(pts)) {
      w.Done = true;
      return false;
    }
    // The first circuit has no neighbour before it, so its start current is taken as it is,
    // without the start walk and its wrong marks.
    St = static_cast<float>(Cur(Begin));
  } else {
    const int j = afterFillers(w.Last + 1);
    Begin = j;
    if (j > High(pts)) {
      w.Done = true;
      return false;
    }
    St = MarkEntryStart(pts, j, End, Cur, step);
  }
  // End may lie before the moved Begin, so the search starts from the larger of the two. The next
  // circuit begins after Last, which keeps two circuits from sharing an entry.
  w.Last = EntryEnd(pts, std::max(End, Begin), High(pts), Begin, Floor, Cur, Fn);
  End = w.Last;
  return true;
}

// The current range of a circuit's entries First..Last (Cur gives an entry's
// current): Min starts at the first entry and Max at the last; an entry not
// below Min raises Max, a lower one becomes Min. Avg is the mean current.
template <class Current>
void CurrentRange(int First, int Last, const Current& Cur, float& Min, float& Max, float& Avg) {
  Min = Cur(First);
  Max = Cur(Last);
  double sum = 0;
  for (int k = First; k <= Last; ++k) {
    const float v = Cur(k);
    if (v >= Min) {
      Max = std::max(Max, v);
    } else {
      Min = v;
    }
    sum += v;
  }
  // Last must not lie before First, or the divisor is no count of entries.
  Avg = static_cast<float>(sum / (Last - First + 1));
}

}  // namespace

// Has to be taken before Execute, since CurrentBorders rewrites these four indexes. The ranges
// follow the order of Trip.Data, which Restore relies on.
TFaultBase TFaultBase::Of(const TInfoDB& Trip) {
  TFaultBase b;
  for (const TData& d : Trip.Data) b.Ranges.push_back({d.DataPointBegin, d.DataPointEnd, d.DataPointBeginEN, d.DataPointEndEN});
  return b;
}

// Undoes what a run leaves behind and the next one would build on: moved ranges, Wrong marks that
// ALSNFaults sets but does not clear, and circuit flags gathered by OR. CurrParam, MagnetParams
// and the SAUT errors are not touched, as the steps that fill them reset them.
void TFaultBase::Restore(TInfoDB& Trip) const {
  for (std::size_t i = 0; i < Trip.Data.size() && i < Ranges.size(); ++i) {
    TData& d = Trip.Data[i];
    d.DataPointBegin = Ranges[i].Begin;
    d.DataPointEnd = Ranges[i].End;
    d.DataPointBeginEN = Ranges[i].BeginEN;
    d.DataPointEndEN = Ranges[i].EndEN;
    d.ALSNFail.Clear();
    d.ALSENFail.Clear();
    d.SautFail.Clear();
    d.MagnetFail.Clear();
    d.TimeParam = {};
  }
  for (TDataPoint& p : Trip.DataPoint) {
    p.Wrong = false;
    p.ALSNErr.Clear();
  }
  for (TALSEN& p : Trip.ALSEN) {
    p.Wrong = false;
    p.ALSENErr.Clear();
  }
}

void TDetectFail::Execute() {
  if (fTrip.Count <= 0) return;
  // Type 100 gets the magnet steps alone. MagnetStatistics has to come before MagnetFaults, which
  // reads the maxima it stores.
  if (fLimits.TypeWagon != 100) {
    CurrentBorders();
    ALSNFaults();
    ALSENFaults();
    TimeParams();
    SAUTFaults();
  }
  MagnetStatistics();
  MagnetFaults();
}

// Walks the ALSN and ALS-EN lists with a separate position for each and rewrites the circuits'
// ranges with their start and end currents. A circuit without data keeps its range and does not
// move the walk on, so the next one with data still begins after the last end found.
void TDetectFail::CurrentBorders() {
  auto& dp = fTrip.DataPoint;
  auto& en = fTrip.ALSEN;
  if (fTrip.Count <= 0 || dp.empty()) return;
  auto cur = [&](int k) { return dp[static_cast<std::size_t>(k)].ALSN.Curr; };
  auto curEN = [&](int k) { return static_cast<double>(en[static_cast<std::size_t>(k)].Curr); };
  TEntryWalk alsn, alsen;
  for (int i = 0; i < fTrip.Count; ++i) {
    TData& d = fTrip.Data[static_cast<std::size_t>(i)];
    d.CurrParam = {};
    if (!alsn.Done && TrackCircuitHasData(fTrip, i) && alsn.Last <= High(dp) &&
        !NextCircuitEntries(
            alsn, dp, 10.0, cur, [](int) { return TStartStep::Lowest; }, d.DataPointBegin, d.DataPointEnd,
            d.CurrParam.CurrSt, d.CurrParam.CurrFn))
      continue;
    if (!alsen.Done && RCHasALSENData(fTrip, i) && alsen.Last <= High(en)) {
      // An undecoded code is wrong; the first decoded one after it starts the entry.
      bool unknownMet = false;
      auto step = [&](int k) {
        TALSEN& p = en[static_cast<std::size_t>(k)];
        p.Wrong = !p.DeCode.Decod;
        if (!p.DeCode.Decod) {
          unknownMet = true;
          return TStartStep::Skip;
        }
        // For entries decoded, undecoded, decoded the start is the third: both earlier ones end up
        // wrong, and a lower current further on no longer counts.
        return unknownMet ? TStartStep::StartHere : TStartStep::Lowest;
      };
      NextCircuitEntries(alsen, en, 2.0, curEN, step, d.DataPointBeginEN, d.DataPointEndEN, d.CurrParam.CurrENSt,
                         d.CurrParam.CurrENFn);
    }
  }
}

// The raw interval picks the branch; the comparison inside it may use tens. With rounding on and
// MaxInterval_1 at 180, 184 passes and 185 is flagged. An interval just outside the outer limits
// can go without a flag: with MinIntDov_ALSN at 100, 96 rounds to 100 and passes, while 94 gives
// alsnerrFalseIntervalBelow.
void ALSNIntervalFlags(std::int32_t I, const TFaultLimits& L, TALSNErrors& Flags) {
  auto R = [&](std::int64_t v) { return L.IntTimeALSNSec ? RoundTens(v) : v; };
  if (L.MinIntDov_ALSN <= I && I <= L.MaxIntDov_ALSN) {
    if (R(I) < R(L.MinInterval_1)) {
      Flags.Include(alsnerrIntervalBelow);
    } else if (R(I) > R(L.MaxInterval_1)) {
      Flags.Include(alsnerrIntervalAbove);
    }
  } else if (R(I) < R(L.MinIntDov_ALSN)) {
    Flags.Include(alsnerrFalseIntervalBelow);
  } else if (R(I) > R(L.MaxIntDov_ALSN)) {
    Flags.Include(alsnerrFalseIntervalAbove);
  }
}

// Makes two passes per circuit: the first sets flags on the points, the second takes away those
// that do not count and gathers the rest in ALSNFail. It relies on the ranges, Wrong marks and
// CurrSt left by CurrentBorders.
void TDetectFail::ALSNFaults() {
  auto& dp = fTrip.DataPoint;
  for (int i = 0; i < fTrip.Count; ++i) {
    if (!TrackCircuitHasData(fTrip, i)) continue;
    TData& d = fTrip.Data[static_cast<std::size_t>(i)];
    TCurrParamALS& cp = d.CurrParam;
    CurrentRange(
        d.DataPointBegin, d.DataPointEnd,
        [&](int k) { return static_cast<float>(dp[static_cast<std::size_t>(k)].ALSN.Curr); }, cp.CurrMin, cp.CurrMax,
        cp.CurrAVG);

    const int n = NumObjOfEntry(fTrip, i);
    const TNumObj* obj = n >= 0 ? &fTrip.NumObj[static_cast<std::size_t>(n)] : nullptr;
    const bool noSupply = RCWithoutALSNSupply(fTrip, fBranch, i);
    for (int k = d.DataPointBegin; k <= d.DataPointEnd; ++k) {
      TDataPoint& p = dp[static_cast<std::size_t>(k)];
      p.ALSNErr.Clear();
      if (p.ALSN.Code == C_NON) p.ALSNErr.Include(alsnerrCode);
      // Without an object there is no traction or Falsn to pick the limits by, so the current goes
      // untested.
      if (obj) {
        const float lo = GetTractionValue(fLimits.MinLimitCurrentALSN, obj->Traction, obj->Falsn);
        const float hi = GetTractionValue(fLimits.MaxLimitCurrentALSN, obj->Traction, obj->Falsn);
        if (p.ALSN.Curr < lo) {
          p.ALSNErr.Include(alsnerrCurrentBelow);
        } else if (p.ALSN.Curr > hi) {
          p.ALSNErr.Include(alsnerrCurrentAbove);
        }
      }
      if (p.ALSN.Code == C_GREEN || p.ALSN.Code == C_YELLOW) ALSNIntervalFlags(p.ALSN.Int[0], fLimits, p.ALSNErr);
    }
    for (int k = d.DataPointBegin; k <= d.DataPointEnd; ++k) {
      TDataPoint& p = dp[static_cast<std::size_t>(k)];
      if (DataPointAtRCEdge(fTrip, i, k) || noSupply) p.ALSNErr.Exclude(alsnerrCode);
      if (p.Wrong) {
        p.ALSNErr.Exclude(alsnerrIntervalAbove);
        p.ALSNErr.Exclude(alsnerrIntervalBelow);
      }
      // A false interval is turned from a flag into a Wrong mark. This has to come before the next
      // check, so that the point loses its current flags as well; alsnerrCode stays.
      if (p.ALSNErr.Contains(alsnerrFalseIntervalAbove) || p.ALSNErr.Contains(alsnerrFalseIntervalBelow)) {
        p.ALSNErr.Exclude(alsnerrFalseIntervalAbove);
        p.ALSNErr.Exclude(alsnerrFalseIntervalBelow);
        p.Wrong = true;
      }
      if (p.Wrong) {
        p.ALSNErr.Exclude(alsnerrCurrentInAbove);
        p.ALSNErr.Exclude(alsnerrCurrentAbove);
        p.ALSNErr.Exclude(alsnerrCurrentBelow);
      }
      d.ALSNFail = TALSNErrors::FromBits(d.ALSNFail.Bits() | p.ALSNErr.Bits());
    }
    // The start current is judged for the circuit as a whole, so this flag goes to the circuit and
    // not to a point.
    if (cp.CurrSt > fLimits.MinCurr_0) d.ALSNFail.Include(alsnerrCurrentInAbove);
  }
}

// Has to follow ALSNFaults, because the current ratio leaves out ALSN points that were marked
// Wrong there.
void TDetectFail::ALSENFaults() {
  auto& en = fTrip.ALSEN;
  auto& dp = fTrip.DataPoint;
  for (int i = 0; i < fTrip.Count; ++i) {
    if (!RCHasALSENData(fTrip, i)) continue;
    TData& d = fTrip.Data[static_cast<std::size_t>(i)];
    TCurrParamALS& cp = d.CurrParam;
    cp.MaxScale = 0;
    cp.MaxPAM = 0;
    CurrentRange(
        d.DataPointBeginEN, d.DataPointEndEN, [&](int k) { return en[static_cast<std::size_t>(k)].Curr; },
        cp.CurrENMin, cp.CurrENMax, cp.CurrENAVG);

    bool havePrev = false;
    double prev = 0;
    for (int k = d.DataPointBeginEN; k <= d.DataPointEndEN; ++k) {
      TALSEN& p = en[static_cast<std::size_t>(k)];
      p.ALSENErr.Clear();
      // A wrong entry gets no flags and does not become prev, so the PAM test below compares with
      // the last entry that was not wrong.
      if (p.Wrong) continue;
      if (p.DeCode.Code != "$00") {
        if (p.Curr < fLimits.MinLimitCurrentALS_EN) {
          p.ALSENErr.Include(alsenerrCurrentBelow);
        } else if (p.Curr > fLimits.MaxLimitCurrentALS_EN) {
          p.ALSENErr.Include(alsenerrCurrentAbove);
        }
      }
      if (p.ALSNIND >= 0 && p.ALSNIND <= High(dp)) {
        const TDataPoint& a = dp[static_cast<std::size_t>(p.ALSNIND)];
        // Both currents are compared as they are shown (to 0.01 A); an
        // ALS-EN current that shows as 0.00 gives no ratio.
        const double num = Round2(a.ALSN.Curr);
        const double den = Round2(p.Curr);
        // The ALSENEND test takes the ratio at a single entry per ALSN point, however many ALS-EN
        // entries refer to it. For example, 5.00 A over 0.50 A gives 10.
        if (!a.Wrong && a.ALSN.Curr > 0 && p.Curr > 0 && a.ALSENEND == k && den > 0) {
          const double r = num / den;
          if (r >= kALSNToALSENRatioLimit) p.ALSENErr.Include(alsenerrRatio);
          cp.MaxScale = std::max(cp.MaxScale, static_cast<float>(r));
        }
      }
      // Undecoded entries met in a start walk are Wrong and were skipped above; this catches the
      // others.
      if (!p.DeCode.Decod) p.ALSENErr.Include(alsenerrCode);
      if (havePrev && k < High(en)) {
        const double next = en[static_cast<std::size_t>(k + 1)].Curr;
        const double m = (prev + next) / 2;
        if (m != 0) {
          const double dd = std::fabs(p.Curr - m) / m;
          const double dpv = std::fabs(p.Curr - prev) / m;
          const double dn = std::fabs(p.Curr - next) / m;
          // With neighbours of 1.0, a current of 0.7 deviates by 0.3 and is flagged if that
          // exceeds Deep_PAM_EN, while 0.3 deviates by 0.7 and is not. The tests against prev and
          // next keep out a steep step: 1.0, 0.9, 0.2 has a mean of 0.6, and the drop to the next
          // entry comes to about 1.17 of it.
          if (dd > fLimits.Deep_PAM_EN && dd < 0.6 && dpv < 0.6 && dn < 0.6 && !ALSENPointAtRCEdge(fTrip, i, k)) {
            p.ALSENErr.Include(alsenerrPAM);
            cp.MaxPAM = std::max(cp.MaxPAM, static_cast<float>(dd));
          }
        }
      }
      prev = p.Curr;
      havePrev = true;
      d.ALSENFail = TALSENErrors::FromBits(d.ALSENFail.Bits() | p.ALSENErr.Bits());
    }
    if (cp.CurrENSt > fLimits.MinCurr_0_EN) d.ALSENFail.Include(alsenerrCurrentInAbove);
  }
}

// Gathers the first interval and first pulse per circuit, apart for green and yellow. It has to
// follow ALSNFaults, whose Wrong marks decide which entries are left out.
void TDetectFail::TimeParams() {
  for (int i = 0; i < fTrip.Count; ++i) {
    if (!TrackCircuitHasData(fTrip, i)) continue;
    TData& d = fTrip.Data[static_cast<std::size_t>(i)];
    struct Acc {
      int n = 0;
      long long sumI = 0, sumP = 0;
      int minI = 0, maxI = 0, minP = 0, maxP = 0;
    } acc[2];  // green, yellow
    for (int k = d.DataPointBegin; k <= d.DataPointEnd; ++k) {
      const TDataPoint& p = fTrip.DataPoint[static_cast<std::size_t>(k)];
      if (p.Wrong || (p.ALSN.Code != C_GREEN && p.ALSN.Code != C_YELLOW)) continue;
      const int I = p.ALSN.Int[0];
      // Compared without rounding to tens, so an interval that ALSNIntervalFlags let pass through
      // rounding is still left out here.
      if (I < fLimits.MinIntDov_ALSN || I > fLimits.MaxIntDov_ALSN) continue;
      const int P = p.ALSN.Pulse[0];
      Acc& a = acc[p.ALSN.Code == C_GREEN ? 0 : 1];
      // The first entry seeds the extremes; otherwise the initial zero would stay as the minimum
      // of positive times.
      if (a.n == 0) {
        a.minI = a.maxI = I;
        a.minP = a.maxP = P;
      }
      ++a.n;
      a.sumI += I;
      a.sumP += P;
      a.minI = std::min(a.minI, I);
      a.maxI = std::max(a.maxI, I);
      a.minP = std::min(a.minP, P);
      a.maxP = std::max(a.maxP, P);
    }
    TTimeParamALSN& t = d.TimeParam;
    auto put = [](const Acc& a, std::int16_t& iAver, std::int16_t& pAver, std::int16_t& iMin, std::int16_t& pMin,
                  std::int16_t& iMax, std::int16_t& pMax) {
      // Integer division drops the fraction: 130 and 135 average to 132. A colour without entries
      // gives zeros throughout.
      iAver = static_cast<std::int16_t>(a.n > 0 ? a.sumI / a.n : 0);
      pAver = static_cast<std::int16_t>(a.n > 0 ? a.sumP / a.n : 0);
      iMin = static_cast<std::int16_t>(a.minI);
      pMin = static_cast<std::int16_t>(a.minP);
      iMax = static_cast<std::int16_t>(a.maxI);
      pMax = static_cast<std::int16_t>(a.maxP);
    };
    put(acc[0], t.Int1AverGr, t.Pulse1AverGr, t.Int1MinGr, t.Pulse1MinGr, t.Int1MaxGr, t.Pulse1MaxGr);
    put(acc[1], t.Int1AverYl, t.Pulse1AverYl, t.Int1MinYl, t.Pulse1MinYl, t.Int1MaxYl, t.Pulse1MaxYl);
  }
}

// The stop is normal while t lies from Lbu_real - 125 to Lbu_real - 45: for an Lbu_real of 600
// that is 475 to 555, or an Lbu_saut of 550 to 630. The signal is tested first, because a t beyond
// Lbu_real would meet the Переезд test too: an Lbu_saut of 700 gives t = 625, 25 m past the
// signal. Where the early return applies, TPT stays empty and no flag is added.
void CheckTPT(TSAUT& s) {
  s.TPT.clear();
  if ((!s.OneShl && s.Code.TypeSAUT == 2) || s.F13 || s.Lbu_saut <= 0 || s.Lbu_real <= 0) return;
  const std::int32_t t = s.Lbu_saut - 75;
  if (t > s.Lbu_real) {
    s.TPT = FormatPoint("Проезд сигн. %D м", {t - s.Lbu_real});
    s.SAUTErrors.Include(sauterrProezdSignala);
  } else if (s.Lbu_real - 125 > t) {
    s.TPT = FormatPoint("Недоезд ТПТ %D м", {s.Lbu_real - 125 - t});
    s.SAUTErrors.Include(sauterrNedoezd);
  } else if (s.Lbu_real - 45 < t) {
    s.TPT = FormatPoint("Переезд ТПТ %D м", {s.Lbu_real - 45 - t});
    s.SAUTErrors.Include(sauterrPereezd);
  } else {
    s.TPT = "ТПТ в норме";
  }
}

// Flags are set per SAUT record first and then gathered into the circuits through NumObj. CheckTPT
// adds to a record's flags, so it has to come after the Clear.
void TDetectFail::SAUTFaults() {
  for (TSAUT& s : fTrip.AllSAUT) {
    s.SAUTErrors.Clear();
    if (s.I1 > fLimits.MaxCurrSaut) {
      s.SAUTErrors.Include(sauterrCurrentSLOutAbove);
    } else if (s.I1 < fLimits.MinCurrSaut) {
      s.SAUTErrors.Include(sauterrCurrentSLOutBelow);
    }
    if (!s.OneShl) {
      if (s.I2 > fLimits.MaxCurrSaut) {
        s.SAUTErrors.Include(sauterrCurrentSLInAbove);
      } else if (s.I2 < fLimits.MinCurrSaut) {
        s.SAUTErrors.Include(sauterrCurrentSLInBelow);
      }
    }
    CheckTPT(s);
    if (s.L2_meas + s.Delta > s.L1_meas) s.SAUTErrors.Include(sauterrKommutacia);
  }
  for (const TNumObj& n : fTrip.NumObj) {
    if (n.RCIndex < 0 || n.RCIndex >= fTrip.Count) continue;
    TData& d = fTrip.Data[static_cast<std::size_t>(n.RCIndex)];
    d.SautFail.Clear();
    if (d.SAUTBeginInd < 0 || d.SAUTEndInd < d.SAUTBeginInd) continue;
    // The stored end index is also held to the list, so a range reaching past it is cut short.
    for (int k = d.SAUTBeginInd; k <= d.SAUTEndInd && k <= High(fTrip.AllSAUT); ++k) {
      d.SautFail = TSAUTErrors::FromBits(d.SautFail.Bits() | fTrip.AllSAUT[static_cast<std::size_t>(k)].SAUTErrors.Bits());
    }
  }
}

void TDetectFail::MagnetStatistics() {
  auto stats = [](const std::vector<TPointDMP>& pts, int b, int e, float& mx, float& avg, float& sko) {
    // A range that does not fit the list is not cut but skipped, which leaves the zeros that m =
    // {} has set.
    if (b < 0 || e < b || e > High(pts)) return;
    const int n = e - b + 1;
    double sum = 0;
    mx = pts[static_cast<std::size_t>(b)].Magn;
    for (int k = b; k <= e; ++k) {
      mx = std::max(mx, pts[static_cast<std::size_t>(k)].Magn);
      sum += pts[static_cast<std::size_t>(k)].Magn;
    }
    const double mean = sum / n;
    avg = static_cast<float>(mean);
    if (n == 1) {
      // With n - 1 as the divisor a single point has no deviation, so its own value is stored
      // instead.
      sko = avg;
      return;
    }
    double sq = 0;
    for (int k = b; k <= e; ++k) sq += (pts[static_cast<std::size_t>(k)].Magn - mean) * (pts[static_cast<std::size_t>(k)].Magn - mean);
    // Sample deviation: 2 and 4 have a mean of 3 and squares adding up to 2, which gives about
    // 1.41.
    sko = static_cast<float>(std::sqrt(sq / (n - 1)));
  };
  for (TData& d : fTrip.Data) {
    TMagnetRCParams& m = d.MagnetParams;
    m = {};
    stats(fTrip.DMPPointsR, d.DMPBeginIndR, d.DMPEndIndR, m.MaxMagnR, m.AVGMagnR, m.SKOMagnR);
    stats(fTrip.DMPPointsL, d.DMPBeginIndL, d.DMPEndIndL, m.MaxMagnL, m.AVGMagnL, m.SKOMagnL);
  }
}

// A side without usable points has a maximum of 0, which a threshold of 0 or more does not flag.
void TDetectFail::MagnetFaults() {
  for (TData& d : fTrip.Data) {
    d.MagnetFail.Clear();
    if (d.MagnetParams.MaxMagnR > fLimits.DMP_Threshold) d.MagnetFail.Include(magnerrRightAbove);
    if (d.MagnetParams.MaxMagnL > fLimits.DMP_Threshold) d.MagnetFail.Include(magnerrLeftAbove);
  }
}

}  // namespace orb::analysis
