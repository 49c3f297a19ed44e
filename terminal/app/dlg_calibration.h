// The calibration dialog (" Корректировка коэффициентов", F9) over
// TCalibrationModel, with the wheel-diameter page over TWheelRunModel: the
// working channel's coefficients corrected against typed true values, SAUT
// from ALSN, and the measured run.
#pragma once

#include <functional>

#include "terminal/app/model_dialog.h"
#include "terminal/core/dialog_calibration.h"
#include "terminal/core/dialog_wheel_run.h"

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QTableWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace orb {

class TDlgCalibration : public TModelDialog {
  Q_OBJECT
 public:
  TDlgCalibration(TCalibrationModel& Model, TWheelRunModel& Run, TSets& Sets, const TModes& Modes,
                  QWidget* parent = nullptr);
  ~TDlgCalibration() override;

  // "   Ввод": the settings file and a settings block of the recording.
  std::function<void()> OnEnter;
  // Cancel: the settings file rewritten and the calibration file of the
  // activation loaded again.
  std::function<void()> OnCancel;
  // The current calibration file's coefficients into the settings.
  std::function<void()> SetNewCalibrate;
  // The channel radio (kinds below 2) or a carrier button changed the
  // working channel or the ALSN carrier: the general settings are written
  // and the control words sent (the ALS tab shows a new carrier).
  std::function<void()> OnChannelChanged;
  std::function<void()> OnCarrierChanged;

  // The calibration files' page ("Сводка"): the table and the modes whose
  // CalibrFileName names the current file. Without them the page is hidden.
  void SetCalibrationFiles(TORBCalibr* Calibr, TModes* Modes);
  QComboBox* FileList() const { return fFileList; }
  QPushButton* ApplyButton() const { return fApply; }
  QTableWidget* SummaryGrid() const { return fGrid; }

  // Measured values from the live tabs while the dialog is open.
  void SetMeasuredALSN(double Current);
  void SetMeasuredALSEN(double Current);

  // The rows' fields and buttons by their object names: the channel radio
  // "rbtLeftChannel"/"rbtRightChannel"; the ALSN carriers' buttons
  // "btSet_25Hz".."btSet_75Hz", measured "Edit1", "Edit3", "Edit5", true
  // "Edit2", "Edit4", "Edit6", "btSel25".."btSel75"; ALS-EN "Edit7", "Edit8",
  // "btSelALS_EN" in "GroupBox3"; ТРЦ 420..5555 Hz measured "Edit9".."Edit23",
  // true "Edit10".."Edit24", "btSelTRC420".."btSelTRC5555"; SAUT 13060..30978
  // Hz (in "GroupBox5") measured "Edit38", "Edit29".."Edit32", true "Edit39",
  // "Edit33".."Edit36", "bbtSelSAUT13", "19", "21", "23", "30"; the
  // SAUT-from-ALSN coefficients "Edit37", "Edit25".."Edit28".
  QTabWidget* Pages() const { return fPages; }
  QPushButton* SetALSN(int Carrier) const { return fALSNSet[Carrier]; }
  QLineEdit* TrueALSEN() const { return fENTrue; }
  QLineEdit* MeasuredSAUT(int Carrier) const { return fSAUTMeasured[Carrier]; }
  QLineEdit* MeasuredTRC(int Carrier) const { return fTRCMeasured[Carrier]; }
  QPushButton* SAUTByALSN(int Carrier) const { return fSAUTCalc[Carrier]; }
  // The working carrier's buttons (25, 50, 75 Hz), the channel radio, the
  // groups' "Отмена" (ALSN, ALS-EN, ТРЦ, SAUT manual, SAUT from ALSN) and
  // the check box that opens the SAUT-from-ALSN group.
  QPushButton* GroupCancel(int Group) const { return fGroupCancel[Group]; }
  QGroupBox* SAUTFromALSNGroup() const { return fSAUTAuto; }
  // The caption over the measured values.
  QLabel* MeasuredCaption() const { return fMeasuredCaption; }
  QToolButton* StartRun() const { return fStart; }
  QToolButton* StopRun() const { return fStop; }
  QLineEdit* TrueDistance() const { return fTrueDistance; }
  QPushButton* CalculateRun() const { return fCalc; }
  QPushButton* EnterButton() const { return fEnter; }
  // Shows the records and the run.
  void Refresh() override;

 protected:
  // Also empties the typed values and shows the kind's pages.
  void ActivateModel() override;
  void CancelModel() override;

 private:
  // The object names of the rows' controls.
  void NameControls();
  // The pages with a vertical box fill it (see BoxPage).
  void MakeALSPage(QWidget* page, QVBoxLayout* box);
  QWidget* MakeTRCPage();
  void MakeSAUTPage(QWidget* page, QVBoxLayout* box);
  void MakeRunPage(QWidget* page, QVBoxLayout* box);
  QWidget* MakeSummaryPage();
  // The list of files, the current one and the chosen file's grid.
  void ShowSummary();
  void ShowChosenFile();
  void ShowRun();
  // The typed true values of the run into its model.
  void PushTyped();
  // The typed number of a field ("" or bad: nullopt, the field emptied).
  std::optional<double> Typed(QLineEdit* Field);
  // A button that does Do and shows the result (a group's "Отмена", "Вычислить").
  QPushButton* ActionButton(const QString& Text, QWidget* Parent, std::function<void()> Do);
  // The group's "Отмена" in its grid (Group: the index of GroupCancel).
  void AddGroupCancel(int Group, QGridLayout* Grid, int Row, int Column, std::function<void()> Cancel);
  // A correction group (fGroups[Group], in Parent): its grid, whose first
  // row holds the captions over the measured and the true values.
  QGridLayout* CorrectionGroup(int Group, QWidget* Parent);
  // A row of the measured value, the true value and its "Установить" (Set).
  QPushButton* CorrectionRow(QGridLayout* Grid, int Row, QLineEdit* Measured, QLineEdit* True,
                             std::function<void()> Set);
  // Corrects by the typed true value; a bad value or a refused one empties the field.
  void CorrectTyped(QLineEdit* True, const std::function<bool(double)>& Correct);

  TCalibrationModel& fModel;
  TWheelRunModel& fRun;
  TSets& fSets;
  const TModes& fModes;
  QTabWidget* fPages;
  QRadioButton* fChannel[2];
  QPushButton* fCarrier[3];
  QPushButton* fGroupCancel[5];
  QGroupBox* fSAUTAuto;
  QGroupBox* fGroups[4] = {};
  QLabel* fMeasuredCaption = nullptr;
  QLineEdit* fALSNMeasured[3];
  QLineEdit* fALSNTrue[3];
  QPushButton* fALSNSet[3];
  QLineEdit* fENMeasured;
  QLineEdit* fENTrue;
  QPushButton* fENSet;
  QWidget* fENGroup;
  QLineEdit* fTRCMeasured[8];
  QLineEdit* fTRCTrue[8];
  QPushButton* fTRCSet[8];
  QLineEdit* fSAUTMeasured[5];
  QLineEdit* fSAUTTrue[5];
  QPushButton* fSAUTSet[5];
  QLineEdit* fSAUTCoeff[5];
  QPushButton* fSAUTCalc[5];
  QButtonGroup* fSAUTFrequency;
  QWidget* fRunPage;
  QToolButton* fStart;
  QToolButton* fStop;
  QLineEdit* fRunField[3];
  QTabWidget* fRunTabs;
  QLineEdit* fTrueDistance;
  QLineEdit* fTrueStart;
  QLineEdit* fTrueStop;
  QPushButton* fCalc;
  QPushButton* fEnter;
  TORBCalibr* fCalibr = nullptr;
  TModes* fFilesModes = nullptr;
  QWidget* fSummaryPage;
  QLineEdit* fCurrentFile;
  QComboBox* fFileList;
  QPushButton* fApply;
  QTableWidget* fGrid;
  bool fListGuard = false;
  bool fFollowing = false;  // the page is being shown again for the files
};

}  // namespace orb
