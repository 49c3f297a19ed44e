// The in-place editor of a value that is chosen from a list (the parameter
// editor's and the grid editor's pick lists): the mouse wheel steps through
// the list, a double click opens it and leaves it open, and a typed text
// selects the first entry it begins, as a list does (in the box or in its
// open list); a typed text that no entry begins is handed to OnRefused (which
// tells the user) and dropped, and an open list closes.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace orb {

class TPickList : public QComboBox {
 public:
  using QComboBox::QComboBox;

  // Given a typed text that no entry begins (letter case ignored); when not
  // set, every typed text goes to the list's own search alone.
  std::function<void(const QString& typed)> OnRefused;

  void showPopup() override;

 protected:
  void wheelEvent(QWheelEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Whether an entry begins with `typed`.
  bool Begins(const QString& typed) const;
  // A typed key whose text, with what was typed just before, no entry
  // begins: handed to OnRefused and eaten.
  bool Refuses(QKeyEvent* e);
  QElapsedTimer shown_;
  bool watching_ = false;
  bool eatRelease_ = false;
  // The text typed so far within the keyboard's input interval.
  QString typed_;
  QElapsedTimer typedAt_;
};

}  // namespace orb
