/*
 * Runs work queued by other threads in the main thread, either by a queued Qt call or directly
 * inside WaitPumping.
 */
#include "widgets/qt_dispatcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <chrono>

namespace orb {

TQtDispatcher::TQtDispatcher() : receiver_(new QObject) {}

TQtDispatcher::~TQtDispatcher() {
  // Comes first because Queued posts to receiver_; deleting that object afterwards discards its
  // calls not yet delivered.
  Shutdown();
  delete receiver_;
}

void TQtDispatcher::Queued() {
  // A call that finds the queue empty (its work ran inside WaitPumping) does
  // nothing.
  QMetaObject::invokeMethod(
      receiver_, [this] { RunOne(); }, Qt::QueuedConnection);
}

void TQtDispatcher::PostedFailed(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qWarning("Posted work failed: %s", e.what());
  } catch (...) {
    qWarning("Posted work failed");
  }
}

void TQtDispatcher::WaitPumping(const std::function<bool()>& done) {
  if (!IsMainThread()) throw Exception("WaitPumping is called from a thread other than the main thread");
  constexpr auto kSlice = std::chrono::milliseconds(5);
  while (!done()) {
    // Goes back to done() after each piece, so queued work runs ahead of Qt's events.
    if (RunOne()) continue;
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The deadline lies 5 ms ahead so that done() and Qt's events are looked at again even when no
    // work arrives.
    WaitForWork(std::chrono::steady_clock::now() + kSlice);
  }
}

}  // namespace orb
