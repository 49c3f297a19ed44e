// The joints tab (" Изо. стыки "): the joint receiver's level of the right
// and the left rail with the thresholds, joint bars and kilometre marks, the
// joint counters and indicators, the threshold controls and the temperature.
#pragma once

#include <array>

#include "terminal/app/tab_base_view.h"
#include "terminal/core/tab_joints.h"

class QCheckBox;
class QLabel;
class QTimer;

namespace orb {

class TTabJointsView : public TTabView {
 public:
  TTabJointsView(TJointsTabModel& Model, TSets& Sets, const TModes& Modes, QWidget* parent = nullptr);
  void Refresh() override;

  QCheckBox* ByTimeBox() const { return fByTime; }
  QLabel* BoostLabel() const { return fBoost; }
  QLabel* FrequencyLabel() const { return fFrequency; }

  TTabChart& Chart(int Rail) { return fCharts[static_cast<std::size_t>(Rail)]; }

 private:
  TJointsTabModel& fModel;
  TSets& fSets;
  const TModes& fModes;
  std::array<TTabChart, 2> fCharts;
  std::array<QSlider*, 2> fLevel{};
  std::array<QCheckBox*, 2> fLog{};
  std::array<QLabel*, 2> fCounts{};
  std::array<QLabel*, 2> fShapes{};
  QSlider* fThreshold = nullptr;
  QLabel* fThresholdText = nullptr;
  QCheckBox* fAuto = nullptr;
  QCheckBox* fDouble = nullptr;
  QLabel* fTerm = nullptr;
  QLabel* fTermCaption = nullptr;
  std::array<QCheckBox*, 2> fFilter{};
  std::array<QTimer*, 2> fBlink{};
  std::array<int, 2> fKmSeries{};
  std::array<int, 2> fPicketSeries{};
  QCheckBox* fByTime = nullptr;
  QLabel* fBoost = nullptr;
  QLabel* fFrequency = nullptr;
};

}  // namespace orb
