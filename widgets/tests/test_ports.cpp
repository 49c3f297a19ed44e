// The Qt forms of the dispatcher and prompts ports.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/dispatcher_contract.h"
#include "widgets/qt_dispatcher.h"
#include "widgets/qt_prompts.h"

namespace orb {
namespace {

TEST(QtDispatcher, WorkersInvokeAndPostIntoTheMainThread) {
  TQtDispatcher d;
  std::string posted;
  test::ExpectWorkerInvokesRunOnTheMainThread(d, 100, [&] { d.Post([&] { posted += "p"; }); });
  // The post runs from the event loop.
  for (int i = 0; i < 100 && posted.empty(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(posted, "p");
  EXPECT_EQ(d.Pending(), 0u);
}

TEST(QtDispatcher, InvokeRaisesTheMainThreadsErrorInTheWorker) {
  TQtDispatcher d;
  test::ExpectInvokeRaisesTheMainThreadsErrorInTheWorker(d);
}

TEST(QtDispatcher, PostedErrorsDoNotEndTheLoop) {
  TQtDispatcher d;
  bool after = false;
  d.Post([] { throw Exception("posted"); });
  d.Post([&] { after = true; });
  EXPECT_EQ(d.Pending(), 2u);
  for (int i = 0; i < 100 && !after; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(after);
  EXPECT_EQ(d.Pending(), 0u);
}

TEST(QtDispatcher, ShutdownReleasesAWaitingWorkerAndRefusesMore) {
  TQtDispatcher d;
  std::atomic<bool> waiting{false}, stopped{false};
  std::thread worker([&] {
    try {
      waiting = true;
      d.Invoke([] {});  // never served: the main thread shuts down instead
    } catch (const EDispatcherStopped&) {
      stopped = true;
    }
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it queue
  d.Shutdown();
  worker.join();
  EXPECT_TRUE(stopped);
  bool ran = false;
  std::thread([&] {
    try {
      d.Invoke([&] { ran = true; });
    } catch (const EDispatcherStopped&) {
    }
    d.Post([&] { ran = true; });
  }).join();
  EXPECT_EQ(d.Pending(), 0u);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

// Presses a button of the next message box by its text (or closes it with
// Escape when text is empty) and records the box's buttons. Looks again every
// few milliseconds until the box is up (a worker may still be on its way).
void AnswerNextBox(const QString& text, QStringList* buttons, QString* boxText = nullptr, int attempts = 500) {
  QTimer::singleShot(attempts == 500 ? 0 : 10, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ASSERT_GT(attempts, 0) << "no message box came up";
      AnswerNextBox(text, buttons, boxText, attempts - 1);
      return;
    }
    if (boxText) *boxText = box->text();
    for (QAbstractButton* b : box->buttons()) buttons->append(b->text());
    if (text.isEmpty()) {
      box->reject();
      return;
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text() == text) b->click();
  });
}

TEST(QtPrompts, BoxesShowRussianButtonsAndReturnThePressedOne) {
  TQtPrompts prompts;
  struct Case {
    TPromptButtons buttons;
    QString press;  // empty: closed with Escape
    QStringList expectedButtons;
    TPromptResult expected;
  };
  const std::vector<Case> cases = {
      {TPromptButtons::Ok, "OK", {"OK"}, TPromptResult::Ok},
      {TPromptButtons::OkCancel, "Отмена", {"OK", "Отмена"}, TPromptResult::Cancel},
      {TPromptButtons::YesNo, "Нет", {"Да", "Нет"}, TPromptResult::No},
      {TPromptButtons::YesNoCancel, "Да", {"Да", "Нет", "Отмена"}, TPromptResult::Yes},
      {TPromptButtons::AbortRetryIgnore, "Пропустить", {"Прервать", "Повтор", "Пропустить"}, TPromptResult::Ignore},
      // Closing counts as Cancel where there is one, else as the last button.
      {TPromptButtons::YesNoCancel, "", {"Да", "Нет", "Отмена"}, TPromptResult::Cancel},
      {TPromptButtons::YesNo, "", {"Да", "Нет"}, TPromptResult::No},
  };
  for (const Case& c : cases) {
    QStringList buttons;
    QString text;
    AnswerNextBox(c.press, &buttons, &text);
    TPromptResult r = prompts.MessageBox("Заголовок", "Текст вопроса", TPromptIcon::Question, c.buttons);
    EXPECT_EQ(r, c.expected) << c.press.toStdString();
    buttons.sort();
    QStringList expected = c.expectedButtons;
    expected.sort();
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(text, "Текст вопроса");
  }
}

TEST(QtPrompts, AWorkerAsksThroughTheDispatcher) {
  TQtDispatcher d;
  TQtPrompts prompts(&d);
  QStringList buttons;
  AnswerNextBox("Да", &buttons);
  std::atomic<bool> finished{false};
  bool answer = false;
  std::thread worker([&] {
    answer = prompts.AskYesNo("Вопрос", "Продолжить?");
    finished = true;
  });
  JoinPumping(d, worker, finished);
  EXPECT_TRUE(answer);

  TQtPrompts withoutDispatcher;
  bool raised = false;
  std::thread([&] {
    try {
      withoutDispatcher.ShowInfo("x", "y");
    } catch (const Exception&) {
      raised = true;
    }
  }).join();
  EXPECT_TRUE(raised);
}

}  // namespace
}  // namespace orb
