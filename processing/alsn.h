// ALSN and ALS-EN code processing. The measuring computer decodes the ALSN
// code (a 25, 50 or 75 Hz carrier keyed in pulses and intervals) and the
// ALS-EN code itself and reports them per sub-sample. This unit takes them
// for the work coil, scales the currents to amperes, keeps the latest code,
// builds the display record of the code, classifies the code transmitter
// (КПТ 5 or КПТ 7) by the code cycle and detects a change of КПТ along the
// route, accumulates the oscillograms of five frames, and keeps the graph of
// the ALSN current along the trip that the current-fall detector reads.
//
// One TALSNProcessing holds all the stores; the terminal keeps one for the
// measurement and calls its routines per frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "processing/alsn_fall.h"
#include "processing/frame_records.h"
#include "processing/notice.h"
#include "processing/process_settings.h"

namespace orb {

class TRailWagon;

// The latest decoded ALSN code of the work coil.
struct TALSNDecodedCode {
  std::int32_t Code = 0;                // 1 КЖ, 2 Ж, 3 З; other values: no code
  std::int32_t TP[kALSNPulses] = {};    // ms: pulse 1, interval 1, ... interval 3
  std::int32_t TA[kALSNPulses] = {};    // raw amplitudes of the same
  float CurrNoCode = 0;                 // A, current of the carrier without code
  float Curr = 0;                       // A, code current
  // Set by the code evaluation.
  std::uint8_t KPT = 0;                 // КПТ of the second-newest history entry
  bool ExitForAdmissions = false;       // first interval or current out of limits
};

// The display record of a code. The short texts hold at most 6 characters
// (Color at most 3 when set by SetALSNCodeColor); Int1 may be longer.
struct TALSN_Code {
  std::string Color;
  std::string Imp1;
  std::string Int1;
  std::string Imp2;
  std::string Int2;
  std::string Imp3;
  std::string Int3;
  std::string Cycl;
  std::int32_t Cycl_ = 0;  // code cycle, ms
  bool ExitForAdmissions = false;
};

// One entry of the КПТ history (index 0 the newest).
struct TKPTHistoryItem {
  std::uint8_t KPT = 0;        // 5, 7 or 0
  std::int32_t Index = 0;      // index of the current-graph point
  double Time = 0;             // s, of that point
  float Distance = 0;
  float Ordinate = 0;
  std::int64_t Samples = 0;
  std::int64_t BlockNum = 0;
  std::int32_t FileNum = 0;
};
inline constexpr int kKPTHistorySize = 13;
using TKPTHistory = std::array<TKPTHistoryItem, kKPTHistorySize>;

// A КПТ change label of the ALS tab's graph.
struct TLabels_KPT {
  std::uint8_t OldKPT = 0;
  std::uint8_t NewKPT = 0;
  std::int32_t Num = 0;
  double Time = 0;
  float Samples = 0;
};

// A point of the oscillogram displays.
struct TAlsnOscPoint {
  float Ampl = 0;
  float Time = 0;
};
using TSignalArr = std::vector<TAlsnOscPoint>;

// One decoded ALS-EN code slot.
struct TAls_EN_ParamCode {
  // -1 not read; 0 a code of the code table (0 .. 255); 1 a code outside the
  // table (the computer reported a value above 255 or below 0).
  std::int32_t Error = -1;
  std::int32_t Code = -2;  // -1 no code, -2 noise
  double Time = 0;
  float Current = 0;       // A
  bool ExitForAdmissions = false;
};

// Where the newest graph point lies: the recording file and the route
// position of the receiver coils.
struct TALSNPlace {
  std::int32_t FileNum = 0;
  float Distance = 0;
  float Ordinate = 0;
};

// What one code evaluation found.
struct TALSNEvaluation {
  TALSN_Code Rec;              // the display record
  float Current = 0;           // A, the code current after the white-light test
  bool OutOfLimits = false;    // the current lies outside the traction limits
  bool Fall = false;           // the fall detector reported a jump
  TGrafCurrent FallPoint;      // the graph point before it (zero without a fall)
  float FallValue = 0;         // its depth, A
  bool KPTChange = false;      // a КПТ change was detected
  std::int8_t KPTDelay = 0;    // its index (DetectKPTChange)
};

// Oscillogram accumulator: five frames of one signal.
struct TOscAccum {
  std::int32_t Counter = 0;    // the frame slot 0..4 written next
  std::vector<float> Samples;  // 5 x samples per frame
};

// The code kind of a colour text ("КПТ 5" -> 5, "КПТ 7" -> 7, else 0).
std::uint8_t KPTNumberFromText(const std::string& Text);

// The code transmitter kind of a code cycle (ms): 5 for 1000 < c <= 1730,
// 7 for 1730 < c < 2200, else 0.
std::uint8_t KPTOfCycle(std::int32_t Cycle);

// Sets Color to the first 3 characters of Text, every other text empty,
// Cycl_ 0 (ExitForAdmissions is left as it is).
void SetALSNCodeColor(const std::string& Text, TALSN_Code& Rec);

class TALSNProcessing {
 public:
  // The settings views are read at each call (not copied); they must outlive
  // the processing.
  TALSNProcessing(const TSetsView& Sets, const TModesView& Modes);
  TALSNProcessing(const TALSNProcessing&) = delete;
  TALSNProcessing& operator=(const TALSNProcessing&) = delete;

