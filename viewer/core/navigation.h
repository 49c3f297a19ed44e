// The viewer's position in the loaded trip and the three views kept in step
// with it: the route scheme (master of the current distance and of the
// visible distance range), the trip chart (its bottom axis shows the same
// range in distance or time) and the navigation line (one rail circuit and
// one data point of it, drawn as a bar on the chart).
//
// Rail circuits are counted three ways in a trip: entries (TInfoDB::Data,
// breaks included), NumObj elements (one per route entry that is not a
// break: the route's block results) and data points. The scheme's current
// rail circuit (CurrentRCIndex) and the rail-circuit steps count NumObj
// elements; the navigation position counts entries and points.
#pragma once

#include <functional>
#include <string>

#include "analysis/resources_bd.h"
#include "branches/branch_scheme_geometry.h"
#include "viewer/core/display_types.h"

namespace orb {

// The trip chart's bottom axis as the navigation sees it.
class IChartXAxis {
 public:
  virtual ~IChartXAxis() = default;
  virtual double Minimum() const = 0;
  virtual double Maximum() const = 0;
  virtual void SetRange(double Min, double Max) = 0;
};

// The route scheme's state: the current distance along the route, the
// visible range, its scale, and the rail circuit at the current distance.
class TRouteScheme {
 public:
  static constexpr double MinRtScale = 0.1;     // metres per pixel
  static constexpr double MaxRtScale = 1000.0;

  // The trip whose block results the scheme shows (null: none).
  void SetTrip(const analysis::TInfoDB* Trip);
  const analysis::TInfoDB* Trip() const { return fTrip; }

  double Distance() const { return fDistance; }
  // Moves the current distance, makes the rail circuit there current,
  // scrolls the visible range to it when ScrollByDistance and it lies
  // outside, and fires OnChangeLabelPosition.
  void SetDistance(double Value);
  bool ScrollByDistance() const { return fScrollByDistance; }
  void SetScrollByDistance(bool v) { fScrollByDistance = v; }

  // Route length: the end of the last block result (0 without a trip).
  double MainLen() const;
  double BeginScreenDistance() const { return fBegin; }
  double EndScreenDistance() const { return fEnd; }
  // Width of the scheme in pixels (the view sets it).
  int Width() const { return fWidth; }
  void SetWidth(int Pixels);
  // Metres per pixel; writing clamps it, keeps the range's middle and fires
  // OnDraw.
  double RtScale() const;
  void SetRtScale(double Value);
  // Shows that range (clamped to 0..MainLen) and fires OnDraw.
  void ScaleByDistance(double Begin, double End);
  // sclTrip: the whole route; sclBlock: the current block section. With
  // ChangeDistance the current distance moves into the range when outside.
  void Scale(TDrawScale ScaleType, bool ChangeDistance);
  // Zoom by the mouse wheel: the deltas gather until they make a whole
  // metre per pixel (three notches of 120 at the finest scale, six metres a
  // notch at the coarsest); turning the wheel away from the user (a
  // positive delta) coarsens the scale.
  void ScroolScale(int WheelDelta);

  // NumObj element at the current distance; -1 when none.
  int CurrentRCIndex() const { return fCurrent; }
  int BlockResultsCount() const;
  // Makes block result i current and moves the distance to its middle.
  void SelectBlockResult(int i);
  // Route range of block result i (its entry's begin and end distance).
  void BlockResultRange(int i, double& Begin, double& End) const;
  // The railway object that owns block result i: the station or block
  // section (a track circuit's block section); empty for none.
  std::string RCParentObject(int i) const;
  // The NumObj element whose range holds the distance (the last one
  // beginning at or before it); -1 without results.
  int BlockResultAt(double Distance) const;

  std::function<void()> OnChangeLabelPosition;
  std::function<void(double Begin, double End)> OnDraw;

 private:
  void SetRange(double Begin, double End);

  const analysis::TInfoDB* fTrip = nullptr;
  double fDistance = 0;
  double fBegin = 0, fEnd = 1;
  int fWidth = 800;
  int fCurrent = -1;
  bool fScrollByDistance = true;
  int fWheelGathered = 0;
};

class TORBBranchDrawer;

// The scheme strip's drawer (stations, hauls, blocks, signals of the route)
// kept in step with the route scheme: a position the scheme takes moves the
// drawer's marker, a position the user gives on the strip becomes the
// scheme's, and the range the strip shows becomes the scheme's visible range
// (the strip is the master of the range; its scale bounds hold). Echoes of
// the one side's events on the other are swallowed.
class TSchemeDrawerLink {
 public:
  explicit TSchemeDrawerLink(TRouteScheme& Scheme) : fScheme(Scheme) {}
  ~TSchemeDrawerLink() { SetDrawer(nullptr); }
  TSchemeDrawerLink(const TSchemeDrawerLink&) = delete;
  TSchemeDrawerLink& operator=(const TSchemeDrawerLink&) = delete;

