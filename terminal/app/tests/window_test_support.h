// What the terminal's window tests share: the Qt loop pumped up to a state
// within a bound, an action on the next modal dialog and a look at a
// rendered window.
#pragma once

#include <QApplication>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>

namespace orb::test {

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

// True when the image has more than one colour.
inline bool HasContent(const QImage& img) {
  if (img.isNull()) return false;
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != first) return true;
  return false;
}

}  // namespace orb::test
