// The dialogs of the branch commands: "Сдвиг ординат всех объектов ветки"
// over TBranchOffsetModel.
#pragma once
#include <QDialog>

#include "editor/core/branch_commands.h"

class QLineEdit;
class QRadioButton;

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

}  // namespace orb