  // The drawer shown (not owned; null: none). While bound the drawer is in
  // edit mode (a click on the strip moves the position) and its draw event
  // comes here; unbinding gives back its mode and event. The drawer's own
  // moves (the signal pages walk it along an entry) stay its own.
  void SetDrawer(TORBBranchDrawer* Drawer);
  TORBBranchDrawer* Drawer() const { return fDrawer; }

  // The scheme's position moved: the drawer's marker follows.
  void SchemeMoved();
  // The user moved the drawer's position on the strip: the scheme's
  // position follows (the view stays).
  void DrawerPicked();
  // The scheme's visible range changed: the strip shows it (ShowRange).
  void SchemeDrawn(double Begin, double End);
  // The strip was drawn over Begin..End, Width pixels wide.
  void StripDrawn(double Begin, double End, int Width);

  // The strip shows a range (the scheme's); the strip's width in pixels.
  std::function<void(double Begin, double End)> ShowRange;
  std::function<int()> StripWidth;

 private:
  TRouteScheme& fScheme;
  TORBBranchDrawer* fDrawer = nullptr;
  std::function<void(double, double)> fDrawerDraw;
  bool fEditMode = false;
  bool fSyncing = false;
  // The range the strip showed when last drawn.
  double fStripBegin = -1, fStripEnd = -1;
};

class TNavLine {
 public:
  // SelectTime: the chart's axis mode as the program's settings keep it
  // (mKm distance, any other value time), read whenever the bar is placed.
  TNavLine(const analysis::TInfoDB& Trip, TRouteScheme& Scheme, IChartXAxis& Axis, const int& SelectTime);
  TNavLine(const analysis::TInfoDB&, TRouteScheme&, IChartXAxis&, int&&) = delete;

  // The position nearest to a route distance; (-1, -1) without rail
  // circuits, point -1 for a rail circuit without data.
  TNumberRecord PositionAtDistance(double D) const;

  const TNumberRecord& Position() const { return fPosition; }
  void SetPosition(const TNumberRecord& P);
  double Distance() const { return fDistance; }
  void SetDistance(double D);
  TDateTime Time() const { return fTime; }
  bool IsFirst() const;
  bool IsLast() const;
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrev();

  // The bar's x on the chart: the time or the distance of the position.
  double BarX() const;
  // The chart's visible range as route distances.
  void VisibleDistances(double& Min, double& Max) const;
  // An axis value of the chart as a route distance.
  double AxisToDistance(double X) const;
  // A route distance as an axis value.
  double DistanceToAxis(double D) const;

  // The position moved (the pages redraw).
  std::function<void()> OnPositionChanged;

 private:
  void PositionChanged();

  const analysis::TInfoDB& fTrip;
  TRouteScheme& fScheme;
  IChartXAxis& fAxis;
  const int& fSelectTime;
  TNumberRecord fPosition{0, 0};
  double fDistance = 0;
  TDateTime fTime = 0;
  bool fPositionChanging = false;
};

// The main window's side of the navigation: the echo guards between the
// scheme and the chart, the mouse on the chart, the rail-circuit steps.
class TNavigationController {
 public:
  TNavigationController(TRouteScheme& Scheme, IChartXAxis& Axis);

  // Created with the first loaded trip.
  void SetNavLine(TNavLine* NavLine) { fNavLine = NavLine; }
  TNavLine* NavLine() const { return fNavLine; }

  // The scheme's label event: the record buttons and the line's distance.
  void SchemeLabelChanged();
  // The scheme's draw event: zooms the chart to the scheme's range.
  void SchemeDrawn(double Begin, double End);
  // The user panned the chart to an axis range.
  void ChartPanned(double Min, double Max);
  void ChartPanEnded() { fScrolling = false; }
  // A left click on the chart at an axis value inside the plot.
  void ChartClicked(double AxisValue);
  // Previous or next rail circuit.
  void StepRailCircuit(bool Backward);
  // The line takes the scheme's current distance.
  void UpdateDistanceByRoute();
  // Zoom commands of the bottom bar.
  void ZoomMinus() { fScheme.SetRtScale(fScheme.RtScale() + 1); }
  void ZoomPlus() { fScheme.SetRtScale(fScheme.RtScale() - 1); }
  void ZoomNorm();
  // The axis mode changed: the chart range follows the scheme, the bar its
  // own distance in the new unit.
  void AxisModeChanged();

  bool PrevRCEnabled() const { return fPrevRC; }
  bool NextRCEnabled() const { return fNextRC; }
  bool BackwardRecordsEnabled() const { return fBackward; }
  bool ForwardRecordsEnabled() const { return fForward; }

 private:
  TRouteScheme& fScheme;
  IChartXAxis& fAxis;
  TNavLine* fNavLine = nullptr;
  bool fZooming = false;
  bool fScrolling = false;
  bool fPrevRC = false, fNextRC = false, fBackward = false, fForward = false;
};

}  // namespace orb
