// The ALS tab (" АЛС "): the graph of the ALSN and ALS-EN currents over time
// or over ordinate, the two oscillograms, the code grids and current labels,
// the operator-marker and КПТ bars, the limit lines. TAlsGraphModel holds the
// graph's series and axes; TAlsTabModel adds the per-code evaluation (with the
// ALSN processing), the oscillograms and what the tab reports.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "processing/alsn.h"
#include "processing/data_to_base.h"
#include "processing/process_settings.h"
#include "terminal/core/code_eval.h"
#include "terminal/core/tab_common.h"
#include "terminal/core/term_settings.h"

namespace orb {

// Colours of the current points.
inline constexpr TTabColor kColorALSN = 6363156;
inline constexpr TTabColor kColorALSNOut = 198;
inline constexpr TTabColor kColorALSEN = 15360;
inline constexpr TTabColor kColorALSENOut = 63993;

// The Samples of the graph point at time t: 0 on an empty graph, the first
// point's at or before it, the last point's at or after it, else of b when
// t equals time(b), of a otherwise (a < b neighbours with time(a) < t <= time(b)).
float GraphSamplesAtTime(const TGraphCurrentArray& Graph, double t);

// The traction text "(тяга - авт.)", "(тяга - перем.)", "(тяга - пост.)".
std::string TractionText(int Traction);

// The oscillogram kinds of the buttons "Нф", "Ф", "Ог".
enum class TOscKind { Raw = 0, Filtered = 1, Envelope = 2 };
// The ALSN oscillogram's title for a kind; the second oscillogram's shows
// ALS-EN when that is measured (it has no envelope).
std::string OscTitleALSN(TOscKind Kind);
std::string OscTitleALSEN(bool ALS_EN, TOscKind Kind);
// The modes a kind button sets (filter and envelope requests, rescale).
void SetOscKindALSN(TModes& Modes, TOscKind Kind);
// The ALS tab's run-time modes at the program's start: the graph over time,
// raw oscillograms scaled by hand (their scales applied anew).
void InitialALSModes(TModes& Modes);
void SetOscKindALSEN(TModes& Modes, TOscKind Kind);
// The manual scale track bar's position for the upper current limit Hi:
// Max − Ceil(min(Hi, Max)).
int OscScalePosition(double Hi, int Max);
// The manual scale: A = Max − Position (0 becomes 0.5); −A..A, or −0.01..A
// for the envelope.
TAxisRange OscManualRange(int Max, int Position, bool Envelope);

// The half width of the graph's window over ordinate, km.
inline constexpr float kAlsOrdinateHalfWindowKm = 1.5f;

class TAlsGraphModel {
 public:
  // What the graph reads of the settings at each call.
  struct TOptions {
    bool DrawingByTime = true;
    double RelScale = 1;
    bool ALSN = true;
    bool ALS_EN = false;
    bool TRC = true;
    bool IzS = false;
    bool ShowTRCInALS = true;
    bool ShowJointInALS = true;
    bool ShowMarkersInALS = true;
    bool ShowKPTInALS = true;
    bool Colorized = true;
    // Path samples of 1.5 km at the current wheel (the ordinate window's half width).
    std::int64_t WindowSamples = 0;
  };

  TAlsGraphModel();

  TOptions& Options() { return fOpt; }
  const TOptions& Options() const { return fOpt; }

  // Empties every series, left axis by the scale rule with maximum 2, bottom 0..0,
  // limits hidden, activity of the series from the options.
  void Clear();
  // Scale rule: left −0.01·M..M, right the same × RelScale.
  void ApplyScale(double M);
  // Draws point N of the graph (axes grow first unless zoomed), then the scroll
  // check on point N − 1.
  void AddPoint(const TGraphCurrentArray& Graph, std::int64_t N);
  // Moves the bottom window to follow the newest of N points; false when the
  // range was not applied (N = 0, equal ends over ordinate).
  bool MoveWindow(const TGraphCurrentArray& Graph, std::int64_t N);
  // Rescales the left axis over the last 100 of N points (only for a maximum above 0).
  void Rescale(const TGraphCurrentArray& Graph, std::int64_t N);
  // F6: switches time/ordinate and redraws every point (only with points).
  void TimeWayChange(const TGraphCurrentArray& Graph);
  // Limit lines from the current bottom maximum (X·100 + 100000 wide) and below 0.
  void DrawLimits(float Lo, float Hi, float LoEN, float HiEN);
  // Toggles the shown flags of the selected signals.
  void ShowLimits();
  // Operator markers and КПТ bars, redrawn from their lists.
  void RefreshMarkers(const std::vector<TMarkerUser>& Markers);
  void RefreshKPT(const std::vector<TLabels_KPT>& Labels);
  // A tonal generator and a joint on the graph (over ordinate only).
  void AddTRC(double Samples, double Current, const std::string& Label);
  void AddJoint(double Samples);
  void AddKm(double Samples, const std::string& Text);
  void AddPicket(double Samples, const std::string& Text);
  // The user zoomed (no scroll, no rescale) or undid the zoom (follow the newest point).
  void SetZoomed(bool Zoomed, const TGraphCurrentArray& Graph);

  bool Zoomed() const { return fZoomed; }
  const TAxisRange& Bottom() const { return fBottom; }
  const TAxisRange& Left() const { return fLeft; }
  const TAxisRange& Right() const { return fRight; }
  std::string BottomCaption() const { return fOpt.DrawingByTime ? "Время, сек" : "Ордината, км"; }

  TTabSeries ALSN, ALS_EN, LimitMin, LimitMax, LimitMinEN, LimitMaxEN, Markers, KPT, TRC, Joints, Km, Pickets;
  // The ordinates along the graph over ordinate: the numbers of its bottom axis.
  TOrdinateTrace Trace;

