/*
 * Keeps the arrays of the spectrum page: SpectrumInit fixes the length and the frequencies,
 * CalcDisplaySpectrum then refills the magnitudes for each block, and the conversion to dB
 * overwrites them in place, so it belongs once after each calculation.
 */
#include "viewer/core/display_spectrum.h"

#include <cmath>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {

void TDisplaySpectrum::SpectrumInit(std::uint32_t N) {
  // Worked out before any member changes, so a refused length leaves the former state whole. N =
  // 1024 gives 256 bins, 26.18 Hz apart.
  const std::uint32_t n = TBPFVarnel::TransformLength(N);
  fTransform.reset();
  fN = n;
  std::size_t bins = n / 4;
  fAmplitudes.assign(bins, 0.0);
  fFrequencies.resize(bins);
  const double step = kRawSampleRate / (n - 1);
  for (std::size_t i = 0; i < bins; ++i) fFrequencies[i] = step * static_cast<double>(i);
}

void TDisplaySpectrum::SpectrumDone() {
  fTransform.reset();
  fN = 0;
  fAmplitudes.clear();
  fFrequencies.clear();
}

void TDisplaySpectrum::MakeTimeAxisMs(int DurationMs, double Rate) {
  fTimeAxis.resize(static_cast<std::size_t>(RoundHalfEven(DurationMs * Rate / 1000)));
  for (std::size_t i = 0; i < fTimeAxis.size(); ++i) fTimeAxis[i] = static_cast<double>(i) * 1000 / Rate;
}

void TDisplaySpectrum::CalcDisplaySpectrum(std::span<const double> Samples) {
  if (fN == 0) return;
  // Kept between calls, since the register of earlier samples lives in it.
  if (!fTransform) fTransform = std::make_unique<TBPFVarnel>(fN, wf_henning);
  fTransform->Calculate(Samples, std::span<double>(fAmplitudes));
}

void TDisplaySpectrum::AmplitudesToDb(std::span<const double> Src, std::span<double> Dest, double Ref) {
  if (Dest.size() < Src.size()) throw ERangeError("Range check error");
  for (std::size_t i = 0; i < Src.size(); ++i) Dest[i] = Src[i] > Ref ? 20 * std::log10(Src[i] / Ref) : 0.0;
}

}  // namespace orb
