/*
 * Shows message boxes and the folder dialog on the main thread and brings the answer back to the
 * calling thread. Both prompts wrap their work in a lambda for OnMainThread, which runs it
 * directly or through the dispatcher. Inside, a ForegroundKeeper supplies the parent window and
 * reactivates it at the end. Button texts, roles and icons come from tables indexed by enumerator,
 * so a table's order has to follow its enumeration.
 */
#include "widgets/qt_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QThread>
#include <QWidget>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/exception.h"
#include "widgets/enum_table.h"

namespace orb {

const char* TQtPrompts::ButtonText(TPromptResult button) {
  // In the order of TPromptResult.
  static constexpr const char* kTexts[] = {"OK", "Отмена", "Да", "Нет", "Прервать", "Повтор", "Пропустить"};
  return OfEnum(kTexts, button, "");
}

namespace {

QMessageBox::ButtonRole RoleOf(TPromptResult r) {
  // In the order of TPromptResult: Ok, Cancel, Yes, No, Abort, Retry, Ignore.
  static constexpr QMessageBox::ButtonRole kRoles[] = {
      QMessageBox::AcceptRole, QMessageBox::RejectRole, QMessageBox::AcceptRole,     QMessageBox::NoRole,
      QMessageBox::RejectRole, QMessageBox::AcceptRole, QMessageBox::DestructiveRole};
  return OfEnum(kRoles, r, QMessageBox::AcceptRole);
}

QMessageBox::Icon IconOf(TPromptIcon icon) {
  // In the order of TPromptIcon: None, Information, Warning, Error, Question.
  static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Warning,
                                                 QMessageBox::Critical, QMessageBox::Question};
  return OfEnum(kIcons, icon, QMessageBox::NoIcon);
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
  // Becomes null if the window is destroyed while the prompt is open, so the destructor then
  // activates nothing.
  QPointer<QWidget> window_;
};

}  // namespace

void KeepTitleWhole(QMessageBox& box) {
  constexpr int kTitleBarButtons = 160;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  // A box without a title of its own is titled by the program's name.
  const QString title = box.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : box.windowTitle();
  // A title 200 pixels wide asks for 200 + 160 = 360 pixels.
  const int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarButtons;
  // A spacer of zero height in a new last row, spanning all columns: it sets a minimum width
  // without making the box taller.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

// On the main thread f runs at once, which also works without a dispatcher. From a worker, Invoke
// waits until f has run, so the references captured here stay valid and result is filled before it
// is read.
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
    // Declared before the box, so it is destroyed after it: the window is activated once the box
    // is gone.
    ForegroundKeeper keeper;
    QMessageBox box(IconOf(icon), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton,
                    keeper.Window());
    const std::vector<TPromptResult> results = PromptButtonsOf(buttons);
    std::vector<QPushButton*> pushButtons;
    for (TPromptResult r : results) pushButtons.push_back(box.addButton(QString::fromUtf8(ButtonText(r)), RoleOf(r)));
    // An index into the buttons in the order of PromptButtonsOf, not a TPromptResult; one out of
    // range leaves the default to Qt.
    if (defaultButton >= 0 && defaultButton < int(pushButtons.size())) box.setDefaultButton(pushButtons[defaultButton]);
    // Closing the box: Cancel where there is one, else the last button.
    std::size_t escape = results.size() - 1;
    // Yes, No gives index 1 (No); Yes, No, Cancel gives 2. The list must hold at least one button,
    // as the starting index is its size minus one.
    for (std::size_t i = 0; i < results.size(); ++i)
      if (results[i] == TPromptResult::Cancel) escape = i;
    box.setEscapeButton(pushButtons[escape]);
    KeepTitleWhole(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < pushButtons.size(); ++i)
      if (clicked == pushButtons[i]) return results[i];
    // Reached when the clicked button is none of those added here; the answer is then the same as
    // for closing the box.
    return results[escape];
  });
}

bool TQtPrompts::SelectFolder(const std::string& title, const std::string& initialFolder, std::string& folder) {
  return OnMainThread([&] {
    ForegroundKeeper keeper;
    QString chosen = QFileDialog::getExistingDirectory(keeper.Window(), QString::fromStdString(title),
                                                       QString::fromStdString(initialFolder));
    // Qt returns an empty string when the user cancels; folder then keeps the caller's value.
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
  });
}

}  // namespace orb
