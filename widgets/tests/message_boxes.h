// Message boxes in the Qt tests: each box that comes up while a TBoxCloser
// lives is recorded (caption and text) and closed, as a user would close it.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace orb::testing {

struct TSeenBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

class TBoxCloser {
 public:
  TBoxCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->property("orbSeen").toBool()) return;
      box->setProperty("orbSeen", true);
      Boxes.push_back({box->windowTitle(), box->text(), box->icon()});
      if (WhileOpen) WhileOpen();
      box->done(0);
    });
    timer_.start();
  }
  std::vector<TSeenBox> Boxes;
  // Runs while a box is up, before it is closed.
  std::function<void()> WhileOpen;

 private:
  QTimer timer_;
};

}  // namespace orb::testing
