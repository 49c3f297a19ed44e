// The TRC tab (" ТРЦ "): the tonal oscillogram, the grid of the eight
// carriers, the graph of the carrier currents over ordinate, and what a
// detected tonal generator becomes (result, bound event, journal line, a
// point on the ALS graph, for a КТСМ circuit of a kind-2 terminal a
// multicast message).
#pragma once

#include <array>
#include <optional>
#include <functional>
#include <string>

#include "links/multicast.h"
#include "processing/tonal.h"
#include "terminal/core/tab_common.h"

namespace orb {

class TAlsGraphModel;
class TRailObject;
class TRailWagon;

// The place text of a КТСМ message for the current object of the catalogue:
// none → ""; a station → " станции <name>"; a track circuit → "РЦ "..." БУ
// "..." пути "..." по перегону "..."" with its rail parent and the ancestors
// two and three levels up; anything else → its name in double quotes. Names
// lose their trailing blanks.
std::string KTSMBlockNameText(const TRailObject* Current);
// The multicast message of a КТСМ circuit (BlockName cut to 255 bytes).
tMCBuffer MakeKTSMMessage(const TLinkTRC& Link, const TRailObject* Current);

// Carrier series titles "  420 Гц", "  480  Гц" ...
std::string TRCSeriesTitle(int Carrier);

class TTrcTabModel {
 public:
  // Detector and wagon may be null (no capture): the step then does nothing.
  TTrcTabModel(const TSetsView& Sets, const TModesView& Modes);

  void SetDetector(const TTonalDetector* Detector) { fDetector = Detector; }
  void SetRailWagon(TRailWagon* Wagon) { fWagon = Wagon; }
  // The ALS tab's graph: generators are drawn there too (may be null).
  void SetAlsGraph(TAlsGraphModel* Graph) { fAlsGraph = Graph; }

  // The engine journals each generator found and announces a КТСМ circuit
  // on the car's network; the tab shows them.
  TTabPorts Ports;

  // Capture start: series, oscillogram, grid, axis −0.05..2.
  void Clear();
  // Empties the carrier series (also on a change of the work channel).
  void ClearGraph();

  // The frame step after the detector took the frame; true when a generator
  // was passed on in this frame.
  bool Step(const t_host2term& Frame);

  // Cuts the graph to the last 50 measurements of 420 Hz and scales the left axis.
  void TrimAndScale();
  // The newest current of a carrier (above 0); nullopt before any link.
  std::optional<double> LastCurrent(int Carrier) const;
  // "   %5.2F" of each carrier's last current above 0, else "" (the calibration dialog).
  std::array<std::string, kTonalCarriers> CalibrationTexts() const;
  // The operator's oscillogram auto-scale toggle.
  void ToggleAutoScale() { fAutoScale = !fAutoScale; }

  std::array<TTabSeries, kTonalCarriers> Carriers;
  TTabSeries Km, Pickets, Osc;
  // The ordinates along the graph: the numbers of its bottom axis.
  TOrdinateTrace Trace;
  const TTRCGrid& Grid() const { return fGrid; }
  const TAxisRange& Left() const { return fLeft; }
  bool AutoScale() const { return fAutoScale; }
  const TLinkTRC& LastGenerator() const { return fLast; }

 private:
  void Extend();

  const TSetsView& fSets;
  const TModesView& fModes;
  const TTonalDetector* fDetector = nullptr;
  TRailWagon* fWagon = nullptr;
  TAlsGraphModel* fAlsGraph = nullptr;
  TTonalFindingsStep fFindings;
  TTRCOscAccumulator fOscAccum;
  TTRCGrid fGrid{};
  TAxisRange fLeft{-0.05, 2};
  bool fAutoScale = false;
  TLinkTRC fLast{};
};

}  // namespace orb
