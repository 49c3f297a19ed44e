// The markers tab (" Метки оператора"): the trip's operator markers, the
// text of the chosen one, new and deleted markers, and the chosen marker's
// voice clip (record, play, seek, delete).
#pragma once

#include "terminal/app/tab_base_view.h"
#include "terminal/core/tab_markers.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace orb {

class TTabMarkersView : public TTabView {
 public:
  explicit TTabMarkersView(TMarkersTabModel& Model, QWidget* parent = nullptr);
  void Refresh() override;

  QListWidget* List() const { return fList; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMarkersTabModel& fModel;
  QListWidget* fList = nullptr;
  QWidget* fLeft = nullptr;  // the list's part: 257 px, wider for a longer line
  QPlainTextEdit* fMemo = nullptr;
  QPushButton* fNew = nullptr;
  QPushButton* fDelete = nullptr;
  QToolButton* fRecord = nullptr;
  QToolButton* fPlay = nullptr;
  QPushButton* fDeleteSound = nullptr;
  QSlider* fTrack = nullptr;
  QLabel* fLabel = nullptr;
  QTimer* fTimer = nullptr;
};

}  // namespace orb
