// The spectrum tab ("Спектр"): the oscillogram of the coil signal (or of the
// SAUT codes) over the chosen time, the amplitude spectrum as bars with the
// nominal carriers on the top axis, and the range track bars.
#pragma once

#include "terminal/app/tab_base_view.h"
#include "terminal/core/tab_spectrum.h"

class QCheckBox;
class QComboBox;

namespace orb {

class TTabSpectrumView : public TOscillogramTabView {
 public:
  explicit TTabSpectrumView(TSpectrumTabModel& Model, QWidget* parent = nullptr);
  void Refresh() override;

  TTabChart& Spectrum() { return fSpectrum; }

 private:
  TSpectrumTabModel& fModel;
  TTabChart fSpectrum;
  QComboBox* fSource = nullptr;
  QSlider* fTime = nullptr;
  QSlider* fAmpl = nullptr;
  QSlider* fFrqMin = nullptr;
  QSlider* fFrqMax = nullptr;
  QCheckBox* fAmplLog = nullptr;
  QCheckBox* fFrqLog = nullptr;
};

}  // namespace orb
