// The branch scheme drawer as a model: the position on the catalogue's
// current branch line, the conversions between distance and ordinate, the
// travel limits, the bound-event queue and the route travel that follows the
// measuring car along the route.
//
// The scheme itself (painting, scrolling, zooming, mouse and hints) is a view
// over this model: it reads the position, the geometry and the travel state
// from here, asks for a repaint through OnSchemeChanged and
// OnChangeLabelPosition, and adds its own drawing through OnDraw.
//
// Per frame in the terminal: the car position model feeds
// SetTravelDistanceAndSamples (live) or sets Distance (recorded blocks); the
// detectors queue bound events with AddBoundEvent; then TravelProc runs the
// travel once and every item in RouteItems is journalled and turned into
// block results. When recording stops: StopTravel, then TravelProc once more.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "branches/branch_lines_events.h"
#include "model/geo_operations.h"
#include "model/rail_objects_trace.h"
#include "model/rail_objects_types.h"

namespace orb {

class TORBBranches;

// States of the travel state machine.
enum TTravelFsmStates : std::uint8_t {
  stStopped = 0,
  stWait = 1,
  stWaitObjDefined = 2,
  stFindingBound = 3,
  stAwayOutBound = 4,
  stRouteItemOut = 5,
  stTermination = 6,
};

// Widths of the search windows, metres.
inline constexpr std::int32_t kSmallLimit = 50;
inline constexpr std::int32_t kDefaultBigLimit = 150;
// Length taken for the object after the last one of a route, metres.
inline constexpr std::int32_t kNoNextObjectLength = 600;
// Longest per-frame step accepted from the odometry, km.
inline constexpr double kMaxTravelStep = 0.05;
// Steps one travel run may take before it gives up.
inline constexpr int kMaxTravelSteps = 100;
// Positions this close outside the travel limits (km) are still inside.
inline constexpr double kLimitsSlack = 0.0005;

class TORBBranchDrawer {
 public:
  using TRouteEvent = std::function<void()>;
  using TDistanceJump = std::function<void(TORBBranchDrawer& Sender, double JumpDeltaDistance)>;
  using TOrdinJumpProc =
      std::function<void(TORBBranchDrawer& Sender, float JumpValue, bool FirstJump, bool ObjChanged)>;
  using TTractionChange = std::function<void(std::int16_t OldTraction, std::int16_t NewTraction)>;
  using TDrawEvent = std::function<void(double BeginScreenDistance, double EndScreenDistance)>;

  TORBBranchDrawer();
  ~TORBBranchDrawer();
  TORBBranchDrawer(const TORBBranchDrawer&) = delete;
  TORBBranchDrawer& operator=(const TORBBranchDrawer&) = delete;

  // --- the catalogue ---
  TORBBranches* Branches() const { return fBranches; }
  // Links the catalogue back to the drawer, forgets the wait object and
  // refreshes (the catalogue's current line becomes the shown one).
  void SetBranches(TORBBranches* Value);
  // The shown branch line (the catalogue's current line at the last
  // RefreshBranch); not owned.
  TBranchLine* Branch() const { return fBranch; }
  std::string BranchName() const;

  // Takes the catalogue's current line: the position goes to 0 (edit mode,
  // or a route without results) or to the end of the last block result, the
  // travel limits are computed and ReadyToTravel is decided.
  void RefreshBranch();
  // Forgets the line and the wait object.
  void Clear();
  // MainLen from the line's route trace.
  void CalcMainWayLen();

  // --- position ---
  double Distance() const { return fDistance; }
  // The position change: the current sector, the catalogue's object at the
  // distance, the travel limits outside travel, the ordinate,
  // OnChangeLabelPosition and, while travelling, the direction check.
  void SetDistance(double Value);
  double Ordin() const { return fOrdin; }
  double MainLen() const { return fMainLen; }
  // True while the position change is asking the catalogue for the object at
  // the new distance.
  bool DistanceChanging() const { return fDistanceChanging != 0; }

  // Conversions of the shown line (0 / -1 without one).
  double DistanceToOrdin(double aDistance) const;
  double OrdinToDistance(int SectorNumber, double aOrdinate) const;
  // The ordinate of the position as text ("," as decimal separator); empty
  // without a catalogue.
  std::string OrdinString(TOrdinType aOrdinType) const;
  int FindCurrentSector() const;
  // The Direct of the sector holding aDistance (+1 without one).
  std::int32_t GetDirectByDistance(double aDistance) const;
  TRouteSectors* Sectors() const;
  int CurrentSectorIndex() const { return fCurrentSectorIndex; }
  // A copy of the sector record of the position (an empty record without one).
  TRouteSector CurrentSector() const;
  // +1 or -1: the Direct of the current sector (+1 without one).
  std::int32_t DirectOfMotion() const;
  // The traction of the current haul; at a station the haul before it when
  // the station's axis is at or after the position, else the one after it;
  // -1 when unknown.
  std::int16_t Traction() const;
  // Haul indexes (branch item index div 2) of the first and the last block
  // result, moved to the neighbouring haul when the result lies before
  // (after) the station's axis; -1 without results.
  std::int32_t FirstTravelHaulInd() const;
  std::int32_t LastTravelHaulInd() const;
  // Axis distance of the station at item 2 x FirstTravelHaulInd; -1 without
  // results.
  float FirstTravelStnDistance() const;

