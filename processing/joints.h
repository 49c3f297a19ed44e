// Insulated rail joints from the joint-detection device (УОИС): per
// sub-sample the currents of the right and the left receiver, a path count
// and a temperature word. The detector smooths each side's current over one
// wagon base, derives a low and a high hold from a longer running mean,
// follows each side through a small state machine that reports a joint when
// the smoothed current dips below the low hold (or, with the double hold,
// rises above the high hold) and comes back, pairs a right and a left joint
// found within half a wagon base into one joint, places it half a wagon base
// back and queues it.
//
// Also the terminal's routines around it: creation from the settings, the
// notices of joints and of the device's self-test, the УОР mode tables.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>

#include "platform/counter.h"
#include "processing/filters_orb.h"
#include "processing/frame_records.h"
#include "processing/notice.h"
#include "processing/orb_process.h"
#include "processing/process_settings.h"

namespace orb {

class TRailWagon;

enum TJointStructVersion : std::uint8_t {
  jsvUOR,      // temperature from the Term words
  jsvCtrlUOR,  // the frame carries the УОР control words
};

enum TCJFSMState : std::uint8_t { cjstNoJoints, cjstRightJoint, cjstLeftJoint };

// One joint, or the state of one sub-sample. Arrays of two: 0 right, 1 left.
struct TJointPoint {
  double Time = 0;             // TDateTime
  std::int64_t Samples = 0;    // path count
  float Distance = 0;          // route distance, km
  float Ordinate = 0;          // km
  std::int32_t FileIndex = 0;
  std::int64_t BlockIndex = 0;
  float JointCurr[2] = {};     // raw current; -1 (x20 in a queued joint: -20) marks a side without a joint
  float FltrdCurr[2] = {};
  float HoldLo[2] = {};
  float HoldHi[2] = {};
};

using TDblSamples = std::array<double, kSubSamples>;

// Current of a raw word of the device, A.
inline constexpr double kUOISAmpPerRaw = 0.00122;

class TJointDetector : public TProcessBlock {
 public:
  TJointDetector();
  ~TJointDetector() override;

  // Holds off: the hold means restart, the low holds read 0 and the high
  // holds 110.0 (no current crosses them).
  void ResetHold();
  // Detection off (holds as ResetHold) for the next LockCount blocks.
  void StartLock(std::uint32_t LockCount);
  // The oldest queued joint, removed; with none only JointCurr is set, to -1.
  TJointPoint FetchJoint();
  std::int32_t JointsCount() const { return static_cast<std::int32_t>(fDecodeList.size()); }

  // Side 0 right / 1 left: the side's current oscillogram shows the
  // smoothed (true) or the raw current.
  void SetGiveFiltredOsc(int Side, bool Value);

  // The position model; not owned, may be null.
  const TRailWagon* RailWagon() const { return fRailWagon; }
  void SetRailWagon(const TRailWagon* Value) { fRailWagon = Value; }

  float Term() const { return fAverageTerm; }
  TJointStructVersion StructVersion() const { return JointSV; }
  float KoefTermalSOIS() const { return fKoefTermalSOIS; }
  void SetKoefTermalSOIS(float Value) { fKoefTermalSOIS = Value; }
  // The hold window in wagon bases; also sets the longer lock-out Kwbmax to
  // Value + 1.
  float CorrelationInterval() const { return fCorrelationInterval; }
  void SetCorrelationInterval(float Value);
  std::uint32_t NumSamplesPerVagonBase() const { return fNumSamplesPerVagonBase; }
  std::uint32_t LeftJointsCount() const { return fLeftJointsCount; }
  std::uint32_t RightJointsCount() const { return fRightJointsCount; }
  bool DoubleHold() const { return fDoubleHold; }
  void SetDoubleHold(bool Value) { fDoubleHold = Value; }
  bool ReadyDataSOIS() const { return fReadyDataSOIS; }
  // The device's data came or went with this block (not on the first).
  bool ReadyChangeSOIS() const;
  bool DrawingByTime() const { return fDrawingByTime; }
  void SetDrawingByTime(bool Value) { fDrawingByTime = Value; }
  bool AutoHold() const { return fAutoHold; }
  void SetAutoHold(bool Value) { fAutoHold = Value; }
  // Limited to 0 .. 1.
  float AutoHoldMax() const { return fAutoHoldMax; }
  void SetAutoHoldMax(float Value);
  float AutoHoldKoeff() const { return fAutoHoldKoeff; }
  void SetAutoHoldKoeff(float Value);
  float AutoHoldMin() const { return fAutoHoldMin; }
  void SetAutoHoldMin(float Value);
  float AvgHoldLevelLeft() const { return fAvgHoldLevelLeft; }
  void SetAvgHoldLevelLeft(float Value) { fAvgHoldLevelLeft = Value; }
  float AvgHoldLevelRight() const { return fAvgHoldLevelRight; }
  void SetAvgHoldLevelRight(float Value) { fAvgHoldLevelRight = Value; }
  bool LockDetection() const { return fLockDetection; }

