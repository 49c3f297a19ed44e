// The viewer's options dialog (" Установка параметров"): pages of fields and
// check boxes over TOptionsDialogModel (viewer/core), which holds all its
// behaviour; the fields take their keys through the model's key filters.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "viewer/core/options_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace orb {

class TOptionsFrm : public QDialog {
  Q_OBJECT
 public:
  TOptionsFrm(TOptionsDialogModel& Model, QWidget* parent = nullptr);

  TOptionsDialogModel& Model() { return fModel; }
  // Fills the controls from the settings (the dialog's activation).
  void Activate();
  QTabWidget* Pages() const { return fPages; }
  QTabWidget* ALSNPages() const { return fALSNPages; }
  QLineEdit* Edit(TOptionsField f) const { return fEdits[f]; }
  QPushButton* EnterButton() const { return fEnter; }
  QPushButton* CancelButton() const { return fCancel; }
  QPushButton* DefaultButton() const { return fDefault; }
  QToolButton* SNRUp() const { return fSNRUp; }
  QToolButton* DMPUp() const { return fDMPUp; }
  QComboBox* InputDevices() const { return fInputDevices; }
  QSlider* OutputLevel() const { return fOutputLevel; }
  // Shows a message of "Ввод" (a message box; tests replace it).
  std::function<void(const std::string& Text)> ShowMessage;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void ToFields();
  void FromControls();
  void Enter();

  TOptionsDialogModel& fModel;
  QTabWidget *fPages, *fALSNPages;
  std::array<QLineEdit*, ofFieldCount> fEdits{};
  QCheckBox *fALSEN, *fTRC, *fSAUT, *fMagnet, *fSpectrum, *fGeo, *fOrdP, *fWhite;
  QComboBox *fTypeOrdin, *fTime, *fTypeALSEN;
  QSlider* fSautLength;
  QToolButton *fSNRUp, *fSNRDown, *fDMPUp, *fDMPDown;
  QPushButton *fDefault, *fEnter, *fCancel;
  QCheckBox* fDirectSound;
  QComboBox *fInputDevices, *fOutputDevices;
  QSlider *fInputLevel, *fOutputLevel;
  bool fFilling = false;  // the controls are being filled from the settings
};

}  // namespace orb
