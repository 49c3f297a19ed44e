// The TRC tab (" ТРЦ "): the tonal oscillogram, the grid of the eight
// carriers (carrier, measured carrier, modulation, generator current) and
// the graph of the carrier currents over ordinate.
#pragma once

#include "terminal/app/tab_base_view.h"
#include "terminal/core/tab_trc.h"

class QCheckBox;

namespace orb {

class TTabTRCView : public TOscillogramTabView {
 public:
  explicit TTabTRCView(TTrcTabModel& Model, QWidget* parent = nullptr);
  void Refresh() override;

  TTabChart& Graph() { return fGraph; }
  QTableWidget* Grid() const { return fGrid; }

 private:
  TTrcTabModel& fModel;
  TTabChart fGraph;
  std::vector<int> fCarrierSeries;
  QTableWidget* fGrid = nullptr;
  QCheckBox* fPoints = nullptr;
};

}  // namespace orb
