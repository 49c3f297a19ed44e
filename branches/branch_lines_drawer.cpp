/*
 * Keeps one position on the catalogue's current line, as a distance, and derives from it the
 * sector, ordinate, traction and travel limits. SetDistance is the hub: it finds the sector, makes
 * the catalogue select the object there, then refreshes the ordinate and fires the events.
 * RefreshBranch takes over the catalogue's current line and must run whenever that line changes,
 * because the line pointer is cached here but owned there. Drawer and catalogue call each other,
 * so ObjectChanging on one side and fDistanceChanging on the other mark who started a move.
 */
#include "branches/branch_lines_drawer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "branches/branch_lines_catalogue.h"
#include "model/rail_objects.h"
#include "platform/format.h"

namespace orb {


TORBBranchDrawer::TORBBranchDrawer() = default;

TORBBranchDrawer::~TORBBranchDrawer() {
  // The catalogue may already point to another drawer, whose registration must survive.
  if (fBranches && fBranches->ORBBranchDrawer() == this) fBranches->SetORBBranchDrawer(nullptr);
}

// --- the catalogue ---

void TORBBranchDrawer::SetBranches(TORBBranches* Value) {
  if (fBranches && fBranches != Value && fBranches->ORBBranchDrawer() == this) fBranches->SetORBBranchDrawer(nullptr);
  fBranches = Value;
  if (fBranches) fBranches->SetORBBranchDrawer(this);
  fWaitObject = nullptr;
  RefreshBranch();
}

// The pointer goes first, so a handler fired by Clear no longer reaches the dying catalogue.
void TORBBranchDrawer::BranchesDestroyed() {
  fBranches = nullptr;
  Clear();
}

std::string TORBBranchDrawer::BranchName() const { return fBranch ? fBranch->ObjName() : std::string(); }

// Only drops the line, which the catalogue owns. The distance, the ordinate and the limits keep
// their last values.
void TORBBranchDrawer::Clear() {
  fBranch = nullptr;
  fWaitObject = nullptr;
  fPrevWaitObject = nullptr;
  fItem.RouteParent = nullptr;
  fCurrentSectorIndex = -1;
  fReadyToTravel = false;
  fMainLen = 0;
  Changed(OnSchemeChanged);
}

// The length stays 0 until the line has sectors and a calculated trace, and RefreshBranch then
// sets no position. A MainLen of 12000 gives 12.
void TORBBranchDrawer::CalcMainWayLen() {
  fMainLen = (fBranch && fBranch->Sectors().Count() > 0 && fBranch->TraceCalculated()) ? fBranch->MainLen() / 1000
                                                                                         : 0;
  Changed(OnSchemeChanged);
}

// OnSchemeChanged fires several times on the way; until the last one fReadyToTravel is still
// false.
void TORBBranchDrawer::RefreshBranch() {
  Clear();
  fBranch = fBranches ? fBranches->CurrentBranch() : nullptr;
  CalcMainWayLen();
  if (fBranch && fMainLen > 1e-6) {
    if (fEditMode) {
      SetDistance(0);
    } else {
      fBranch->SetBranchType(brtpRoute);
      const int results = fBranch->BlockResultsCount();
      if (results == 0) {
        SetDistance(0);
      } else {
        // A line with results resumes where the last one ends: results ending at 3.2 and 7.5 put
        // the position at 7.5.
        double end = fBranch->GetBlockResult(results - 1)->EndDistance();
        SetDistance(end);
        // Repeated here because SetDistance skips this selection during travel and while the
        // catalogue itself is moving the drawer.
        int r = fBranch->FindResultsIndex(end);
        fBranch->SetCurrentResultsObject(r >= 0 ? fBranch->GetBlockResult(r) : nullptr);
      }
    }
    // SetDistance computes the limits only for a line without results and outside travel; this
    // call covers the other cases.
    CalcDistLimits();
  }
  // Ready means that each haul has ways, each way has blocks and each block has a TC or a JTC.
  // Stations are not checked, and the first gap ends all three loops.
  bool ready = fBranch != nullptr;
  for (int i = 0; ready && fBranch && i < fBranch->BranchItemsCount(); ++i) {
    auto* haul = dynamic_cast<THaul*>(fBranch->GetBranchItem(i));
    if (!haul) continue;
    if (haul->WaysCount() == 0) ready = false;
    for (int w = 0; ready && w < haul->WaysCount(); ++w) {
      THaulWay* way = haul->GetWay(w);
      if (way->BlocksCount() == 0) ready = false;
      for (int b = 0; ready && b < way->BlocksCount(); ++b) {
        TBlock* block = way->GetBlock(b);
        if (block->TCsCount() == 0 && block->JTCsCount() == 0) ready = false;
      }
    }
  }
  fReadyToTravel = ready;
  Changed(OnSchemeChanged);
}

// --- position ---

int TORBBranchDrawer::SectorOfDistance(double aDistance) const {
  if (!fBranch) return -1;
  try {
    return fBranch->FindSector(aDistance);
  } catch (const Exception&) {
    return -1;  // in a gap between sectors
  }
}

// The three indexes are discarded; the call is made for the selection it causes in the catalogue.
// fDistanceChanging is a counter, so nested calls balance, and it must drop on an exception too or
// the drawer would seem to be moving for good. The caller checks fBranches.
void TORBBranchDrawer::SelectCatalogueObjectAt(bool IgnorePrevObj, double aDistance) {
  int item = -1, tc = -1, block = -1;
  ++fDistanceChanging;
  try {
    fBranches->SelectObjectAtDistance(IgnorePrevObj, item, tc, block, aDistance);
  } catch (...) {
    --fDistanceChanging;
    throw;
  }
  --fDistanceChanging;
}

// The value is stored as given, without clamping to the limits. The sector comes first because
// later steps read it.
void TORBBranchDrawer::SetDistance(double Value) {
  fDistance = Value;
  if (fBranch) {
    fCurrentSectorIndex = SectorOfDistance(Value);
    // When the catalogue is moving the drawer, selecting again would send the change back to where
    // it came from.
    if (fBranches && !fBranches->ObjectChanging()) {
      SelectCatalogueObjectAt(false, Value);
      if (fBranch && fBranch->BlockResultsCount() > 0 && !fTravel) {
        // The search answers only with block results: the entry is taken as
        // it stands, without a cast per sample.
        int r = fBranch->FindResultsIndex(Value);
        if (r >= 0) fBranch->SetCurrentResultsObject(std::as_const(*fBranch).BlockResultsList().Objects(r));
      }
    }
    if (fBranch && !fTravel && fBranch->BlockResultsCount() == 0) CalcDistLimits();
  }
  fOrdin = DistanceToOrdin(fDistance);
  Changed(OnChangeLabelPosition);
  if (fTravel) DirectionCheck();
}

// Fires OnChangeAxisOrdin once when the sector changes at a station with an OutAxisOrdinate of 0
// or more. Even items are stations, and item 0 is left out. Going from sector 0 to 1 at item 2
// fires; the next step finds the sector unchanged and clears the flag for the next change.
void TORBBranchDrawer::DirectionCheck() {
  if (fBranch) {
    int item = fBranch->FindBranchItemIndex(fDistance);
    if (item > 0 && item % 2 == 0 && item < fBranch->BranchItemsCount()) {
      auto* station = dynamic_cast<TStation*>(fBranch->GetBranchItem(item));
      if (!station || station->Params().OutAxisOrdinate < 0 || fCurrentSectorIndex == fPrevSectorIndex) {
        fIsChangeDir = false;
      } else if (!fIsChangeDir) {
        // Limits are renewed before the event, so its handler reads the new ones.
        CalcDistLimits();
        Changed(OnChangeAxisOrdin);
        fIsChangeDir = true;
      }
    }
  }
  fPrevSectorIndex = fCurrentSectorIndex;
}

double TORBBranchDrawer::DistanceToOrdin(double aDistance) const {
  return fBranch ? fBranch->DistanceToOrdin(aDistance) : 0;
}

double TORBBranchDrawer::OrdinToDistance(int SectorNumber, double aOrdinate) const {
  return fBranch ? fBranch->OrdinToDistance(SectorNumber, aOrdinate) : -1;
}

std::string TORBBranchDrawer::OrdinString(TOrdinType aOrdinType) const {
  return fBranches ? fBranches->StringFromOrdinate(static_cast<float>(fOrdin), aOrdinType, ',') : std::string();
}

int TORBBranchDrawer::FindCurrentSector() const { return SectorOfDistance(fDistance); }

std::int32_t TORBBranchDrawer::GetDirectByDistance(double aDistance) const {
  int s = SectorOfDistance(aDistance);
  // A sector index of 0 or more implies a line, so fBranch needs no test of its own.
  return s >= 0 ? fBranch->Sectors().Sector(s).Direct : 1;
}

TRouteSectors* TORBBranchDrawer::Sectors() const { return fBranch ? &fBranch->Sectors() : nullptr; }

TRouteSector TORBBranchDrawer::CurrentSector() const {
  // The stored index is checked against the present count, since the sectors can change after it
  // was set.
  if (!fBranch || fCurrentSectorIndex < 0 || fCurrentSectorIndex >= fBranch->Sectors().Count()) return {};
  return fBranch->Sectors().GetSector(fCurrentSectorIndex);
}

std::int32_t TORBBranchDrawer::DirectOfMotion() const {
  if (!fBranch || fCurrentSectorIndex < 0 || fCurrentSectorIndex >= fBranch->Sectors().Count()) return 1;
  return fBranch->Sectors().Sector(fCurrentSectorIndex).Direct;
}

std::int16_t TORBBranchDrawer::Traction() const {
  if (!fBranch || fBranch->BranchItemsCount() == 0) return -1;
  int item = fBranch->FindBranchItemIndex(fDistance);
  if (item < 0 || item >= fBranch->BranchItemsCount()) return -1;
  if (item % 2 == 1) return HaulTractionAt(item);
  auto* station = dynamic_cast<TStation*>(fBranch->GetBranchItem(item));
  if (!station) return -1;
  // At a station: the haul before it up to its axis, the haul after it beyond
  // the axis and at the first station (which has none before it).
  return HaulTractionAt(item > 0 && station->AxisDistance() >= fDistance ? item - 1 : item + 1);
}

namespace {

// The haul travelled at a result's distance: a result at a station counts to
// the haul before its axis or after it.
std::int32_t HaulIndexAt(const TBranchLine& b, double aDistance) {
  const int hauls = b.HaulsCount();
  if (hauls == 0) return -1;
  int item = b.FindBranchItemIndex(aDistance);
  if (item < 0) return -1;
  int haul;
  if (item % 2 == 1) {
    // Haul k is item 2k+1, so item 5 is haul 2.
    haul = item / 2;
  } else {
    auto* station = dynamic_cast<TStation*>(b.GetBranchItem(item));
    bool before = station && aDistance < station->AxisDistance();
    // Station item 4 counts to haul 1 before its axis and to haul 2 from the axis on.
    haul = item / 2 - (before ? 1 : 0);
  }
  // The end stations have a haul on one side only: with 3 hauls, item 0 before its axis gives -1,
  // raised to 0, and item 6 past its axis gives 3, lowered to 2.
  return std::clamp(haul, 0, hauls - 1);
}

}  // namespace

std::int32_t TORBBranchDrawer::FirstTravelHaulInd() const {
  if (!fBranch || fBranch->BlockResultsCount() == 0) return -1;
  return HaulIndexAt(*fBranch, fBranch->GetBlockResult(0)->BeginDistance());
}

std::int32_t TORBBranchDrawer::LastTravelHaulInd() const {
  if (!fBranch || fBranch->BlockResultsCount() == 0) return -1;
  return HaulIndexAt(*fBranch, fBranch->GetBlockResult(fBranch->BlockResultsCount() - 1)->EndDistance());
}

float TORBBranchDrawer::FirstTravelStnDistance() const {
  std::int32_t haul = FirstTravelHaulInd();
  if (haul < 0) return -1;
  // The station before haul k is item 2k. A haul index of 0 or more also guarantees a line.
  auto* station = dynamic_cast<TStation*>(fBranch->GetBranchItem(2 * haul));
  return station ? static_cast<float>(station->AxisDistance()) : -1.0f;
}

// --- travel limits ---

bool TORBBranchDrawer::WithinLimits(double aDistance) const {
  return fLeftDistLimit - kLimitsSlack <= aDistance && aDistance <= fRightDistLimit + kLimitsSlack;
}

// Starts from the whole line, which an empty route and edit mode keep, then narrows it and passes
// the result on to the sectors.
void TORBBranchDrawer::CalcDistLimits() {
  double left = 0, right = fMainLen;
  if (fBranch && !fBranch->EmptyRoute() && !fEditMode) {
    if (fTravel) {
      if (TRailObject* cur = CatalogueTraceObject()) {
        // Travel may reach one trace object back and one ahead; at an end of the chain the object
        // stands in for its missing neighbour. Objects at 3-5, 5-7 and 7-8 with the middle one
        // current give 3 to 8.
        TRailObject* prev = cur->PrevObjInRoute() ? cur->PrevObjInRoute() : cur;
        TRailObject* next = cur->NextObjInRoute() ? cur->NextObjInRoute() : cur;
        left = prev->BeginDistance();
        right = next->EndDistance();
      }
    } else if (fBranch->BlockResultsCount() > 0) {
      // Outside travel only the left side narrows, to the start of the object holding the last
      // result.
      TRailObject* parent = fBranch->GetBlockResult(fBranch->BlockResultsCount() - 1)->RailParent();
      if (parent) left = parent->BeginDistance();
    }
  }
  left = std::max(left, 0.0);
  right = std::min(right, fMainLen);
  fLeftDistLimit = left;
  fRightDistLimit = right;

  if (fBranch && fBranch->Sectors().Count() > 0) {
    TRouteSectors& sectors = fBranch->Sectors();
    int sl = SectorOfDistance(left), sr = SectorOfDistance(right);
    // If either limit falls in a gap, the sectors keep their previous limits and flags.
    if (sl >= 0 && sr >= 0) {
      for (int i = 0; i < sectors.Count(); ++i) {
        TRouteSector s = sectors.GetSector(i);
        if (i < sl || i > sr) {
          s.Enabled = false;
        } else {
          s.Enabled = true;
          // With limits 3 to 8 and sectors 0-5 and 5-10, the first runs from the ordinate at 3 to
          // its own end, the second from its own beginning to the ordinate at 8.
          s.LeftOrdinLimit = s.SectorBegDistance > left ? s.SectorBegOrdin : DistanceToOrdin(left);
          s.RightOrdinLimit = s.SectorEndDistance >= right ? DistanceToOrdin(right) : s.SectorEndOrdin;
        }
        sectors.SetSector(i, s);
      }
    }
  }
  Changed(OnChangeBoundDistances);
}

void TORBBranchDrawer::GoToNearestKMPost() {
  if (!fBranch || fCurrentSectorIndex < 0) return;
  const TRouteSectors& sectors = fBranch->Sectors();
  const int s = fCurrentSectorIndex;
  const int direct = sectors.Sector(s).Direct;
  // The whole ordinate at or behind the position in travel direction: at 12.3 it is 12 with Direct
  // 1 and 13 with Direct -1. Adding Direct gives the one ahead.
  const double behind = direct == 1 ? std::floor(fOrdin) : std::ceil(fOrdin);
  struct Candidate {
    int sector;
    double ordinate, distance;
  };
  auto consider = [&](double ordinate, bool ahead) -> std::optional<Candidate> {
    // The ordinate is converted by the current sector's scale even past its end; the distance then
    // tells which sector it really lies in.
    double d = OrdinToDistance(s, ordinate);
    if (d < 0 || d > fMainLen) return std::nullopt;
    int s2 = SectorOfDistance(d);
    if (s2 < 0) return std::nullopt;
    if (s2 == s) return Candidate{s, ordinate, d};
    const TRouteSector& other = sectors.Sector(s2);
    // A sector spanning no more than 1 may hold no usable whole kilometre, so that side offers no
    // candidate.
    if (std::fabs(other.SectorEndOrdin - other.SectorBegOrdin) <= 1) return std::nullopt;
    // The whole kilometre of that sector nearest to its end at our side.
    double o;
    // A sector ahead is entered at its beginning: 40.6 there gives 41 with Direct 1, otherwise 40.
    // One behind is entered at its end, where 40.6 gives 40 or 41.
    if (ahead)
      o = other.Direct == 1 ? std::ceil(other.SectorBegOrdin) : std::floor(other.SectorBegOrdin);
    else
      o = other.Direct == 1 ? std::floor(other.SectorEndOrdin) : std::ceil(other.SectorEndOrdin);
    return Candidate{s2, o, OrdinToDistance(s2, o)};
  };
  // From 12.3 with Direct 1 the candidates 12 and 13 lie 0.3 and 0.7 away, so 12 wins; on a tie
  // the one ahead does.
  std::optional<Candidate> back = consider(behind, false);
  std::optional<Candidate> front = consider(behind + direct, true);
  std::optional<Candidate> chosen;
  if (back && front)
    chosen = std::fabs(front->distance - fDistance) <= std::fabs(back->distance - fDistance) ? front : back;
  else
    chosen = front ? front : back;
  if (chosen) SetOrdinInSector(chosen->sector, chosen->ordinate);
}

// --- bound events ---

void TORBBranchDrawer::AddLastBoundEvent(const TBoundEvent& BndEvent) {
  try {
    fBoundEvents.AddLastBoundEvent(BndEvent);
  } catch (const std::exception&) {
    throw ERailObjError("Ошибка при добавлении события (признака конца БУ)!");
  }
}

void TORBBranchDrawer::AddFirstBoundEvent(const TBoundEvent& BndEvent) {
  try {
    fBoundEvents.AddFirstBoundEvent(BndEvent);
  } catch (const std::exception&) {
    throw ERailObjError("Ошибка при добавлении события (признака конца БУ)!");
  }
}

void TORBBranchDrawer::AddBoundEvent(const TBoundEvent& BndEvent) {
  AddLastBoundEvent(BndEvent);
  // Reached only if the event was added, since a failure throws above.
  if (BndEvent.EvntType == bndtpCustom) fCustomLightDistance = BndEvent.Distance;
}

void TORBBranchDrawer::CorrectEvents(double CorrDeltaDist) { fBoundEvents.CorrectEvents(CorrDeltaDist); }

// --- the catalogue's state ---

TRailObject* TORBBranchDrawer::CatalogueTraceObject() const {
  TRailObject* o = fBranches ? fBranches->CurrentTraceObject() : nullptr;
  // A block result is replaced by its rail parent, because CalcDistLimits needs the neighbours in
  // the route chain. The parent can be null, so callers must test the answer.
  if (o && o->ObjType() == rocBlockResults) o = o->RailParent();
  return o;
}

TRailObject* TORBBranchDrawer::CatalogueCurrentObject() const {
  return fBranches ? fBranches->CurrentObject() : nullptr;
}

bool TORBBranchDrawer::NextWayChanged() const { return fBranches && fBranches->NextWayChanged(); }

void TORBBranchDrawer::SetListsEnabled(bool Enabled) {
  if (fBranches && fBranches->View()) fBranches->View()->SetListsEnabled(*fBranches, Enabled);
}

}  // namespace orb
