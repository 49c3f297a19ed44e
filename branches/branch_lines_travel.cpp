// The route travel of the branch drawer: the state machine that follows the
// car along the route, settles the end of each route object on the detected
// signs, corrects the car's distance and reports each object passed.
#include <algorithm>
#include <cmath>
#include <limits>

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "model/rail_objects.h"
#include "platform/format.h"

namespace orb {

namespace {

bool IsRouteObject(const TRailObject* o) {
  return o && (o->ObjType() == rocStation || o->ObjType() == rocTC || o->ObjType() == rocJTC);
}

bool IsCircuit(const TRailObject* o) { return o && (o->ObjType() == rocTC || o->ObjType() == rocJTC); }

// The block section of a circuit.
TBlock* BlockOf(const TRailObject* o) { return o ? dynamic_cast<TBlock*>(o->RailParent()) : nullptr; }

// How strongly a kind of sign marks a bound.
int Priority(TBlockBoundType t) {
  // FindBound compares these ranks. Its first candidate is a bndtpNone of rank 0 lying exactly on
  // the bound, so a bndtpOrdinate sign, also rank 0, is never strictly nearer and cannot replace
  // it.
  switch (t) {
    case bndtpJoint:
      return 4;
    case bndtpCustom:
      return 6;
    case bndtpTonal:
      return 3;
    case bndtpKPT:
      return 2;
    case bndtpSAUT:
      return 5;
    case bndtpALSNFall:
      return 1;
    default:
      return 0;  // bndtpOrdinate, bndtpNone
  }
}

std::int32_t Metres(double km) { return static_cast<std::int32_t>(RoundHalfEven(km * 1000)); }

// x lies in [a, b] (in either order) to the whole metre.
bool InWindow(double x, double a, double b) {
  // The overshoot past an edge is rounded before the test, so up to about half a metre outside
  // still counts as inside: with an edge at 10.050, 10.0504 is in and 10.0506 is out.
  return RoundHalfEven((x - std::max(a, b)) * 1000) <= 0 && RoundHalfEven((x - std::min(a, b)) * 1000) >= 0;
}

std::string TrimmedName(const TRailObject* o) { return o ? TrimRight(o->ObjName()) : std::string(); }

}  // namespace

// --- starting and stopping ---

void TORBBranchDrawer::StartTravel() {
  if (fTravel || !fReadyToTravel) return;
  fTravel = true;
  fFirstBlockOut = false;
  fIsChangeDir = false;
  fPrevSectorIndex = fCurrentSectorIndex;
  fOldEditMode = fEditMode;
  fEditMode = false;
  SetListsEnabled(false);
  // The odometer baseline is zero, so the first frame's reading is itself taken as the step and
  // has to stay within kMaxTravelStep to be accepted.
  fTravelDistance = 0;
  fTravelSamples = 0;
  fPrevTravelDistance = 0;
  fPrevDeltaDistance = 0;
  fPrevBoundDistance = static_cast<float>(fDistance);
  fTravelStartDistance = static_cast<float>(fDistance);
  fCurrentAxisDistance = fDistance;
  fBoundEvents.Clear();
  Changed(OnSchemeChanged);
  // On an empty route the line itself stands in as the wait object. TravelProc returns at once for
  // such a line, so the state machine is not started.
  if (fBranch && fBranch->EmptyRoute()) {
    fWaitObject = fBranch;
    return;
  }
  if (fBranches) fBranches->UpdateNumbersInRoute();
  fBlockSnLenOst = 0;
  fBlockSnLen = 0;
  if (!IsRouteObject(CatalogueTraceObject()) && fBranches) {
    try {
      // The catalogue may not yet point at a route object under the car. If selecting one fails,
      // StopTravel restores the edit mode and the lists before the exception goes on.
      SelectCatalogueObjectAt(true, fDistance);
    } catch (...) {
      StopTravel();
      throw;
    }
  }
  if (!IsRouteObject(CatalogueTraceObject())) {
    // Nothing to follow: travel does not start at all.
    StopTravel();
    throw ERailObjError("Не задан начальный объект маршрута!");
  }
  CalcDistLimits();
  fCustomLightDistance = -1;
  // A null wait object together with stStopped makes the first step take the catalogue's object
  // under the car. Running the machine here means that the wait object and its windows are set
  // before the first live frame.
  fWaitObject = nullptr;
  fsmState = stStopped;
  TravelProc();
}

// The machine's state and the wait object are left as they are. The next TravelProc run finds
// fTravel false and uses them to close the objects still open.
void TORBBranchDrawer::StopTravel() {
  if (!fTravel) return;
  fEditMode = fOldEditMode;
  SetListsEnabled(true);
  fTravel = false;
  Changed(OnSchemeChanged);
}

// --- per frame ---

void TORBBranchDrawer::SetTravelDistanceAndSamples(double TravelDist, std::int64_t TravelSmpl,
                                                   std::int64_t TravelBlck, std::int32_t TravelFile) {
  if (fTravel) {
    fTravelDistance = TravelDist;
    double delta = fTravelDistance - fPrevTravelDistance;
    // A backward or too long step is reported, then replaced by the last accepted one. If the
    // reading goes from 1.200 to 1.900 after a step of 0.004, the car moves 0.004. The baseline
    // still becomes 1.900, so the next step is measured from the new reading.
    if (delta < 0 || delta > kMaxTravelStep) {
      if (OnDistanceJump) OnDistanceJump(*this, delta);
      delta = fPrevDeltaDistance;
    }
    fDistanceKoeff = 1.0;
    SetDistance(fDistance + delta * fDistanceKoeff);
    fPrevTravelDistance = fTravelDistance;
    fPrevDeltaDistance = delta;
  }
  fTravelSamples = TravelSmpl;
  fTravelBlock = TravelBlck;
  fTravelFile = TravelFile;
  // Has to follow the position change, so that the signs passed in this frame are due when
  // TravelProc searches for a bound.
  fBoundEvents.SetCurrentDistance(static_cast<float>(fDistance));
  TractionWatch();
}

void TORBBranchDrawer::TractionWatch() {
  // Does its work once the car is past the remembered axis, then moves that axis on to the next
  // station. At station item 2 the hauls at items 1 and 3 are compared and item 4 supplies the
  // next axis. At either end of the route the missing haul is replaced by the existing one, so no
  // change is reported there.
  if (!fBranch || fBranch->EmptyRoute() || !(fDistance > fCurrentAxisDistance)) return;
  const int count = fBranch->BranchItemsCount();
  TStation* station = fBranches ? fBranches->CurrentStation() : nullptr;
  std::int16_t oldTraction, newTraction;
  int next;
  if (station) {
    const int i = station->Number();
    newTraction = HaulTractionAt(i + 1 < count ? i + 1 : i - 1);
    oldTraction = HaulTractionAt(i - 1 >= 0 ? i - 1 : i + 1);
    next = i + 2;
  } else if (THaul* haul = fBranches ? fBranches->CurrentHaul() : nullptr) {
    oldTraction = newTraction = haul->Params().Traction;
    next = haul->Number() + 1;
  } else {
    return;
  }
  if (oldTraction != newTraction) {
    if (OnChangeTraction) OnChangeTraction(oldTraction, newTraction);
    fTraction = newTraction;
  }
  if (next >= 0 && next < count) {
    if (auto* axis = dynamic_cast<TStation*>(fBranch->GetBranchItem(next))) fCurrentAxisDistance = axis->AxisDistance();
  }
}

std::int16_t TORBBranchDrawer::HaulTractionAt(int ItemIndex) const {
  if (!fBranch || ItemIndex < 0 || ItemIndex >= fBranch->BranchItemsCount()) return -1;
  auto* haul = dynamic_cast<THaul*>(fBranch->GetBranchItem(ItemIndex));
  return haul ? haul->Params().Traction : static_cast<std::int16_t>(-1);
}

float TORBBranchDrawer::TravelDistToMain(float TravDist) const {
  // With 3.200 km travelled, the car at 45.700 and a factor of 1, a sign noticed at 3.150 lies at
  // 45.650.
  return static_cast<float>((static_cast<double>(TravDist) - fTravelDistance) * fDistanceKoeff + fDistance);
}

float TORBBranchDrawer::TravelDistToOrdin(float TravDist) const {
  return static_cast<float>(DistanceToOrdin(TravelDistToMain(TravDist)));
}

// --- the operator's correction ---

void TORBBranchDrawer::SetOrdinInSector(int SectorIndex, double Ordinate) {
  const double target = OrdinToDistance(SectorIndex, Ordinate);
  if (!WithinLimits(target)) return;
  // Stored before the tolerance test, so the entered ordinate is kept even when the distance does
  // not change.
  fOrdin = Ordinate;
  if (std::fabs(target - fDistance) <= kBoundDistanceTolerance) return;
  // Has to be read before SetDistance, which moves the catalogue's object along with the position.
  TRailObject* before = CatalogueCurrentObject();
  const double old = fDistance;
  SetDistance(target);
  if (!fTravel) return;
  TRailObject* now = CatalogueCurrentObject();
  // A jump also counts as an object change when it lands outside the wait object. The empty route
  // is exempt, because its wait object is the line and not an object under the car.
  fObjectChanged = now != before || (now != fWaitObject && !(fBranch && fBranch->EmptyRoute()));
  const double delta = fDistance - old;
  fOrdinForwardJump = fDistance > old;
  fOrdinBackwardJump = !fOrdinForwardJump;
  fAfterJumpDistance = static_cast<float>(fDistance);
  fBeforeJumpDistance = static_cast<float>(old);
  if (fObjectChanged) {
    fFirstBlockOut = true;
  } else if (!fFirstBlockOut) {
    // Before the first item, a jump within the same object shifts the start of travel too. If
    // travel began at 10.000 and the car jumps from 10.300 to 10.500, the start becomes 10.200 and
    // the travelled length stays 0.300.
    fPrevBoundDistance = static_cast<float>(fPrevBoundDistance + delta);
    fTravelStartDistance = fPrevBoundDistance;
  }
  if (OnOrdinJump) OnOrdinJump(*this, static_cast<float>(delta), !fFirstBlockOut, fObjectChanged);
}

// --- the state machine ---

bool TORBBranchDrawer::TravelProc() {
  if (!fBranch || fBranch->EmptyRoute()) return false;
  fRouteItems.Clear();
  ResetItemTemplate();
  fEndDistCorr = 0;
  // Default bound: the car's position, capped at the line's length, with no sign. FindBound
  // replaces it with the object's own bound, while a stop inside the awaited object uses it as it
  // is.
  fsmBound = TBoundEvent{static_cast<float>(std::min(fDistance, fMainLen)), fTravelSamples, fTravelFile,
                         fTravelBlock, bndtpNone};

  std::string failure;
  TTravelFsmStates failedState = stStopped;
  int steps = 0;
  // The test is at the end because a run normally begins in stWait, which is also where it rests.
  // While travelling, a run therefore closes at most one object; the next one is examined on the
  // following run.
  do {
    try {
      TravelStep();
    } catch (const Exception& e) {
      failure = e.Message();
    }
    ++steps;
    if (failure.empty() && steps > kMaxTravelSteps)
      failure = Format(
          "Превышение максимального количества итераций (%D > %D) в цикле конечного автомата обнаружения конца БУ!",
          {steps, kMaxTravelSteps});
    if (!failure.empty()) {
      // Kept before the reset to stWait, since the message has to name the state in which the run
      // failed.
      failedState = fsmState;
      fsmState = stWait;
    }
  } while (failure.empty() && fsmState != stWait && fsmState != stStopped);

  // The run's bookkeeping is done also after a failure, so that a jump or a
  // way change already handled is not handled again on the next frame.
  if (fRouteItems.Count() > 0) {
    fFirstBlockOut = true;
    CalcDistLimits();
    fCustomLightDistance = -1;
    fTravelStartDistance = -1;
  }
  // With the bound at 12.400, the car at 12.150 and an object of 1000 m, 250 m remain and 750 m
  // are passed. The remainder turns negative once the car is beyond the bound.
  fBlockSnLenOst = Metres(fBlockBoundDist - fDistance);
  fBlockSnLen = fCurrBlockTLength - fBlockSnLenOst;
  fOrdinForwardJump = false;
  fOrdinBackwardJump = false;
  fObjectChanged = false;
  if (fBranches) fBranches->SetNextWayChanged(false);

  if (!failure.empty())
    throw ERailObjError(failure + Format(" Состояние конечного автомата на момент ошибки: %D.",
                                         {static_cast<int>(failedState)}));
  return fRouteItems.Count() > 0;
}

// Makes one transition per call. A passed object goes from stWait through stFindingBound, with
// stAwayOutBound added when no sign fits, to stRouteItemOut and back by way of stWaitObjDefined.
// After a stop, stTermination repeats this for the objects up to the one under the car, then the
// machine ends in stStopped.
void TORBBranchDrawer::TravelStep() {
  switch (fsmState) {
    case stStopped:
      if (fTravel) {
        ChooseWaitObject();
        fsmState = stWaitObjDefined;
      }
      break;

    case stWaitObjDefined:
      if (!fWaitObject) {
        // The end of the route: nothing more to close (after a stop the run
        // rests here instead of searching on without an object).
        StopTravel();
        fsmState = stStopped;
      } else if (!fTravel) {
        fsmBound.Distance = static_cast<float>(fDistance);
        fsmState = stTermination;
      } else {
        fsmState = stWait;
      }
      break;

    case stWait: {
      DefineLimitPlace();
      if (!fTravel) {
        fsmState = stTermination;
      } else if (fOrdinForwardJump && fObjectChanged) {
        fsmBound.EvntType = bndtpCustom;
        fsmBound.Distance = fBeforeJumpDistance;
        fsmState = stRouteItemOut;
      } else if ((fOrdinBackwardJump && fObjectChanged) || NextWayChanged()) {
        ChooseWaitObject();
        CalcDistLimits();
        fsmState = stWaitObjDefined;
      } else if (TRailObject* cur = CatalogueTraceObject();
                 fOrdinBackwardJump && cur &&
                 std::fabs(static_cast<double>(fPrevBoundDistance) - cur->BeginDistance()) > kLimitsSlack) {
        // After a backward jump within the object, its recorded begin moves to the landing place,
        // unless it already matches the object's begin to within kLimitsSlack.
        fPrevBoundDistance = static_cast<float>(fDistance);
      } else if (fsmAwayOutLimit) {
        fsmState = stFindingBound;
      }
      break;
    }

    case stFindingBound:
      fsmState = FindBound() ? stRouteItemOut : stAwayOutBound;
      break;

    case stAwayOutBound:
      if (fDistance >= fMainLen) StopTravel();
      fsmState = stRouteItemOut;
      break;

    case stRouteItemOut:
      MakeRouteItem();
      if (!fTravel && CatalogueTraceObject() == fWaitObject) {
        fsmState = stStopped;
      } else {
        ChooseWaitObject();
        fsmState = stWaitObjDefined;
      }
      break;

    case stTermination:
      // The car stopped inside the awaited object, so its bound was not reached: the item ends at
      // the car's position without a correction. Otherwise the object was passed and its bound is
      // searched for as usual.
      if (CatalogueTraceObject() == fWaitObject) {
        fsmBound.EvntType = bndtpCustom;
        fEndDistCorr = 0;
        fsmState = stRouteItemOut;
      } else {
        fsmState = stFindingBound;
      }
      break;
  }
}

void TORBBranchDrawer::ChooseWaitObject() {
  TRailObject* previous = fWaitObject;
  if (fOrdinBackwardJump) {
    previous = nullptr;
    fPrevBoundDistance = fAfterJumpDistance;
  } else if (NextWayChanged()) {
    previous = nullptr;
  }
  fPrevWaitObject = fWaitObject;
  // Normally follows the route order from the object just closed, so short objects that the car
  // has already crossed still get their items. After a backward jump or a way change that chain no
  // longer holds and the catalogue's object is taken. A null result means the end of the route,
  // and stWaitObjDefined then stops travel.
  fWaitObject = previous ? previous->NextObjInRoute() : CatalogueTraceObject();
  if (fWaitObject && !IsRouteObject(fWaitObject)) throw ERailObjError("Некорректный тип объекта маршрута!");
  if (fWaitObject) SetupWaitObject();
}

void TORBBranchDrawer::SetupWaitObject() {
  TRailObject* w = fWaitObject;
  TRailObject* next = w->NextObjInRoute();
  fWaitBndType = {};
  // Signs are accepted just for the object the catalogue is on. If the car is already past the
  // awaited one, the set stays empty and the object ends at its catalogue bound.
  if (w == CatalogueTraceObject()) {
    // A SAUT point marks the end of a circuit next to the station, or the
    // begin of the block section that follows.
    auto nextSaut = [&](const TBlock* block) {
      if (!next) return false;
      if (next->ObjType() == rocStation) return block && block->Params().EndSaut > 0;
      if (IsCircuit(next)) {
        const TBlock* nb = BlockOf(next);
        return nb && nb->Params().BeginSaut > 0;
      }
      return false;
    };
    if (w->ObjType() == rocStation) {
      if (!fBranches || !fBranches->CurrentStation()) throw ERailObjError("Не установлена текущая станция маршрута!");
      auto* station = static_cast<TStation*>(w);
      fWaitBndType.Include(bndtpCustom);
      // Manual correction, or AutoCorrection other than 1, leaves the operator's mark as the one
      // accepted sign.
      if (!fManualCorrection && station->Params().AutoCorrection == 1) {
        fWaitBndType.Include(bndtpJoint);
        fWaitBndType.Include(bndtpKPT);
        fWaitBndType.Include(bndtpALSNFall);
        const TBlock* nb = IsCircuit(next) ? BlockOf(next) : nullptr;
        if (nb && nb->SautPaintsCount() > 0) fWaitBndType.Include(bndtpSAUT);
      }
    } else {
      if (!fBranches || !fBranches->CurrentTC()) throw ERailObjError("Не установлена текущая РЦ маршрута!");
      const TBlock* block = BlockOf(w);
      if (w->ObjType() == rocTC) {
        auto* tc = static_cast<TTC*>(w);
        fWaitBndType.Include(bndtpCustom);
        if (!fManualCorrection && tc->Params().AutoCorrection == 1) {
          fWaitBndType.Include(bndtpALSNFall);
          if (block && (block->Params().DielectricJoint == 1 || block->Params().Signal == 0))
            fWaitBndType.Include(bndtpJoint);
          // A circuit with AutoCorrection 1, TCNumber 0 and a block Signal of 0 accepts the
          // operator's mark, the ALSN fall, the joint and the КПТ change; nextSaut decides on
          // SAUT.
          if (tc->Params().TCNumber == 0) {
            fWaitBndType.Include(bndtpKPT);
            if (nextSaut(block)) fWaitBndType.Include(bndtpSAUT);
          }
        }
      } else {
        auto* jtc = static_cast<TJTC*>(w);
        const bool blockEnd = jtc->Params().JTCNumber == 0;
        // A tonal circuit with a non-zero JTCNumber does not take the operator's mark, so without
        // automatic correction it accepts no sign and ends at its catalogue bound.
        if (blockEnd) fWaitBndType.Include(bndtpCustom);
        if (!fManualCorrection && jtc->Params().AutoCorrection == 1) {
          fWaitBndType.Include(bndtpALSNFall);
          if (blockEnd) {
            if (block && block->Params().Signal == 0) fWaitBndType.Include(bndtpJoint);
            fWaitBndType.Include(bndtpKPT);
            if (nextSaut(block)) fWaitBndType.Include(bndtpSAUT);
          }
          if (jtc->Params().JTCGenerator == 1) fWaitBndType.Include(bndtpTonal);
          if (jtc->Params().Joint == 1) fWaitBndType.Include(bndtpJoint);
        }
      }
    }
  }

  fBlockBoundDist = w->EndDistance();
  fCurrBlockTLength = Metres(w->ObjectLength());
  fNextBlockTLength = next ? Metres(next->ObjectLength()) : kNoNextObjectLength;
  const std::int32_t step = Metres(2 * fPrevDeltaDistance);
  // The near side is sized by the awaited object and the away side by the one after it, so the
  // window does not reach past the middle of either.
  SearchWindowReach(fCurrBlockTLength, step, fBigNearLimit, resBigNearLimit);
  SearchWindowReach(fNextBlockTLength, step, fBigAwayLimit, resBigAwayLimit);
}

void TORBBranchDrawer::SearchWindowReach(std::int32_t Length, std::int32_t StepM, std::int32_t& BigLimit,
                                         std::int32_t& ResLimit) {
  // For a length of 300 and a step of 20, near is 75, BigLimit 150 and ResLimit 75. For a length
  // of 60, near is raised to 50, but half the length caps both limits at 30.
  std::int32_t near = StepM > Length ? Length : std::max(StepM, Length / 4);
  near = std::max(near, kSmallLimit);
  BigLimit = std::min(Length / 2, kDefaultBigLimit);
  ResLimit = std::min(BigLimit, near);
}

void TORBBranchDrawer::DefineLimitPlace() {
  const double bound = fBlockBoundDist;
  const bool away = fDistance > bound;
  // The narrow window is tested first because the two overlap. Its width is split over both sides,
  // 25 m each for 50, while the big limits are full reaches per side. With the bound at 12.400 and
  // a big away limit of 100, 12.420 is in the small window, 12.480 in the big one and 12.501
  // beyond.
  if (InWindow(fDistance, bound - fSmallLimit / 2000.0, bound + fSmallLimit / 2000.0))
    fsmLimitPlace = away ? lmtplcInSmallAwayLimit : lmtplcInSmallNearLimit;
  else if (InWindow(fDistance, bound - resBigNearLimit / 1000.0, bound + fBigAwayLimit / 1000.0))
    fsmLimitPlace = away ? lmtplcInBigAwayLimit : lmtplcInBigNearLimit;
  else
    fsmLimitPlace = away ? lmtplcLimitAwayOut : lmtplcLimitNearOut;
  fsmAwayOutLimit = fsmLimitPlace == lmtplcLimitAwayOut;
}

bool TORBBranchDrawer::FindBound() {
  // A bound that is not found has no correction of its own.
  fEndDistCorr = 0;
  fsmBound = TBoundEvent{static_cast<float>(fBlockBoundDist), fTravelSamples, fTravelFile, fTravelBlock, bndtpNone};
  const float bound = fsmBound.Distance;
  const double lo = fBlockBoundDist - resBigNearLimit / 1000.0;
  const double hi = fBlockBoundDist + resBigAwayLimit / 1000.0;
  const bool station = fWaitObject && fWaitObject->ObjType() == rocStation;
  TBoundEvent best = fsmBound;
  TBoundEvent sign;
  // Takes out all the due signs, and those that do not fit are dropped for good. Signs still ahead
  // of the car stay queued for later objects.
  while (fBoundEvents.FetchEvent(sign)) {
    if (!InWindow(sign.Distance, lo, hi) || !fWaitBndType.Contains(sign.EvntType) || sign.EvntType == bndtpNone)
      continue;
    const int p = Priority(sign.EvntType), pb = Priority(best.EvntType);
    if (p > pb) {
      best = sign;
    } else if (p == pb) {
      // Among equal ranks the later sign wins for the operator's marks and for joints at a
      // station; otherwise the nearer one does. With the bound at 12.400, a tonal sign at 12.405
      // beats one at 12.390.
      if ((station && sign.EvntType == bndtpJoint) || sign.EvntType == bndtpCustom)
        best = sign;
      else if (std::fabs(static_cast<float>(sign.Distance - bound)) < std::fabs(static_cast<float>(best.Distance - bound)))
        best = sign;
    }
  }
  if (best.EvntType == bndtpNone) return false;

  // The sign's Distance is not copied: the item keeps the catalogue bound, and the sign supplies
  // its place in the recording.
  fsmBound.Samples = best.Samples;
  fsmBound.FileNum = best.FileNum;
  fsmBound.BlockNum = best.BlockNum;
  fsmBound.EvntType = best.EvntType;
  double offset = 0;
  if (IsCircuit(fWaitObject) && best.EvntType == bndtpCustom) {
    if (const TBlock* block = BlockOf(fWaitObject)) offset = block->Params().SignalOffset / 1000.0;
  }
  // The delay is how far the car has gone since the sign. With the car at 12.560, the sign at
  // 12.410 and the bound at 12.400, it is 0.150, so the car is moved to 12.550 and the correction
  // is -0.010.
  float delay = static_cast<float>(fDistance - best.Distance - offset);
  if (delay < kBoundDistanceTolerance) delay = 0;
  const double before = fDistance;
  CorrectDistance(delay);
  fEndDistCorr = static_cast<float>(fDistance - before);
  return true;
}

void TORBBranchDrawer::CorrectDistance(float Delay) {
  // Both checks throw before the position is touched. With reaches of 150 m on both sides, a delay
  // may be up to 350 m and a shift up to 200 m.
  const std::int32_t delayLimit = fBigNearLimit + fBigAwayLimit + 50;
  if (Delay < 0 || Delay > delayLimit / 1000.0)
    throw ERailObjError(Format("Недопустимо большая задержка обнаружения при корректировке: %D > %D м!",
                               {Metres(Delay), delayLimit}));
  if (fBlockBoundDist < 0 || std::fabs(fDistance - fBlockBoundDist) <= kBoundDistanceTolerance) return;
  const double target = fBlockBoundDist + Delay;
  if (std::fabs(target - fDistance) > (fBigAwayLimit + 50) / 1000.0)
    throw ERailObjError(
        Format("Недопустимо большая величина коррекции - %D м!", {Metres(std::fabs(target - fDistance))}));
  SetDistance(target);
}

void TORBBranchDrawer::ResetItemTemplate() {
  fItem.IsBound = false;
  fItem.RouteParent = nullptr;
  fItem.LimitPlace = lmtplcLimitAwayOut;
  fItem.BndType = bndtpNone;
  fItem.BoundDistance = -1;
  fItem.BoundSamples = -1;
  fItem.BeginDistance = -1;
  fItem.EndDistanceCorrect = 0;
  fItem.BlockName.clear();
  fItem.MsgText.clear();
}

void TORBBranchDrawer::MakeRouteItem() {
  TRailObject* w = fWaitObject;
  // Checked before the template is filled, so a block number that does not fit in 32 bits leaves
  // the item list and the previous bound unchanged.
  if (fsmBound.BlockNum < std::numeric_limits<std::int32_t>::min() ||
      fsmBound.BlockNum > std::numeric_limits<std::int32_t>::max())
    throw ERangeError(Format("Номер блока данных %D вне допустимого диапазона", {fsmBound.BlockNum}));
  fItem.IsBound = true;
  fItem.RouteParent = w;
  fItem.BndType = fsmBound.EvntType;
  fItem.LimitPlace = fItem.BndType == bndtpNone ? lmtplcLimitAwayOut : fsmLimitPlace;
  fItem.BoundDistance = fsmBound.Distance;
  fItem.BoundSamples = fsmBound.Samples;
  fItem.BoundFileNum = fsmBound.FileNum;
  fItem.BoundBlockNum = static_cast<std::int32_t>(fsmBound.BlockNum);
  fItem.BeginDistance = fPrevBoundDistance;
  fItem.EndDistanceCorrect = fEndDistCorr;

  TFormatSettings comma = PointFormatSettings();
  comma.DecimalSeparator = ',';
  // fOrdin is the car's ordinate after any correction, not the ordinate of the bound.
  const std::string ordinate = Format(comma, "%5.3F км. - ", {fOrdin});
  std::string object;
  if (w && w->ObjType() == rocStation) {
    object = " станции " + TrimmedName(w);
  } else if (IsCircuit(w)) {
    object = Format("РЦ \"%S\" БУ \"%S\" пути \"%S\" по перегону \"%S\"",
                    {TrimmedName(w), TrimmedName(w->GetRailParentByLevel(1)), TrimmedName(w->GetRailParentByLevel(2)),
                     TrimmedName(w->GetRailParentByLevel(3))});
  } else if (w) {
    object = "\"" + w->ObjName() + "\"";
  }
  const std::string caption = ORBPrmPatterns().GetBndTypeCaption(fItem.BndType);
  fItem.BlockName = RouteItemText(object);
  fItem.MsgText = RouteItemText(" " + ordinate + "Конец (признак - " + caption + ") " + object + ".");

  // The next object begins where this one ended, except after a forward jump: from 20.100 to
  // 23.000 this item ends at 20.100 and the next begins at 23.000, so the skipped stretch belongs
  // to neither.
  fPrevBoundDistance = fOrdinForwardJump ? fAfterJumpDistance : fItem.BoundDistance;
  fItem.OrdinJump = fOrdinForwardJump || fOrdinBackwardJump;
  fRouteItems.AddItem(fItem);
  ResetItemTemplate();
}

}  // namespace orb
