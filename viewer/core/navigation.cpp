/*
 * Keeps one trip position and one visible range consistent between the route scheme, a strip
 * drawer and the chart. TRouteScheme holds the range and the distance in kilometres and reports
 * changes through OnDraw and OnChangeLabelPosition. TSchemeDrawerLink carries them to and from the
 * drawer, TNavLine maps a distance to a rail circuit and a data point, and TNavigationController
 * carries moves between the scheme and the chart axis. Because one side may answer a change with a
 * change of its own, flags such as fSyncing, fPositionChanging and fZooming mark a change in
 * progress and break the loops.
 */
#include "viewer/core/navigation.h"

#include <algorithm>
#include <cmath>

#include "branches/branch_lines_drawer.h"

namespace orb {

using namespace analysis;

// ---------------------------------------------------------------------------
// TRouteScheme

void TRouteScheme::SetTrip(const TInfoDB* Trip) {
  fTrip = Trip;
  fCurrent = -1;
  fDistance = 0;
  // The 0.001 km floor keeps the range from being empty for a missing or zero-length trip, so
  // RtScale stays above 0.
  SetRange(0, std::max(MainLen(), 0.001));
}

double TRouteScheme::MainLen() const {
  if (!fTrip) return 0;
  double len = 0;
  for (const auto& a : fTrip->ArrObj) len = std::max(len, static_cast<double>(a.EndDistance));
  return len;
}

int TRouteScheme::BlockResultsCount() const { return fTrip ? static_cast<int>(fTrip->NumObj.size()) : 0; }

void TRouteScheme::BlockResultRange(int i, double& Begin, double& End) const {
  Begin = End = 0;
  if (i < 0 || i >= BlockResultsCount()) return;
  const int entry = fTrip->NumObj[i].RCIndex;
  if (entry < 0 || entry >= static_cast<int>(fTrip->ArrObj.size())) return;
  Begin = fTrip->ArrObj[entry].BeginDistance;
  End = fTrip->ArrObj[entry].EndDistance;
}

// The text serves as a key to compare owners, as StepRailCircuit does. Types without a key give an
// empty text, so two such circuits count as having the same owner.
std::string TRouteScheme::RCParentObject(int i) const {
  if (i < 0 || i >= BlockResultsCount()) return {};
  const TNumObj& o = fTrip->NumObj[i];
  switch (o.ParentType) {
    case 0: return "station:" + o.NameObj;
    case 2: case 3: case 4: case 5: return "block:" + o.NameObj + "/" + o.NameBU;
    default: return {};
  }
}

// Finds the circuit holding D, or else the last one that begins at or before it. With circuits 0
// to 1.0 and 1.2 to 2.0, D = 1.1 gives 0, and a shared border belongs to the earlier circuit. A D
// before them gives 0, and an empty route gives -1.
int TRouteScheme::BlockResultAt(double D) const {
  const int n = BlockResultsCount();
  int found = n > 0 ? 0 : -1;
  for (int i = 0; i < n; ++i) {
    double b, e;
    BlockResultRange(i, b, e);
    if (b <= D) found = i;
    if (D <= e && b <= D) return i;
  }
  return found;
}

void TRouteScheme::SetWidth(int Pixels) {
  fWidth = std::max(1, Pixels);
}

double TRouteScheme::RtScale() const { return (fEnd - fBegin) * 1000.0 / fWidth; }

void TRouteScheme::SetRtScale(double Value) {
  Value = std::clamp(Value, MinRtScale, MaxRtScale);
  // Zooms about the middle of the view; at 2 m per pixel and 1000 pixels, half is 1 km.
  const double mid = (fBegin + fEnd) / 2, half = Value * fWidth / 1000.0 / 2;
  ScaleByDistance(mid - half, mid + half);
}

void TRouteScheme::SetRange(double Begin, double End) {
  fBegin = Begin;
  fEnd = End;
  if (OnDraw) OnDraw(fBegin, fEnd);
}

void TRouteScheme::ScaleByDistance(double Begin, double End) {
  const double len = MainLen();
  if (End < Begin) std::swap(Begin, End);
  // The minimum is applied after the route length, so on a very short route the view may be wider
  // than the route. The start is then shifted to keep the view inside: on a 10 km route, 9 to 12
  // becomes 7 to 10.
  double width = std::min(End - Begin, std::max(len, 0.001));
  width = std::max(width, MinRtScale * fWidth / 1000.0);
  Begin = std::clamp(Begin, 0.0, std::max(0.0, len - width));
  SetRange(Begin, Begin + width);
}

void TRouteScheme::Scale(TDrawScale ScaleType, bool ChangeDistance) {
  double b = 0, e = MainLen();
  if (ScaleType == sclBlock && fCurrent >= 0 && fTrip) {
    // The whole block section of the current rail circuit.
    int first = fCurrent, last = fCurrent;
    const auto& objs = fTrip->NumObj;
    // Neighbours belong to the section while both NameBU and NameObj match the current circuit's;
    // the walk goes out both ways and stops at the first difference.
    while (first > 0 && objs[first - 1].NameBU == objs[fCurrent].NameBU &&
           objs[first - 1].NameObj == objs[fCurrent].NameObj)
      --first;
    while (last + 1 < static_cast<int>(objs.size()) && objs[last + 1].NameBU == objs[fCurrent].NameBU &&
           objs[last + 1].NameObj == objs[fCurrent].NameObj)
      ++last;
    double tmp;
    BlockResultRange(first, b, tmp);
    BlockResultRange(last, tmp, e);
  }
  ScaleByDistance(b, e);
  if (ChangeDistance && (fDistance < fBegin || fDistance > fEnd)) SetDistance(fBegin);
}

void TRouteScheme::ScroolScale(int WheelDelta) {
  // The scheme's bounds: 1 m per pixel up to the whole route in the width.
  const double minScale = 1, maxScale = std::max(1.0, std::ceil(MainLen() * 1000.0 / fWidth));
  if (maxScale == minScale) return;
  fWheelGathered += WheelDelta;
  // The wheel's step falls from 250 at the finest scale to 20 at the
  // coarsest, so that a notch moves the view about as much everywhere.
  const double span = maxScale - minScale;
  const double scale = std::clamp(RtScale(), minScale, maxScale);
  // For an 11 km route on 1000 pixels the scales run from 1 to 11, and the step is 250 at 1, 135
  // at 6 and 20 at 11.
  const long step = std::lround(-230.0 / span * scale + (250.0 * maxScale - 20.0 * minScale) / span);
  if (step == 0) return;
  // Small deltas add up until they fill a step: at step 135 a delta of 120 gives 0 and is kept, a
  // second one makes 240 and gives 1, turning scale 6 into 7. The rest is then dropped.
  const long steps = fWheelGathered / step;
  if (steps == 0) return;
  fWheelGathered = 0;
  SetRtScale(static_cast<double>(std::lround(RtScale()) + steps));
}

void TRouteScheme::SetDistance(double Value) {
  fDistance = std::clamp(Value, 0.0, std::max(0.0, MainLen()));
  fCurrent = BlockResultAt(fDistance);
  if (fScrollByDistance && (fDistance < fBegin || fDistance > fEnd)) {
    const double w = fEnd - fBegin;
    ScaleByDistance(fDistance - w / 2, fDistance + w / 2);
  }
  if (OnChangeLabelPosition) OnChangeLabelPosition();
}

void TRouteScheme::SelectBlockResult(int i) {
  if (i < 0 || i >= BlockResultsCount()) return;
  double b, e;
  BlockResultRange(i, b, e);
  SetDistance((b + e) / 2);
  // SetDistance finds the index by distance and may name another circuit where ranges overlap, so
  // the requested one is put back.
  fCurrent = i;
}

// ---------------------------------------------------------------------------
// TSchemeDrawerLink

void TSchemeDrawerLink::SetDrawer(TORBBranchDrawer* Drawer) {
  if (fDrawer == Drawer) return;
  if (fDrawer) {
    // The old drawer gets its own handler and edit mode back, so it must still exist when another
    // is set.
    fDrawer->OnDraw = std::move(fDrawerDraw);
    fDrawer->SetEditMode(fEditMode);
  }
  fDrawer = Drawer;
  fDrawerDraw = nullptr;
  fStripBegin = fStripEnd = -1;
  if (!fDrawer) return;
  fDrawerDraw = fDrawer->OnDraw;
  fEditMode = fDrawer->EditMode();
  fDrawer->SetEditMode(true);
  // The drawer's earlier handler still runs first. The lambda holds a pointer to this link, so it
  // must be taken out of the drawer before the link goes.
  fDrawer->OnDraw = [this](double Begin, double End) {
    if (fDrawerDraw) fDrawerDraw(Begin, End);
    StripDrawn(Begin, End, StripWidth ? StripWidth() : fScheme.Width());
  };
  SchemeMoved();
}

void TSchemeDrawerLink::SchemeMoved() {
  if (!fDrawer || fSyncing || !fDrawer->Branch()) return;
  if (std::fabs(fDrawer->Distance() - fScheme.Distance()) < 1e-9) return;
  // Stops the drawer's answer to the new distance from coming back through DrawerPicked or
  // StripDrawn.
  fSyncing = true;
  fDrawer->SetDistance(fScheme.Distance());
  fSyncing = false;
}

void TSchemeDrawerLink::DrawerPicked() {
  if (!fDrawer || fSyncing || !fScheme.Trip()) return;
  // The user pointed at a place in view: the view stays.
  fSyncing = true;
  const bool scroll = fScheme.ScrollByDistance();
  fScheme.SetScrollByDistance(false);
  fScheme.SetDistance(fDrawer->Distance());
  fScheme.SetScrollByDistance(scroll);
  fSyncing = false;
}

void TSchemeDrawerLink::SchemeDrawn(double Begin, double End) {
  if (fSyncing || !ShowRange) return;
  fSyncing = true;
  ShowRange(Begin, End);
  fSyncing = false;
}

void TSchemeDrawerLink::StripDrawn(double Begin, double End, int Width) {
  if (fSyncing || Width <= 0 || End <= Begin || !fScheme.Trip()) return;
  // Only a range the strip itself moved to goes on (the user zoomed or
  // dragged it); within a pixel it is the same range.
  const double pixel = (End - Begin) / Width;
  const bool same = std::fabs(Begin - fStripBegin) <= pixel && std::fabs(End - fStripEnd) <= pixel;
  fStripBegin = Begin;
  fStripEnd = End;
  // Passed on even for an unchanged range, because the scale depends on the width: a strip resized
  // from 500 to 1000 pixels halves the metres per pixel.
  fScheme.SetWidth(Width);
  if (same) return;
  if (std::fabs(Begin - fScheme.BeginScreenDistance()) <= pixel &&
      std::fabs(End - fScheme.EndScreenDistance()) <= pixel)
    return;
  // With the flag set, SchemeDrawn does not echo the range to the strip; a corrected range is sent
  // by the ShowRange call below.
  fSyncing = true;
  fScheme.ScaleByDistance(Begin, End);
  // The scheme keeps within the route: a range it could not take (a strip
  // grown wider than the whole trip at its scale) goes back to the strip, so
  // that the strip and the trip chart show one range and a distance has one
  // x in both.
  const double b = fScheme.BeginScreenDistance(), e = fScheme.EndScreenDistance();
  if (ShowRange && (std::fabs(b - Begin) > pixel || std::fabs(e - End) > pixel)) ShowRange(b, e);
  fSyncing = false;
}

// ---------------------------------------------------------------------------
// TNavLine

TNavLine::TNavLine(const TInfoDB& Trip, TRouteScheme& Scheme, IChartXAxis& Axis, const int& SelectTime)
    : fTrip(Trip), fScheme(Scheme), fAxis(Axis), fSelectTime(SelectTime) {}

// Picks the entry first, then the nearest point within it. Distances before the route fall to the
// first entry and those past it to the last. An entry without data leaves NDataPoint at -1, which
// SetPosition refuses.
TNumberRecord TNavLine::PositionAtDistance(double D) const {
  TNumberRecord r{-1, -1};
  const int n = fTrip.Count;
  if (n <= 0) return r;
  auto end = [&](int i) { return static_cast<double>(fTrip.ArrObj[i].EndDistance); };
  if (n == 1 || D <= end(0)) {
    r.NData = 0;
  } else if (D >= fTrip.ArrObj[n - 1].BeginDistance) {
    r.NData = n - 1;
  } else {
    for (int i = 1; i < n; ++i)
      if (D <= end(i)) {
        r.NData = i;
        break;
      }
  }
  if (r.NData < 0 || !TrackCircuitHasData(fTrip, r.NData)) return r;
  double best = 1.7e308;
  const TData& d = fTrip.Data[r.NData];
  for (int j = d.DataPointBegin; j <= d.DataPointEnd; ++j) {
    const double diff = std::fabs(fTrip.DataPoint[j].KPIDist - D);
    if (diff < best) {
      best = diff;
      r.NDataPoint = j;
    }
  }
  return r;
}

namespace {

// The entry that holds a data point, the one nearest to From when several
// do (a point past a recording break may lie in the break's entry too);
// -1 when none does.
int EntryHoldingPoint(const TInfoDB& Trip, int From, int Point) {
  const int n = Trip.Count;
  if (Point < 0 || n <= 0) return -1;
  From = std::clamp(From, 0, n - 1);
  // Looks outward from From, one entry further on both sides at a time; at equal distance the
  // later entry wins.
  for (int step = 0; step < n; ++step) {
    if (From + step < n && DataPointInRC(Trip, From + step, Point)) return From + step;
    if (From - step >= 0 && DataPointInRC(Trip, From - step, Point)) return From - step;
  }
  return -1;
}

}  // namespace

// The first position is the first point in the entry that holds it (entries
// before it have no points), the last one the last point in its entry.
bool TNavLine::IsFirst() const {
  return fPosition.NDataPoint <= 0 && fPosition.NData <= std::max(0, EntryHoldingPoint(fTrip, 0, 0));
}

bool TNavLine::IsLast() const {
  const int last = DataPointsCount(fTrip) - 1;
  const int entry = EntryHoldingPoint(fTrip, fTrip.Count - 1, last);
  return fPosition.NData >= (entry >= 0 ? entry : fTrip.Count - 1) && fPosition.NDataPoint >= last;
}

double TNavLine::AxisToDistance(double X) const {
  return fSelectTime != mKm ? TimeToDistance(fTrip, X) : X;
}

double TNavLine::DistanceToAxis(double D) const { return fSelectTime != mKm ? DistanceToTime(fTrip, D) : D; }

void TNavLine::VisibleDistances(double& Min, double& Max) const {
  Min = AxisToDistance(fAxis.Minimum());
  Max = AxisToDistance(fAxis.Maximum());
}

double TNavLine::BarX() const { return fSelectTime != mKm ? fTime : fDistance; }

void TNavLine::SetDistance(double D) {
  // While SetPosition moves the scheme, a distance handed back here would replace the chosen point
  // with the nearest one, so it is ignored.
  if (fPositionChanging) return;
  fDistance = D;
  fTime = DistanceToTime(fTrip, D);
  fPosition = PositionAtDistance(D);
  PositionChanged();
}

void TNavLine::SetPosition(const TNumberRecord& P) {
  if (P.NDataPoint < 0 || P.NDataPoint >= DataPointsCount(fTrip)) return;
  // The rail circuit is the one the point lies in: the route scheme names
  // the circuit at the point's distance, and the pages show the values of
  // the position's circuit, so both speak of one circuit (the first
  // position (0, 0) of a trip whose first entries have no points, the last
  // one of a trip ending in such entries).
  fPosition = P;
  const int entry = EntryHoldingPoint(fTrip, P.NData, P.NDataPoint);
  if (entry >= 0) fPosition.NData = entry;
  fDistance = fTrip.DataPoint[P.NDataPoint].KPIDist;
  fTime = DistanceToTime(fTrip, fDistance);
  double mn, mx;
  VisibleDistances(mn, mx);
  fPositionChanging = true;
  // The scheme scrolls only when the point lies outside the visible axis range, so stepping within
  // the view does not shift it.
  fScheme.SetScrollByDistance(fDistance < mn || fDistance > mx);
  fScheme.SetDistance(fDistance);
  fScheme.SetScrollByDistance(true);
  fPositionChanging = false;
  PositionChanged();
}

void TNavLine::PositionChanged() {
  if (OnPositionChanged) OnPositionChanged();
}

void TNavLine::MoveFirst() { SetPosition({0, 0}); }

void TNavLine::MoveLast() { SetPosition({fTrip.Count - 1, DataPointsCount(fTrip) - 1}); }

void TNavLine::MoveNext() {
  TNumberRecord p = fPosition;
  const int points = DataPointsCount(fTrip);
  if (p.NDataPoint < points - 1) ++p.NDataPoint;
  p.NDataPoint = std::clamp(p.NDataPoint, 0, std::max(0, points - 1));
  // Moves on one entry at most when the point has left the current one; SetPosition then searches
  // from there for the entry that holds it.
  if (!DataPointInRC(fTrip, p.NData, p.NDataPoint) && p.NData < fTrip.Count - 1) ++p.NData;
  SetPosition(p);
}

void TNavLine::MovePrev() {
  TNumberRecord p = fPosition;
  const int points = DataPointsCount(fTrip);
  if (p.NDataPoint > 0) --p.NDataPoint;
  p.NDataPoint = std::clamp(p.NDataPoint, 0, std::max(0, points - 1));
  if (!DataPointInRC(fTrip, p.NData, p.NDataPoint) && p.NData > 0) --p.NData;
  SetPosition(p);
}

// ---------------------------------------------------------------------------
// TNavigationController

TNavigationController::TNavigationController(TRouteScheme& Scheme, IChartXAxis& Axis)
    : fScheme(Scheme), fAxis(Axis) {}

void TNavigationController::UpdateDistanceByRoute() {
  if (!fNavLine) return;
  // With fZooming set, ChartPanned does not take an axis change made now for a pan by the user.
  fZooming = true;
  fNavLine->SetDistance(fScheme.Distance());
  fZooming = false;
}

void TNavigationController::SchemeLabelChanged() {
  const int rc = fScheme.CurrentRCIndex();
  fNextRC = rc + 1 != fScheme.BlockResultsCount();
  fPrevRC = rc > 0;
  if (fNavLine && fScheme.Trip() && fScheme.Trip()->Count > 0) {
    UpdateDistanceByRoute();
    fForward = !fNavLine->IsLast();
    fBackward = !fNavLine->IsFirst();
  }
}

void TNavigationController::SchemeDrawn(double Begin, double End) {
  if (fScrolling || !fNavLine || fScheme.BlockResultsCount() == 0) return;
  fZooming = true;
  fAxis.SetRange(fNavLine->DistanceToAxis(Begin), fNavLine->DistanceToAxis(End));
  fZooming = false;
}

void TNavigationController::ChartPanned(double Min, double Max) {
  fScrolling = true;
  if (!fNavLine) return;
  const double b = fNavLine->AxisToDistance(Min), e = fNavLine->AxisToDistance(Max);
  const double len = fScheme.MainLen();
  // A pan that leaves the route, or that comes while the program itself moves the axis, is undone
  // by setting the axis back to the scheme's range.
  if (!fZooming && b >= 0 && b <= len && e >= 0 && e <= len) {
    fScheme.ScaleByDistance(b, e);
  } else {
    fAxis.SetRange(fNavLine->DistanceToAxis(fScheme.BeginScreenDistance()),
                   fNavLine->DistanceToAxis(fScheme.EndScreenDistance()));
  }
}

void TNavigationController::ChartClicked(double AxisValue) {
  if (!fNavLine) return;
  fScheme.SetScrollByDistance(false);
  fScheme.SetDistance(fNavLine->AxisToDistance(AxisValue));
  fScheme.SetScrollByDistance(true);
}

void TNavigationController::StepRailCircuit(bool Backward) {
  if (!fNavLine) return;
  const int count = fScheme.BlockResultsCount();
  const int a = fScheme.CurrentRCIndex();
  // Clamped by the route's block results: the index the scheme counts.
  const int b = Backward ? std::max(a - 1, 0) : (a < count - 1 ? a + 1 : a);
  if (b < 0 || b >= count) return;
  const bool sameOwner = fScheme.RCParentObject(b) == fScheme.RCParentObject(a < 0 ? b : a);
  double begin, end, mn, mx;
  fScheme.BlockResultRange(b, begin, end);
  fNavLine->VisibleDistances(mn, mx);
  const bool visible = begin >= mn && begin <= mx && end >= mn && end <= mx;
  // A step that stays in view and within the same owner leaves the view still; otherwise it may
  // scroll and is then fitted to the new block section.
  fScheme.SetScrollByDistance(!visible || !sameOwner);
  fScheme.SelectBlockResult(b);
  fScheme.SetScrollByDistance(true);
  if (visible && sameOwner) return;
  // Scale may move the distance to the start of the view, so it is kept here and put back without
  // scrolling.
  const double kept = fScheme.Distance();
  fScheme.Scale(sclBlock, true);
  fScheme.SetScrollByDistance(false);
  fScheme.SetDistance(kept);
  fScheme.SetScrollByDistance(true);
  UpdateDistanceByRoute();
}

void TNavigationController::ZoomNorm() {
  UpdateDistanceByRoute();
  fScheme.Scale(sclTrip, true);
}

void TNavigationController::AxisModeChanged() {
  if (!fNavLine) return;
  // The same distances are converted to the new axis unit; setting the unchanged distance then
  // fires OnPositionChanged, so that listeners can place the bar anew.
  SchemeDrawn(fScheme.BeginScreenDistance(), fScheme.EndScreenDistance());
  fNavLine->SetDistance(fNavLine->Distance());
}

}  // namespace orb
