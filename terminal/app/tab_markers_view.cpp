/*
 * Ties the marker list, the text field and the sound controls to the markers model. Handlers
 * change the model and then call Refresh, which alone decides what is enabled, pressed and
 * selected. The text field works differently: its text reaches the model when it loses the focus,
 * and until then Refresh leaves it alone. While the model asks for it, a timer keeps calling the
 * model and Refresh, which moves the track along.
 */
#include "terminal/app/tab_markers_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orb {

namespace {
// The list's part of the tab, as designed.
constexpr int kListPartWidth = 257;
}  // namespace

TTabMarkersView::TTabMarkersView(TMarkersTabModel& Model, QWidget* parent) : TTabView(parent), fModel(Model) {
  setWindowTitle(" Метки оператора");
  fList = new QListWidget(this);
  fMemo = new QPlainTextEdit(this);
  // The field's loss of focus is caught through this filter, in eventFilter.
  fMemo->installEventFilter(this);
  // Glyph buttons, each named by its hint.
  auto glyph = [this](QPushButton*& Button, const char* Name, const QString& Glyph, const char* Hint) {
    Button = new QPushButton(Glyph, this);
    Button->setObjectName(Name);
    Button->setToolTip(Hint);
    Button->setFlat(true);
  };
  glyph(fNew, "sbtNewMarkerUser", "+", " Установить новую метку оператора");
  glyph(fDelete, "sbtDeleteMarkerUser", "\u2212", " Удалить выбранную метку оператора ");
  fRecord = MakeToolButton("\u25CF", " Записать звуковое сообщение ", true, this);
  fRecord->setObjectName("sbtSoundRecord");
  fPlay = MakeToolButton("\u25B6", " Прослушать звуковое сообщение ", true, this);
  fPlay->setObjectName("sbtSoundPlay");
  glyph(fDeleteSound, "sbtSoundDelete", "\u2715", " Удалить звуковое сообщение ");
  fTrack = MakeSlider(Qt::Horizontal, 0, 100, 0, this);
  fLabel = new QLabel(this);
  fTimer = new QTimer(this);
  // Five ticks a second. The timer is not started here: Refresh starts and stops it as the model
  // asks.
  fTimer->setInterval(200);

  // Left: the list with its two buttons below; right: the text above the sound.
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Список меток оператора", this));
  left->addWidget(fList, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(fNew);
  buttons->addWidget(fDelete);
  buttons->addStretch();
  left->addLayout(buttons);
  auto* sound = new QHBoxLayout;
  sound->addWidget(fRecord);
  sound->addWidget(fPlay);
  sound->addWidget(fTrack, 1);
  sound->addWidget(fDeleteSound);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Текстовое сообщение", this));
  right->addWidget(fMemo, 1);
  right->addWidget(new QLabel("Звуковое сообщение", this));
  right->addLayout(sound);
  right->addWidget(fLabel);
  fLeft = new QWidget(this);
  fLeft->setLayout(left);
  fLeft->setFixedWidth(kListPartWidth);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(fLeft);
  layout->addLayout(right, 1);

  // Every handler ends in the model, which turns failures into messages.
  auto then = [this](auto action) {
    return [this, action] {
      action();
      Refresh();
    };
  };
  connect(fList, &QListWidget::currentRowChanged, this, [this](int row) {
    // A row that is already the model's choice needs no work, so only a real change selects and
    // refreshes.
    if (row != fModel.Selected()) {
      fModel.Select(row);
      Refresh();
    }
  });
  connect(fNew, &QPushButton::clicked, this, then([this] { fModel.NewMarker(); }));
  connect(fDelete, &QPushButton::clicked, this, then([this] { fModel.DeleteMarker(); }));
  // Unlike toggled, clicked is not sent by setChecked, so Refresh can set the button without
  // starting a recording. If the model does not go along with the click, Refresh puts the button
  // back to the model's state.
  OnSignal(fRecord, &QToolButton::clicked, [this](bool down) { fModel.SetRecord(down); });
  OnSignal(fPlay, &QToolButton::clicked, [this](bool down) { fModel.SetPlay(down); });
  connect(fDeleteSound, &QPushButton::clicked, this, then([this] { fModel.DeleteSound(); }));
  // sliderMoved comes only while the handle is dragged, so the track's progress set by Refresh is
  // not taken for a seek.
  OnSignal(fTrack, &QSlider::sliderMoved, [this](int p) { fModel.SeekByUser(p); });
  connect(fTimer, &QTimer::timeout, this, then([this] { fModel.Timer(); }));
  Refresh();
}

// A click in the list takes the focus from the text field before the row changes, so the text is
// stored under the marker it was typed for. With no marker chosen nothing is stored. The event is
// then passed on, as the field needs it too.
bool TTabMarkersView::eventFilter(QObject* watched, QEvent* event) {
  // The memo's text is stored when it loses the focus.
  if (watched == fMemo && event->type() == QEvent::FocusOut && fModel.Selected() >= 0)
    fModel.CommitText(fMemo->toPlainText().toStdString());
  return TTabView::eventFilter(watched, event);
}

void TTabMarkersView::Refresh() {
  {
    const QSignalBlocker block(fList);
    const std::vector<std::string>& items = fModel.List();
    // The list is rebuilt only when its count or a text differs; clearing it on each timer tick
    // would lose the scroll position.
    bool same = fList->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < fList->count(); ++i)
      same = fList->item(i)->text() == QText(items[static_cast<std::size_t>(i)]);
    if (!same) {
      fList->clear();
      for (const std::string& t : items) fList->addItem(QText(t));
      // Every line whole: the list's part widens for a line longer than it.
      int need = 0;
      for (int i = 0; i < fList->count(); ++i)
        need = std::max(need, fList->fontMetrics().horizontalAdvance(fList->item(i)->text()));
      // Room is added for both frame edges, the scroll bar and 16 px more. With a 1 px frame and a
      // 16 px bar, a 300 px line needs 334 and widens the part, while a 200 px line needs 234 and
      // leaves it at 257.
      need += 2 * fList->frameWidth() + fList->verticalScrollBar()->sizeHint().width() + 16;
      fLeft->setFixedWidth(std::max(kListPartWidth, need));
    }
    // This runs even when the texts are unchanged, since the choice may have moved alone. Row -1
    // leaves no current row.
    fList->setCurrentRow(fModel.Selected());
  }
  // Typing in progress must not be overwritten. The comparison matters as well, because
  // setPlainText resets the cursor and the undo history.
  if (!fMemo->hasFocus() && fMemo->toPlainText() != QText(fModel.MemoText()))
    fMemo->setPlainText(QText(fModel.MemoText()));
  fMemo->setEnabled(fModel.MemoEnabled());
  fDelete->setEnabled(fModel.DeleteEnabled());
  fRecord->setEnabled(fModel.RecordEnabled());
  fPlay->setEnabled(fModel.PlayEnabled());
  fTrack->setEnabled(fModel.TrackEnabled());
  fDeleteSound->setEnabled(fModel.SoundDeleteEnabled());
  {
    const QSignalBlocker a(fRecord), b(fPlay), c(fTrack);
    fRecord->setChecked(fModel.RecordDown());
    fPlay->setChecked(fModel.PlayDown());
    fTrack->setValue(fModel.TrackPosition());
  }
  fLabel->setText(QText(fModel.SoundLabel()));
  // Only a change of state starts or stops the timer. Starting it on each refresh would begin the
  // 200 ms anew, and frequent refreshes could hold the tick off.
  if (fModel.TimerRunning() != fTimer->isActive()) {
    if (fModel.TimerRunning())
      fTimer->start();
    else
      fTimer->stop();
  }
}

}  // namespace orb
