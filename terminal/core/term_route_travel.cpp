// The engine's route travel beyond the passing of items: the operator's
// ordinate corrections (set ordinate, nearest kilometre), the drawer's
// ordinate jumps, the operator's marks, the multicast announcement of passed
// objects and the screenshot's file name.
#include <cstdint>
#include <limits>

#include "branches/branch_lines.h"
#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "links/multicast.h"
#include "model/rail_objects_station.h"
#include "platform/file_operations.h"
#include "platform/user_messages.h"
#include "processing/data_to_base.h"
#include "processing/rail_wagon.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/terminal_helpers.h"

namespace orb {

// A non-zero Jump moves the wagon's start ordinate along its direction of motion: with a start of
// 100, a direction of -1 and a Jump of 0.5 the start becomes 99.5. Zero does not mean "leave as it
// is": it takes the drawer's present ordinate as the new start.
void TTerminalEngine::SetStartOrdinate(float Jump) {
  if (Jump != 0)
    wagon_->SetStartOrdinate(wagon_->StartOrdinate() + Jump * static_cast<float>(wagon_->DirectOfMotion()));
  else
    wagon_->SetStartOrdinate(static_cast<float>(drawer_->Ordin()));
  if (capturing_) recorder_.WriteSettingsBlock();
}

void TTerminalEngine::SetOrdinate(double Ordinate, int SectorIndex) {
  // Read before the move, because the journal line needs the ordinate being left.
  const double old = drawer_->Ordin();
  if (!capturing_ && (Modes().SelectRoute == kRouteNone || branches_->EmptyRouteActive())) {
    // Before a trip without route the empty route starts at the ordinate.
    SelectNoRoute(static_cast<float>(Ordinate));
  } else {
    // A negative SectorIndex stands for the drawer's current sector.
    drawer_->SetOrdinInSector(SectorIndex >= 0 ? SectorIndex : drawer_->CurrentSectorIndex(), Ordinate);
    if (capturing_) journal_->ChangeRoute(old);
  }
  // Taken after the move, so the setting follows the drawer's direction at the new place; a
  // direction of 0 is stored as 1.
  Sets().DirectOfMotion = static_cast<std::int8_t>(drawer_->DirectOfMotion() < 0 ? -1 : 1);
}

// Start ordinate, ordinate and sector are remembered first, so that an exception from the drawer
// or from the journal puts all three back. The exception ends here and the caller is not told.
void TTerminalEngine::GoToNearestKM() {
  const float start = wagon_->StartOrdinate();
  const double ordinate = drawer_->Ordin();
  const int sector = drawer_->CurrentSectorIndex();
  try {
    drawer_->GoToNearestKMPost();
    journal_->RouteGoNearestKM();
  } catch (const std::exception&) {
    wagon_->SetStartOrdinate(start);
    drawer_->SetOrdinInSector(sector, ordinate);
  }
}

// With correction, the records already collected are moved too: one at distance 12.3 with a jump
// of 0.2 goes to 12.5 and gets its ordinate anew from that distance. Without correction they keep
// their distances, and the jump is handed to the collector as an event of its own.
void TTerminalEngine::OnRouteOrdinJump(bool WithCorrection, bool Backward, float JumpValue) {
  if (!capturing_) return;
  if (WithCorrection) {
    if (findings_->DataBlocksCount() > 0) {
      for (int i = 0; i < findings_->DataBlocksCount(); ++i) {
        TDataToBaseParams r = findings_->DataBlock(i);
        r.Distance += JumpValue;
        r.Ordinate = static_cast<float>(drawer_->DistanceToOrdin(r.Distance));
        findings_->SetDataBlock(i, r);
      }
      SetStartOrdinate(JumpValue);
    }
    drawer_->CorrectEvents(JumpValue);
    BeginStretchResults(static_cast<float>(drawer_->Distance()));
  } else {
    // A jump back past the records collected makes them meaningless.
    if (Backward && JumpValue < 0) findings_->Clear();
    collect_->OrdinJump(static_cast<float>(drawer_->Ordin()), static_cast<float>(drawer_->Distance()), JumpValue);
    // Read by FullMeasure: a middle part of a station is not whole while this is non-zero, and 2
    // turns into 3, then 3 into 0, so up to two middle parts in a row lose the mark. A first or
    // last part, or another object, sets the state from its own ends.
    partState_ = 2;
  }
  journal_->RouteOrdinJump(JumpValue);
}

// Decides both the mark MarkBound sets and the hint on the button, so the two must keep sharing
// it. With no awaited object the cast yields null and the answer is false.
bool TTerminalEngine::WaitsForStation() const {
  return drawer_->Branch() && !branches_->EmptyRouteActive() && drawer_->Travel() &&
         dynamic_cast<const TStation*>(drawer_->WaitObject()) != nullptr;
}

void TTerminalEngine::MarkBound() {
  if (!capturing_) return;
  // Without trip files the count is taken as 1, so FileNum below is 0; with three files it is 2,
  // the index of the last one.
  const std::int32_t files = recorder_.TripFiles() ? static_cast<std::int32_t>(recorder_.TripFiles()->FilesCount()) : 1;
  TBoundEvent e;
  e.Distance = static_cast<float>(wagon_->RouteDistance());
  e.Samples = wagon_->RealSampleWay();
  e.FileNum = files - 1;
  e.BlockNum = blockCounter_;
  if (WaitsForStation()) {
    // A joint the operator saw at the car.
    collect_->CollectJointResult(2);
    collect_->PutLive(collect_->CurrentRecord());
    e.EvntType = bndtpJoint;
    drawer_->AddBoundEvent(e);
    journal_->MarkJoint();
  } else {
    e.EvntType = bndtpCustom;
    drawer_->AddBoundEvent(e);
    collect_->CollectCustomMark();
    journal_->MarkBlockBound();
  }
}

std::string TTerminalEngine::MarkButtonHint() const {
  return WaitsForStation() ? "Отметить изостык (Ctrl+Пробел)" : "Отметить сигнальную точку (Ctrl+Пробел)";
}

// A second call while the thread object exists does nothing.
void TTerminalEngine::StartMulticast() {
  if (Modes().TypeWagon != kKindStenvar || multicast_) return;
  TMultiCastSettings s = MultiCastSettingsFrom(Modes());
  s.Interface = multicastInterface_;
  multicast_ = std::make_unique<tMCThread>(dispatcher_, s, journal_->ExceptSink());
  multicast_->Start();
}

void TTerminalEngine::FillMulticastMessage(const TRouteItemParams& Item) {
  if (!multicast_) return;
  tMCBuffer b = NewMCBuffer();
  b.BndType = Item.BndType;
  // The message has 32 bits for the sample: 4294967295 still goes out as it is, while a negative
  // or larger number is sent as 0 instead of being wrapped to a false position.
  b.Sample = Item.BoundSamples >= 0 && Item.BoundSamples <= std::numeric_limits<std::uint32_t>::max()
                 ? static_cast<std::uint32_t>(Item.BoundSamples)
                 : 0;
  const double ordin = drawer_->DistanceToOrdin(Item.BoundDistance);
  SetMCOrdinate(b, ordin);
  SetMCBlockName(b, Item.BlockName);
  // ProcessRouteItemResults calls SetStartSending only after the messages of all the item's parts
  // have been added here.
  multicast_->AddMessage(b);
  journal_->AddSendMessageMulticast(static_cast<float>(ordin), b);
}

void TTerminalEngine::SendTestMulticast() {
  if (Modes().TypeWagon != kKindStenvar || !multicast_) return;
  const tMCBuffer b = MakeMCTestMessage();
  multicast_->AddMessage(b);
  multicast_->SetStartSending(true);
  // The test message carries ordinate 9999 km; so does its journal line.
  journal_->AddSendMessageMulticast(9999.0f, b);
}

// Falls back to a fixed stem before any record has a name, and to DataFiles beside the program
// when there is no trip directory. The directory is created here, although the method is const.
std::string TTerminalEngine::ScreenshotFileName(const std::string& OrdinateText) const {
  const std::string record = recorder_.RecordFileName();
  std::string stem = record.empty() ? std::string("ORB_ScreenShot")
                                    : RemoveAllSubstr(ExtractFileName(record), ExtractFileExt(record));
  if (!OrdinateText.empty()) stem += " - " + OrdinateText + " км.";
  std::string dir = recorder_.TripDir();
  if (dir.empty()) dir = JoinPath(config_.ExeDir, "DataFiles");
  ForceDirectories(dir);
  return MakeUniqueFileName(JoinPath(dir, stem + ".png"), ".png");
}

}  // namespace orb
