/*
 * Turns raw ALSN and ALS-EN results into the strings, red flags and warnings the operator sees,
 * working only from its arguments and keeping nothing between calls. For ALS-EN,
 * EvaluateALSENSlots drives the path: for each slot it judges the current, fills the grid row and
 * turns a range error into an error text. The ALSN current, ratio and grid helpers are separate
 * calls. MakeKPTLabel changes state too, advancing the caller's label counter when a label is
 * made.
 */
#include "terminal/core/code_eval.h"

#include <cmath>

#include "platform/exception.h"
#include "platform/format.h"
#include "terminal/core/code_text.h"

namespace orb {
namespace {

// Both limits are strict, so a current equal to Lo or Hi stays in range. The test uses Current
// itself even with ShowADC, so switching the display never changes the colour or the warning.
TCurrentLabel JudgeCurrent(float Current, float Lo, float Hi, bool ShowADC, double RawFactor,
                           const char* OverFmt, const char* UnderFmt) {
  TCurrentLabel l;
  if (Current > Hi) {
    l.Red = l.Out = true;
    l.Warn = Format(OverFmt, {static_cast<double>(Hi)});
  } else if (Current < Lo) {
    l.Red = l.Out = true;
    l.Warn = Format(UnderFmt, {static_cast<double>(Lo)});
  }
  if (ShowADC) {
    // A zero factor becomes NAN so that one isfinite test catches it along with an overflowing
    // quotient. A current of 1.5 with factor 0.5 shows 3.00.
    const double raw = RawFactor != 0 ? Current / RawFactor : NAN;
    l.Text = std::isfinite(raw) ? Format("%3.2F", {raw}) : std::string("Ошиб.");
  } else {
    l.Text = Format("%3.2F", {static_cast<double>(Current)});
  }
  return l;
}

}  // namespace

TCurrentLabel JudgeALSNCurrent(float Current, float Lo, float Hi, bool ShowADC, double RawFactor) {
  return JudgeCurrent(Current, Lo, Hi, ShowADC, RawFactor, ">%2.1F", "<%2.1F");
}

// Two decimals keep a limit such as 0.25 exact in the warning, where the ALSN format would round
// it.
TCurrentLabel JudgeALSENCurrent(float Current, float Lo, float Hi, bool ShowADC, double RawFactor) {
  return JudgeCurrent(Current, Lo, Hi, ShowADC, RawFactor, ">%3.2F", "<%3.2F");
}

TSNRLabel ALSNSignalToNoise(std::int32_t Code, const std::int32_t (&Amplitudes)[kALSNPulses], float Current,
                            double Factor, float MinSNR) {
  TSNRLabel l;
  const double R = (Code == 1 || Code == 2) ? Amplitudes[3] : Code == 3 ? Amplitudes[5] : 0;
  const double noise = R * Factor;
  // Written as !(noise > 0) so that a NaN factor lands here too, before the logarithm.
  if (R == 0 || !(noise > 0) || !std::isfinite(noise)) {
    // No reference, or no usable calibration: the ratio is unknown.
    l.Text = "—";
    // Red stays false here, but the 0 still meets the test below: with R of 1 or more and a
    // positive MinSNR the warning appears.
    l.SNR = 0;
  } else if (!(Current > 0)) {
    l.Text = "—";
    // Minus infinity avoids taking the logarithm of zero or a negative number and lies below every
    // finite minimum.
    l.SNR = -HUGE_VAL;
    l.Red = true;
  } else {
    // With R = 2 and Factor = 0.05 the noise is 0.1, so a current of 1 gives 20 dB, red for a
    // minimum of 25.
    l.SNR = 20 * std::log10(Current / noise);
    l.Text = Format("%2.0F", {l.SNR});
    l.Red = l.SNR < MinSNR;
  }
  // R >= 1 keeps the warning hidden when there is no reference amplitude, although SNR is then 0
  // and may be below the minimum.
  l.WarnVisible = l.SNR < MinSNR && R >= 1;
  return l;
}

std::string SNRWarningText(float MinSNR) { return Format("<%1.0F", {static_cast<double>(MinSNR)}); }

std::array<std::string, 8> ALSNGridHeaders() {
  return {" Код огня", "Имп.1", "       Инт.1", "Имп.2", "Инт.2", "Имп.3", "Инт.3", " Цикл"};
}

// The cell order must match ALSNGridHeaders.
std::array<std::string, 8> ALSNGridRow(const TALSN_Code& Rec) {
  return {Rec.Color, Rec.Imp1, Rec.Int1, Rec.Imp2, Rec.Int2, Rec.Imp3, Rec.Int3, Rec.Cycl};
}

std::string ALSNTimingCaption(bool Seconds) {
  return Seconds ? "Временные параметры кода АЛСН, сек" : "Временные параметры кода АЛСН, мс";
}

std::array<std::string, 5> ALSENGridHeaders(int TypeALS_EN, int ControlSpeedALS_EN) {
  std::string speed;
  if (TypeALS_EN != 0) {
    speed = "     Контр. скорость, км/ч";
  } else {
    // The setting is one above the category: 3 selects category 2. FillALSENGridRow must pick its
    // speed column by the same setting.
    speed = CodeText(ControlSpeedALS_EN,
                     {{1, "     К.ск. 0-ой кат.,км/ч"},
                      {2, "     К.ск. 1-ой кат.,км/ч"},
                      {3, "     К.ск. 2-ой кат.,км/ч"},
                      {4, "     К.ск. 3-ей кат.,км/ч"},
                      {5, "     К.ск. 4-ой кат.,км/ч"},
                      {6, "     К.ск. 5-ой кат.,км/ч"}},
                     "     К.ск. (все кат.),км/ч");
  }
  return {" 1п/к", " 2п/к", " Движение", "  Б-У своб.", speed};
}

std::string ALSENTypeName(int TypeALS_EN) {
  if (TypeALS_EN >= 0 && TypeALS_EN <= 2) return ALSENTableName(static_cast<TALSENTable>(TypeALS_EN));
  return "неизвестный тип";
}

std::string ALSENHeaderCaption(int TypeALS_EN) {
  return "Параметры сигнала АЛС-ЕН (" + ALSENTypeName(TypeALS_EN) + ")";
}

// The match is exact, including the leading space of the one-letter codes; other text gives White.
TCodeColorBox CodeColorBox(const std::string& ColorText) {
  if (ColorText == "КЖ") return TCodeColorBox::YellowRed;
  if (ColorText == " Ж") return TCodeColorBox::Yellow;
  if (ColorText == " З") return TCodeColorBox::Green;
  return TCodeColorBox::White;
}

bool IntervalOutOfLimit(const std::string& Int1Text) {
  return Int1Text.find_first_of("<>") != std::string::npos;
}

void FillALSENGridRow(std::int32_t Code, float Current, float HoldALSEN, int TypeALS_EN, int ControlSpeedALS_EN,
                      std::array<std::string, 5>& Row) {
  Row = {};
  if (Code < 0) {
    // Other negative codes leave both cells blank.
    Row[0] = Row[1] = Code == -1 ? "Нет" : Code == -2 ? "Шум" : "";
  } else {
    // Code 58 (0x3A) gives "3" and "A".
    Row[0] = Format("%1X", {(Code >> 4) & 0xF});
    Row[1] = Format("%1X", {Code & 0xF});
    // Thrown for an unknown table type as well, and before the HoldALSEN test, so a weak current
    // does not replace the digits of such a code.
    if (Code > 255) throw ERangeError("Код АЛС-ЕН вне таблицы кодов: " + IntToStr(Code));
    if (TypeALS_EN >= 0 && TypeALS_EN <= 2) {
      const TALSENCodeRow& t = ALSENCodeRow(static_cast<TALSENTable>(TypeALS_EN), Code);
      Row[2] = t[0];
      Row[3] = t[1];
      if (TypeALS_EN != 0) {
        Row[4] = t[2];
      } else {
        // Settings 1 to 6 read t[2] to t[7]; others read t[8].
        Row[4] = ControlSpeedALS_EN >= 1 && ControlSpeedALS_EN <= 6 ? t[1 + ControlSpeedALS_EN] : t[8];
      }
    }
  }
  // Runs last because noise overrides whatever was decoded.
  if (Current < HoldALSEN) Row = {"Шум", "Шум", "", "", ""};
}

TALSENFrameView EvaluateALSENSlots(const std::vector<TAls_EN_ParamCode>& Slots, const TALSENEvalSettings& Set) {
  TALSENFrameView v;
  for (const TAls_EN_ParamCode& slot : Slots) {
    v.Any = true;
    v.LastCurrent = slot.Current;
    // Set before the row is filled, so a slot with a bad code still shows its own current.
    v.Current = JudgeALSENCurrent(slot.Current, Set.MinCurrEN, Set.MaxCurrEN, Set.ShowADC, Set.RawFactor);
    try {
      FillALSENGridRow(slot.Code, slot.Current, Set.HoldALSEN, Set.TypeALS_EN, Set.ControlSpeedALS_EN, v.Row);
    } catch (const ERangeError& e) {
      v.Errors.push_back(e.Message());
    }
  }
  return v;
}

bool MakeKPTLabel(const TGraphCurrentArray& Graph, std::int64_t n, int D, const TKPTHistory& History,
                  int NumExeptCyclKPT, std::int32_t& Count, TLabels_KPT& Label) {
  const std::int64_t j = n - D - 1;
  // The cast keeps the comparison signed. A refused index leaves Count and Label untouched. With n
  // = 100 and D = 4 the point is 95.
  if (j <= 0 || j >= static_cast<std::int64_t>(Graph.size())) return false;
  ++Count;
  const TGrafCurrent& p = Graph[static_cast<std::size_t>(j)];
  Label.Num = Count;
  Label.Time = p.Time;
  Label.Samples = static_cast<float>(p.Samples);
  Label.NewKPT = History[0].KPT;
  // Clamped to the last history entry: 2 gives entry 5, while 20 gives the last one. A negative
  // result falls back to entry 0 below.
  const int old = NumExeptCyclKPT + 3 > kKPTHistorySize - 1 ? kKPTHistorySize - 1 : NumExeptCyclKPT + 3;
  Label.OldKPT = History[static_cast<std::size_t>(old < 0 ? 0 : old)].KPT;
  return true;
}

}  // namespace orb
