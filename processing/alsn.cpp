/*
 * Takes code, pulse times and currents out of signal processor frames, scales them, and turns them
 * into display texts, graph points and events. The Read methods store the last valid sub-sample of
 * a frame in fCode and fALSEN; EvaluateALSNCode then works on these, so it has to run after them.
 * It settles the current and limit flag, appends a graph point, runs the fall detector and looks
 * for a change of КПТ in a short history. The oscillogram accumulators are separate and gather
 * five frames each. The working coil and carrier frequency from the settings select what is read
 * throughout.
 */
#include "processing/alsn.h"

#include <algorithm>
#include <cmath>

#include "platform/cp1251.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "processing/bit_operations.h"
#include "processing/rail_wagon.h"

namespace orb {

namespace {

constexpr int kALSNOscFrames = 5;
constexpr int kALSENGroupSamples = 60;
constexpr int kALSENGroupTaken = 20;
constexpr std::size_t kShortText = 6;

// Rounded to a multiple of 10 ms, a half away from zero.
std::int64_t Round10Away(std::int64_t v) {
  const std::int64_t a = v < 0 ? -v : v;
  const std::int64_t r = (a + 5) / 10 * 10;
  return v < 0 ? -r : r;
}

// Rounded to a multiple of 10 ms, a half to the even multiple.
std::int64_t Round10Even(std::int64_t v) { return RoundHalfEven(static_cast<double>(v) / 10.0) * 10; }

// Six characters, not bytes: the texts are UTF-8 and must not be cut inside a letter.
std::string Short(const std::string& s) { return Utf8Left(s, kShortText); }

}  // namespace

std::uint8_t KPTNumberFromText(const std::string& Text) {
  // The match is exact, so the labels here and those set in KPTFromCodeCycle have to stay
  // identical; "Нет" and other texts give 0.
  if (Text == "КПТ 5") return 5;
  if (Text == "КПТ 7") return 7;
  return 0;
}

// Keeps the first three characters of the text as the colour and empties the pulse, interval and
// cycle fields, so that no times of an earlier code remain beside a white light. The limit flag is
// left to the caller.
void SetALSNCodeColor(const std::string& Text, TALSN_Code& Rec) {
  Rec.Color = Utf8Left(Text, 3);
  Rec.Imp1.clear();
  Rec.Int1.clear();
  Rec.Imp2.clear();
  Rec.Int2.clear();
  Rec.Imp3.clear();
  Rec.Int3.clear();
  Rec.Cycl.clear();
  Rec.Cycl_ = 0;
}

TALSNProcessing::TALSNProcessing(const TSetsView& Sets, const TModesView& Modes)
    : fSets(Sets), fModes(Modes), fClock([] { return Now(); }) {
  // Sized once for five frames, since the accumulators write by index and do not grow the buffers.
  fALSNOsc.Samples.assign(kALSNOscFrames * kOscALSNSamples, 0.0f);
  fALSENOsc.Samples.assign(kALSNOscFrames * kOscALSENSamples, 0.0f);
  SetALSNFallParams();
}

std::uint8_t TALSNProcessing::WorkCoil() const {
  // The coil is an index into the two-coil arrays of the frame and the settings, so a wrong number
  // raises here instead of reading past them.
  if (fSets.Work_Ch > 1) throw ERangeError("Неверный номер рабочего канала: " + std::to_string(fSets.Work_Ch));
  return fSets.Work_Ch;
}

// The index selects both the coil's current coefficient and the altitude coefficient, so the order
// 25, 50, 75 must match those arrays.
int TALSNProcessing::CarrierIndex() const {
  switch (fSets.SelectHz) {
    case 25:
      return 0;
    case 50:
      return 1;
    case 75:
      return 2;
    default:
      throw ERangeError("Неверная несущая частота АЛСН: " + std::to_string(fSets.SelectHz));
  }
}

// ---------------------------------------------------------------------------
// Clearing

void TALSNProcessing::ClearALSNOscArrays() {
  for (int i = 0; i < 3; ++i) fOscArrays[static_cast<std::size_t>(i)].clear();
}

void TALSNProcessing::ResetALSNOscAccum() {
  // Counter and samples go together: the counter decides which slot is written next. The samples
  // are zeroed but not removed, because the buffer must keep its five-frame size.
  fALSNOsc.Counter = 0;
  std::fill(fALSNOsc.Samples.begin(), fALSNOsc.Samples.end(), 0.0f);
}

void TALSNProcessing::ResetALSENOscAccum() {
  fALSENOsc.Counter = 0;
  std::fill(fALSENOsc.Samples.begin(), fALSENOsc.Samples.end(), 0.0f);
}

void TALSNProcessing::ClearALSNCurrentGraph() {
  fGraph.clear();
  // The last index is 0 for an empty graph and also for one with a single point, so emptiness has
  // to be tested on fGraph itself.
  fGraphLastIndex = 0;
}

// ---------------------------------------------------------------------------
// Oscillograms

namespace {
// Returns true when the fifth slot was written; then the counter restarts.
bool StepAccum(TOscAccum& acc) {
  // Decided before the counter moves: slots 0 to 3 return false, slot 4 returns true and sets the
  // counter back to 0. The caller should use the full buffer before the next frame overwrites slot
  // 0.
  const bool full = acc.Counter == kALSNOscFrames - 1;
  acc.Counter = acc.Counter > kALSNOscFrames - 2 ? 0 : acc.Counter + 1;
  return full;
}
}  // namespace

// Copies the working coil's samples into the slot given by the counter; true means five
// consecutive frames are ready. A null frame changes nothing and does not advance the counter.
bool TALSNProcessing::AccumulateALSNOsc(const t_dsp2term_disp* Disp) {
  if (!Disp) return false;
  const std::uint8_t c = WorkCoil();
  const std::size_t base = static_cast<std::size_t>(fALSNOsc.Counter) * kOscALSNSamples;
  for (int i = 0; i < kOscALSNSamples; ++i) {
    fALSNOsc.Samples[base + static_cast<std::size_t>(i)] = static_cast<float>(Disp->Osc_ALSN[c][i]);
  }
  return StepAccum(fALSNOsc);
}

bool TALSNProcessing::AccumulateALSENOsc(const t_dsp2term_disp* Disp) {
  if (!Disp) return false;
  const std::uint8_t c = WorkCoil();
  if (fModes.ALS_EN) {
    const std::size_t base = static_cast<std::size_t>(fALSENOsc.Counter) * kOscALSENSamples;
    for (int i = 0; i < kOscALSENSamples; ++i) {
      fALSENOsc.Samples[base + static_cast<std::size_t>(i)] = static_cast<float>(Disp->Osc_ALS_EN[c][i]);
    }
  } else {
    // Outside ALS_EN mode just the first 20 of each 60 samples are taken, so a frame takes less
    // room and the offset uses that smaller size. With another step the frames would overlap or
    // leave gaps.
    const std::size_t base = static_cast<std::size_t>(fALSENOsc.Counter) * kSubSamples * kALSENGroupTaken;
    for (int g = 0; g < kSubSamples; ++g) {
      for (int s = 0; s < kALSENGroupTaken; ++s) {
        fALSENOsc.Samples[base + static_cast<std::size_t>(g * kALSENGroupTaken + s)] =
            static_cast<float>(Disp->Osc_ALS_EN[c][g * kALSENGroupSamples + s]);
      }
    }
  }
  return StepAccum(fALSENOsc);
}

// ---------------------------------------------------------------------------
// Reading the frame

bool TALSNProcessing::ReadALSNFrequency(const t_dsp2term_save& DSP) {
  // Each coil has three validity bits, one per carrier: 15, 16, 17 for coil 0 and 18, 19, 20 for
  // coil 1, hence c * 3 + bit below.
  const std::uint8_t c = WorkCoil();
  const std::int32_t(*freq)[kSubSamples] = nullptr;
  int bit = 0;
  switch (fSets.SelectHz) {
    case 25:
      freq = DSP.freq_25;
      bit = 15;
      break;
    case 50:
      freq = DSP.freq_50;
      bit = 16;
      break;
    case 75:
      freq = DSP.freq_75;
      bit = 17;
      break;
    default:
      // An unsupported carrier is reported as frequency 0 and false, whereas CarrierIndex raises
      // for it.
      fFrequency = 0;
      return false;
  }
  bool found = false;
  for (int i = 0; i < kSubSamples; ++i) {
    if (BitIsSet(DSP.Inf[i], c * 3 + bit)) {
      // The frame holds thousandths, so 25000 becomes 25.0. A later valid sub-sample replaces an
      // earlier one; with none valid the former frequency stays.
      fFrequency = static_cast<float>(freq[c][i] / 1000.0);
      found = true;
    }
  }
  return found;
}

bool TALSNProcessing::ReadALSNCode(const t_dsp2term_save& DSP) {
  const std::uint8_t c = WorkCoil();
  bool found = false;
  for (int i = 0; i < kSubSamples; ++i) {
    // Bits 1 and 2 mark a valid code for coils 0 and 1. Skipped sub-samples leave fCode as it was,
    // so the caller must heed the false result to know that the code is an old one.
    if (!BitIsSet(DSP.Inf[i], c + 1)) continue;
    const int f = CarrierIndex();
    // One factor scales both the current with a code and the current without one, as
    // EvaluateALSNCode may put the second in place of the first.
    const double K = fSets.KoefALSN[c][f] * fSets.Altitude.Koef[static_cast<std::size_t>(f)];
    fCode.Code = DSP.Code_ALSN[c][i];
    std::copy(std::begin(DSP.TP_ALSN[c][i]), std::end(DSP.TP_ALSN[c][i]), fCode.TP);
    std::copy(std::begin(DSP.TA_ALSN[c][i]), std::end(DSP.TA_ALSN[c][i]), fCode.TA);
    fCode.Curr = static_cast<float>(DSP.Crnt_ALSN[c][i] * K);
    fCode.CurrNoCode = static_cast<float>(DSP.Crnt_No_Code[c][i] * K);
    found = true;
  }
  return found;
}

// Slots may be null. When given, it is emptied first and receives the valid sub-samples in order,
// so its positions are not sub-sample numbers; fALSEN ends up equal to its last entry.
bool TALSNProcessing::ReadALSENCode(const t_dsp2term_save& DSP, std::vector<TAls_EN_ParamCode>* Slots) {
  const std::uint8_t c = WorkCoil();
  const double K = fSets.KoefALS_EN[c] * fSets.Altitude.Koef[sf175];
  if (Slots) Slots->clear();
  bool found = false;
  for (int i = 0; i < kSubSamples; ++i) {
    // Bits 21 and 22 are the validity bits of coils 0 and 1, just after the carrier bits.
    if (!BitIsSet(DSP.Inf[i], c + 21)) continue;
    // Each slot stands by itself: a code that has no entry in the code
    // table marks only its own slot.
    TAls_EN_ParamCode rec;
    rec.Code = DSP.Code_ALS_EN[c][i];
    rec.Error = (rec.Code >= 0 && rec.Code <= 255) ? 0 : 1;
    rec.Current = static_cast<float>(DSP.Crnt_ALS_EN[c][i] * K);
    // The limits themselves are still allowed; just values beyond them set the flag. The
    // comparison uses the scaled current, not the raw one of the frame.
    rec.ExitForAdmissions = rec.Current > fSets.MaxCurr_EN || rec.Current < fSets.MinCurr_EN;
    if (Slots) Slots->push_back(rec);
    fALSEN = rec;
    found = true;
  }
  return found;
}

// ---------------------------------------------------------------------------
// Display record

std::string TALSNProcessing::LimitTestedInt1(std::int32_t t2, bool Seconds, bool& Out) const {
  // Formats the first interval and, when it is out of limits, adds the sign and the limit it
  // broke. The result is not cut to six characters as the other times are, since that would remove
  // the limit.
  const std::int32_t mx = fSets.MaxInt1;
  const std::int32_t mn = fSets.MinInt1;
  Out = false;
  if (!Seconds) {
    if (t2 > mx) {
      Out = true;
      return Format(" %4d >%3d", {t2, mx});
    }
    if (t2 < mn) {
      Out = true;
      return Format(" %4d <%3d", {t2, mn});
    }
    return Format(" %4d", {t2});
  }
  // In seconds the limits are compared in steps of 10 ms, to go with two decimals. With an upper
  // limit of 180, 184 rounds to 180 and passes, while 185 rounds to 190 and is out; in
  // milliseconds 181 is already out.
  if (Round10Away(mx) < Round10Away(t2)) {
    Out = true;
    return Format(" %1.2f >%1.2f", {t2 * 0.001, mx * 0.001});
  }
  // The lower limit rounds halves to even: with a limit of 120, 115 becomes 120 and passes, 114
  // becomes 110 and is out.
  if (Round10Even(t2) < Round10Even(mn)) {
    Out = true;
    return Format(" %1.2f <%1.2f", {t2 * 0.001, mn * 0.001});
  }
  return Format(" %1.2f", {t2 * 0.001});
}

void TALSNProcessing::FormatCode(const TALSNDecodedCode& Code, TALSN_Code& Rec, float& Current,
                                 bool Seconds) const {
  std::int32_t t[kALSNPulses];
  // The correction works on this copy, so the measured times in the code record stay as read and
  // formatting twice does not correct twice.
  std::copy(std::begin(Code.TP), std::end(Code.TP), t);
  const std::int32_t kind = Code.Code;

  if (fSets.TimeCorrectionALSN) {
    std::int32_t a = 0;
    switch (fSets.SelectHz) {
      case 25:
        a = 5;
        break;
      case 50:
        a = 4;
        break;
      case 75:
        a = 2;
        break;
      default:
        break;
    }
    if (a != 0) {
      // The outer shift D is 8, 6 or 3 ms for a of 5, 4 or 2.
      const auto D = static_cast<std::int32_t>(RoundHalfEven(a * 1.5));
      if (kind == 1) {
        t[0] -= D;
        t[1] += D;
        t[2] -= D;
        t[3] += D;
      } else if (kind == 2) {
        // The shifts cancel out, so the cycle and the КПТ derived from it do not change. At 25 Hz
        // 380, 120, 380, 720 becomes 372, 125, 375, 728, and both add up to 1600.
        t[0] -= D;
        t[1] += a;
        t[2] -= a;
        t[3] += D;
      } else if (kind == 3) {
        t[0] -= D;
        t[1] += a;
        t[2] -= a;
        t[3] += a;
        t[4] -= a;
        t[5] += D;
      }
    }
  }

  Rec.ExitForAdmissions = false;
  // Both formats normally give six characters, such as "  350 " or " 0.35 "; Short trims longer
  // values so that the field keeps its width.
  auto num = [Seconds](std::int64_t v) {
    return Short(Seconds ? Format(" %1.2f ", {static_cast<double>(v) * 0.001}) : Format(" %4d ", {v}));
  };

  if (kind == 1 || kind == 2) {
    Rec.Color = kind == 1 ? "КЖ" : " Ж";
    Rec.Imp1 = num(t[0]);
    if (kind == 1) {
      Rec.Int1 = num(t[1]);
    } else {
      bool out = false;
      // Tested after the correction above, so the limit applies to the interval as displayed. Kind
      // 1 has no such test.
      Rec.Int1 = LimitTestedInt1(t[1], Seconds, out);
      Rec.ExitForAdmissions = out;
    }
    Rec.Imp2 = num(t[2]);
    Rec.Int2 = num(t[3]);
    Rec.Imp3.clear();
    Rec.Int3.clear();
    Rec.Cycl_ = t[0] + t[1] + t[2] + t[3];
    Current = Code.Curr;
  } else if (kind == 3) {
    Rec.Color = " З";
    Rec.Imp1 = num(t[0]);
    bool out = false;
    Rec.Int1 = LimitTestedInt1(t[1], Seconds, out);
    Rec.ExitForAdmissions = out;
    Rec.Imp2 = num(t[2]);
    Rec.Int2 = num(t[3]);
    Rec.Imp3 = num(t[4]);
    Rec.Int3 = num(t[5]);
    Rec.Cycl_ = t[0] + t[1] + t[2] + t[3] + t[4] + t[5];
    Current = Code.Curr;
  } else {
    SetALSNCodeColor("БЕЛ", Rec);
    Current = Code.CurrNoCode;
    // Leaves before the cycle is formatted; otherwise the emptied field would show a zero cycle
    // for a white light.
    return;
  }
  Rec.Cycl = num(Rec.Cycl_);
}

void TALSNProcessing::FormatALSNCodeMilliseconds(const TALSNDecodedCode& Code, TALSN_Code& Rec,
                                                 float& Current) const {
  FormatCode(Code, Rec, Current, false);
}

void TALSNProcessing::FormatALSNCodeSeconds(const TALSNDecodedCode& Code, TALSN_Code& Rec, float& Current) const {
  FormatCode(Code, Rec, Current, true);
}

// ---------------------------------------------------------------------------
// Graph and КПТ

bool TALSNProcessing::AddALSNGraphPoint(std::int32_t FileNum, float Distance, float Ordinate) {
  TGrafCurrent p;
  // The clock counts in days; 86400 turns the difference into seconds since the start of
  // measurement.
  p.Time = (fClock() - fMeasurementStart) * 86400.0;
  // Without a wagon there is no track position, and -1 marks that.
  p.Samples = fRailWagon ? fRailWagon->RealSampleWay() + fRailWagon->OffsetKPIInSamples() : -1;
  p.Distance = Distance;
  p.Ordinate = Ordinate;
  p.FileNum = FileNum;
  p.BlockNum = fFrameCounter;
  // Takes current and flag as they stand in fCode, so EvaluateALSNCode must settle both before it
  // adds the point.
  p.CurrentALSN = fCode.Curr;
  p.CurrentALS_EN = fALSEN.Current;
  p.ExitForAdmissionsALSN = fCode.ExitForAdmissions;
  p.ExitForAdmissionsALS_EN = fALSEN.ExitForAdmissions;
  fGraph.push_back(p);
  fGraphLastIndex = static_cast<std::int64_t>(fGraph.size()) - 1;
  return p.ExitForAdmissionsALS_EN;
}

void TALSNProcessing::KPTFromCodeCycle(const TALSN_Code& Rec) {
  // The leading spaces in " Ж" and " З" belong to the values FormatCode writes; without them the
  // comparison would fail and the label become "Нет".
  if (Rec.Color != "КЖ" && Rec.Color != " Ж" && Rec.Color != " З") {
    fKPTLabel = "Нет";
    return;
  }
  switch (KPTOfCycle(Rec.Cycl_)) {
    case 5:
      fKPTLabel = "КПТ 5";
      break;
    case 7:
      fKPTLabel = "КПТ 7";
      break;
    default:
      fKPTLabel = "Нет";
  }
}

std::uint8_t KPTOfCycle(std::int32_t Cycle) {
  // The bounds leave no gap: 1730 is still 5, 1731 is 7, while 1000 and 2200 give 0.
  if (Cycle > 1000 && Cycle <= 1730) return 5;
  if (Cycle > 1730 && Cycle < 2200) return 7;
  return 0;
}

// Reports a change when the two newest entries agree on one КПТ and the two oldest of the window
// on the other; the S entries between them may hold anything. Needs the label of this frame and
// its graph point to be set already, as entry 0 is filled from them.
bool TALSNProcessing::DetectKPTChange(std::int8_t& Index) {
  // The window must fit the 13 entries: m = S + 3 is at most 12.
  const int S = std::clamp<int>(fSets.NumExeptCyclKPT, 0, kKPTHistorySize - 3);
  const int m = std::min(S + 3, kKPTHistorySize - 1);

  // Runs from the old end to the new one, so each entry is moved before it is overwritten.
  for (int j = kKPTHistorySize - 2; j >= 0; --j) fKPTHistory[static_cast<std::size_t>(j + 1)] = fKPTHistory[static_cast<std::size_t>(j)];
  if (!fGraph.empty()) {
    const TGrafCurrent& p = fGraph.back();
    TKPTHistoryItem& e = fKPTHistory[0];
    e.KPT = KPTNumberFromText(fKPTLabel);
    e.Index = static_cast<std::int32_t>(fGraph.size() - 1);
    e.Time = p.Time;
    e.Distance = p.Distance;
    e.Ordinate = p.Ordinate;
    e.Samples = p.Samples;
    e.BlockNum = p.BlockNum;
    e.FileNum = p.FileNum;
  }

  auto k = [this](int i) { return fKPTHistory[static_cast<std::size_t>(i)].KPT; };
  const bool change = (k(0) == 5 && k(1) == 5 && k(m - 1) == 7 && k(m) == 7) ||
                      (k(0) == 7 && k(1) == 7 && k(m - 1) == 5 && k(m) == 5);
  if (!change) return false;
  // One change can match in several successive windows. Each further match uses up one count, so
  // the change is reported once.
  if (fKPTHoldOff > 0) {
    --fKPTHoldOff;
    return false;
  }
  int H = 0;
  // Finds the oldest step in the window. With S = 2 and a clean change 5,5,7,7,7,7 the step is at
  // c = 2, so H = 2: the next two windows, which still match, are suppressed. With 5,5,0,0,7,7 it
  // is at c = 4, so H = 0 and Index is 2.
  for (int c = std::min(S + 2, kKPTHistorySize - 1); c >= 1; --c) {
    if (k(c) != k(c - 1)) {
      H = S + 2 - c;
      break;
    }
  }
  fKPTHoldOff = static_cast<std::int8_t>(H);
  Index = static_cast<std::int8_t>(std::max(0, S - H));
  return true;
}

void TALSNProcessing::ShowKPTChangeBalloon(const TNoticeSink& Tray, float Ordinate) const {
  // The same index as m in DetectKPTChange, so the old number comes from the oldest entry of the
  // window and the new one from entry 1. Call it before the history moves on.
  const int old = std::min(std::max(fSets.NumExeptCyclKPT, 0) + 3, kKPTHistorySize - 1);
  TNotice n;
  n.Title = "Смена КПТ АЛСН";
  n.Icon = TNoticeIcon::Info;
  n.Text = Format("Произошла смена КПТ-%1d на КПТ-%1d",
                  {fKPTHistory[static_cast<std::size_t>(old)].KPT, fKPTHistory[1].KPT}) +
           "\r" + Format("Ордината CТ: %.3f км", {Ordinate});
  ShowNotice(Tray, std::move(n));
}

// The constructor calls this once, and EvaluateALSNCode sets just the speed factor, so changed
// fall settings need another call. One hold setting serves both directions.
void TALSNProcessing::SetALSNFallParams() {
  fFallDetector.SetInterval(fSets.ALSNFallIntBD);
  fFallDetector.SetHoldDown(fSets.ALSNFallHoldBD);
  fFallDetector.SetHoldUp(fSets.ALSNFallHoldBD);
  fFallDetector.SetUseUpJump(fSets.ALSNFallUseUpJampBD);
}

TALSNEvaluation TALSNProcessing::EvaluateALSNCode(const TALSNPlace& Place, float MinCurrent, float MaxCurrent) {
  TALSNEvaluation ev;
  // 1. White light or a code.
  if (static_cast<double>(MinCurrent) / 3 >= fCode.Curr) {
    fCode.Curr = fCode.CurrNoCode;
    SetALSNCodeColor("БЕЛ", ev.Rec);
  } else {
    float current = 0;
    if (fSets.UnitsOfMeasureTP_ALSN) {
      FormatALSNCodeSeconds(fCode, ev.Rec, current);
    } else {
      FormatALSNCodeMilliseconds(fCode, ev.Rec, current);
    }
    fCode.ExitForAdmissions = ev.Rec.ExitForAdmissions;
    // Stored back because the graph point reads fCode; for an unknown kind this is the current
    // without a code.
    fCode.Curr = current;
  }
  ev.Current = fCode.Curr;
  ev.OutOfLimits = fCode.Curr > MaxCurrent || fCode.Curr < MinCurrent;
  fCode.ExitForAdmissions = fCode.ExitForAdmissions || ev.OutOfLimits;

  // 2. The graph point, the fall detector, the КПТ.
  AddALSNGraphPoint(Place.FileNum, Place.Distance, Place.Ordinate);
  // Set before the detector runs, so that its upward factor belongs to the present speed; without
  // a wagon the speed is taken as 0.
  fFallDetector.SetKvUp(TALSNJumpDetector::KvUpFromSpeed(fRailWagon ? fRailWagon->CurrentSpeed() : 0.0f));
  if (fFallDetector.FSMDetect()) {
    ev.Fall = true;
    ev.FallPoint = fGraph.at(static_cast<std::size_t>(fFallDetector.LastCurrIndex()));
    ev.FallValue = fFallDetector.LastJumpValue();
  }
  // The label must be renewed before DetectKPTChange, which stores it as the newest history entry.
  KPTFromCodeCycle(ev.Rec);
  if (fGraph.size() >= 2) {
    std::int8_t delay = 0;
    if (DetectKPTChange(delay)) {
      ev.KPTChange = true;
      ev.KPTDelay = delay;
    }
  }
  // Takes entry 1, the frame before the newest, which is also the entry the balloon shows as the
  // new КПТ.
  fCode.KPT = fKPTHistory[1].KPT;
  return ev;
}

}  // namespace orb
