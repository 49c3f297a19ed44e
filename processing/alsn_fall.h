// The ALSN current-fall detector: watches the newest point of the ALSN
// current graph and reports a sudden, lasting fall of the code current (and,
// optionally, a rise) with its depth and the graph point before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "processing/notice.h"

namespace orb {

// One point of the ALSN current graph along the trip (one per decoded code).
struct TGrafCurrent {
  double Time = 0;               // s since the start of the measurement
  std::int64_t Samples = 0;      // path count at the receiver coils
  float Distance = 0;            // route distance, km
  float Ordinate = 0;            // km
  std::int64_t BlockNum = 0;     // frame counter
  std::int32_t FileNum = 0;      // recording file
  float CurrentALSN = 0;         // A
  float CurrentALS_EN = 0;       // A
  bool ExitForAdmissionsALSN = false;
  bool ExitForAdmissionsALS_EN = false;
};
using TGraphCurrentArray = std::vector<TGrafCurrent>;

enum TALSNFSMState : std::uint8_t { alsnfsmstAccum, alsnfsmstDownJumpAccum, alsnfsmstUpJumpAccum };

class TALSNJumpDetector {
 public:
  // The list the detector watches: its number of points and the current (A)
  // of point k.
  using TPointCount = std::function<std::size_t()>;
  using TPointCurrent = std::function<double(std::size_t k)>;

  // Binds the graph (not owned; it must outlive the detector).
  explicit TALSNJumpDetector(const TGraphCurrentArray* CurrentAddr);
  // Binds any list of points (the trip analysis watches its own ALSN points).
  TALSNJumpDetector(TPointCount Count, TPointCurrent Current);
  virtual ~TALSNJumpDetector() = default;

  // State alsnfsmstAccum, LastJumpValue 0, LastCurrIndex -1. The newest
  // point already seen is kept, so a reset does not revisit points.
  void ResetFSM();
  // Advances the state machine over the graph's newest point; true when a
  // fall (or, with UseUpJump, a rise) is reported now. A call without a new
  // point (or on an empty graph) returns false and changes nothing.
  bool FSMDetect();

  std::int32_t Interval() const { return fInterval; }
  void SetInterval(std::int32_t Value) { fInterval = Value; }
  // Rise and fall thresholds, A.
  float HoldUp() const { return fHoldUp; }
  void SetHoldUp(float Value) { fHoldUp = Value; }
  float HoldDown() const { return fHoldDown; }
  void SetHoldDown(float Value) { fHoldDown = Value; }
  float Epsylon() const { return fEpsylon; }
  bool UseUpJump() const { return fUseUpJump; }
  void SetUseUpJump(bool Value) { fUseUpJump = Value; }
  float KvUp() const { return fKvUp; }
  void SetKvUp(float Value) { fKvUp = Value; }

  // Depth of the last reported jump, A: negative for a fall, positive for a
  // rise; graph index of the point before it.
  float LastJumpValue() const { return fLastJumpValue; }
  std::int32_t LastCurrIndex() const { return fLastCurrIndex; }
  TALSNFSMState State() const { return fALSNFSMState; }

  // KvUp for a car speed (m/s): speed / 10 above 10, else 1.
  static float KvUpFromSpeed(float Speed) { return Speed > 10 ? Speed / 10 : 1.0f; }

 private:
  // Current of point k; "Неверный индекс тока АЛСН!" outside the list.
  double I(std::int32_t k) const;

  std::int32_t PIND = 0;
  std::int32_t CIND = 0;
  std::int32_t DIND = 0;
  std::int32_t INJCNT = 0;
  float INJMin = 0;
  float INJMax = 0;
  std::int32_t fInterval = 2;
  float fHoldUp = 1.0f;
  float fHoldUpFixed = 1.0f;
  float fHoldDown = 1.0f;
  float fEpsylon = 0.1f;
  TPointCount fCount;
  TPointCurrent fCurrent;
  TALSNFSMState fALSNFSMState = alsnfsmstAccum;
  float fLastJumpValue = 0;
  std::int32_t fLastCurrIndex = -1;
  bool fUseUpJump = false;
  float fKvUp = 1.0f;
};

// The notice of a reported fall: "Перепад тока АЛСН", the ordinate of the
// fall and its depth.
void FormatALSNFallNote(const TNoticeSink& Tray, float JumpValue, float Ordinate);

}  // namespace orb
