// Watches a window's database wait box during an action: when the box shows,
// its text and modality, the ticks of timers while it is up; half a second
// after it showed, "Отмена" is pressed.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

#include "testing/time_scale.h"

namespace orb::test {

class WaitBoxAnswer {
 public:
  using Clock = std::chrono::steady_clock;
  // Box gives the wait's box (or null while there is none). With TimersOf the
  // ticks counted are those of its repeating timers (the window's own work);
  // without, those of a timer of the answer's own (the event loop runs).
  explicit WaitBoxAnswer(std::function<QDialog*()> Box, const QObject* TimersOf = nullptr)
      : box_(std::move(Box)), start_(Clock::now()) {
    if (TimersOf) {
      for (QTimer* t : TimersOf->findChildren<QTimer*>())
        if (!t->isSingleShot()) QObject::connect(t, &QTimer::timeout, &watch_, [this] { ++ticks_; });
    } else {
      QObject::connect(&ticker_, &QTimer::timeout, [this] { ++ticks_; });
      ticker_.start(50);
    }
    QObject::connect(&watch_, &QTimer::timeout, [this] { Look(); });
    watch_.start(20);
  }
  // Seconds from the start to the box and to the end (Finish); the ticks
  // while the box was up; the box's text and modality.
  double boxAfter = -1, took = -1;
  int ticksWithBox = 0;
  std::string text;
  bool modal = false;
  void Finish() {
    took = std::chrono::duration<double>(Clock::now() - start_).count();
    watch_.stop();
  }

 private:
  void Look() {
    QDialog* box = box_();
    if (!box || !box->isVisible()) return;
    const double now = std::chrono::duration<double>(Clock::now() - start_).count();
    if (boxAfter < 0) {
      boxAfter = now;
      ticksAtBox_ = ticks_;
      modal = QApplication::activeModalWidget() == box;
      if (auto* label = box->findChild<QLabel*>()) text = label->text().toStdString();
    } else if (now - boxAfter >= 0.5 && ticksWithBox == 0) {
      ticksWithBox = ticks_ - ticksAtBox_;
      for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == "Отмена") b->click();
    }
  }
  std::function<QDialog*()> box_;
  Clock::time_point start_;
  QTimer ticker_, watch_;
  int ticks_ = 0, ticksAtBox_ = 0;
};

// The box after about a second (bounds scaled to the machine), modal, the
// window's events handled while it was up (at least minTicks ticks), with the
// wait's text; "Отмена" ends the wait long before the server's own bounds
// would.
inline void ExpectAnsweredBox(const WaitBoxAnswer& a, int minTicks) {
  EXPECT_GE(a.boxAfter, 0.9);
  EXPECT_LT(a.boxAfter, testing::ScaledSeconds(3.0));
  EXPECT_TRUE(a.modal);
  EXPECT_GE(a.ticksWithBox, minTicks);
  EXPECT_EQ(a.text, "Ожидание ответа сервера БД…");
  EXPECT_LT(a.took, a.boxAfter + testing::ScaledSeconds(3.0));
}

}  // namespace orb::test
