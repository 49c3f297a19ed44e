/*
 * Decodes the ALSN part of recorded blocks into points and watches those points for current jumps
 * and КПТ changes. The detector owns one channel per coil and carrier and passes a block to all of
 * them; a channel appends at most one point per block and keeps the block's findings in members
 * that the Decode methods read back. Those findings hold until the next Put, so a caller has to
 * ask between two blocks. Point indexes stay valid until Reset, since points are appended and not
 * removed singly.
 */
#include "analysis/als.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/exception.h"
#include "platform/format.h"
#include "processing/alsn.h"

namespace orb::analysis {

namespace {

// A code outside 1..3 counts as no colour, which sends the point down the other branch in Put: the
// no-code current, no limit test and КПТ 0.
TALSNColor ColorOfCode(std::int32_t code) {
  switch (code) {
    case 1: return C_RED_YELLOW;
    case 2: return C_YELLOW;
    case 3: return C_GREEN;
    default: return C_NON;
  }
}

// The slack of 0.0001 keeps float rounding at a limit from counting as a violation: with an upper
// limit of 35, 35.00005 still passes.
bool OutOfLimits(float value, float lo, float hi) { return value < lo - 0.0001f || value > hi + 0.0001f; }

const std::int32_t (&CarrierFrequencies(const t_dsp2term_save& DSP, int carrier))[kCoils][kSubSamples] {
  switch (carrier) {
    case 0: return DSP.freq_25;
    case 1: return DSP.freq_50;
    default: return DSP.freq_75;
  }
}

}  // namespace

std::int32_t ALSNTimeCorrection(int carrier) {
  static constexpr std::int32_t a[3] = {5, 4, 2};
  if (carrier < 0 || carrier > 2) throw ERangeError("Неверный индекс несущей АЛСН: " + std::to_string(carrier));
  // A half goes to the even number: 7.5 gives 8 ms for carrier 0, while carriers 1 and 2 give
  // exactly 6 and 3.
  return static_cast<std::int32_t>(RoundHalfEven(1.5 * a[carrier]));
}

// Times come from the recording: a sum over them is taken in 64 bits and held
// to the 32-bit range (a damaged block gives a time far out, never a wrap).
std::int32_t Held(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The signs alternate from the first time on, over four, three or five entries depending on the
// colour. The sum therefore stays the same for red-yellow and drops by d for yellow and green,
// e.g. by 8 ms on carrier 0. Put builds the cycle from these corrected times.
void CorrectALSNTimes(TALSNColor Color, std::int32_t d, std::int32_t (&TP)[kALSNPulses]) {
  auto sub = [d](std::int32_t& t) { t = Held(std::int64_t{t} - d); };
  auto add = [d](std::int32_t& t) { t = Held(std::int64_t{t} + d); };
  switch (Color) {
    case C_RED_YELLOW:
      sub(TP[0]), add(TP[1]), sub(TP[2]), add(TP[3]);
      break;
    case C_YELLOW:
      sub(TP[0]), add(TP[1]), sub(TP[2]);
      break;
    case C_GREEN:
      sub(TP[0]), add(TP[1]), sub(TP[2]), add(TP[3]), sub(TP[4]);
      break;
    case C_NON:
      break;
  }
}

// ---------------------------------------------------------------------------

TKPTChange KPTChangeKind(std::uint8_t From, std::uint8_t To) {
  if (From == To) return kptchNoChange;
  if (From == 0 && To == 5) return kptch05;
  if (From == 0 && To == 7) return kptch07;
  if (From == 5 && To == 0) return kptch50;
  if (From == 5 && To == 7) return kptch57;
  if (From == 7 && To == 0) return kptch70;
  if (From == 7 && To == 5) return kptch75;
  return kptchNoChange;
}

// The other fields need no reset, because the next point sets them in Detected. The zero index
// stands for that first point, whose own index is not stored.
void TKPTChangeDetector::Reset() {
  First = true;
  CurrALSNIndex = 0;
}

// N counts the readings since the kind last changed. For kinds 5, 5, 7, 7, 7 at indexes 0 to 4 the
// change is seen at index 2, N reaches 2 at index 4, and the result is kptch57 with index 1.
TKPTChange TKPTChangeDetector::Detected(bool HasPoint, std::uint8_t LastKPT, std::int32_t LastIndex,
                                        std::int32_t& ALSNPointIndex) {
  if (First && HasPoint) {
    fState = kptfsmstWaitChange;
    N = 0;
    CurrKPT = PrevKPT = KPTInit = LastKPT;
    Nchange = -1;
    First = false;
    return kptchNoChange;
  }
  PrevALSNIndex = CurrALSNIndex;
  CurrALSNIndex = LastIndex;
  PrevKPT = CurrKPT;
  CurrKPT = HasPoint ? LastKPT : 0;
  const bool changed = PrevKPT != CurrKPT;
  N = changed ? 0 : N + 1;
  TKPTChange result = kptchNoChange;
  switch (fState) {
    case kptfsmstWaitChange:
      // The old kind and the index of its last point are refreshed while nothing changes and
      // freeze once the state moves on, so a flicker during the wait does not shift the start of
      // the change.
      KPTInit = PrevKPT;
      Nchange = PrevALSNIndex;
      if (changed) fState = CurrKPT != 0 ? kptfsmstWaitDetect : kptfsmstWaitDetectNull;
      break;
    case kptfsmstWaitDetect:
      if (CurrKPT == 0) {
        fState = kptfsmstWaitDetectNull;
      } else if (N >= 2) {
        // A return to the old kind, such as 5, 7, 5, 5, 5, ends the wait without a report.
        if (CurrKPT != KPTInit) result = KPTChangeKind(KPTInit, CurrKPT);
        fState = kptfsmstWaitChange;
      }
      break;
    case kptfsmstWaitDetectNull:
      if (N < 7) {
        if (CurrKPT != 0) fState = kptfsmstWaitDetect;
      } else {
        // N of 7 means eight zero readings in a row, so CurrKPT is 0 here. If the old kind was 0
        // as well, KPTChangeKind gives no change.
        result = KPTChangeKind(KPTInit, CurrKPT);
        fState = kptfsmstWaitChange;
      }
      break;
  }
  if (result != kptchNoChange) ALSNPointIndex = Nchange;
  return result;
}

// ---------------------------------------------------------------------------

TALSNChannel::TALSNChannel(TPK PK, int Carrier)
    : fPK(PK),
      fCarrier(Carrier),
      fJump([this] { return fPoints.size(); }, [this](std::size_t k) { return static_cast<double>(fPoints[k].Current); }) {
  Reset();
}

// The jump detector is built anew so that no index into the cleared points survives in it. Its
// lambdas hold this, so the channel must stay at its address. Koeff, the limits and MeasFrequency
// keep their values.
void TALSNChannel::Reset() {
  fPoints.clear();
  fFirstWithoutFreq = 0;
  fHasPoint = false;
  fJump = TALSNJumpDetector([this] { return fPoints.size(); },
                            [this](std::size_t k) { return static_cast<double>(fPoints[k].Current); });
  fJumpIndex = -1;
  fKPT.Reset();
  fKPTChange = kptchNoChange;
  fKPTIndex = -1;
}

const TALSNPoint& TALSNChannel::Point(std::size_t i) const {
  if (i >= fPoints.size()) ThrowIndexError<ERangeError>("точек АЛСН", static_cast<long long>(i));
  return fPoints[i];
}

// The findings of the previous block are cleared first, so a block without a code bit reports
// nothing, though its frequencies are still read. The new point has to be in fPoints before the
// two detectors run: fJump reads the list through its lambdas, and the КПТ detector is given the
// point's index.
void TALSNChannel::Put(const t_dsp2term_save& DSP, TPK Data, const TRailWagon* Wagon) {
  fHasPoint = false;
  fJumpIndex = -1;
  fKPTChange = kptchNoChange;
  fKPTIndex = -1;
  if (Wagon) fJump.SetKvUp(TALSNJumpDetector::KvUpFromSpeed(Wagon->CurrentSpeed()));

  for (int i = 0; i < kSubSamples; ++i) {
    if (!InfBit(DSP.Inf[i], InfALSNCodeBit(Data))) continue;
    TALSNPoint p;
    p.Color = ColorOfCode(DSP.Code_ALSN[Data][i]);
    if (p.Color != C_NON) {
      p.Current = static_cast<float>(std::max(DSP.Crnt_ALSN[Data][i], 0) * Koeff);
      p.OutLimitCurr = OutOfLimits(p.Current, CurrLimitMin, CurrLimitMax);
    } else {
      p.Current = static_cast<float>(std::max(DSP.Crnt_No_Code[Data][i], 0) * Koeff);
    }
    std::copy(std::begin(DSP.TA_ALSN[Data][i]), std::end(DSP.TA_ALSN[Data][i]), p.TA);
    std::copy(std::begin(DSP.TP_ALSN[Data][i]), std::end(DSP.TP_ALSN[Data][i]), p.TP);
    // Noise reference: the fourth amplitude for КЖ and Ж, the sixth for З.
    // A reference or current that is not positive gives 0 dB.
    double ref = 0;
    if (p.Color == C_RED_YELLOW || p.Color == C_YELLOW) ref = p.TA[3];
    if (p.Color == C_GREEN) ref = p.TA[5];
    // Koeff scales both the current and the reference, so it cancels out: a raw current ten times
    // the reference gives 20 dB.
    const double denom = ref * Koeff;
    if (denom > 0 && p.Current > 0) p.SNR = static_cast<float>(20.0 * std::log10(p.Current / denom));
    CorrectALSNTimes(p.Color, ALSNTimeCorrection(fCarrier), p.TP);
    const std::int32_t r = RoundLimitInt1 ? 1 : 0;
    // TP[1] is already corrected here. For limits of 120 and 180 with rounding on, 116 to 184 pass
    // and 115 and 185 are flagged; with it off, 120 and 180 themselves are flagged.
    p.OutLimitInt1 = (std::int64_t{Int1LimitMin} - p.TP[1] >= 5 * r) || (std::int64_t{p.TP[1]} - Int1LimitMax >= 5 * r);
    std::int64_t cycle = 0;
    for (std::int32_t t : p.TP) cycle += t;
    p.Cycl = Held(cycle);
    p.KPT = p.Color != C_NON ? KPTOfCycle(p.Cycl) : 0;
    p.DSPIndex = static_cast<std::uint8_t>(i);
    if (Wagon) {
      p.Samples = Wagon->GetDSPSample(i);
      p.Distance = Wagon->SampleWagonRouteDistance(i);
      p.KPIDistance = Wagon->SampleRouteDistance(i);
      if (Wagon->Route()) {
        p.Ordinate = static_cast<float>(Wagon->SampleWagonRouteOrdinate(i));
        p.KPIOrdinate = static_cast<float>(Wagon->SampleRouteOrdinate(i));
      }
      p.Time = Wagon->SampleTime(i);
      p.FileIndex = Wagon->FileIndex();
      p.BlockIndex = Wagon->BlockIndex();
    }
    fPoints.push_back(p);
    fHasPoint = true;
    if (fJump.FSMDetect()) fJumpIndex = fJump.LastCurrIndex();
    std::int32_t index = -1;
    const TKPTChange change =
        fKPT.Detected(true, fPoints.back().KPT, static_cast<std::int32_t>(fPoints.size() - 1), index);
    if (change != kptchNoChange) {
      fKPTChange = change;
      fKPTIndex = index;
    }
    break;
  }

  const auto& freq = CarrierFrequencies(DSP, fCarrier);
  for (int i = 0; i < kSubSamples; ++i) {
    if (!InfBit(DSP.Inf[i], InfALSNFreqBit(Data, fCarrier))) continue;
    MeasFrequency = static_cast<float>(freq[Data][i] / 1000.0);
    // Only coloured points added since the last measurement are filled in. A second measurement in
    // the same block finds none left and changes MeasFrequency alone.
    for (std::size_t k = fFirstWithoutFreq; k < fPoints.size(); ++k) {
      if (fPoints[k].Color != C_NON) fPoints[k].Freq = MeasFrequency;
    }
    fFirstWithoutFreq = fPoints.size();
  }
  // The new point gets the latest known frequency even without a colour or a measurement in this
  // block; a coloured one still waiting for its measurement is overwritten later.
  if (fHasPoint) fPoints.back().Freq = MeasFrequency;
}

bool TALSNChannel::DecodeCurr(TALSNPoint& CurrALSN) const {
  if (!fHasPoint) return false;
  CurrALSN = fPoints.back();
  return true;
}

// Without a change CurrALSN is left untouched, so look at the result first. The point handed out
// comes from an earlier block, as a change takes further points to confirm.
TKPTChange TALSNChannel::DecodeChangeKPT(TALSNPoint& CurrALSN) const {
  if (fKPTChange != kptchNoChange && fKPTIndex >= 0) CurrALSN = Point(static_cast<std::size_t>(fKPTIndex));
  return fKPTChange;
}

bool TALSNChannel::DecodeALSNJump(TALSNPoint& CurrALSN) const {
  if (fJumpIndex < 0) return false;
  CurrALSN = Point(static_cast<std::size_t>(fJumpIndex));
  return true;
}

// ---------------------------------------------------------------------------

TALSNDetector::TALSNDetector() {
  for (int pk = 0; pk < kCoils; ++pk) {
    for (int c = 0; c < 3; ++c) {
      fChannels[static_cast<std::size_t>(pk)][static_cast<std::size_t>(c)] =
          std::make_unique<TALSNChannel>(static_cast<TPK>(pk), c);
    }
  }
}

void TALSNDetector::Process(const t_dsp2term_save& DSP, const t_syn2host& /*SYN*/, bool /*Live*/,
                            const t_geoparams& /*GEO*/, const t_dsp2term_disp* /*Disp*/) {
  for (auto& row : fChannels) {
    for (auto& ch : row) ch->Put(DSP, WorkChannel, RailWagon);
  }
}

}  // namespace orb::analysis
