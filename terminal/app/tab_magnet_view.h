// The magnetic-field tab ("Магн. поле"): the magnetisation of the right and
// the left rail (magnitude and X, Y, Z) in mT with the Gs axis beside it,
// the threshold line, kilometre marks, the shown length and the error
// indicator.
#pragma once

#include <array>
#include <functional>

#include "terminal/app/tab_base_view.h"
#include "terminal/core/tab_magnet.h"

class QCheckBox;

namespace orb {

class TTabMagnetView : public TTabView {
 public:
  TTabMagnetView(TMagnetTabModel& Model, const TModes& Modes, QWidget* parent = nullptr);
  void Refresh() override;

  TTabChart& Chart(int Rail) { return fCharts[static_cast<std::size_t>(Rail)]; }
  QCheckBox* DrawingByTimeBox() const { return fByTime; }
  // The recording pause is on (the pause button down): only then may the
  // operator switch "Без учёта движ."; recording going on unticks it.
  // Unset: always paused.
  std::function<bool()> PauseDown;

 private:
  // The bottom axes' titles and numbers for the chosen x (ordinate or numbers).
  void ShowBottomAxes();

  TMagnetTabModel& fModel;
  std::array<TTabChart, 2> fCharts;
  // The kilometre and picket series of each chart.
  std::array<int, 2> fKmSeries{}, fPicketSeries{};
  std::array<int, 2> fThreshold{};
  QSlider* fScreen = nullptr;
  QLabel* fScreenText = nullptr;
  QCheckBox* fByTime = nullptr;
  QLabel* fError = nullptr;
};

}  // namespace orb
