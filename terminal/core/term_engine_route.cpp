// The engine's route: the choice of none, a file or the catalogue's route,
// the start ordinate, and the travel step that passes the route's items,
// completes their results and stops the capture at the route's end.
#include "branches/branch_lines_catalogue.h"
#include "model/rail_objects.h"
#include "platform/exception.h"
#include "processing/branch_drawer_route.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_session.h"

namespace orb {

namespace {

// How near the route's end (km), or the place its travel ended, a trip
// counts as travelled to it.
constexpr double kRouteEndTolerance = 0.001;

}  // namespace

void TTerminalEngine::SelectNoRoute(float StartOrdinate) {
  Modes().SelectRoute = 0;
  branches_->FreeEmptyRoute();
  const float dir = Sets().DirectOfMotion < 0 ? -1.0f : 1.0f;
  branches_->CreateEmptyRoute(StartOrdinate, StartOrdinate + dir * 10000.0f);
  wagon_->SetStartOrdinate(StartOrdinate);
}

void TTerminalEngine::SelectRouteFile(const std::string& FileName) {
  branches_->FreeEmptyRoute();
  branches_->LoadSingleBranch(FileName);
  if (!branches_->CurrentBranch()) throw Exception("Маршрут не загружен: " + FileName);
  Modes().SelectRoute = kRouteDataBase;
  ResetStartOrdinate();
}

std::uint8_t TTerminalEngine::SelectRouteSource(std::uint8_t Source) {
  if (capturing_) return Modes().SelectRoute;
  return routeChoice_->SelectRouteSource(Source);
}

bool TTerminalEngine::RouteChosen() const {
  if (settings_->Modes.SelectRoute == kRouteNone) return true;
  return branches_->CurrentBranch() && !branches_->EmptyRouteActive();
}

std::string TTerminalEngine::StartRefusal() const {
  if (!RouteChosen()) return kNoRouteChosen;
  // A trip is continued only while some of its route lies ahead: a trip that
  // reached the route's end is finished.
  if (settings_->Modes.SelectRoute != kRouteContinue || !drawer_->ReadyToTravel()) return {};
  const bool endedHere = !routeEndTrip_.empty() && settings_->Modes.LastTripPath == routeEndTrip_ &&
                         drawer_->Distance() >= routeEndDistance_ - kRouteEndTolerance;
  if (endedHere || drawer_->Distance() >= drawer_->MainLen() - kRouteEndTolerance) return kTripRouteFinished;
  return {};
}

void TTerminalEngine::ResetStartOrdinate() {
  if (drawer_->Branch() && !branches_->EmptyRouteActive())
    wagon_->SetStartOrdinate(static_cast<float>(drawer_->Ordin()));
}

void TTerminalEngine::CompleteRouteItems() {
  const TRouteItems& items = drawer_->RouteItems();
  for (int i = 0; i < items.Count(); ++i) {
    const TRouteItemParams item = items.Item(i);
    journal_->ChangeRouteItem(item.MsgText);
    ProcessRouteItemResults(item);
    if (drawer_->Travel() || i < items.Count() - 1) {
      // The stretch now under way names its recording file at once: a
      // terminal killed on it leaves a session whose every stretch has one.
      BeginStretchResults(-1);
    }
  }
  // The session file follows the results as they are made (written whole
  // and renamed into place): a terminal killed or crashed later loses at
  // most the object under way.
  if (items.Count() > 0 && capturing_)
    Step(pesSaveDataTC, petException, "сохранении файла сеанса", false, [&] {
      TBranchLine* branch = branches_->CurrentBranch();
      const std::string tripDir = recorder_.TripDir();
      if (!branch || tripDir.empty()) return;
      TSessionParams p = branch->SessionParams();
      p.FinishTime = SessionTimeText(CurrentTime());
      branch->SetSessionParams(p);
      SaveSessionFile(*branch, tripDir);
    });
  // So does the rich-text copy of the journal.
  if (items.Count() > 0 && capturing_)
    Step(pesSaveDataTC, petException, "сохранении протокола RTF", false, [&] { SaveRtfJournal(); });
  if (multicast_) multicast_->SetStartSending(Modes().TypeWagon == kKindStenvar);
}

void TTerminalEngine::BeginStretchResults(float Distance) {
  // The results of the objects passed from now on name the recording too,
  // even when the capture stops before its first frame.
  if (!recorder_.RecordFileName().empty()) collect_->BlockResultsParams().RawFileName = recorder_.RecordFileName();
  TBlockResults* open = collect_->BeginObjectResults(drawer_->WaitObject(), Distance);
  if (!open) return;
  TBlockResultsParams& p = open->Params();
  p.RawFileName = collect_->BlockResultsParams().RawFileName;
  if (drawer_->Branch() && !branches_->EmptyRouteActive()) {
    p.BeginOrdinate = static_cast<float>(drawer_->DistanceToOrdin(p.BeginDistance));
    p.EndOrdinate = static_cast<float>(drawer_->DistanceToOrdin(p.EndDistance));
  }
  open->ParamsToParamsList();
}

void TTerminalEngine::TravelStep() {
  if (!drawer_->Travel()) return;
  if (drawer_->TravelProc()) CompleteRouteItems();
  // The end of the route stops the capture.
  if (!drawer_->Travel() && capturing_) dispatcher_.Post([this] { StopCapture(kStopRouteEnd); });
}

}  // namespace orb
