// The engine's answers to the route catalogue and the drawer: the current
// object changed (the ALSN frequency from the database, the change of track
// circuit), the position moved before a capture (start ordinate, traction
// from the route, division), the ordinate system changed at a station, and
// the traction of the stretch changed while travelling.
#include <cstdint>

#include "branches/branch_lines.h"
#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "model/rail_objects_block.h"
#include "processing/data_to_base.h"
#include "processing/rail_wagon.h"
#include "terminal/core/dialog_frequency.h"
#include "terminal/core/term_engine.h"

namespace orb {

void TTerminalEngine::BindRouteEvents() {
  branches_->OnChangeCurrentObject = [this](TORBBranches&) { CatalogueObjectChanged(); };
  drawer_->OnChangeTraction = [this](std::int16_t Old, std::int16_t New) { RouteTractionChanged(Old, New); };
  drawer_->OnChangeLabelPosition = [this] { RoutePositionChanged(); };
  drawer_->OnChangeAxisOrdin = [this] { RouteAxisOrdinChanged(); };
}

void TTerminalEngine::CatalogueObjectChanged() {
  if (Modes().SelectRoute == kRouteNone) return;
  if (Sets().AutoSetFalsnByBD)
    if (const TBlock* block = branches_->CurrentBlock(); block && SetSelectHz(Sets(), block->Params().SupplyFreq)) {
      AfterChangeFreqALSN();
      journal_->ChangeFreqALSN(2);
    }
  if (blockCounter_ >= 2 && drawer_->WaitObject()) {
    collect_->CollectRCChange(static_cast<float>(drawer_->WaitObject()->EndDistance()));
    journal_->ChangeRC(wagon_->RealSampleWay());
  }
}

void TTerminalEngine::RoutePositionChanged() {
  if (capturing_) return;
  ResetStartOrdinate();
  RouteTractionChanged(static_cast<std::int16_t>(Sets().TractionLocomotive), drawer_->Traction());
}

void TTerminalEngine::RouteAxisOrdinChanged() {
  if (capturing_) Sets().DirectOfMotion = static_cast<std::int8_t>(drawer_->DirectOfMotion() < 0 ? -1 : 1);
  settings_->SaveSetsGeneral();
  // The charts' kilometre marks go on from the new ordinate.
  wagon_->RefreshAxisOrdins();
}

void TTerminalEngine::RouteTractionChanged(std::int16_t OldTraction, std::int16_t NewTraction) {
  if (NewTraction == OldTraction || NewTraction < 0 || NewTraction > 2 || !Modes().TractionFromRoute) return;
  Sets().TractionLocomotive = static_cast<std::uint8_t>(NewTraction);
  if (capturing_) journal_->ChangeTraction(OldTraction, NewTraction);
  if (OnRouteSettingsChanged) OnRouteSettingsChanged();
}

void TTerminalEngine::StartRouteTravel() {
  if (!drawer_->ReadyToTravel()) return;
  try {
    drawer_->StartTravel();
  } catch (const std::exception& e) {
    journal_->DataBaseError(e.what());
  }
}

}  // namespace orb
