// What the engine does when the operator changes a setting during a trip:
// the carrier, the SAUT tracking length and coefficients, and a measurement
// whose start failed.
#include "processing/saut_process_files.h"
#include "terminal/core/term_engine.h"

namespace orb {

void TTerminalEngine::AfterChangeFreqALSN() {
  SendWordsOfManage();
  settings_->SaveSetsGeneral();
  if (OnRouteSettingsChanged) OnRouteSettingsChanged();
}

void TTerminalEngine::ApplyTrackingLengthSAUT() {
  saut_->SetTrackingLength(static_cast<double>(Sets().TrackingLength_SAUT) / 1000);
  settings_->SaveModes();
}

void TTerminalEngine::ApplySAUTSettings() {
  if (Modes().SAUT) saut_->ApplySAUTSettings();
}

void TTerminalEngine::SwitchModeOff(bool& Mode) {
  Mode = false;
  if (&Mode == &Modes().SAUT) {
    saut_->SAUTDone();
    saut_->FreeSAUTRawFiles();
    saut_->SetRecSAUTRaw(false);
  }
  if (&Mode == &Modes().IzS) joints_.reset();
  JournalledCommand(*journal_, "записи файла настроек", [this] { settings_->SaveModes(); });
}

}  // namespace orb
