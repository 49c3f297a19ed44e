// The event-loop guard: a failure in a slot run by the event loop comes up as
// a warning box under the program's caption, reaches the log, and the loop
// goes on with the next event.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "widgets/event_guard.h"
#include "widgets/tests/message_boxes.h"

namespace orb {
namespace {

TEST(EventGuard, ASlotsFailureIsShownLoggedAndTheLoopGoesOn) {
  ASSERT_NE(dynamic_cast<TGuardedApplication*>(QApplication::instance()), nullptr);
  std::vector<std::string> log;
  TEventGuardScope scope({"Программа", [&](const std::string& s) { log.push_back(s); }});
  struct Case {
    std::function<void()> fail;
    QString text;
  };
  for (const Case& c : {Case{[] { throw Exception("Неверный индекс (3) для списка Items!"); },
                             "Неверный индекс (3) для списка Items!"},
                        Case{[] { throw std::runtime_error("Component text, line 1\r\nAt 0x1234"); },
                             "Component text, line 1"},
                        Case{[] { throw 42; }, "Неизвестная ошибка."}}) {
    log.clear();
    testing::TBoxCloser closer;
    QPushButton button;
    bool after = false;
    QObject::connect(&button, &QPushButton::clicked, c.fail);
    QTimer::singleShot(0, &button, &QPushButton::click);
    QTimer::singleShot(0, [&] { after = true; });
    for (int i = 0; i < 200 && !after; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(after);  // the next event ran
    ASSERT_EQ(closer.Boxes.size(), 1u);
    EXPECT_EQ(closer.Boxes[0].Title, "Программа");
    EXPECT_EQ(closer.Boxes[0].Text, c.text);
    EXPECT_EQ(closer.Boxes[0].Icon, QMessageBox::Warning);
    EXPECT_EQ(log, std::vector<std::string>{c.text.toStdString()});
  }
}

TEST(EventGuard, AFailureWhileTheBoxIsOpenIsOnlyLogged) {
  std::vector<std::string> log;
  TEventGuardScope scope({"Программа", [&](const std::string& s) { log.push_back(s); }});
  testing::TBoxCloser closer;
  // The same fault again while its box is up: logged, no second box.
  closer.WhileOpen = [] {
    QTimer::singleShot(0, [] { throw Exception("второй сбой"); });
    QApplication::processEvents();
  };
  bool after = false;
  QTimer::singleShot(0, [] { throw Exception("первый сбой"); });
  QTimer::singleShot(0, [&] { after = true; });
  for (int i = 0; i < 200 && !after; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"первый сбой", "второй сбой"}));
  ASSERT_EQ(closer.Boxes.size(), 1u);
  EXPECT_EQ(closer.Boxes[0].Text, "первый сбой");
}

}  // namespace
}  // namespace orb
