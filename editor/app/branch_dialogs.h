// The dialogs of the branch commands: "Сдвиг ординат всех объектов ветки"
// over TBranchOffsetModel, and "Проверка маршрута" over TRouteCheck.
#pragma once
#include <QDialog>
#include <string>

#include "editor/core/branch_commands.h"
#include "editor/core/route_check.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace orb {

class TBranchOffsetDialog : public QDialog {
  Q_OBJECT
 public:
  TBranchOffsetDialog(QWidget* parent, TBranchOffsetModel& model, IUserPrompts& prompts);
  QLineEdit* OffsetEdit() const { return offset_; }
  QRadioButton* IncreaseButton() const { return increase_; }
  // "Применить": the model reads the input; the dialog closes with OK.
  void Apply();

 private:
  TBranchOffsetModel& model_;
  IUserPrompts& prompts_;
  QLineEdit* offset_;
  QRadioButton* decrease_;
  QRadioButton* increase_;
};

// The walk runs on a timer, a number of metres per tick, so that the window
// repaints and the toggle button pauses it in between. Closing the window
// stops the walk; closed by any way once finished, the verdict is the
// list's, as with "Завершить".
class TRouteCheckDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMetresPerTick = 200;
  TRouteCheckDialog(QWidget* parent, TRouteCheck& check, IFileDialogs& dialogs, IUserPrompts& prompts,
                    std::string logDir);
  QPlainTextEdit* Log() const { return log_; }
  QPushButton* ToggleButton() const { return toggle_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* FinishButton() const { return finish_; }
  void Save();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Tick();
  void Toggle(bool pressed);
  void UpdateButtons();

  TRouteCheck& check_;
  IFileDialogs& dialogs_;
  IUserPrompts& prompts_;
  std::string logDir_;
  QPlainTextEdit* log_;
  QPushButton* toggle_;
  QPushButton* save_;
  QPushButton* finish_;
  QTimer* timer_;
  std::size_t shown_ = 0;
  bool started_ = false;
};

}  // namespace orb
