// The calibration dialog (" Корректировка коэффициентов"): the working
// channel's coefficients corrected against typed true values (ALSN of the
// working carrier, ALS-EN, eight ТРЦ carriers, five SAUT carriers), SAUT from
// ALSN through the factor table, the automatic ALS-EN rule, and Cancel back to
// the settings of the activation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "processing/frame_records.h"
#include "terminal/core/term_settings.h"

namespace orb {

// K ≥ 1e-8 and K·2147483647 < 3.4e38.
bool Limit_Koef(double K);
// K := K·B/A unless A or B is 0 or the result is out of Limit_Koef (K kept).
bool CorrectCoeff(double& K, double A, double B);
// The SAUT coefficient from the ALSN one: KoefALSN[ch][F/25 − 1] × factor[carrier][F];
// nullopt for a carrier F other than 25, 50, 75.
std::optional<double> SAUTFromALSN(const TSets& Sets, int SautCarrier, int F);
// "13060 Гц" ... of a SAUT carrier index.
std::string SAUTCarrierText(int SautCarrier);
class TORBCalibr;
// One coefficient of the settings into the calibration table (Frq a
// TSignalsFrq index): 1/K for ALSN, ALS-EN and ТРЦ, K itself for SAUT.
void CalibrFromSets(TORBCalibr& Calibr, const TSets& Sets, int Channel, int Frq);

// --- The calibration files' page ("Сводка").
// Rows of the summary grid: 35 for the kind 1 (both channels), else 18.
int CalibrSummaryRowCount(std::uint8_t TypeWagon);
// The grid: the header row, then row channel × 17 + 1 + index with the
// table's channel, group and signal, the rounded value ("%6D"), the date
// ("yyyy.mm.dd hh.nn:ss") and the source.
std::vector<std::array<std::string, 6>> CalibrSummary(const TORBCalibr& Calibr, std::uint8_t TypeWagon);
// "Применить": enabled unless the chosen file is the current one; the
// temporary file always.
bool CalibrApplyEnabled(const std::string& Chosen, const std::string& Current);
// "Применить" after the question: the temporary file gets its dated name, any
// other file is chosen and its coefficients go into the settings
// (SetNewCalibrate); CalibrFileName := the current file. False when the
// operator says No.
bool ApplyCalibrFile(TORBCalibr& Calibr, TModes& Modes, IUserPrompts& Prompts, const std::string& Chosen,
                     const std::function<void()>& SetNewCalibrate);

// The automatic ALS-EN rule: 0.3192307692307692 × the 50 Hz coefficient.
inline constexpr double kAutoALSENFactor = 0.3192307692307692;

class TCalibrationModel {
 public:
  TCalibrationModel(TSets& Sets, IUserPrompts& Prompts);

  // One coefficient written to the calibration file (channel, TSignalsFrq index).
  std::function<void(int Channel, int Frq)> GetNewCalibrate;
  // The settings file's coefficient sections (ALSN, ALS-EN, ТРЦ, SAUT).
  std::function<void()> SaveALSNKoefs, SaveALSENKoefs, WriteTRCKoefs, WriteSAUTKoefs;
  // A SAUT coefficient of the working channel changed: the running SAUT
  // processing takes it.
  std::function<void()> ApplySAUTSettings;
  // The measured current of the newest link of a ТРЦ carrier; nullopt without one.
  std::function<std::optional<double>(int Carrier)> LastTRCCurrent;

  IUserPrompts& Prompts() { return fPrompts; }
  // Activation: the copy that Cancel restores.
  void Activate() { fCopy = fSets; }
  // Cancel: the settings of the activation.
  void Cancel() { fSets = fCopy; }

  // Measured values pushed by the live tabs while the dialog is open.
  float CalibrCurrentALSN = 0;
  float CalibrCurrentALS_EN = 0;

  // ALSN of the working carrier (true value typed); false: refused (the field empties).
  bool CorrectALSN(double True);
  bool CorrectALSEN(double True);
  // The ALS-EN true field and its buttons: enabled unless the automatic rule is on.
  bool ALSENEnabled() const { return !fSets.AutoCalibr_EN[Channel()]; }
  bool CorrectTRC(int Carrier, double True);
  // Manual SAUT: K := K·measured/true after the question.
  bool CorrectSAUT(int Carrier, double Measured, double True);
  // SAUT from ALSN for one carrier (after the question) and for all five.
  bool SAUTByALSN(int Carrier, int F);
  bool SAUTByALSNAll(int F);
  // A group's "Отмена": the working channel's coefficients of the group
  // back to the activation's, into the calibration file and the settings
  // file (ALS-EN with its automatic rule); SAUT's also reach the running
  // SAUT processing.
  void CancelALSN();
  void CancelALSEN();
  void CancelTRC();
  void CancelSAUT();

 private:
  int Channel() const { return fSets.Work_Ch < kCoils ? fSets.Work_Ch : 0; }

  TSets& fSets;
  IUserPrompts& fPrompts;
  TSets fCopy;
};

}  // namespace orb
