/*
 * Computes axis ranges from samples or display modes and keeps three slider positions in step with
 * those modes. The setters clamp a position and write the mode that SpectrumAxes later scales;
 * ApplySpectrumModes goes the other way, from modes to positions.
 */
#include "viewer/core/spectrum_page.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "viewer/core/axis_helpers.h"

namespace orb {

TAxisRange ScaleOscAxis(const TSignalArr& Points, double OldMin, double OldMax) {
  float mn = 0, mx = 0;
  // MinMaxOfSingles throws on an empty array; skipping it leaves 0, which rounds to -0.1 .. 0.1.
  if (!Points.empty()) MinMaxOfSingles(Points, mn, mx);
  // The larger magnitude serves both sides: extremes -1.5 and 0.5 give -2 .. 2.
  const double m = std::max(std::fabs(static_cast<double>(mn)), std::fabs(static_cast<double>(mx)));
  TAxisRange r;
  r.Max = RoundUpForAxis(m);
  r.Min = RoundDownForAxis(-m);
  (void)OldMin;
  // The minimum first would pass the old maximum.
  r.MaxFirst = r.Min > OldMax;
  return r;
}

TSpectrumAxes SpectrumAxes(const TSelectModes& m) {
  TSpectrumAxes a;
  const double top = static_cast<double>(m.SpectrumAmplMax) * kSpectrumAmplStep;
  if (m.SpectrumAmplLog) {
    // A step of 500 is 16500 counts, about 84.35 dB. The test keeps zero away from the logarithm.
    a.AmplMax = top > 1 ? 20 * std::log10(top) : 0;
    a.AmplTitle = "Амплитуда, дБ";
  } else {
    a.AmplMax = top;
    a.AmplTitle = "Амплитуда, отсчёты";
  }
  a.FreqLog = m.SpectrumFrqLog;
  // A logarithmic axis cannot start at 0, so it gets 0.1; step 10 gives 70 Hz.
  a.FreqMin = m.SpectrumFrqMin == 0 ? (m.SpectrumFrqLog ? 0.1 : -1.0) : m.SpectrumFrqMin * kSpectrumFreqStep;
  a.FreqMax = m.SpectrumFrqMax * kSpectrumFreqStep;
  return a;
}

int TSpectrumSliders::SetAmplitude(int Position) {
  fAmpl = std::clamp(Position, 1, 999);
  // The slider runs backwards: position 1 stores 999, position 999 stores 1.
  fModes.SpectrumAmplMax = 1000 - fAmpl;
  return fAmpl;
}

int TSpectrumSliders::SetMinFrequency(int Position) {
  fMin = std::clamp(Position, 0, 999);
  // The minimum yields: with fMax 7, position 20 ends at 6. As fMax is at least 1, the result
  // can't go negative.
  if (fMin >= fMax) fMin = fMax - 1;
  fModes.SpectrumFrqMin = fMin;
  return fMin;
}

int TSpectrumSliders::SetMaxFrequency(int Position) {
  fMax = std::clamp(Position, 1, 999);
  // Here the maximum yields: with fMin 50, position 30 ends at 51.
  if (fMax <= fMin) fMax = fMin + 1;
  fModes.SpectrumFrqMax = fMax;
  return fMax;
}

void TSpectrumSliders::ApplySpectrumModes() {
  const TSelectModes keep = fModes;
  fAmpl = std::clamp(1000 - keep.SpectrumAmplMax, 1, 999);
  fMax = std::clamp(keep.SpectrumFrqMax, 1, 999);
  // Needs the new fMax, whose lower bound of 1 keeps this clamp's range valid.
  fMin = std::clamp(keep.SpectrumFrqMin, 0, fMax - 1);
  fModes = keep;
}

std::string TSpectrumSliders::AmplitudeHint() const {
  return Format("Максимум: %5D отсч.", {fModes.SpectrumAmplMax * kSpectrumAmplStep});
}
std::string TSpectrumSliders::MinFrequencyHint() const { return Format("Минимальная: %5D Гц", {fMin * kSpectrumFreqStep}); }
std::string TSpectrumSliders::MaxFrequencyHint() const {
  return Format("Максимальная: %5D Гц", {fMax * kSpectrumFreqStep});
}

}  // namespace orb
