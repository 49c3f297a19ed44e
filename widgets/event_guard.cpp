/*
 * Catches what escapes an event handler at QApplication::notify, turns it into text, hands the
 * text to the configured log and then shows it in a modal warning box. The settings and the flag
 * for an open box are state of the whole process.
 */
#include "widgets/event_guard.h"

#include <QString>
#include <exception>
#include <utility>

#include "platform/exception.h"
#include "platform/user_messages.h"
#include "widgets/qt_prompts.h"

namespace orb {
namespace {

TEventGuard& Guard() {
  static TEventGuard guard;
  return guard;
}

bool boxOpen = false;

std::string TextOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return CutExceptionText(e.what());
  } catch (...) {
    return "Неизвестная ошибка.";
  }
}

// Shows the failure in a box and writes it to the log.
void ReportUnhandledException(const std::exception_ptr& error) {
  std::string text = TextOf(error);
  TEventGuard& guard = Guard();
  try {
    if (guard.Log) guard.Log(text);
  } catch (...) {
    // A log that cannot be written must not hide the box.
  }
  // The box runs an event loop of its own, so a handler that fails under it comes back here
  // through notify; its text is logged by then and no second box opens.
  if (boxOpen) return;
  std::string caption = guard.Caption.empty() ? QApplication::applicationDisplayName().toStdString() : guard.Caption;
  boxOpen = true;
  try {
    TQtPrompts prompts;
    prompts.MessageBox(caption, text, TPromptIcon::Warning, TPromptButtons::Ok);
  } catch (...) {
  }
  boxOpen = false;
}

}  // namespace

void SetEventGuard(TEventGuard guard) { Guard() = std::move(guard); }

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportUnhandledException(std::current_exception());
    return true;
  }
}

}  // namespace orb
