/*
 * Steps a three-state machine once for each new newest point of a current list. A drop above
 * fEpsylon, or an enabled rise above the scaled threshold, fixes the point before it as the
 * reference DIND. The jump states then measure later points against DIND until the current comes
 * back, or the jump has lasted fInterval more points and is deep enough to report. Call FSMDetect
 * after every appended point, because it does not go back over points it missed.
 */
#include "processing/alsn_fall.h"

#include <algorithm>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {

namespace {
constexpr float kSingleMax = 3.4e38f;
}

// The lambdas read the list through the pointer at call time, so its growth is seen; a null
// pointer counts as an empty list.
TALSNJumpDetector::TALSNJumpDetector(const TGraphCurrentArray* CurrentAddr)
    : TALSNJumpDetector([CurrentAddr] { return CurrentAddr ? CurrentAddr->size() : 0; },
                        [CurrentAddr](std::size_t k) { return static_cast<double>((*CurrentAddr)[k].CurrentALSN); }) {}

TALSNJumpDetector::TALSNJumpDetector(TPointCount Count, TPointCurrent Current)
    : fCount(std::move(Count)), fCurrent(std::move(Current)) {
  ResetFSM();
}

void TALSNJumpDetector::ResetFSM() {
  fALSNFSMState = alsnfsmstAccum;
  fLastJumpValue = 0;
  fLastCurrIndex = -1;
}

// Differences and thresholds are compared in double precision: the
// difference of two single-precision currents is then exact.
double TALSNJumpDetector::I(std::int32_t k) const {
  if (k < 0 || static_cast<std::size_t>(k) >= fCount()) throw ERangeError("Неверный индекс тока АЛСН!");
  return fCurrent(static_cast<std::size_t>(k));
}

bool TALSNJumpDetector::FSMDetect() {
  const std::size_t count = fCount();
  if (count == 0) return false;
  const auto N = static_cast<std::int32_t>(count - 1);
  if (N == CIND) return false;
  CIND = N;
  PIND = std::max(N - 1, 0);

  switch (fALSNFSMState) {
    case alsnfsmstAccum:
      INJCNT = 0;
      INJMin = kSingleMax;
      INJMax = -kSingleMax;
      if (I(PIND) - I(CIND) > fEpsylon) {
        DIND = PIND;
        fALSNFSMState = alsnfsmstDownJumpAccum;
      } else if (fUseUpJump && I(CIND) - I(PIND) > static_cast<double>(fHoldUp) * fKvUp) {
        DIND = PIND;
        // Frozen here because fKvUp may be set anew between calls: fHoldUp 1.0 with fKvUp 2.0
        // keeps 2 A for the whole jump.
        fHoldUpFixed = static_cast<float>(static_cast<double>(fHoldUp) * fKvUp);
        fALSNFSMState = alsnfsmstUpJumpAccum;
      }
      return false;

    case alsnfsmstDownJumpAccum:
      ++INJCNT;
      INJMin = std::min(INJMin, static_cast<float>(I(CIND)));
      if (!(I(DIND) - I(CIND) > fEpsylon)) {
        fALSNFSMState = alsnfsmstAccum;  // the current came back
        return false;
      }
      if (INJCNT < fInterval) return false;
      // For 5, 5, 3, 3, 3 A with fInterval 2 and fHoldDown 1, DIND is 1 and the fifth point
      // reports -2 A. A fall still too shallow keeps the state and is tested again at the next
      // point.
      if (I(DIND) - INJMin > fHoldDown) {
        fALSNFSMState = alsnfsmstAccum;
        fLastJumpValue = static_cast<float>(INJMin - I(DIND));
        fLastCurrIndex = DIND;
        return true;
      }
      return false;

    case alsnfsmstUpJumpAccum:
      ++INJCNT;
      INJMax = std::max(INJMax, static_cast<float>(I(CIND)));
      if (!(I(CIND) - I(DIND) > fHoldUpFixed)) {
        fALSNFSMState = alsnfsmstAccum;
        return false;
      }
      if (INJCNT < fInterval) return false;
      if (INJMax - I(DIND) > fHoldUpFixed) {
        fALSNFSMState = alsnfsmstAccum;
        fLastJumpValue = static_cast<float>(INJMax - I(DIND));
        fLastCurrIndex = DIND;
        return true;
      }
      return false;
  }
  return false;
}

void FormatALSNFallNote(const TNoticeSink& Tray, float JumpValue, float Ordinate) {
  TNotice n;
  n.Title = "Перепад тока АЛСН";
  n.Icon = TNoticeIcon::Info;
  // JumpValue is printed with the sign it is passed with.
  n.Text = Format("Ордината перепада: %.3f км", {Ordinate}) + "\r" +
           Format("Амплитуда перепада: %.3f А", {JumpValue});
  ShowNotice(Tray, std::move(n));
}

}  // namespace orb
