// The ALS tab's own evaluation of a decoded ALSN code and of the ALS-EN code
// slots of a frame: what the code grids, the current labels and the
// signal/noise label show. The decoding itself, the graph point, the fall
// detector and the КПТ history belong to the ALSN processing; these helpers
// turn their results into the operator's texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "processing/alsn.h"
#include "processing/alsen_codes.h"

namespace orb {

// A current label and its out-of-limits text. Red: the current lies outside
// its limits (Out).
struct TCurrentLabel {
  std::string Text;  // lblCurrent / lblCurrent_EN
  std::string Warn;  // lblWarnCurr / lblWarnCurr_EN
  bool Red = false;
  bool Out = false;
};

// ALSN current against the limits of the traction index (">%2.1F" / "<%2.1F").
// With ShowADC the label shows current / RawFactor ("Ошиб." when that fails).
TCurrentLabel JudgeALSNCurrent(float Current, float Lo, float Hi, bool ShowADC, double RawFactor);
// ALS-EN current against MinCurr_EN / MaxCurr_EN (">%3.2F" / "<%3.2F").
TCurrentLabel JudgeALSENCurrent(float Current, float Lo, float Hi, bool ShowADC, double RawFactor);

// The ALSN signal/noise ratio label.
struct TSNRLabel {
  std::string Text;          // "%2.0F" dB or "—"
  bool Red = false;
  bool WarnVisible = false;  // lblSNR_ALSN_Warn
  double SNR = 0;
};
// R is the fourth amplitude (interval 2) for codes 1 and 2, the sixth
// (interval 3) for code 3, else 0. SNR = 20 log10(I / (R K)), K the
// calibration factor of the channel and carrier times the altitude factor.
// Without a reference (R = 0) or without a usable factor the label shows "—"
// and the ratio counts as 0; a current of 0 or below shows "—" in red and
// counts as below any minimum.
TSNRLabel ALSNSignalToNoise(std::int32_t Code, const std::int32_t (&Amplitudes)[kALSNPulses], float Current,
                            double Factor, float MinSNR);

// The SNR warning text "<%1.0F" of the minimum.
std::string SNRWarningText(float MinSNR);

// Grid texts.
std::array<std::string, 8> ALSNGridHeaders();
std::array<std::string, 8> ALSNGridRow(const TALSN_Code& Rec);
// "Временные параметры кода АЛСН, сек" / ", мс".
std::string ALSNTimingCaption(bool Seconds);
std::array<std::string, 5> ALSENGridHeaders(int TypeALS_EN, int ControlSpeedALS_EN);
// "Параметры сигнала АЛС-ЕН (<table name>)".
std::string ALSENHeaderCaption(int TypeALS_EN);
// "Москва - СПб", "Адлер - Альпика", "Адлер - Сочи", else "неизвестный тип".
std::string ALSENTypeName(int TypeALS_EN);

// Colour box of the code grid's first cell.
enum class TCodeColorBox { White, Yellow, YellowRed, Green };
TCodeColorBox CodeColorBox(const std::string& ColorText);
// The first interval cell holds a value out of its limit.
bool IntervalOutOfLimit(const std::string& Int1Text);

// The ALS-EN grid's data row for one slot: high and low hex digits, sign,
// free blocks, controlled speed. A code above 255 raises ERangeError after
// the two hex cells are written into Row.
void FillALSENGridRow(std::int32_t Code, float Current, float HoldALSEN, int TypeALS_EN, int ControlSpeedALS_EN,
                      std::array<std::string, 5>& Row);

// One frame's ALS-EN evaluation.
struct TALSENFrameView {
  bool Any = false;                  // a slot of the work channel was present
  std::array<std::string, 5> Row;    // the grid row of the last slot
  TCurrentLabel Current;             // of the last slot
  float LastCurrent = 0;             // A
  std::vector<std::string> Errors;   // one per slot whose code has no table row
};

struct TALSENEvalSettings {
  float HoldALSEN = 0.08f;
  float MinCurrEN = 0.25f;
  float MaxCurrEN = 3;
  bool ShowADC = false;
  double RawFactor = 1;  // KoefALS_EN of the work channel x the ALS-EN altitude factor
  int TypeALS_EN = 0;
  int ControlSpeedALS_EN = 0;
};

// Evaluates the decoded slots in order (the last one stays on the grid). A
// slot whose code has no table row is reported in Errors and does not stop
// the slots after it.
TALSENFrameView EvaluateALSENSlots(const std::vector<TAls_EN_ParamCode>& Slots, const TALSENEvalSettings& Set);

// The КПТ label of a change found with delay D, n the index of the newest
// graph point: j = n - D - 1; nothing when j <= 0 or j beyond the graph. The
// old КПТ is that of history entry NumExeptCyclKPT + 3 (at most 12). Count is
// CountLabelKPT, advanced for a label.
bool MakeKPTLabel(const TGraphCurrentArray& Graph, std::int64_t n, int D, const TKPTHistory& History,
                  int NumExeptCyclKPT, std::int32_t& Count, TLabels_KPT& Label);

}  // namespace orb
