// The current-ordinate dialog ("  Установка ординаты", F8) over
// TOrdinateModel: three notation fields that rewrite each other on every key
// released, five quick kilometre buttons, the route sectors and, without a
// route, the direction.
#pragma once

#include "terminal/app/model_dialog.h"
#include "terminal/core/dialog_ordinate.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orb {

class TDlgOrdinate : public TModelDialog {
  Q_OBJECT
 public:
  explicit TDlgOrdinate(TOrdinateModel& Model, QWidget* parent = nullptr);

  TOrdinateModel& Model() { return fModel; }
  QLineEdit* Field(int Index) const { return fField[Index]; }
  QPushButton* QuickButton(int Index) const { return fQuick[Index]; }
  QPushButton* OkButton() const { return fOk; }
  QComboBox* Sectors() const { return fSectors; }
  QRadioButton* UpButton() const { return fUp; }
  QRadioButton* DownButton() const { return fDown; }
  void Refresh() override;

 protected:
  void ActivateModel() override { fModel.Activate(); }
  void CancelModel() override { fModel.Cancel(); }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TOrdinateModel& fModel;
  QLineEdit* fField[kOrdinateFieldCount];
  QPushButton* fQuick[5];
  QPushButton* fOk;
  QComboBox* fSectors;
  QLabel* fSectorLabel;
  QLabel* fLimits;
  QLabel* fDirectionLabel;
  QRadioButton* fUp;
  QRadioButton* fDown;
};

}  // namespace orb
