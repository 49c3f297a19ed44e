/*
 * Follows the tonal track circuit currents frame by frame and keeps a short moving graph of them
 * with kilometre and picket marks. Step is the entry point: it feeds the oscillogram, lets the
 * findings choose a result from the detector, refills the grid, and calls Extend, which adds
 * points only while the wagon moves. TrimAndScale then cuts all the series to one window. The
 * calibration texts bypass the graph and read the detector's latest values directly. Detector and
 * wagon may both be absent, and the code tests for them before use.
 */
#include "terminal/core/tab_trc.h"

#include <algorithm>

#include "model/rail_objects_base.h"
#include "platform/format.h"
#include "processing/rail_wagon.h"
#include "terminal/core/tab_als.h"

namespace orb {

namespace {

// The least current the calibration feed shows ("%5.2F": 0,01 A).
constexpr float kLeastShownCurrent = 0.005f;

// Counted in points of the first carrier, whose oldest kept point sets the left edge for the other
// series.
constexpr std::size_t kTRCGraphPoints = 50;

// A null object gives an empty name, so a missing parent in the block text appears as empty
// quotes.
std::string NameOf(const TRailObject* o) { return o ? TrimRight(o->ObjName()) : std::string(); }

}  // namespace

std::string KTSMBlockNameText(const TRailObject* Current) {
  if (!Current) return {};
  switch (Current->ObjType()) {
    case rocStation:
      return " станции " + NameOf(Current);
    case rocTC:
    case rocJTC:
      // The names climb the object tree: the circuit itself, then its parents at levels 1, 2 and
      // 3.
      return "РЦ \"" + NameOf(Current) + "\" БУ \"" + NameOf(Current->GetRailParentByLevel(1)) + "\" пути \"" +
             NameOf(Current->GetRailParentByLevel(2)) + "\" по перегону \"" +
             NameOf(Current->GetRailParentByLevel(3)) + "\"";
    default:
      return "\"" + NameOf(Current) + "\"";
  }
}

// Current may be null; the block name is then empty while the sample and ordinate are still set.
tMCBuffer MakeKTSMMessage(const TLinkTRC& Link, const TRailObject* Current) {
  tMCBuffer b = NewMCBuffer();
  b.BndType = kMCBndTypeKTSM;
  b.Sample = static_cast<std::uint32_t>(Link.Sample);
  SetMCOrdinate(b, Link.Ordinate);
  SetMCBlockName(b, KTSMBlockNameText(Current));
  return b;
}

std::string TRCSeriesTitle(int Carrier) {
  static const char* const kTitles[kTonalCarriers] = {"  420 Гц",  "  480  Гц", "  580  Гц", "  720  Гц",
                                                      "  780  Гц", "4545  Гц",  "5000  Гц",  "5555  Гц"};
  // An index outside the table gives an empty title instead of reading past it.
  return Carrier >= 0 && Carrier < kTonalCarriers ? kTitles[Carrier] : "";
}

TTrcTabModel::TTrcTabModel(const TSetsView& Sets, const TModesView& Modes) : fSets(Sets), fModes(Modes) {
  for (int i = 0; i < kTonalCarriers; ++i) Carriers[static_cast<std::size_t>(i)].Title = TRCSeriesTitle(i);
  Km.Title = "Километры";
  Pickets.Title = "Пикеты";
  Osc.Title = "Осциллограмма распределения токов ТРЦ-3";
  InitTRCGrid(fGrid);
}

void TTrcTabModel::ClearGraph() {
  for (TTabSeries& s : Carriers) s.Clear();
}

// Drops the measured data and the accumulated oscillogram, but leaves the detector, wagon and ALS
// graph connected.
void TTrcTabModel::Clear() {
  ClearGraph();
  Osc.Clear();
  Km.Clear();
  Pickets.Clear();
  Trace.Clear();
  fOscAccum.Reset();
  fFindings.Clear();
  ClearTRCGrid(fGrid);
  fLeft = {-0.05, 2};
  fLast = TLinkTRC{};
}

bool TTrcTabModel::Step(const t_host2term& Frame) {
  // Stands before the detector test, so the oscillogram is redrawn even with no detector. It
  // changes only when the accumulator reports it is ready.
  if (fOscAccum.AccumulateTRCOsc(&Frame.dsp_data.dsp_disp, fSets.Work_Ch)) {
    Osc.Clear();
    for (const TOscPoint& p : DrawTRCOsc(fOscAccum, fSets)) Osc.Add(p.X, p.Y);
  }
  // Everything below dereferences the detector, including Extend, which does not test it again.
  if (!fDetector) return false;
  TLinkTRC chosen{};
  const bool found = fFindings.Pass(*fDetector, Ports.Outputs, chosen);
  if (found) {
    fLast = chosen;
    if (fAlsGraph && fModes.TRC)
      fAlsGraph->AddTRC(static_cast<double>(chosen.Sample), 0.01,
                        Format("%1D/%2D", {chosen.Params.Freq, static_cast<int>(chosen.Params.Modulation)}));
  }
  // Refilled on each frame with a detector, whether or not a result was found.
  FillTRCGrid(fGrid, *fDetector, fSets, false);
  Extend();
  return found;
}

void TTrcTabModel::Extend() {
  // While the wagon stands, no points are added, so the graph does not fill up with one place.
  if (!fWagon || !fWagon->Moving()) return;
  for (int f = 0; f < kTonalCarriers; ++f) {
    const TTRC& trc = fDetector->GetTRC(static_cast<TTonalFreq>(f));
    TTabSeries& s = Carriers[static_cast<std::size_t>(f)];
    // A frame may bring several links per carrier, or none; each becomes a point at its own
    // sample.
    for (std::int32_t i = 0; i < trc.CadrCount(); ++i) {
      const TLinkTRC l = trc.GetCadrTRC(i);
      s.Add(static_cast<double>(l.Sample), l.Params.Curr);
    }
  }
  // The carriers' points stand at the samples of the receiving coils.
  TraceFrame(Trace, *fWagon, fWagon->OffsetKPIInSamples(), &TRailWagon::SampleRouteOrdinate);
  TOrdinateAxis& axis = fWagon->OrdinAxisTRC();
  // Drains the queue: the loop ends because each fetch takes one mark off the axis.
  while (axis.KMsCount() >= 1) {
    const TOrdAxisValue v = axis.FetchKM();
    Km.Add(static_cast<double>(v.Samples), 0, kTabColorDefault, v.GetValue());
  }
  while (axis.PicketsCount() >= 1) {
    const TOrdAxisValue v = axis.FetchPicket();
    Pickets.Add(static_cast<double>(v.Samples), 0, kTabColorDefault, v.GetValue());
  }
  TrimAndScale();
}

void TTrcTabModel::TrimAndScale() {
  // The window is kept whether or not the ALS graph has points, so the graph
  // stays bounded with ALSN switched off.
  TTabSeries& first = Carriers[0];
  if (!first.Empty()) {
    // With 60 points the 10 oldest go, and the sample of the 11th becomes the common left edge.
    if (first.Count() > kTRCGraphPoints) first.DropFront(first.Count() - kTRCGraphPoints);
    const double start = first.X.front();
    for (std::size_t i = 1; i < Carriers.size(); ++i) Carriers[i].DropBelow(start);
    Km.DropBelow(start);
    Pickets.DropBelow(start);
    Trace.DropBelow(start);
  }
  double M = 2;
  // Switched-off carriers do not affect the scale.
  for (const TTabSeries& s : Carriers)
    if (s.Active && !s.Empty()) M = std::max(M, s.MaxY());
  // Leaves about a tenth of headroom, rounded to one decimal: a peak of 3 A gives 33 / 10 = 3.3.
  // With no peak above 2 the top stays at 2.
  fLeft = {-0.05, M == 2 ? 2.0 : static_cast<double>(RoundHalfEven(11 * M)) / 10};
}

std::optional<double> TTrcTabModel::LastCurrent(int Carrier) const {
  if (!fDetector || Carrier < 0 || Carrier >= kTonalCarriers) return std::nullopt;  // no capture: nothing measured
  const TTRC& trc = fDetector->GetTRC(static_cast<TTonalFreq>(Carrier));
  // LastTRC is read only once the list is known to hold something.
  if (trc.FullCount() == 0) return std::nullopt;
  // A carrier without a track circuit keeps the noise of its band in its
  // list: a current that shows as 0,00 is no current measured.
  const float c = trc.LastTRC().Params.Curr;
  // A current of 0.004 yields no value, while 0.02 is returned as it is.
  return c >= kLeastShownCurrent ? std::optional<double>(c) : std::nullopt;
}

std::array<std::string, kTonalCarriers> TTrcTabModel::CalibrationTexts() const {
  std::array<std::string, kTonalCarriers> t{};
  // A carrier without a measured current keeps an empty text, which differs from a shown zero.
  for (int f = 0; f < kTonalCarriers; ++f)
    if (const std::optional<double> c = LastCurrent(f)) t[static_cast<std::size_t>(f)] = Format("   %5.2F", {*c});
  return t;
}

}  // namespace orb
