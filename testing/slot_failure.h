// A failure thrown from one of a window's slots, in the programs' window
// tests: the program must show it in a box and go on with its next event.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "widgets/tests/message_boxes.h"

namespace orb::testing {

struct TSlotFailure {
  bool WentOn = false;           // a slot queued after the failing one ran
  std::vector<TSeenBox> Boxes;   // the boxes that came up, closed as a user would
};

// Throws from a slot of window (the throw is in failure) and runs the event
// loop until the next queued slot has run, for about two seconds at most.
inline TSlotFailure FailInASlot(QObject& window, std::function<void()> failure) {
  TBoxCloser closer;
  TSlotFailure r;
  QTimer::singleShot(0, &window, std::move(failure));
  QTimer::singleShot(0, &window, [&] { r.WentOn = true; });
  for (int i = 0; i < 200 && !r.WentOn; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  r.Boxes = closer.Boxes;
  return r;
}

}  // namespace orb::testing
