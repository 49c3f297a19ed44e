// The voice-clip controls of the marker panel: the sound button (down plays
// the selected marker's clip, or records one when it has none; up stops),
// the clip-delete button, and the clip's position bar and time shown while
// the button is down (a 200 ms timer follows the clip; moving the bar seeks).
// A clip that plays to its end releases the button by itself.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "viewer/core/marker_panel.h"

class QLabel;
class QScrollBar;
class QTimer;
class QToolButton;

namespace orb {

class TQtDispatcher;

class TMarkerSoundBar : public QWidget {
  Q_OBJECT
 public:
  TMarkerSoundBar(TMarkerPanel& Panel, QWidget* parent = nullptr);
  ~TMarkerSoundBar() override;

  // The buttons as the selected row asks (after each list refresh).
  void CheckControls();
  // The list is rebuilt (a recorded clip's length appears).
  std::function<void()> Refresh;
  // The marker list is locked while the button is down.
  std::function<void(bool Enabled)> EnableList;

  QToolButton* SoundButton() const { return fSound; }
  QToolButton* DelSoundButton() const { return fDelSound; }
  QWidget* TimePanel() const { return fTimePanel; }
  QLabel* TimeLabel() const { return fTime; }

 private:
  void SoundToggled(bool Down);
  void Tick();
  void LayTimePanel();

  TMarkerPanel& fPanel;
  std::unique_ptr<TQtDispatcher> fDispatcher;
  QWidget* fTimePanel = nullptr;
  QScrollBar* fPos = nullptr;
  QLabel* fTime = nullptr;
  QToolButton *fSound = nullptr, *fDelSound = nullptr;
  QTimer* fTimer = nullptr;
  bool fSeekGuard = false;
};

}  // namespace orb