  // --- Context of the graph points.
  // The position model (path counts of the points); may be null.
  void SetRailWagon(const TRailWagon* Wagon) { fRailWagon = Wagon; }
  // The measurement's start time and the clock (Now by default).
  void SetMeasurementStart(TDateTime Start) { fMeasurementStart = Start; }
  void SetClock(std::function<TDateTime()> Clock) { fClock = std::move(Clock); }
  // The terminal's frame counter (frames received since the start).
  void SetFrameCounter(std::int64_t Count) { fFrameCounter = Count; }

  // --- Start of a measurement / clearing the tab.
  // Empties the first three display arrays.
  void ClearALSNOscArrays();
  void ResetALSNOscAccum();
  void ResetALSENOscAccum();
  // Empties the current graph; its last index becomes 0.
  void ClearALSNCurrentGraph();

  // --- Per frame.
  // Copies the 500 ALSN oscillogram samples of the work coil into the next
  // slot of the five-frame accumulator; true when the fifth slot was
  // written. A frame without a display part (null) adds nothing (false).
  bool AccumulateALSNOsc(const t_dsp2term_disp* Disp);
  // ALS-EN on: 1500 samples a frame into 7500; off: the first 20 of each of
  // the 25 groups of 60 samples, 500 a frame into 2500.
  bool AccumulateALSENOsc(const t_dsp2term_disp* Disp);
  // The measured carrier frequency (Hz) of the last sub-sample that has the
  // carrier bit of the work coil; true when one had it. A SelectHz other
  // than 25, 50, 75 gives the frequency 0.
  bool ReadALSNFrequency(const t_dsp2term_save& DSP);
  // The code of the last sub-sample that has the code bit of the work coil
  // (currents scaled by KoefALSN and the altitude factor); true when one
  // had it. Without any the latest code stays as it was. A SelectHz other
  // than 25, 50, 75 with a code present, or a work coil other than 0 or 1,
  // raises ERangeError.
  bool ReadALSNCode(const t_dsp2term_save& DSP);
  // Every ALS-EN slot of the frame (sub-samples with the ALS-EN bit of the
  // work coil), in order, into Slots (when given); the last one becomes the
  // latest ALS-EN code. A code outside the code table (above 255) marks its
  // own slot (Error 1) and does not stop the slots after it. True when the
  // frame had a slot.
  bool ReadALSENCode(const t_dsp2term_save& DSP, std::vector<TAls_EN_ParamCode>* Slots = nullptr);

  // --- Display record.
  // From a copy of Code (the stored code is not changed): durations in ms
  // (" %4d ") or in seconds (" %1.2f "); corrected by the carrier first when
  // TimeCorrectionALSN is set; the first interval tested against MinInt1 and
  // MaxInt1 for the codes Ж and З. Current: the code current for a code,
  // else the current without code ("БЕЛ").
  void FormatALSNCodeMilliseconds(const TALSNDecodedCode& Code, TALSN_Code& Rec, float& Current) const;
  void FormatALSNCodeSeconds(const TALSNDecodedCode& Code, TALSN_Code& Rec, float& Current) const;

