/*
 * Builds the voice-clip controls and keeps them in step with the marker panel, which does the
 * playing and recording itself. Starts and stops run through the sound button's toggled signal, so
 * a click, a clip's end and a silent device share one path, SoundToggled. While the button is
 * down, a timer calls Tick to move the position bar and renew the time. Refresh and EnableList are
 * optional callbacks, tested before each call.
 */
#include "viewer/app/marker_sound.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "media/wav_sound.h"
#include "widgets/layouts.h"
#include "widgets/qt_dispatcher.h"

namespace orb {

TMarkerSoundBar::TMarkerSoundBar(TMarkerPanel& Panel, QWidget* parent)
    : QWidget(parent), fPanel(Panel), fDispatcher(std::make_unique<TQtDispatcher>()) {
  auto* v = Marginless<QVBoxLayout>(this);
  v->setSpacing(10);  // the time panel stands 10 pixels above the buttons
  fTimePanel = new QWidget(this);
  fTimePanel->setObjectName("pnlSoundTime");
  auto* t = Marginless<QHBoxLayout>(fTimePanel);
  fPos = new QScrollBar(Qt::Horizontal, fTimePanel);
  fPos->setObjectName("scrlbrSoundPos");
  fPos->setRange(0, 100);
  fTime = new QLabel("00:00", fTimePanel);
  fTime->setObjectName("lblSoundTime");
  t->addWidget(fPos, 1);
  t->addWidget(fTime);
  fTimePanel->hide();
  v->addWidget(fTimePanel);

  auto* row = new QHBoxLayout;
  fSound = new QToolButton(this);
  fSound->setObjectName("spdbtnSound");
  fSound->setCheckable(true);
  fSound->setAutoRaise(true);
  fDelSound = new QToolButton(this);
  fDelSound->setObjectName("spdbtnDelSound");
  fDelSound->setText("✕");
  fDelSound->setToolTip("Удалить звук у метки");
  fDelSound->setAutoRaise(true);
  row->addWidget(fSound);
  row->addWidget(fDelSound);
  row->addStretch(1);
  v->addLayout(row);

  fTimer = new QTimer(this);
  fTimer->setInterval(200);
  connect(fTimer, &QTimer::timeout, this, [this] { Tick(); });
  connect(fSound, &QToolButton::toggled, this, [this](bool down) { SoundToggled(down); });
  connect(fDelSound, &QToolButton::clicked, this, [this] {
    if (fPanel.DeleteSound() && Refresh) Refresh();
  });
  // A move by the user seeks in the clip; a move by Tick, made with fSeekGuard set, only renews
  // the time text.
  connect(fPos, &QScrollBar::valueChanged, this, [this](int v) {
    if (!fSeekGuard) fPanel.SeekSound(v);
    fTime->setText(QString::fromStdString(fPanel.SoundTimeText()));
  });
  // A clip that has played to its end comes back as the sound layer's
  // message on the main thread: the button goes up as by a second click.
  fPanel.Window = {fDispatcher.get(), [this](unsigned msg) {
                     if (msg == WM_WAVE_END && fSound->isChecked()) fSound->setChecked(false);
                   }};
  CheckControls();
}

// The panel is held by reference, so nothing in it may still point here afterwards: a sound still
// down is released first, then the callback that captures this is cleared in the panel and its
// markers, and only then is the dispatcher they used shut down.
TMarkerSoundBar::~TMarkerSoundBar() {
  fTimer->stop();
  if (fPanel.SoundDown()) fPanel.ReleaseSound();
  fPanel.Window = {};
  if (fPanel.Markers()) fPanel.Markers()->SetWindow({});
  fDispatcher->Shutdown();
}

void TMarkerSoundBar::CheckControls() {
  const TMarkerControls c = fPanel.CheckMarkersControls();
  if (fPanel.SoundDown()) return;  // the button keeps its mode until it is up
  fSound->setEnabled(c.SoundEnabled);
  fDelSound->setEnabled(c.DelSoundEnabled);
  fSound->setText(c.SoundTag == 0 ? "▶" : "●");
  fSound->setToolTip(c.SoundTag == 0 ? "Прослушать звук метки" : "Записать звук метки");
}

void TMarkerSoundBar::SoundToggled(bool Down) {
  if (Down) {
    // Nothing was started, so the button goes back up with its signals blocked; otherwise the
    // toggle would run the stop branch and release a sound that never began.
    if (!fPanel.PressSound()) {
      const QSignalBlocker block(fSound);
      fSound->setChecked(false);
      return;
    }
    fDelSound->setEnabled(false);
    // A bar left at 40 by an earlier clip emits valueChanged here and so also seeks to 0; a bar
    // already at 0 emits nothing.
    fPos->setValue(0);
    LayTimePanel();
    fTimePanel->show();
    fTimer->start();
    if (EnableList) EnableList(false);
  } else {
    fTimer->stop();
    fTimePanel->hide();
    // The sound is released before the list is rebuilt and the buttons are checked, because
    // CheckControls changes nothing while the panel still reports the sound as down.
    fPanel.ReleaseSound();
    if (EnableList) EnableList(true);
    if (Refresh) Refresh();
    CheckControls();
  }
}

void TMarkerSoundBar::LayTimePanel() {
  // Recording: the time fills the panel; playing: the bar, the time at the right.
  const bool rec = fPanel.Recording();
  fPos->setVisible(!rec);
  if (rec) {
    fTime->setMinimumWidth(0);
    fTime->setMaximumWidth(QWIDGETSIZE_MAX);
    fTime->setAlignment(Qt::AlignCenter);
  } else {
    fTime->setFixedWidth(51);
    fTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  fTime->setText(QString::fromStdString(fPanel.SoundTimeText()));
}

void TMarkerSoundBar::Tick() {
  if (!fPanel.SoundDown()) return;
  if (!fPanel.CheckSoundDevice()) {  // the device does not sound: up again
    fSound->setChecked(false);
    return;
  }
  if (fPanel.Recording()) {
    fTime->setText(QString::fromStdString(fPanel.SoundTimeText()));
    return;
  }
  // setValue emits valueChanged at once, and without the guard each tick would seek the playing
  // clip to its own whole-number position.
  fSeekGuard = true;
  fPos->setValue(fPanel.SoundPosition());
  fSeekGuard = false;
  // Set here as well, since an unchanged bar position emits no signal while the time may have
  // moved on.
  fTime->setText(QString::fromStdString(fPanel.SoundTimeText()));
}

}  // namespace orb
