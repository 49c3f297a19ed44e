/*
 * Holds the data behind two independent views: a magnitude spectrum with its frequency axis, and a
 * window of recent samples with its time axis. Each view must be created before samples have an
 * effect; until then, and after it is freed, incoming samples are ignored.
 */
#include "processing/spectrum.h"

#include <string>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {

void TSpectrum::CreateSpectrumFilter(std::uint32_t N) {
  fFilter = std::make_unique<TBPFVarnel>(N, wf_henning);
  // The filter may round N up, so the axes use its actual size. A request for 1000 gives 1024
  // points, 256 bins and a step of about 26.16 Hz.
  const std::uint32_t n = static_cast<std::uint32_t>(fFilter->N());
  const std::uint32_t bins = n / 4;
  fMagnitudes.assign(bins, 0.0);
  fFrequencies.resize(bins);
  // Bin i of an n-point transform lies at i x rate / n.
  const double step = 26785.714285714285714 / n;
  for (std::uint32_t i = 0; i < bins; ++i) fFrequencies[i] = step * i;
}

void TSpectrum::FreeSpectrumFilter() {
  fFilter.reset();
  fMagnitudes.clear();
  fFrequencies.clear();
}

void TSpectrum::CalcSpectrum(std::span<const std::int16_t> Samples) {
  if (!fFilter) return;
  fFilter->Calculate(Samples, std::span<double>(fMagnitudes));
}

void TSpectrum::CalcSpectrum(std::span<const double> Samples) {
  if (!fFilter) return;
  fFilter->Calculate(Samples, std::span<double>(fMagnitudes));
}

void TSpectrum::CreateSpectrumFifo(std::int32_t DurationMs, double Rate) {
  // Written as a negation so that NaN is refused too. Both checks come before any assignment, so a
  // failed call leaves the existing window intact.
  if (!(Rate > 0)) throw ERangeError("oscillogram sample rate must be positive");
  const long long count = RoundHalfEven(static_cast<double>(DurationMs) * Rate / 1000.0);
  if (count < 0 || count > (1LL << 31)) {
    throw ERangeError("oscillogram length out of range: " + std::to_string(count));
  }
  fFifo = std::make_unique<TDoubleFifo>(static_cast<std::uint32_t>(count));
  fTimeAxis.resize(static_cast<std::size_t>(count));
  for (long long i = 0; i < count; ++i) fTimeAxis[static_cast<std::size_t>(i)] = static_cast<double>(i) * 1000.0 / Rate;
}

void TSpectrum::FreeSpectrumFifo() {
  fFifo.reset();
  fTimeAxis.clear();
}

void TSpectrum::PutSpectrumSamples16(std::span<const std::int16_t> Samples) {
  if (fFifo) fFifo->Fill(Samples);
}

void TSpectrum::PutSpectrumSamples32(std::span<const std::int32_t> Samples) {
  if (fFifo) fFifo->Fill(Samples);
}

}  // namespace orb
