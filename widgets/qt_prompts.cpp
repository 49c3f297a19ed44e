#include "widgets/qt_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/exception.h"

namespace orb {

const char* TQtPrompts::ButtonText(TPromptResult button) {
  switch (button) {
    case TPromptResult::Ok:
      return "OK";
    case TPromptResult::Cancel:
      return "Отмена";
    case TPromptResult::Yes:
      return "Да";
    case TPromptResult::No:
      return "Нет";
    case TPromptResult::Abort:
      return "Прервать";
    case TPromptResult::Retry:
      return "Повторить";
    case TPromptResult::Ignore:
      return "Пропустить";
  }
  return "";
}

namespace {

std::vector<TPromptResult> ButtonsOf(TPromptButtons buttons) {
  using R = TPromptResult;
  switch (buttons) {
    case TPromptButtons::Ok:
      return {R::Ok};
    case TPromptButtons::OkCancel:
      return {R::Ok, R::Cancel};
    case TPromptButtons::YesNo:
      return {R::Yes, R::No};
    case TPromptButtons::YesNoCancel:
      return {R::Yes, R::No, R::Cancel};
    case TPromptButtons::AbortRetryIgnore:
      return {R::Abort, R::Retry, R::Ignore};
    case TPromptButtons::RetryCancel:
      return {R::Retry, R::Cancel};
  }
  return {R::Ok};
}

QMessageBox::ButtonRole RoleOf(TPromptResult r) {
  switch (r) {
    case TPromptResult::Ok:
    case TPromptResult::Yes:
    case TPromptResult::Retry:
      return QMessageBox::AcceptRole;
    case TPromptResult::No:
      return QMessageBox::NoRole;
    case TPromptResult::Cancel:
    case TPromptResult::Abort:
      return QMessageBox::RejectRole;
    case TPromptResult::Ignore:
      return QMessageBox::DestructiveRole;
  }
  return QMessageBox::AcceptRole;
}

QMessageBox::Icon IconOf(TPromptIcon icon) {
  switch (icon) {
    case TPromptIcon::None:
      return QMessageBox::NoIcon;
    case TPromptIcon::Information:
      return QMessageBox::Information;
    case TPromptIcon::Warning:
      return QMessageBox::Warning;
    case TPromptIcon::Error:
      return QMessageBox::Critical;
    case TPromptIcon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// Brings the remembered window back to the front when the box is gone.
class ForegroundKeeper {
 public:
  ForegroundKeeper() : window_(QApplication::activeWindow()) {}
  ~ForegroundKeeper() {
    if (window_) window_->activateWindow();
  }
  QWidget* Window() const { return window_; }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

template <typename F>
auto TQtPrompts::OnMainThread(F&& f) -> decltype(f()) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) throw Exception("Сообщение нельзя показать: приложение не создано");
  if (QThread::currentThread() == app->thread()) return f();
  if (dispatcher_ == nullptr) throw Exception("Сообщение нельзя показать из рабочего потока без диспетчера");
  std::optional<decltype(f())> result;
  dispatcher_->Invoke([&] { result = f(); });
  return *result;
}

TPromptResult TQtPrompts::MessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                                     TPromptButtons buttons, int defaultButton) {
  return OnMainThread([&] {
    ForegroundKeeper keeper;
    QMessageBox box(IconOf(icon), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton,
                    keeper.Window());
    const std::vector<TPromptResult> results = ButtonsOf(buttons);
    std::vector<QPushButton*> pushButtons;
    for (TPromptResult r : results) pushButtons.push_back(box.addButton(QString::fromUtf8(ButtonText(r)), RoleOf(r)));
    if (defaultButton >= 0 && defaultButton < int(pushButtons.size())) box.setDefaultButton(pushButtons[defaultButton]);
    // Closing the box: Cancel where there is one, else the last button.
    std::size_t escape = results.size() - 1;
    for (std::size_t i = 0; i < results.size(); ++i)
      if (results[i] == TPromptResult::Cancel) escape = i;
    box.setEscapeButton(pushButtons[escape]);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < pushButtons.size(); ++i)
      if (clicked == pushButtons[i]) return results[i];
    return results[escape];
  });
}

bool TQtPrompts::SelectFolder(const std::string& title, const std::string& initialFolder, std::string& folder) {
  return OnMainThread([&] {
    ForegroundKeeper keeper;
    QString chosen = QFileDialog::getExistingDirectory(keeper.Window(), QString::fromStdString(title),
                                                       QString::fromStdString(initialFolder));
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
  });
}

}  // namespace orb
