#include "editor/app/pick_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace orb {

void TPickList::showPopup() {
  QComboBox::showPopup();
  shown_.start();
  if (!watching_) {
    watching_ = true;
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    view()->parentWidget()->installEventFilter(this);
  }
}

void TPickList::wheelEvent(QWheelEvent* e) {
  int step = e->angleDelta().y() < 0 ? 1 : -1;
  int next = currentIndex() + step;
  if (next >= 0 && next < count()) setCurrentIndex(next);
  e->accept();
}

// A double click on the value opens the list and leaves it open: its first
// click opens the list (or puts the box over the cell), and its second click,
// landing on the list just opened (or on the box), neither picks an entry nor
// closes the list again.
void TPickList::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!view()->isVisible()) showPopup();
  e->accept();
}

bool TPickList::Begins(const QString& typed) const {
  for (int i = 0; i < count(); ++i)
    if (itemText(i).startsWith(typed, Qt::CaseInsensitive)) return true;
  return false;
}

bool TPickList::Refuses(QKeyEvent* e) {
  const QString text = e->text();
  const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                         !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!OnRefused || !printable) return false;
  // The list's own search goes on with what was typed within the keyboard's
  // input interval, or begins again; a key typed again steps through the
  // entries that begin with it.
  if (!typedAt_.isValid() || typedAt_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
  typedAt_.start();
  typed_ += text;
  const bool sameKey = typed_.count(typed_.back()) == typed_.size();
  if (Begins(typed_) || (sameKey && Begins(text))) return false;
  const QString refused = typed_;
  typed_.clear();
  e->accept();
  OnRefused(refused);
  return true;
}

void TPickList::keyPressEvent(QKeyEvent* e) {
  if (!Refuses(e)) QComboBox::keyPressEvent(e);
}

bool TPickList::eventFilter(QObject* watched, QEvent* e) {
  // Typed into the open list: its search, or the refusal.
  if (watched == view() && e->type() == QEvent::KeyPress && Refuses(static_cast<QKeyEvent*>(e))) {
    hidePopup();
    return true;
  }
  const bool justOpened = shown_.isValid() && shown_.elapsed() < QApplication::doubleClickInterval();
  if (e->type() == QEvent::MouseButtonDblClick && justOpened) {
    eatRelease_ = true;
    return true;
  }
  if (e->type() == QEvent::MouseButtonRelease && eatRelease_) {
    eatRelease_ = false;
    return true;
  }
  return QComboBox::eventFilter(watched, e);
}

}  // namespace orb
