// The engine's calibration hand-over: an accepted calibration reaching the
// settings, the tonal detector, the block and the trip; the recording's
// headers rewritten; a new calibration taken from the settings.
#include "processing/tonal.h"
#include "terminal/core/term_engine.h"

namespace orb {

// The settings act as the hub: the accepted calibration is copied into them first, and the later
// steps apply, journal and save the result. Without a calibration object only the wheel part runs.
void TTerminalEngine::CalibrationAccepted() {
  // A wheel run of the dialog may have corrected the wheel: the position
  // model measures with it from now on.
  ApplyWagonSettings();
  JournalWheelChange();
  if (!calibr_) return;
  SetNewCalibrate();
  // The coefficients are read from Sets(), so SetNewCalibrate must come first. StopCapture
  // releases tonal_, so the pointer can be null here.
  ApplyTRCKoeffs(tonal_.get(), Sets());
  ApplySAUTSettings();
  SendWordsOfManage();
  journal_->DrawCalibrateInProtocol();
  settings_->SaveSets();
  CopyIntoTrip(config_.IniFile.string());
  CopyCalibrateFile();
}

void TTerminalEngine::CalibrationOpened() {
  calibrOpenedFile_ = Modes().CalibrFileName;
  // Snapshot that CalibrationCancelled puts back, together with the file name above.
  calibrOpenedTemp_ = calibr_ ? calibr_->KeepTemp() : TORBCalibr::TTempState{};
}

void TTerminalEngine::CalibrationCancelled() {
  settings_->SaveSets();
  ApplyWagonSettings();
  JournalWheelChange();
  if (calibr_) {
    Step(pesOption, petException, "отмене калибровки", false, [&] { calibr_->RestoreTemp(calibrOpenedTemp_); });
    calibr_->SelectFile(calibrOpenedFile_);
    SetNewCalibrate();
    // Read back from calibr_ after SelectFile, so the modes name the file it really holds.
    Modes().CalibrFileName = calibr_->CurrentFilename();
  }
  SendWordsOfManage();
}

void TTerminalEngine::UpdateRecordHeaders() {
  ApplyWagonSettings();
  if (!capturing_ || !recorder_.TripFiles()) return;
  Step(pesOption, petException, "обновлении заголовка файла записи", false, [&] {
    TORBHeaderBlock header;
    recorder_.FillRecordHeader(*frame_, header);
    TORBExtraHeaderBlock extra;
    recorder_.FillExtraHeader(extra);
    recorder_.TripFiles()->SetHeader(header);
    recorder_.TripFiles()->SetExtraHeader(extra);
  });
  // ClearMeasureArrays zeroes the count, so a capture without graph points yet gets no repeated
  // settings lines.
  if (graphPointCount_ > 0) journal_->DrawSettingsInProtocol();
}

void TTerminalEngine::GetNewCalibrate(TCalibrateSource Source) {
  if (!calibr_) return;
  // The source is set only while the settings are copied in, then returns to manual.
  calibr_->SetCalibrateSource(Source);
  CalibrFromSettings(Sets(), *calibr_);
  calibr_->SetCalibrateSource(clbrsrcManual);
  Modes().CalibrFileName = calibr_->CurrentFilename();
}

void TTerminalEngine::GetNewCalibrate(TCalibrateSource Source, std::uint8_t Channel, std::uint8_t Index) {
  if (!calibr_) return;
  calibr_->SetCalibrateSource(Source);
  CalibrItemFromSettings(Sets(), *calibr_, Channel, Index);
  calibr_->SetCalibrateSource(clbrsrcManual);
  Modes().CalibrFileName = calibr_->CurrentFilename();
}

void TTerminalEngine::JournalWheelChange() {
  const bool step = Modes().TypeWagon == kKindStenvar || Modes().TypeWagon == kKindTOLM;
  const double now = step ? Sets().ResolutionRoadStenvar : Sets().DiametrWheel;
  // With 1250 journalled and 1247 now, a capture logs 1250 to 1247 once; a repeated call finds
  // them equal. StartCapture calls this before setting capturing_, which silently renews the
  // baseline.
  if (capturing_ && now != wheelJournalled_) journal_->ChangeWheel(wheelJournalled_, now);
  wheelJournalled_ = now;
}

void TTerminalEngine::SetNewCalibrate() {
  if (calibr_) SettingsFromCalibr(Sets(), *calibr_);
}

}  // namespace orb
