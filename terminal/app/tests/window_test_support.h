// What the terminal's window tests share: the Qt loop pumped up to a state
// within a bound and an action on the next modal dialog; the look at a
// rendered window is the programs' common one.
#pragma once

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>

#include "testing/widget_image.h"

namespace orb::test {

using testing::HasContent;

// Runs the Qt loop until Done or the bound; Done's last answer.
inline bool PumpUntil(const std::function<bool()>& Done, std::chrono::seconds Bound = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + Bound;
  while (!Done() && std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return Done();
}

// Runs Act on the next modal dialog once it is open (within the command that
// opens it); Act ends the dialog.
template <class TDialog>
void WhenOpen(std::function<void(TDialog&)> Act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, Act] {
    auto* d = qobject_cast<TDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    Act(*d);
  });
  timer->start(10);
}

}  // namespace orb::test
