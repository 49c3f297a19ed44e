// The spectrum tab ("Спектр"): the oscillogram of the coil signal (or of the
// SAUT code samples) over a chosen time, the amplitude spectrum as bars, the
// nominal carriers on the top axis, and the display ranges kept as track-bar
// positions in the modes.
#pragma once

#include <string>
#include <vector>

#include "processing/spectrum.h"
#include "terminal/core/tab_common.h"
#include "terminal/core/term_settings.h"

namespace orb {

// Nominal carriers (Hz) of the measured signal kinds: 25, 50, 75 with ALSN;
// 175 with ALS-EN; 300 always; the eight tonal carriers with TRC.
std::vector<int> SpectrumNominalFrequencies(bool ALSN, bool ALS_EN, bool TRC);
// The sample rate of an oscillogram source: 0 coils (ADC), 1 SAUT codes:
// the raw samples (SAUTRaw, two per code word) or the code words.
double SpectrumSourceRate(int Source, bool SAUTRaw);

class TSpectrumTabModel {
 public:
  // The transform and the FIFO of Spectrum are made here; the frame loop feeds them.
  TSpectrumTabModel(TModes& Modes, TSpectrum& Spectrum);

  // Capture start with the spectrum on: transform, settings into the controls
  // (a handler runs only when a control's state changes), nominal marks, FIFO.
  void Start();
  // Per frame: the series take the processing's arrays whole.
  void DrawOsc();
  void DrawBPF();

  // --- Controls.
  void SetAmplitudePosition(int Position);   // TrackBar5, 1..1000
  void SetFrequencyMinPosition(int Position);  // TrackBar6, 0..1000
  void SetFrequencyMaxPosition(int Position);  // TrackBar7, 0..1000
  void SetDisplayTime(int Ms);                 // TrackBar8, 1..5000
  void SetAmplitudeLog(bool Log);
  void SetFrequencyLog(bool Log);
  // The oscillogram's source (0 "АЛС и ТРЦ", 1 "Коды САУТ-Ц (ЦМ)"); a
  // change starts the window over at the new source's rate.
  void SetSource(int Source);

  int AmplitudePosition() const { return fP5; }
  int FrequencyMinPosition() const { return fP6; }
  int FrequencyMaxPosition() const { return fP7; }
  int DisplayTime() const { return fP8; }
  bool AmplitudeLog() const { return fAmplLog; }
  bool FrequencyLog() const { return fFrqLog; }
  int Source() const { return fSource; }
  const TAxisRange& Amplitude() const { return fAmpl; }
  const TAxisRange& Frequency() const { return fFrq; }
  const std::string& AmplitudeHint() const { return fHint5; }
  const std::string& FrequencyMinHint() const { return fHint6; }
  const std::string& FrequencyMaxHint() const { return fHint7; }
  const std::string& TimeHint() const { return fHint8; }

  TTabSeries Osc, Bars, Nominal;

 private:
  void SetAmplitudeAxis();
  void SetFrequencyAxis();

  TModes& fModes;
  TSpectrum& fSpectrum;
  int fP5 = 1, fP6 = 0, fP7 = 1000, fP8 = 5000;
  bool fAmplLog = false, fFrqLog = false;
  int fSource = 0;
  TAxisRange fAmpl, fFrq;
  std::string fHint5, fHint6, fHint7, fHint8;
};

}  // namespace orb