  bool EditMode() const { return fEditMode; }
  void SetEditMode(bool Value) { fEditMode = Value; }

  // --- travel limits ---
  // Left - slack <= aDistance <= right + slack.
  bool WithinLimits(double aDistance) const;
  // Recomputes the limits and marks the route sectors they span.
  void CalcDistLimits();
  // Moves to the nearest kilometre post (manual correction).
  void GoToNearestKMPost();

  // --- travel ---
  bool Travel() const { return fTravel; }
  bool ReadyToTravel() const { return fReadyToTravel; }
  void StartTravel();
  void StopTravel();
  // Once per live frame: the km travelled since the odometry started, the
  // path count, the data block and the recording file of the frame.
  void SetTravelDistanceAndSamples(double TravelDist, std::int64_t TravelSmpl, std::int64_t TravelBlck,
                                   std::int32_t TravelFile);
  // Runs the state machine until it rests; true when route items were made.
  // A failure raises ERailObjError with the state suffix; the machine then
  // goes on from stWait on the next run, and the items made before the
  // failure stay in RouteItems.
  bool TravelProc();
  // The operator's correction: the position moves to an ordinate of a route
  // sector when that lies within the travel limits.
  void SetOrdinInSector(int SectorIndex, double Ordinate);
  // A travelled distance of an earlier frame as a route distance:
  // (TravDist - TravelDistance) x DistanceKoeff + Distance; and its ordinate.
  float TravelDistToMain(float TravDist) const;
  float TravelDistToOrdin(float TravDist) const;
  void UpdateLastSamples() { fLastBndSamples = fTravelSamples; }

  // The reach of the search window on one side of a bound (metres): Length
  // is the object's length on that side, StepM two frame steps. BigLimit :=
  // min(Length div 2, 150); ResLimit := min(BigLimit, near), near being the
  // length when the step exceeds it, else the larger of the step and a
  // quarter of the length, at least 50.
  static void SearchWindowReach(std::int32_t Length, std::int32_t StepM, std::int32_t& BigLimit,
                                std::int32_t& ResLimit);

  TTravelFsmStates FsmState() const { return fsmState; }
  TRailObject* WaitObject() const { return fWaitObject; }
  TRailObject* PrevWaitObject() const { return fPrevWaitObject; }
  // The sign kinds accepted for the wait object.
  TBlockBoundTypes WaitBndType() const { return fWaitBndType; }
  double BlockBoundDist() const { return fBlockBoundDist; }
  // Lengths (m) of the wait object and of the object after it in route order
  // (600 when there is none).
  std::int32_t CurrBlockTLength() const { return fCurrBlockTLength; }
  std::int32_t NextBlockTLength() const { return fNextBlockTLength; }
  // Width (m) of the small window around the bound.
  std::int32_t SmallLimit() const { return fSmallLimit; }
  std::int32_t BigNearLimit() const { return fBigNearLimit; }
  std::int32_t BigAwayLimit() const { return fBigAwayLimit; }
  std::int32_t ResBigNearLimit() const { return resBigNearLimit; }
  std::int32_t ResBigAwayLimit() const { return resBigAwayLimit; }
  TLimitPlace LimitPlace() const { return fsmLimitPlace; }
  // The last correction of the car's distance, km.
  float EndDistCorr() const { return fEndDistCorr; }
  float PrevBoundDistance() const { return fPrevBoundDistance; }
  float TravelStartDistance() const { return fTravelStartDistance; }
  // At least one route item was made, or the operator's jump changed the
  // object.
  bool FirstBlockOut() const { return fFirstBlockOut; }
  // The odometry's travelled distance as last fed, and the factor of the
  // per-frame step.
  double TravelDistance() const { return fTravelDistance; }
  double DistanceKoeff() const { return fDistanceKoeff; }
  std::int64_t TravelSamples() const { return fTravelSamples; }
  std::int64_t TravelBlock() const { return fTravelBlock; }
  std::int32_t TravelFile() const { return fTravelFile; }
  // The sample count remembered by UpdateLastSamples.
  std::int64_t LastBndSamples() const { return fLastBndSamples; }
  std::int32_t BlockSnLenOst() const { return fBlockSnLenOst; }
  std::int32_t BlockSnLen() const { return fBlockSnLen; }
  float CustomLightDistance() const { return fCustomLightDistance; }
  bool ManualCorrection() const { return fManualCorrection; }
  void SetManualCorrection(bool Value) { fManualCorrection = Value; }

