// "Ординаты сигнальных точек": the signal-point dialog over TGroupEditorModel.
// Ordinates are typed through the notation's mask and key filter, carriers
// and modulations chosen from their lists; "Автозаполнение" (button, popup
// menu, Ctrl+A) fills the tonal columns. It closes with OK only once every
// cell is filled.
#pragma once
#include <QDialog>

#include "editor/core/group_editor.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace orb {

class IUserPrompts;

class TGroupEditorDialog : public QDialog {
  Q_OBJECT
 public:
  TGroupEditorDialog(QWidget* parent, TGroupEditorSetup& setup, IUserPrompts& prompts);
  TGroupEditorModel& Model() { return model_; }
  QTableWidget* Grid() const { return grid_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* AutoFillButton() const { return autoFill_; }
  void AutoFill();

 protected:
  void done(int result) override;

 private:
  void Fill();
  // Every column as wide as its title, its cells and its list box; the
  // dialog as wide as the columns, so that nothing scrolls sideways.
  void FitColumns();
  TGroupEditorModel model_;
  IUserPrompts& prompts_;
  QTableWidget* grid_ = nullptr;
  QLabel* bounds_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* autoFill_ = nullptr;
  bool filling_ = false;
};

}  // namespace orb