 private:
  void DrawOne(const TGrafCurrent& p);
  double X(const TGrafCurrent& p) const { return fOpt.DrawingByTime ? p.Time : static_cast<double>(p.Samples); }
  bool ApplyBottom(double a, double b);

  TOptions fOpt;
  TAxisRange fBottom, fLeft, fRight;
  bool fZoomed = false;
  bool fLimitsALSN = false;
  bool fLimitsALSEN = false;
};

// The calibration dialog's live values while it is active.
struct TCalibrationFeed {
  std::function<void(float Current, std::int32_t Code, int SelectHz)> ALSN;
  std::function<void(float Current)> ALSEN;
};

class TAlsTabModel {
 public:
  TAlsTabModel(const TSets& Sets, const TModes& Modes, TALSNProcessing& Proc);

  // The ALSN processing the tab reads (a capture makes a new one).
  void SetProcessing(TALSNProcessing& Proc) { fProc = &Proc; }
  TALSNProcessing& Processing() const { return *fProc; }

  TAlsGraphModel& Graph() { return fGraph; }
  const TAlsGraphModel& Graph() const { return fGraph; }

  TTabPorts Ports;
  TCalibrationFeed Calibration;

  // Capture start: clears grids, labels, markers, КПТ labels, counters, graph;
  // the graph takes its options from the settings.
  void Clear();

  // --- A new code (the frame loop evaluates it and passes its findings on). ---
  // Shows the newest code that the frame loop has already evaluated with the
  // processing (its graph point stored): the grid row, the current label,
  // the signal/noise ratio, the graph point. Nothing is evaluated or passed on.
  void ShowEvaluatedCode();
  // The КПТ change the frame loop judged at a new code: its bar on the graph
  // (at the point of the change, n − delay − 1).
  void ShowKPTChange(const TALSNEvaluation& Ev);
  // --- ALS-EN slots of a frame (ReadALSENCode's slots). Errors go to the journal under "АЛС-ЕН".
  void EvaluateALSEN(const std::vector<TAls_EN_ParamCode>& Slots);

  // --- Oscillograms: from the processing's accumulators.
  void DrawOscALSN();
  void DrawOscALSEN();
  void DrawFrequency(float Hz);
  // The ALSN and ALS-EN limit lines of the graph from the settings (the
  // traction and the carrier choose the ALSN pair).
  void RedrawLimits();
  // A new working carrier: its limit lines; the measured frequency is
  // cleared until a frame finds the new carrier.
  void AfterChangeFreqALSN();
  // The graph's title: "Графики токов АЛС" with ALS-EN, else "График тока АЛС".
  std::string GraphTitle() const { return fModes.ALS_EN ? "Графики токов АЛС" : "График тока АЛС"; }

  // --- Markers.
  // The trip's markers changed (creation times, days); the graph's samples are looked up.
  void MarkersChanged(const std::vector<double>& CreatedDays, double CaptureStartDays);
  // The marker number for the next recorded block: once after a marker, else "".
  std::string CurrentLabelUser();

  // Headers and captions.
  std::array<std::string, 5> ALSENHeaders() const { return ALSENGridHeaders(fModes.TypeALS_EN, fModes.ControlSpeedALS_EN); }
  std::string ALSENCaption() const { return ALSENHeaderCaption(fModes.TypeALS_EN); }
  std::string TimingCaption() const { return ALSNTimingCaption(fSets.UnitsOfMeasureTP_ALSN); }

  // --- What the tab shows.
  const std::array<std::string, 8>& ALSNRow() const { return fALSNRow; }
  const std::array<std::string, 5>& ALSENRow() const { return fALSENRow; }
  const TCurrentLabel& CurrentLabel() const { return fCurrent; }
  const TCurrentLabel& CurrentLabelEN() const { return fCurrentEN; }
  const TSNRLabel& SNRLabel() const { return fSNR; }
  const std::string& FrequencyText() const { return fFreqText; }
  const std::vector<TMarkerUser>& Markers() const { return fMarkers; }
  std::int32_t CountLabelKPT() const { return fCountLabelKPT; }
  std::int32_t CountLabelUser() const { return fCountLabelUser; }
  const TTabSeries& OscALSN() const { return fOscALSN; }
  const TTabSeries& OscALSEN() const { return fOscALSEN; }
  // The second oscillogram holds the ALS-EN current (else the filtered
  // ALSN): the measurement chosen at the last start.
  bool SecondOscIsALSEN() const { return fGraph.Options().ALS_EN; }
  TTabSeries& OscALSN() { return fOscALSN; }
  TTabSeries& OscALSEN() { return fOscALSEN; }

 private:
  double ALSNFactor() const;
  double ALSENFactor() const;
  // A КПТ label at point n − Delay − 1 of the graph, when that point exists.
  void AddKPTLabel(int Delay);
  // The display of a judged code: calibration feed, row, labels, graph point.
  void ShowCode(const TALSN_Code& Rec, float Current, float Lo, float Hi);

  const TSets& fSets;
  const TModes& fModes;
  TALSNProcessing* fProc;
  TAlsGraphModel fGraph;

  std::array<std::string, 8> fALSNRow{};
  std::array<std::string, 5> fALSENRow{};
  TCurrentLabel fCurrent, fCurrentEN;
  TSNRLabel fSNR;
  std::string fFreqText;
  std::vector<TMarkerUser> fMarkers;
  bool fEnableLabelUser = false;
  std::int32_t fCountLabelUser = 0;
  std::int32_t fCountLabelKPT = 0;
  bool fKPTChange = false;
  TTabSeries fOscALSN, fOscALSEN;
};

}  // namespace orb
