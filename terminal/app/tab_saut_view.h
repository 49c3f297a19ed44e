// The SAUT tab (" САУТ "): the loop table of the shown track point, its
// decoded data and parameters, paging through the trip's points, and the
// five-carrier oscillogram along the loop with its current and length scales.
#pragma once

#include <array>

#include "terminal/app/tab_base_view.h"
#include "terminal/core/tab_saut.h"

class QCheckBox;
class QPlainTextEdit;
class QToolButton;

namespace orb {

class TTabSAUTView : public TTabView {
 public:
  TTabSAUTView(TSautTabModel& Model, TModes& Modes, QWidget* parent = nullptr);
  void Refresh() override;

  TTabChart& Chart() { return fChart; }
  QTableWidget* Grid() const { return fGrid; }
  // The hand-set length's track bar (2 .. the longest detection interval).
  QSlider* LengthBar() const { return fLength; }
  // The paging buttons are "sbBeginSAUT", "sbPrevSAUT", "sbNextSAUT", "sbEndSAUT".

 private:
  TSautTabModel& fModel;
  TModes& fModes;
  TTabChart fChart;
  QTableWidget* fGrid = nullptr;
  QPlainTextEdit* fMemo = nullptr;
  std::array<QToolButton*, 4> fNav{};
  QLabel* fNavLabel = nullptr;
  std::array<QLabel*, 7> fLabels{};
  QSlider* fScale = nullptr;
  QSlider* fLength = nullptr;
  QCheckBox* fManual = nullptr;
};

}  // namespace orb
