// The joints tab (" Изо. стыки "): the joint receiver's (УОИС) level of the
// right and the left rail with the thresholds, the joints found while the car
// moves (bars, counters, blinking shapes, notices, journal, the ALS graph),
// the threshold controls, the receiver type and mode word, the self-test
// answer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "processing/joints.h"
#include "terminal/core/tab_common.h"
#include "terminal/core/term_settings.h"

namespace orb {

class TAlsGraphModel;
class TRailWagon;

// The receiver frequency table, index 0..121 (Hz); 0 outside it.
inline constexpr int kUORFrequencyCount = 122;
int UORFrequencyHz(int Index);
// The receiver mode word of a receiver type: 0/1 → 1; 2 → 3 | Boost << 16;
// 3 → Boost | FrqIndex << 16; any other → 0.
std::uint32_t UORModeWord(std::uint32_t Type, std::uint32_t Boost, std::uint32_t FrqIndex);
// "Kуоис: %2D", "Fуоис: %4D Гц".
std::string UORBoostText(int Boost);
std::string UORFrequencyText(int FrqIndex);
// Top of a level axis for a scale track bar: 111 when Max is 0, else
// (1 − Pos/Max)·111, and 1 when that is 0.
double SOISLevelTop(int Pos, int Max);
// "Порог / сигнал: %1.2F" and the automatic "… %1.2F - %1.2F".
std::string SOISThresholdText(float Level);
std::string SOISThresholdText(float Right, float Left);

// One rail's chart.
struct TSoisChart {
  TTabSeries Signal, HoldLo, HoldHi, Joints, Km, Pickets;
  TAxisRange Level{-1, 111};
  bool Log = false;
};

class TJointsTabModel {
 public:
  // The threshold controls write ModeUOR of Sets; the self-test answer StateUOR.
  // The tab starts over ordinate with both rails filtered.
  TJointsTabModel(TSets& Sets, TModes& Modes);

  // A new detector takes the tab's filter and time choices.
  void SetDetector(TJointDetector* Detector);
  void SetRailWagon(const TRailWagon* Wagon) { fWagon = Wagon; }
  void SetAlsGraph(TAlsGraphModel* Graph) { fAlsGraph = Graph; }

  TTabPorts Ports;
  // The joints page is the active page of the main window.
  std::function<bool()> JointsPageActive;
  // The position model's current route ordinate (raises without a route).
  std::function<double()> RouteOrdinate;
  // The self-test report of the second block (information memo and journal).
  std::function<void(const TJLS2_Inf&)> SelfTestReport;
  // The measuring block is one of the early devices (no self-test warning).
  std::function<bool()> EarlyDevice;
  // The general settings changed by a control (threshold, auto, double).
  std::function<void()> SaveSettings;

  // Capture restart: graphs, marks, counters, shapes, temperature.
  void Clear();
  // The signal, threshold and joint series of both charts (a path jump).
  void ClearGraphSOIS();
  // Joints the frame loop already took from the detector and passed on:
  // bars, counters, shapes, notices, the ALS graph. A joint whose report
  // fails is journalled; the others still show.
  void ComparateSOIS(const std::vector<TJointPoint>& Joints);
  // The graphs of this frame (DrawOscSOIS).
  void DrawOsc();
  // The detector's joint counters, when the frame loop took the joints itself.
  void TakeCounts();
  // The self-test answer of a frame (GetUOR_VSK); BlockCounter the capture's frames.
  void SelfTest(const t_dsp2term_save& DSP, std::int64_t BlockCounter);
  // Per frame after the detector: the threshold display.
  void DrawCurrentHold();

  // --- Controls.
  // "Без учёта движ.": over time (DrawingByTimeUOIS); the graphs start again
  // and the detector follows.
  void SetDrawingByTime(bool On);
  // "Фильтр." of a rail (0 right, 1 left): FilteringUOIS_1/_2; the detector
  // gives that rail's filtered or raw level; the rail's signal starts again.
  void SetFiltering(int Rail, bool On);
  bool Filtering(int Rail) const { return Rail == 0 ? fModes.FilteringUOIS_1 : fModes.FilteringUOIS_2; }
  bool DrawingByTime() const { return fModes.DrawingByTimeUOIS; }
  // The receiver's boost and frequency labels ("Kуоис: %2D", "Fуоис: %4D Гц").
  std::string BoostText() const;
  std::string FrequencyText() const;
  void SetThresholdPosition(int Position);  // TrackBar4, 0..100
  void SetAutoHold(bool On);
  void SetDoubleHold(bool On);
  // "Двойной порог" is offered for the receiver type 3 (УОИС-2.5) only,
  // ticked there when the double threshold is set.
  bool DoubleHoldOffered() const { return fSets.StateUOR.ORB_JST_Type == 3; }
  bool DoubleHoldShown() const { return DoubleHoldOffered() && fSets.ModeUOR.DoubleHold; }
  // The receiver's temperature and its caption (VisibleTermSOIS).
  bool TermVisible() const { return fModes.VisibleTermSOIS; }
  void SetLevelScale(int Rail, int Position, int Max);

  std::array<TSoisChart, 2> Charts;  // 0 right, 1 left
  // The ordinates along both charts over ordinate: the numbers of their bottom axes.
  TOrdinateTrace Trace;
  const std::string& ThresholdText() const { return fThresholdText; }
  int ThresholdPosition() const { return fThresholdPos; }
  const std::string& TermText() const { return fTermText; }
  const std::array<std::string, 2>& Counts() const { return fCounts; }
  // Shape3 / Shape4 shown (blinking) after the last joint.
  const std::array<bool, 2>& Shapes() const { return fShapes; }
  void HideShape(int Rail) { fShapes[static_cast<std::size_t>(Rail)] = false; }

 private:
  void ShowJoint(const TJointPoint& J);

  TSets& fSets;
  TModes& fModes;
  TJointDetector* fDetector = nullptr;
  const TRailWagon* fWagon = nullptr;
  TAlsGraphModel* fAlsGraph = nullptr;
  std::string fThresholdText;
  int fThresholdPos = 74;
  std::string fTermText;
  std::array<std::string, 2> fCounts{};
  std::array<bool, 2> fShapes{};
};

}  // namespace orb