  // --- Graph and КПТ.
  // Appends a point of the newest code and ALS-EN values; returns the ALS-EN
  // out-of-limits flag of the point.
  bool AddALSNGraphPoint(std::int32_t FileNum, float Distance, float Ordinate);
  // The КПТ label of the record: "КПТ 5" for a code cycle 1000 < c <= 1730,
  // "КПТ 7" for 1730 < c < 2200, else "Нет".
  void KPTFromCodeCycle(const TALSN_Code& Rec);
  // Shifts the КПТ history (the newest entry from the label and the graph's
  // last point) and tells whether a change of КПТ is seen now; Index
  // locates it: the change lies between entries Index + 2 and Index + 1.
  bool DetectKPTChange(std::int8_t& Index);
  // The notice of a change: old КПТ (entry NumExeptCyclKPT + 3, at most 12)
  // and new (entry 1), with the ordinate.
  void ShowKPTChangeBalloon(const TNoticeSink& Tray, float Ordinate) const;

  // The evaluation of a decoded code, in the order the stores need it:
  // white light (MinCurrent / 3 not below the code current: the current
  // without code and "БЕЛ"), else the display record (seconds when
  // UnitsOfMeasureTP_ALSN) and its out-of-limits flag, or-ed with the
  // current limit test against MinCurrent and MaxCurrent (the limits of the
  // traction); the graph point; the fall detector (KvUp from the position
  // model's speed); the КПТ label and, with two graph points or more, the
  // КПТ change; the decoded code's КПТ. Call it after ReadALSNCode returned
  // true.
  TALSNEvaluation EvaluateALSNCode(const TALSNPlace& Place, float MinCurrent, float MaxCurrent);

  // The fall detector's settings from the settings view.
  void SetALSNFallParams();

  // --- Stores.
  const TALSNDecodedCode& LatestCode() const { return fCode; }
  float MeasuredFrequency() const { return fFrequency; }
  const std::string& KPTLabel() const { return fKPTLabel; }
  const TKPTHistory& KPTHistory() const { return fKPTHistory; }
  std::int8_t KPTHoldOff() const { return fKPTHoldOff; }
  void ResetKPTHoldOff() { fKPTHoldOff = 0; }
  const TGraphCurrentArray& Graph() const { return fGraph; }
  std::int64_t GraphLastIndex() const { return fGraphLastIndex; }
  const TAls_EN_ParamCode& ALSENCode() const { return fALSEN; }
  const TOscAccum& ALSNOsc() const { return fALSNOsc; }
  const TOscAccum& ALSENOsc() const { return fALSENOsc; }
  // The display point arrays of the oscillograms.
  std::array<TSignalArr, 6>& OscArrays() { return fOscArrays; }
  std::vector<TLabels_KPT>& KPTLabels() { return fKPTLabels; }

  // Test and replay access: the decoded code and the ALS-EN values as a tab
  // or a recorded trip sets them.
  TALSNDecodedCode& MutableLatestCode() { return fCode; }
  TAls_EN_ParamCode& MutableALSENCode() { return fALSEN; }
  void SetKPTLabel(const std::string& Label) { fKPTLabel = Label; }

 private:
  std::uint8_t WorkCoil() const;
  // Index 0, 1, 2 of the carrier; ERangeError for another SelectHz.
  int CarrierIndex() const;
  void FormatCode(const TALSNDecodedCode& Code, TALSN_Code& Rec, float& Current, bool Seconds) const;
  std::string LimitTestedInt1(std::int32_t t2, bool Seconds, bool& Out) const;

  const TSetsView& fSets;
  const TModesView& fModes;
  const TRailWagon* fRailWagon = nullptr;
  TDateTime fMeasurementStart = 0;
  std::function<TDateTime()> fClock;
  std::int64_t fFrameCounter = 0;

  TALSNDecodedCode fCode;
  float fFrequency = 0;
  std::string fKPTLabel = "Нет";
  TKPTHistory fKPTHistory{};
  std::int8_t fKPTHoldOff = 0;
  TGraphCurrentArray fGraph;
  std::int64_t fGraphLastIndex = 0;
  TAls_EN_ParamCode fALSEN;
  TOscAccum fALSNOsc;
  TOscAccum fALSENOsc;
  std::array<TSignalArr, 6> fOscArrays;
  std::vector<TLabels_KPT> fKPTLabels;
  TALSNJumpDetector fFallDetector{&fGraph};
};

}  // namespace orb
