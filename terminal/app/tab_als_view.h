// The ALS tab (" АЛС "): the two oscillograms with their kind buttons and
// scales, the measured carrier, the current and signal/noise labels, the
// ALSN and ALS-EN code grids, and the graph of the currents over time or
// over ordinate (F6) with limits, markers, КПТ bars, generators and joints.
#pragma once

#include <functional>

#include "terminal/app/tab_base_view.h"
#include "terminal/core/tab_als.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QToolButton;
class QWidget;

namespace orb {

class TTabALSView : public TTabView {
 public:
  TTabALSView(TAlsTabModel& Model, TSets& Sets, TModes& Modes, QWidget* parent = nullptr);

  void Refresh() override;
  // F6: the graph over time or over ordinate.
  void TimeWayChange();

  // The oscillogram kinds changed the control words (send them to the block).
  std::function<void()> OnSendWords;
  // F5 and the frequency buttons: the frequency dialog.
  std::function<void()> OnFrequency;
  // A legend check box changed the modes (save them).
  std::function<void()> OnModesChanged;

  TTabChart& Graph() { return fGraph; }
  TTabChart& OscALSN() { return fOscALSN; }
  TTabChart& OscALSEN() { return fOscALSEN; }
  QTableWidget* GridALSN() const { return fGridALSN; }
  QTableWidget* GridALSEN() const { return fGridALSEN; }
  // The kind buttons "Нф", "Ф", "Ог" of the ALSN oscillogram are
  // "SpeedButton3", "SpeedButton7", "SpeedButton6", of the second one
  // "SpeedButton8", "SpeedButton9", "SpeedButton10".

 private:
  QWidget* MakeOsc(TTabChart& Chart, TTabSeries& Series, bool First);
  void ApplyOscScale(bool First);
  // A rescale asked for (at the start, after a change of the oscillogram's
  // kind): the hand scale takes the drawn signal's own range.
  void RescaleOscOnRequest(bool First);
  void GraphLegendChanged(TTabSeries& Series, bool Active);

  TAlsTabModel& fModel;
  TSets& fSets;
  TModes& fModes;
  TTabChart fOscALSN, fOscALSEN, fGraph;
  int fKm = -1;
  int fPickets = -1;
  std::vector<int> fCurrentSeries;
  // The lower-limit series in the legend (ALSN, ALS-EN) and the TRC and
  // joint series: the legend shows each by its measurement's choice.
  int fLimitALSN = -1, fLimitALSEN = -1, fTRCSeries = -1, fJointSeries = -1;
  QCheckBox* fAuto[2] = {};
  QSlider* fScale[2] = {};
  QButtonGroup* fKinds[2] = {};
  QToolButton* fFreqButton = nullptr;
  QToolButton* fTimeWay = nullptr;
  QLabel* fFreq = nullptr;
  QLabel* fCurrent = nullptr;
  QLabel* fWarn = nullptr;
  QLabel* fCurrentEN = nullptr;
  QLabel* fWarnEN = nullptr;
  QLabel* fSNR = nullptr;
  QLabel* fSNRWarn = nullptr;
  QLabel* fTraction = nullptr;
  QLabel* fTiming = nullptr;
  QLabel* fHeaderEN = nullptr;
  QTableWidget* fGridALSN = nullptr;
  QTableWidget* fGridALSEN = nullptr;
  QWidget* fPartsEN = nullptr;
};

}  // namespace orb