  // The last block's oscillograms (x values and the levels x 20).
  std::span<const double, kSubSamples> OscX() const { return fOscX; }
  std::span<const double, kSubSamples> OscCurrRight() const { return *pOscCurrRight; }
  std::span<const double, kSubSamples> OscCurrLeft() const { return *pOscCurrLeft; }
  std::span<const double, kSubSamples> OscHoldLoRight() const { return fOscHoldLoRight; }
  std::span<const double, kSubSamples> OscHoldLoLeft() const { return fOscHoldLoLeft; }
  std::span<const double, kSubSamples> OscHoldHiRight() const { return fOscHoldHiRight; }
  std::span<const double, kSubSamples> OscHoldHiLeft() const { return fOscHoldHiLeft; }

 protected:
  void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
               const t_dsp2term_disp* Disp) override;

 private:
  void SideMachine(int Side);
  void PairingMachine();
  void Take(int Side);
  void Pair();
  void Emit();

  const TJointFrame* pJoint = nullptr;
  TJointPoint fCurrentJoint;
  float fCurrentTerm = 0;
  float fAverageTerm = 0;
  const TRailWagon* fRailWagon = nullptr;
  TJointStructVersion JointSV = jsvUOR;
  float fKoefTermalSOIS = 1.0f;
  TCounter fTermCounter{1, 20};
  TCounter fLockCounter{1, 4};
  TDblSamples fOscX{};
  TDblSamples fOscCurrLeft{};
  TDblSamples fOscCurrRight{};
  TDblSamples fOscHoldLoLeft{};
  TDblSamples fOscHoldLoRight{};
  TDblSamples fOscHoldHiLeft{};
  TDblSamples fOscHoldHiRight{};
  TDblSamples fFltrdOscCurrLeft{};
  TDblSamples fFltrdOscCurrRight{};
  const TDblSamples* pOscCurrRight = &fFltrdOscCurrRight;
  const TDblSamples* pOscCurrLeft = &fFltrdOscCurrLeft;
  std::array<std::unique_ptr<TAverageN>, 2> AverageSOIS;
  std::array<std::unique_ptr<TAverageN>, 2> AverageHold;
  bool fGiveFiltredOsc[2] = {true, true};
  float fCorrelationInterval = 2.0f;
  bool fLockDetection = false;
  std::uint32_t fNumSamplesPerVagonBase = 750;
  // Lock-out counters (shared by the two sides) and the pairing window, in
  // sub-samples.
  std::int64_t WBCounterLo = 0;
  std::int64_t WBCounterHi = 0;
  std::int64_t HalfWBCounter = 0;
  std::uint32_t fLeftJointsCount = 0;
  std::uint32_t fRightJointsCount = 0;
  bool fDoubleHold = false;
  std::uint8_t fState[2] = {0, 0};  // 0 idle, 1 above the high hold, 2 below the low hold
  TJointPoint fDecodePoint[2];
  TJointPoint fCombPoint;
  bool fDecode[2] = {false, false};
  std::deque<TJointPoint> fDecodeList;
  TCJFSMState fCombState = cjstNoJoints;
  bool fReadyDataSOIS = true;
  bool fPrevReadyDataSOIS = false;
  bool fDrawingByTime = true;
  bool fAutoHold = false;
  float fAutoHoldMax = 0.85f;
  float fAutoHoldKoeff = 0.4f;
  float fAutoHoldMin = 0.4f;
  float fAvgHoldLevelLeft = 0.85f;
  float fAvgHoldLevelRight = 0.85f;
  float Kwbmin = 1.0f;
  float Kwbmax = 3.0f;
};

// ---------------------------------------------------------------------------
// The terminal's routines of the joint detector.

// A detector from the settings: position model, hold window, hold levels,
// thermal factor, oscillogram kind per side, double hold (a device of type 3
// or newer with DoubleHold set), drawing over time, automatic hold; then
// detection locked for 4 blocks.
std::unique_ptr<TJointDetector> CreateJointDetector(const TSetsView& Sets, const TModesView& Modes,
                                                    const TRailWagon* Wagon);
// Stores the УОР mode: 3 .. 22 as given (true); below 3 as 3 and above 22 as
// 22 (false).
bool SetUORMode(TSetsView& Sets, std::uint8_t Mode);
// The position 1 .. 20 of a mode in the mode table; -1 when absent.
std::int32_t UORModeNumber(std::uint8_t Mode);
// Row 1 .. 4 and column 1 .. 5 of a position number in the selection grid;
// false (Row and Col untouched) when absent.
bool UORModeCell(std::uint8_t Number, std::uint8_t& Row, std::uint8_t& Col);
// "Обнаружен изостык" with the ordinate; a one-sided joint says which side.
void ShowJointBalloon(bool Right, bool Left, const TNoticeSink& Tray, float Ordinate);
// "ВНИМАНИЕ! Не пройден ВСК УОИС!" with the failed parts of the device, or
// the lost connection.
void ShowUOISSelfTestBalloon(const TJLS2STResult& Result, const TNoticeSink& Tray);

}  // namespace orb
