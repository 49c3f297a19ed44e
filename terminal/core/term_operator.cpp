// What the engine does when the operator changes a setting during a trip:
// the carrier, the joint detector's mode word, the SAUT tracking length, and
// a measurement whose start failed.
#include "processing/saut_process_files.h"
#include "terminal/core/tab_joints.h"
#include "terminal/core/term_engine.h"

namespace orb {

void TTerminalEngine::AfterChangeFreqALSN() {
  SendWordsOfManage();
  settings_->SaveSetsGeneral();
}

void TTerminalEngine::SetJointModeWord() {
  if (!host_) return;
  const TSets& s = Sets();
  host_->SetJLS_Part(UORModeWord(s.StateUOR.ORB_JST_Type, s.ModeUOR.BoostUOR, s.ModeUOR.FrqIndexUOR));
}

void TTerminalEngine::ApplyTrackingLengthSAUT() {
  if (saut_) saut_->SetTrackingLength(static_cast<double>(Sets().TrackingLength_SAUT) / 1000);
  settings_->SaveModes();
}

void TTerminalEngine::SwitchModeOff(bool& Mode) {
  Mode = false;
  if (&Mode == &Modes().SAUT && saut_) {
    saut_->SAUTDone();
    saut_.reset();
  }
  if (&Mode == &Modes().IzS) joints_.reset();
  try {
    settings_->SaveModes();
  } catch (const std::exception& e) {
    journal_->ExceptToProtocol(pesOption, petException, "записи файла настроек", e.what());
  }
}

}  // namespace orb
