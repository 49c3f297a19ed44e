/*
 * Drives the rail joints tab: two charts, one per rail, with signal, thresholds, joints and
 * distance marks. DrawOsc takes each ready block from the detector and trims the series to a
 * sliding window, while ComparateSOIS adds the joints found. User settings are stored in the
 * shared sets and modes first and passed to the detector if there is one, and SetDetector hands
 * the drawing and filtering modes to a newly attached one. The x axis is either time or sample
 * count, and all series of a chart must use the same one.
 */
#include "terminal/core/tab_joints.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "processing/rail_wagon.h"
#include "terminal/core/tab_als.h"

namespace orb {
namespace {

constexpr std::size_t kSOISPoints = 3000;
constexpr double kJointBar = 111;
const TTabColor kNavy = TabRGB(0, 0, 128);

void KeepLast(TTabSeries& s, std::size_t n) {
  if (s.Count() > n) s.DropFront(s.Count() - n);
}

}  // namespace

// The table has a gap: index 63 gives 2575 and index 64 gives 2625, then steps of 25 lead to 4000
// at index 119. An index out of range gives 0.
int UORFrequencyHz(int Index) {
  if (Index < 0 || Index >= kUORFrequencyCount) return 0;
  if (Index <= 63) return 1000 + 25 * Index;
  if (Index <= 119) return 2625 + 25 * (Index - 64);
  return Index == 120 ? 6037 : 10037;
}

// Boost counts only for types 2 and 3 and FrqIndex only for type 3; types 0 and 1 have one fixed
// word, and an unknown type gives 0.
std::uint32_t UORModeWord(std::uint32_t Type, std::uint32_t Boost, std::uint32_t FrqIndex) {
  switch (Type) {
    case 0:
    case 1: return 1;
    case 2: return PackUORMode(TUORMode{3, Boost});
    case 3: return PackUORMode3(TUORMode3{3, Boost, FrqIndex});
    default: return 0;
  }
}

std::string UORBoostText(int Boost) { return Format("Kуоис: %2D", {Boost}); }
std::string UORFrequencyText(int FrqIndex) { return Format("Fуоис: %4D Гц", {UORFrequencyHz(FrqIndex)}); }

// A higher position lowers the top of the axis: 25 of 100 gives 83.25. The end position would give
// 0, an empty axis, so it becomes 1; a zero Max returns the full height before the division.
double SOISLevelTop(int Pos, int Max) {
  if (Max == 0) return 111;
  const double a = (1 - static_cast<double>(Pos) / Max) * 111;
  return a == 0 ? 1 : a;
}

std::string SOISThresholdText(float Level) {
  return Format("Порог / сигнал: %1.2F", {static_cast<double>(Level)});
}
std::string SOISThresholdText(float Right, float Left) {
  return Format("Порог / сигнал: %1.2F - %1.2F", {static_cast<double>(Right), static_cast<double>(Left)});
}

TJointsTabModel::TJointsTabModel(TSets& Sets, TModes& Modes) : fSets(Sets), fModes(Modes) {
  fModes.DrawingByTimeUOIS = false;
  fModes.FilteringUOIS_1 = true;
  fModes.FilteringUOIS_2 = true;
  const char* signal[2] = {"Ответ УОИС правого рельса", "Ответ УОИС левого рельса"};
  for (int r = 0; r < 2; ++r) {
    TSoisChart& c = Charts[static_cast<std::size_t>(r)];
    c.Signal.Title = signal[r];
    c.HoldLo.Title = "Порог";
    c.HoldHi.Title = "Верхний порог";
    c.Joints.Title = "Стыки";
    c.Joints.Color = kNavy;
    c.Km.Title = "Км";
    c.Pickets.Title = "Пикеты";
  }
  // The position counts hundredths of the level, so a level of 0.35 stands at 35;
  // SetThresholdPosition does the reverse.
  fThresholdPos = static_cast<int>(RoundHalfEven(100 * fSets.ModeUOR.AvgHoldLevel));
  fThresholdText = SOISThresholdText(fSets.ModeUOR.AvgHoldLevel);
}

void TJointsTabModel::Clear() {
  for (TSoisChart& c : Charts)
    for (TTabSeries* s : {&c.Signal, &c.HoldLo, &c.HoldHi, &c.Joints, &c.Km, &c.Pickets}) s->Clear();
  Trace.Clear();
  fTermText.clear();
  fCounts = {};
  fShapes = {};
}

// A null pointer detaches, and later settings then go to the sets and modes alone. Setting the
// same detector again does nothing.
void TJointsTabModel::SetDetector(TJointDetector* Detector) {
  if (Detector == fDetector) return;
  fDetector = Detector;
  if (!fDetector) return;
  fDetector->SetDrawingByTime(fModes.DrawingByTimeUOIS);
  fDetector->SetGiveFiltredOsc(0, fModes.FilteringUOIS_1);
  fDetector->SetGiveFiltredOsc(1, fModes.FilteringUOIS_2);
}

void TJointsTabModel::SetDrawingByTime(bool On) {
  fModes.DrawingByTimeUOIS = On;
  // Points drawn by time and by sample count cannot share an axis, so everything drawn so far goes
  // when the mode changes.
  Clear();
  if (fDetector) fDetector->SetDrawingByTime(On);
}

void TJointsTabModel::SetFiltering(int Rail, bool On) {
  (Rail == 0 ? fModes.FilteringUOIS_1 : fModes.FilteringUOIS_2) = On;
  if (fDetector) fDetector->SetGiveFiltredOsc(Rail, On);
  // Filtered and raw signal would otherwise join in one line; the thresholds and the other rail
  // stay.
  Charts[Rail == 0 ? 0 : 1].Signal.Clear();
}

std::string TJointsTabModel::BoostText() const { return UORBoostText(fSets.ModeUOR.BoostUOR); }

std::string TJointsTabModel::FrequencyText() const { return UORFrequencyText(fSets.ModeUOR.FrqIndexUOR); }

// Unlike Clear, keeps the kilometre and picket marks, the trace, the counts and the temperature
// text.
void TJointsTabModel::ClearGraphSOIS() {
  for (TSoisChart& c : Charts)
    for (TTabSeries* s : {&c.Signal, &c.HoldLo, &c.HoldHi, &c.Joints}) s->Clear();
}

void TJointsTabModel::ComparateSOIS(const std::vector<TJointPoint>& Joints) {
  for (const TJointPoint& j : Joints) {
    try {
      ShowJoint(j);
    } catch (const std::exception& e) {
      // One joint's report failed (no route for its ordinate): the others still show.
      if (Ports.Journal) Ports.Journal("УОИС", e.what());
    }
  }
}

// A negative JointCurr entry means no joint on that rail. The bars, counts and shapes are set
// before the ordinate is asked for, so if that throws, ComparateSOIS logs it and only the balloon
// is lost.
void TJointsTabModel::ShowJoint(const TJointPoint& J) {
  const bool R = J.JointCurr[0] >= 0, L = J.JointCurr[1] >= 0;
  const double x = fModes.DrawingByTimeUOIS ? J.Time : static_cast<double>(J.Samples);
  if (R) Charts[0].Joints.Add(x, kJointBar, kNavy);
  if (L) Charts[1].Joints.Add(x, kJointBar, kNavy);
  // The ALS graph gets the sample count even when this tab is drawn by time.
  if (fAlsGraph) fAlsGraph->AddJoint(static_cast<double>(J.Samples));
  fCounts = {IntToStr(fDetector->RightJointsCount()), IntToStr(fDetector->LeftJointsCount())};
  fShapes = {R, L};
  const double ordinate = RouteOrdinate ? RouteOrdinate() : J.Ordinate;
  if (fModes.ShowBalloons && !(JointsPageActive && JointsPageActive()))
    ShowJointBalloon(R, L, Ports.Notice, static_cast<float>(ordinate));
}

void TJointsTabModel::TakeCounts() {
  if (fDetector) fCounts = {IntToStr(fDetector->RightJointsCount()), IntToStr(fDetector->LeftJointsCount())};
}

void TJointsTabModel::DrawOsc() {
  if (!fDetector) return;
  // Comes before the readiness check, so the temperature is refreshed even while no signal is
  // drawn.
  if (fModes.VisibleTermSOIS) fTermText = Format("%3.0F", {static_cast<double>(fDetector->Term())}) + "°C";
  const bool moving = fWagon && fWagon->Moving();
  // By sample count a standing car would pile points on one place, so drawing then needs movement;
  // by time it goes on at a standstill.
  if (!fDetector->ReadyDataSOIS() || !(moving || fModes.DrawingByTimeUOIS)) return;
  const auto x = fDetector->OscX();
  const auto right = fDetector->OscCurrRight(), left = fDetector->OscCurrLeft();
  const auto loR = fDetector->OscHoldLoRight(), loL = fDetector->OscHoldLoLeft();
  const auto hiR = fDetector->OscHoldHiRight(), hiL = fDetector->OscHoldHiLeft();
  for (int i = 0; i < kSubSamples; ++i) {
    const auto k = static_cast<std::size_t>(i);
    Charts[0].Signal.Add(x[k], right[k]);
    Charts[1].Signal.Add(x[k], left[k]);
    Charts[0].HoldLo.Add(x[k], loR[k]);
    Charts[1].HoldLo.Add(x[k], loL[k]);
    if (fDetector->DoubleHold()) {
      Charts[0].HoldHi.Add(x[k], hiR[k]);
      Charts[1].HoldHi.Add(x[k], hiL[k]);
    }
  }
  if (!fModes.DrawingByTimeUOIS && fWagon) {
    // The signal stands at the car's own place.
    TraceFrame(Trace, *fWagon, 0, &TRailWagon::SampleWagonRouteOrdinate);
    // Fetching changes the wagon's axis, hence the cast. The loops below rely on each fetch
    // lowering the count, and every mark is copied to both charts because it can be fetched just
    // once.
    TOrdinateAxis& axis = const_cast<TRailWagon*>(fWagon)->OrdinAxisSOIS();
    while (axis.KMsCount() >= 1) {
      const TOrdAxisValue v = axis.FetchKM();
      for (TSoisChart& c : Charts) c.Km.Add(static_cast<double>(v.Samples), 0, kTabColorDefault, v.GetValue());
    }
    while (axis.PicketsCount() >= 1) {
      const TOrdAxisValue v = axis.FetchPicket();
      for (TSoisChart& c : Charts) c.Pickets.Add(static_cast<double>(v.Samples), 0, kTabColorDefault, v.GetValue());
    }
  }
  for (TSoisChart& c : Charts) {
    // Trimming comes first, because the joints and marks below are cut to what is left in the
    // window.
    KeepLast(c.Signal, kSOISPoints);
    KeepLast(c.HoldLo, kSOISPoints);
    KeepLast(c.HoldHi, kSOISPoints);
    if (!c.HoldLo.Empty()) {
      // Joints outside the x span of the lower threshold go: with a span of 500 to 900, a joint at
      // 480 is dropped and one at 500 stays.
      const auto [lo, hi] = std::minmax_element(c.HoldLo.X.begin(), c.HoldLo.X.end());
      const double a = *lo, b = *hi;
      // Copying the series first keeps its title, colour, Active flag and Epoch; Clear then raises
      // the Epoch, so a view takes the joints whole.
      TTabSeries kept = c.Joints;
      kept.Clear();
      for (std::size_t i = 0; i < c.Joints.Count(); ++i)
        if (c.Joints.X[i] >= a && c.Joints.X[i] <= b) kept.Add(c.Joints.X[i], c.Joints.Y[i], c.Joints.Colors[i]);
      c.Joints = std::move(kept);
    }
  }
  // Marks before the first signal point go, whether or not the ALS graph has points.
  if (!Charts[0].Signal.Empty()) {
    // The right rail's first point sets the start for both charts. The trace still keeps one place
    // before it, so the left edge can be named.
    const double start = Charts[0].Signal.X.front();
    for (TSoisChart& c : Charts) {
      c.Km.DropBelow(start);
      c.Pickets.DropBelow(start);
    }
    Trace.DropBelow(start);
  }
}

// Status words with another marker are ignored. A good one updates the stored state in every
// block, but the report and the failure balloon come only with block 2, which keeps them from
// repeating each time.
void TJointsTabModel::SelfTest(const t_dsp2term_save& DSP, std::int64_t BlockCounter) {
  const std::uint32_t marker = DSP.Stk.UORType();
  if (marker != kUORStatusMarker && marker != kUORStatusMarker2) return;
  // Type 3 packs its status word differently from the other types.
  if (fSets.TypeUOR == 3) {
    UnpackUORStatus25(DSP.Stk.UORConf(), fSets.StateUOR);
  } else {
    UnpackUORStatus(DSP.Stk.UORConf(), fSets.StateUOR);
  }
  if (fSets.StateUOR.JLS2STResult.ChangeBoostUOR && fDetector) fDetector->StartLock(24);
  if (BlockCounter != 2) return;
  if (SelfTestReport) SelfTestReport(fSets.StateUOR);
  if (!fSets.StateUOR.JLS2STResult.ST && !(EarlyDevice && EarlyDevice()))
    ShowUOISSelfTestBalloon(fSets.StateUOR.JLS2STResult, Ports.Notice);
}

// Under automatic hold the slider follows the right rail while the text shows both. Otherwise only
// the text is refreshed, from the stored level, and the slider stays where the user left it.
void TJointsTabModel::DrawCurrentHold() {
  if (fDetector && fDetector->AutoHold()) {
    fThresholdPos = static_cast<int>(RoundHalfEven(100 * fDetector->AvgHoldLevelRight()));
    fThresholdText = SOISThresholdText(fDetector->AvgHoldLevelRight(), fDetector->AvgHoldLevelLeft());
  } else {
    fThresholdText = SOISThresholdText(fSets.ModeUOR.AvgHoldLevel);
  }
}

// Position 35 stores a level of 0.35 in every case. A detector on manual hold takes it for both
// rails, one on automatic hold keeps its own levels, and with a detector present the text is left
// to DrawCurrentHold.
void TJointsTabModel::SetThresholdPosition(int Position) {
  fThresholdPos = Position;
  const float x = static_cast<float>(Position) / 100;
  fSets.ModeUOR.AvgHoldLevel = x;
  if (!fDetector) {
    fThresholdText = SOISThresholdText(x);
  } else if (!fDetector->AutoHold()) {
    fDetector->SetAvgHoldLevelRight(x);
    fDetector->SetAvgHoldLevelLeft(x);
  }
}

void TJointsTabModel::SetAutoHold(bool On) {
  fSets.ModeUOR.AutoHold = On;
  if (SaveSettings) SaveSettings();
  if (fDetector) {
    fDetector->SetAutoHold(On);
    fDetector->SetAutoHoldMin(fSets.ModeUOR.AutoHoldMin);
    fDetector->SetAutoHoldMax(fSets.ModeUOR.AutoHoldMax);
    fDetector->SetAutoHoldKoeff(fSets.ModeUOR.AutoHoldKoeff);
  }
  // Must follow the switch above, because SetThresholdPosition asks the detector whether automatic
  // hold is on; once it is off, both rails take the last position shown.
  SetThresholdPosition(fThresholdPos);
}

void TJointsTabModel::SetDoubleHold(bool On) {
  // Kept and written also between captures: the next detector starts with it.
  fSets.ModeUOR.DoubleHold = On;
  if (fDetector) fDetector->SetDoubleHold(On);
  if (SaveSettings) SaveSettings();
  // DrawOsc adds upper threshold points only while double hold is on, so an old line would
  // otherwise linger after switching off or be joined across the gap after switching on.
  for (TSoisChart& c : Charts) c.HoldHi.Clear();
}

void TJointsTabModel::SetLevelScale(int Rail, int Position, int Max) {
  TSoisChart& c = Charts[static_cast<std::size_t>(Rail)];
  // A logarithmic axis cannot begin at zero or below, so it starts at 0.05, while the linear one
  // starts at -1, just under the zero line. Log must therefore be set before this call.
  c.Level = {c.Log ? 0.05 : -1.0, SOISLevelTop(Position, Max)};
}

}  // namespace orb
