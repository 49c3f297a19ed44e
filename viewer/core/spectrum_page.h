// The oscillogram and spectrum pages' axis rules: the symmetric rounded
// range of an oscillogram, the spectrum's amplitude and frequency axes from
// the display modes, and the spectrum page's three sliders (amplitude,
// lowest and highest frequency) with their hints.
#pragma once

#include <string>

#include "viewer/core/display_types.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

struct TAxisRange {
  double Min = 0, Max = 0;
  bool MaxFirst = false;  // set the maximum before the minimum (never inverted on the way)
};
// Symmetric around 0 and rounded outwards; OldMin/OldMax: the axis before.
TAxisRange ScaleOscAxis(const TSignalArr& Points, double OldMin, double OldMax);

struct TSpectrumAxes {
  double AmplMin = 0, AmplMax = 0;
  const char* AmplTitle = "";
  double FreqMin = 0, FreqMax = 0;
  bool FreqLog = false;
};
// One amplitude step of the slider in counts (32768 / 1000 rounded).
inline constexpr int kSpectrumAmplStep = 33;
inline constexpr int kSpectrumFreqStep = 7;  // Hz per frequency-slider step
TSpectrumAxes SpectrumAxes(const TSelectModes& Modes);

class TSpectrumSliders {
 public:
  explicit TSpectrumSliders(TSelectModes& Modes) : fModes(Modes) {}
  // Each returns the position the slider ends at.
  int SetAmplitude(int Position);
  int SetMinFrequency(int Position);
  int SetMaxFrequency(int Position);
  // The sliders from the modes (the modes stay as they are).
  void ApplySpectrumModes();

  int Amplitude() const { return fAmpl; }
  int MinFrequency() const { return fMin; }
  int MaxFrequency() const { return fMax; }
  std::string AmplitudeHint() const;
  std::string MinFrequencyHint() const;
  std::string MaxFrequencyHint() const;

 private:
  TSelectModes& fModes;
  int fAmpl = 967, fMin = 0, fMax = 7;
};

}  // namespace orb
