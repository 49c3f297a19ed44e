// The oscillogram and spectrum charts of a position: the ALSN oscillogram
// with the decoded code's samples highlighted, the ALS-EN oscillogram (or a
// second view of the ALSN signal when ALS-EN is not shown), and the spectrum
// of the raw coil signal with its input oscillogram, with the titles and
// sources of the "АЛС" page and the spectrum page's display modes.
#pragma once

#include <string>

#include "platform/chart_model.h"
#include "viewer/core/display_filter.h"
#include "viewer/core/display_spectrum.h"
#include "viewer/core/spectrum_page.h"
#include "viewer/core/trip_signals.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

// Colours of the traces inside and outside the code's samples.
inline constexpr TChartColor clOscALSN = 0x800000, clOscALSEN = 0x404000, clOscALSEN2 = 0x000080;
inline constexpr TChartColor clOscOutside = 0x808080, clOscALSEN2Outside = 0xA4A0A0;

// The ALS-EN chart's title for a source.
struct TALSENOscTitle {
  std::string Title;
  std::string SubTitle;
  bool PhaseItems = false;       // left-axis items -90, 0, 90, 180 only
  const char* ValueFormat = "";  // "##0.0#" automatic, "##0.##" otherwise
};

class TOscillogramCharts {
 public:
  static constexpr int SpectrumPoints = 65536;
  static constexpr int SpectrumInput = 72000;
  static constexpr int SpectrumOscMs = 2240;

  TOscillogramCharts(const analysis::TInfoDB& Trip, const TViewerSettings& Settings);

  // The trip's raw signals (null: nothing is drawn) and the loader's count
  // of route entries.
  ITripSignals* Signals = nullptr;
  int DataCount = 0;

  // Display sources ("Нф", "Ф", "Ог", and for ALS-EN "Фз", "Пк").
  int ALSNSource = alsnSrcRaw;
  int ALSENSource = alsenSrcBandPass;

  TChartModel ChartN;    // ALSN oscillogram
  TChartModel ChartEN;   // ALS-EN oscillogram: series 0, and 1 for the products
  int PhaseMarks = -1;   // ChartEN's marks of the phase's axis items
  TChartModel ChartOsc;  // the spectrum's input
  TChartModel ChartBPF;  // spectrum (series 0) and nominal frequencies (series 1, top axis)

  static std::string ALSNOscTitle(int Source);
  static TALSENOscTitle ALSENOscTitle(int Source, bool ALSENShown);
  void UpdateALSNOscTitle();
  void UpdateALSENOscTitle();
  // The display arrays' sizes for the selection and the sources; the
  // selection falls back to the raw source when ALS-EN is off and the
  // source was the phase or the products.
  void SizeOscillogramBuffers();

  // Whether the position is drawable (guards of both drawings).
  bool PositionDrawable(const analysis::TNumberRecord& P) const;
  void DrawOsc(const analysis::TNumberRecord& P);
  void DrawOscSpectrum(const analysis::TNumberRecord& P);
  // Stores the modes, re-scales the spectrum's axes and redraws it for P.
  void SetSpectrumModes(const TSelectModes& Modes, const analysis::TNumberRecord& P);
  const TSelectModes& SpectrumModes() const { return fModes; }
  // The spectrum's transform and arrays released (the main window's end).
  void SpectrumDone() { fSpectrum.SpectrumDone(); }

  const TSignalArr& ALSNDisplay() const { return fN; }
  const TSignalArr& ALSENDisplay() const { return fEN; }
  const TSignalArr& ALSENDisplay2() const { return fEN2; }
  TDisplayFilter& Filter() { return fFilter; }
  const TDisplaySpectrum& Spectrum() const { return fSpectrum; }

 private:
  void DrawNominalFrequencies();
  void ApplySpectrumAxes();
  static void FillOscSeries(TChartModel& Chart, int Series, const TSignalArr& Points, TChartColor In,
                            TChartColor Out);
  static void ScaleAxis(TChartModel& Chart, const TSignalArr& Points);

  const analysis::TInfoDB& fTrip;
  const TViewerSettings& fSettings;
  TDisplayFilter fFilter;
  TDisplaySpectrum fSpectrum;
  TSelectModes fModes;
  TSignalArr fN, fEN, fEN2;
  bool fSizedForALSEN = false;  // the selection the arrays were last sized for
  std::vector<double> fBPFInput;
};

}  // namespace orb
