/*
 * Keeps the spectrum display's ranges, scales and series in step with its controls and the modes.
 * Start brings the saved settings in through the same setters the controls use, then makes the
 * FIFO that DrawOsc reads; DrawBPF copies the spectrum bars. Each range setter corrects its
 * position, writes it back to the modes and rebuilds the axis. The display time and the source
 * together fix the FIFO, so changing either one makes it anew.
 */
#include "terminal/core/tab_spectrum.h"

#include <algorithm>

#include "platform/format.h"
#include "processing/tonal.h"

namespace orb {
namespace {

constexpr int kAmplMax = 1000, kFrqMax = 1000;
constexpr std::uint32_t kTransformPoints = 32768;

}  // namespace

std::vector<int> SpectrumNominalFrequencies(bool ALSN, bool ALS_EN, bool TRC) {
  std::vector<int> f;
  if (ALSN) f = {25, 50, 75};
  if (ALS_EN) f.push_back(175);
  f.push_back(300);
  if (TRC)
    for (std::uint32_t hz : kTonalFreqHz) f.push_back(static_cast<int>(hz));
  return f;
}

double SpectrumSourceRate(int Source, bool SAUTRaw) {
  // Any source other than 1 counts as the coils.
  if (Source != 1) return kADCSampleRate;
  // Raw samples come two to a code word.
  return SAUTRaw ? kSAUTCodeSampleRate : kSAUTCodeSampleRate / 2;
}

TSpectrumTabModel::TSpectrumTabModel(TModes& Modes, TSpectrum& Spectrum) : fModes(Modes), fSpectrum(Spectrum) {
  Osc.Title = "Осциллограмма сигнала с приёмных катушек";
  Bars.Title = "Спектр";
  SetAmplitudeAxis();
  SetFrequencyAxis();
}

void TSpectrumTabModel::SetAmplitudeAxis() {
  // The position runs downwards: 1 gives a top of 999 * 33 = 32967 and 999 gives 33. A logarithmic
  // axis cannot start at zero, hence 0.1.
  fAmpl = {fAmplLog ? 0.1 : 0.0, static_cast<double>((kAmplMax - fP5) * 33)};
}

void TSpectrumTabModel::SetFrequencyAxis() {
  // One position is 7 Hz, so 10 starts the axis at 70 Hz. Only position 0 needs its own lower
  // limit, which must be positive on a logarithmic axis.
  const double min = fP6 == 0 ? (fFrqLog ? 0.1 : -1.0) : fP6 * 7.0;
  fFrq = {min, fP7 * 7.0};
}

void TSpectrumTabModel::Start() {
  fSpectrum.CreateSpectrumFilter(kTransformPoints);
  // A track bar limits a setting to its range; only a change of its state runs its handler.
  const int p5 = std::clamp(fModes.SpectrumAmplMax, 1, kAmplMax);
  if (fModes.SpectrumAmplLog != fAmplLog) SetAmplitudeLog(fModes.SpectrumAmplLog);
  if (p5 != fP5) SetAmplitudePosition(p5);
  if (fModes.SpectrumFrqLog != fFrqLog) SetFrequencyLog(fModes.SpectrumFrqLog);
  const int p6 = std::clamp(fModes.SpectrumFrqMin, 0, kFrqMax);
  if (p6 != fP6) SetFrequencyMinPosition(p6);
  const int p7 = std::clamp(fModes.SpectrumFrqMax, 0, kFrqMax);
  if (p7 != fP7) SetFrequencyMaxPosition(p7);
  // Start runs again at each capture; without this the marks would pile up.
  Nominal.Clear();
  for (int hz : SpectrumNominalFrequencies(fModes.ALSN, fModes.ALS_EN, fModes.TRC))
    Nominal.Add(hz, 0, kTabColorDefault, IntToStr(hz));
  fSpectrum.CreateSpectrumFifo(fP8, SpectrumSourceRate(fSource, fModes.RecSAUTRaw));
}

void TSpectrumTabModel::DrawOsc() {
  const TDoubleFifo* fifo = fSpectrum.Fifo();
  // No FIFO exists until Start or SetDisplayTime makes one, and the graph is then left empty.
  if (!fifo) {
    Osc.Clear();
    return;
  }
  const std::vector<double>& y = fifo->Buffer();
  const std::vector<double>& x = fSpectrum.TimeAxis();
  const std::size_t n = std::min(x.size(), y.size());
  Osc.X.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  Osc.Y.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  Osc.Colors.clear();  // whole arrays: no per-point colours or labels
  Osc.Labels.clear();
  Osc.Replaced();
}

void TSpectrumTabModel::DrawBPF() {
  const std::vector<double>& x = fSpectrum.Frequencies();
  const std::vector<double>& y = fSpectrum.Magnitudes();
  // Only the common length is copied, so the iterators below stay inside both arrays.
  const std::size_t n = std::min(x.size(), y.size());
  Bars.X.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  Bars.Y.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  Bars.Colors.clear();
  Bars.Labels.clear();
  Bars.Replaced();
}

void TSpectrumTabModel::SetAmplitudePosition(int Position) {
  fP5 = std::clamp(Position, 1, kAmplMax);
  if (fP5 == kAmplMax) fP5 = kAmplMax - 1;  // the range never collapses
  fModes.SpectrumAmplMax = fP5;
  SetAmplitudeAxis();
  fHint5 = Format("Максимум: %5D отсч.", {(kAmplMax - fP5) * 33});
}

void TSpectrumTabModel::SetFrequencyMinPosition(int Position) {
  fP6 = std::clamp(Position, 0, kFrqMax);
  // A minimum at or past the maximum stops one position below it: 800 against 500 becomes 499,
  // shown as 3493 Hz.
  if (fP6 >= fP7) fP6 = fP7 - 1;
  fModes.SpectrumFrqMin = fP6;
  SetFrequencyAxis();
  fHint6 = Format("Минимальная: %5D Гц", {fP6 * 7});
}

void TSpectrumTabModel::SetFrequencyMaxPosition(int Position) {
  fP7 = std::clamp(Position, 0, kFrqMax);
  // The maximum gives way to the minimum in the same manner: 100 against a minimum of 200 becomes
  // 201, shown as 1407 Hz.
  if (fP7 <= fP6) {
    fP7 = fP6 + 1;
  } else if (fP7 == kFrqMax) {
    fP7 = kFrqMax - 1;
  }
  fModes.SpectrumFrqMax = fP7;
  SetFrequencyAxis();
  fHint7 = Format("Максимальная: %5D Гц", {fP7 * 7});
}

void TSpectrumTabModel::SetDisplayTime(int Ms) {
  fP8 = std::clamp(Ms, 1, 5000);
  // The window length depends on the time, so the FIFO is made again. Unlike the ranges, this
  // value is not written to the modes.
  fSpectrum.CreateSpectrumFifo(fP8, SpectrumSourceRate(fSource, fModes.RecSAUTRaw));
  fHint8 = Format("Отображаемое время %4D мс.", {fP8});
}

void TSpectrumTabModel::SetAmplitudeLog(bool Log) {
  fAmplLog = Log;
  // The lower limit depends on the scale kind, so the axis is rebuilt after the flag is set.
  SetAmplitudeAxis();
  fModes.SpectrumAmplLog = Log;
}

void TSpectrumTabModel::SetFrequencyLog(bool Log) {
  fFrqLog = Log;
  SetFrequencyAxis();
  fModes.SpectrumFrqLog = Log;
}

void TSpectrumTabModel::SetSource(int Source) {
  const int source = Source == 1 ? 1 : 0;
  if (source == fSource) return;
  fSource = source;
  // The window starts over with the new source's samples and time axis.
  if (fSpectrum.Fifo()) fSpectrum.CreateSpectrumFifo(fP8, SpectrumSourceRate(fSource, fModes.RecSAUTRaw));
}

}  // namespace orb