  // --- bound events and route items ---
  // Queue a sign (an event of kind bndtpCustom also marks the place of the
  // operator's mark). A failure of the queue raises ERailObjError "Ошибка при
  // добавлении события (признака конца БУ)!".
  void AddBoundEvent(const TBoundEvent& BndEvent);
  void AddLastBoundEvent(const TBoundEvent& BndEvent);
  void AddFirstBoundEvent(const TBoundEvent& BndEvent);
  // Shifts the queued signs (a first manual jump).
  void CorrectEvents(double CorrDeltaDist);
  const TBoundEvents& BoundEvents() const { return fBoundEvents; }
  const TRouteItems& RouteItems() const { return fRouteItems; }

  // --- events (an unassigned one is skipped) ---
  TDistanceJump OnDistanceJump;
  TOrdinJumpProc OnOrdinJump;
  TRouteEvent OnChangeAxisOrdin;
  TTractionChange OnChangeTraction;
  TRouteEvent OnChangeLabelPosition;  // the position changed
  TRouteEvent OnChangeBoundDistances;  // the travel limits changed
  // For the view: the shown line, its length or the travel state changed.
  TRouteEvent OnSchemeChanged;
  // For the program's own drawing over the scheme (the view calls it).
  TDrawEvent OnDraw;

 private:
  friend class TORBBranches;

  // Travel steps.
  void TravelStep();
  void ChooseWaitObject();
  void SetupWaitObject();
  void DefineLimitPlace();
  bool FindBound();
  void CorrectDistance(float Delay);
  void MakeRouteItem();
  void ResetItemTemplate();
  void TractionWatch();
  std::int16_t HaulTractionAt(int ItemIndex) const;
  void DirectionCheck();
  TRailObject* CatalogueTraceObject() const;
  TRailObject* CatalogueCurrentObject() const;
  bool NextWayChanged() const;
  void SetListsEnabled(bool Enabled);
  void Changed(const TRouteEvent& Event) const {
    if (Event) Event();
  }
  // The catalogue is going away.
  void BranchesDestroyed();
  int SectorOfDistance(double aDistance) const;
  // The catalogue selects its object at aDistance while the drawer counts the
  // change as its own (DistanceChanging).
  void SelectCatalogueObjectAt(bool IgnorePrevObj, double aDistance);

  TORBBranches* fBranches = nullptr;
  TBranchLine* fBranch = nullptr;
  double fDistance = 0;
  double fOrdin = 0;
  double fMainLen = 0;
  bool fEditMode = false;
  int fDistanceChanging = 0;

  // Travel.
  bool fTravel = false;
  bool fReadyToTravel = false;
  TTravelFsmStates fsmState = stStopped;
  TRailObject* fWaitObject = nullptr;
  TRailObject* fPrevWaitObject = nullptr;
  TBlockBoundTypes fWaitBndType;
  double fBlockBoundDist = -1;
  std::int32_t fCurrBlockTLength = 0;
  std::int32_t fNextBlockTLength = 0;
  std::int32_t fSmallLimit = kSmallLimit;
  std::int32_t fBigNearLimit = kDefaultBigLimit;
  std::int32_t fBigAwayLimit = kDefaultBigLimit;
  std::int32_t resBigNearLimit = kDefaultBigLimit;
  std::int32_t resBigAwayLimit = kDefaultBigLimit;
  TLimitPlace fsmLimitPlace = lmtplcLimitNearOut;
  bool fsmAwayOutLimit = false;
  TBoundEvent fsmBound;
  float fEndDistCorr = 0;
  float fPrevBoundDistance = 0;
  float fTravelStartDistance = -1;
  bool fFirstBlockOut = false;
  bool fObjectChanged = false;
  bool fOrdinForwardJump = false;
  bool fOrdinBackwardJump = false;
  float fAfterJumpDistance = 0;
  float fBeforeJumpDistance = 0;
  double fTravelDistance = 0;
  double fPrevTravelDistance = 0;
  double fPrevDeltaDistance = 0;
  double fDistanceKoeff = 1.0;
  std::int64_t fTravelSamples = 0;
  std::int64_t fTravelBlock = 0;
  std::int32_t fTravelFile = 0;
  std::int64_t fLastBndSamples = 0;
  std::int32_t fBlockSnLenOst = 0;
  std::int32_t fBlockSnLen = 0;
  float fCustomLightDistance = -1;
  double fLeftDistLimit = 0;
  double fRightDistLimit = 0;
  int fCurrentSectorIndex = -1;
  int fPrevSectorIndex = -1;
  bool fIsChangeDir = false;
  double fCurrentAxisDistance = 0;
  std::int16_t fTraction = -1;
  bool fOldEditMode = false;
  bool fManualCorrection = false;

  TBoundEvents fBoundEvents;
  TRouteItems fRouteItems;
  TRouteItemParams fItem;  // the template the machine fills
};

}  // namespace orb
