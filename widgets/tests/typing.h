// Typing into a widget in the Qt tests: each character of a text as one key
// press, as the user's keyboard would send it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace orb::testing {

inline void TypeKeys(QWidget* target, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
  }
}

}  // namespace orb::testing
