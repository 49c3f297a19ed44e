// The spectrum page's data: the magnitude spectrum of the raw coil signal at
// the current position (Hann-windowed transform over a sliding register of
// the newest N samples), its frequencies, the oscillogram's time axis, and
// the dB form of the magnitudes. The frequency step divides the sample rate
// by N - 1, as the page has always labelled it.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "processing/filters_orb.h"

namespace orb {

// Sample rate of the raw coil signal, Hz.
inline constexpr double kRawSampleRate = 26785.714285714285714;

class TDisplaySpectrum {
 public:
  // Sets the N-point transform (N rounded up to a power of two; a length
  // out of range is refused here) and sizes the amplitude and frequency
  // arrays to N div 4; frequency i = i * kRawSampleRate / (N - 1). The
  // transform's tables are made at the first CalcDisplaySpectrum, so the
  // window that holds the page comes up without them.
  void SpectrumInit(std::uint32_t N);
  // Frees the transform and empties the amplitude and frequency arrays (the
  // main window's end); SpectrumInit makes them again.
  void SpectrumDone();
  // Time axis of Round(DurationMs * Rate / 1000) entries, i * 1000 / Rate ms.
  void MakeTimeAxisMs(int DurationMs, double Rate);
  // Pushes the samples into the register, transforms, and writes
  // |A[i]| / (N / 2) into the amplitudes. Nothing before SpectrumInit.
  void CalcDisplaySpectrum(std::span<const double> Samples);
  // The amplitudes in dB against 1 count (values at or below it become 0).
  void AmplitudesToDb() { AmplitudesToDb(fAmplitudes, fAmplitudes, 1.0); }

  // Dest[i] := 20 log10(Src[i] / Ref) when Src[i] > Ref, else 0. Src and
  // Dest may be the same; Dest must be at least as long as Src.
  static void AmplitudesToDb(std::span<const double> Src, std::span<double> Dest, double Ref);

  const std::vector<double>& Amplitudes() const { return fAmplitudes; }
  const std::vector<double>& Frequencies() const { return fFrequencies; }
  const std::vector<double>& TimeAxis() const { return fTimeAxis; }
  bool Ready() const { return fN != 0; }

 private:
  std::uint32_t fN = 0;  // the transform's length; 0 before SpectrumInit
  std::unique_ptr<TBPFVarnel> fTransform;
  std::vector<double> fAmplitudes;
  std::vector<double> fFrequencies;
  std::vector<double> fTimeAxis;
};

}  // namespace orb
