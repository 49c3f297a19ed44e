// Data of the spectrum display: the magnitude spectrum of the work coil's
// ADC samples (Hann-windowed transform over a sliding register) with its
// frequency axis, and an oscillogram window of the newest samples of a chosen
// signal with its time axis. One instance per program, on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "processing/cikl_buffer.h"
#include "processing/filters_orb.h"

namespace orb {

// Sample rate of the frame's ADC samples (12000 per 0.448 s).
inline constexpr double kADCSampleRate = 26785.714285714286;
// Sample rate of the SAUT code samples (60000 per 0.448 s).
inline constexpr double kSAUTCodeSampleRate = 133928.57142857142;

class TSpectrum {
 public:
  // The transform of N points (rounded up to a power of two) with the Hann
  // window; N div 4 magnitudes; frequency i = i x 26785.714285714286 / N Hz,
  // the frequency of bin i.
  void CreateSpectrumFilter(std::uint32_t N);
  void FreeSpectrumFilter();
  // Pushes the samples through the transform and fills Magnitudes with
  // |A[i]| / (N div 2). Nothing happens before CreateSpectrumFilter.
  void CalcSpectrum(std::span<const std::int16_t> Samples);
  // The same for double samples (the analysis program's recorded signal).
  void CalcSpectrum(std::span<const double> Samples);

  // An oscillogram window of round(DurationMs x Rate / 1000) values with the
  // time axis i x 1000 / Rate ms.
  void CreateSpectrumFifo(std::int32_t DurationMs, double Rate);
  void FreeSpectrumFifo();
  // Push samples into the window (the newest end); nothing without a window.
  void PutSpectrumSamples16(std::span<const std::int16_t> Samples);
  void PutSpectrumSamples32(std::span<const std::int32_t> Samples);

  const std::vector<double>& Magnitudes() const { return fMagnitudes; }
  const std::vector<double>& Frequencies() const { return fFrequencies; }
  const std::vector<double>& TimeAxis() const { return fTimeAxis; }
  // The oscillogram window (oldest first); null before CreateSpectrumFifo.
  const TDoubleFifo* Fifo() const { return fFifo.get(); }
  const TBPFVarnel* Filter() const { return fFilter.get(); }

 private:
  std::unique_ptr<TBPFVarnel> fFilter;
  std::vector<double> fMagnitudes;
  std::vector<double> fFrequencies;
  std::unique_ptr<TDoubleFifo> fFifo;
  std::vector<double> fTimeAxis;
};

}  // namespace orb
