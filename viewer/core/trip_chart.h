// The trip chart's data: the two measured-signal traces (ALSN, ALS-EN, TRC
// current, rail magnetisation or speed on the left and right axes, over trip
// time or route distance) and the marker layers along the route (rail-circuit
// ends and names, block-section boundaries, SAUT points, joints, КПТ
// changes, TRC codes, operator markers, tolerance limits, kilometre and
// picket marks). Pure data built from the loaded trip; the chart widget shows
// it. Colours are TColor values ($BBGGRR).
//
// Gaps (route breaks) are points with a NaN value. On a time axis the gap of
// an ALS-EN or magnet trace stands at the time of its point (a gap at the
// point's distance would be a stray point near day 0).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/resources_bd.h"
#include "media/orb_markers.h"
#include "viewer/core/chart_helpers.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

using TColor = std::uint32_t;

// One series' columns.
struct TSeriesData {
  std::vector<double> X;
  std::vector<float> Y;
  std::vector<TColor> Colors;
  std::vector<std::string> Labels;

  void Add(double x, double y, TColor color, std::string label = {}) {
    X.push_back(x);
    Y.push_back(static_cast<float>(y));
    Colors.push_back(color);
    Labels.push_back(std::move(label));
  }
  void AddGap(double x, TColor color) { Add(x, std::nan(""), color); }
  void Clear() { *this = {}; }
  std::size_t Count() const { return X.size(); }
};

struct TDrawSignalInfo {
  const char* Name;
  bool HasLimits;
  const char* LimitTitle;
  const char* Caption;  // the axis title
};
const TDrawSignalInfo& DrawSignalInfo(TDrawSignal s);

// Colours of the traces.
inline constexpr TColor clALSN = 0x800000, clALSEN = 0x404000, clTRC = 0x956C40, clMagnetR = 0x800040,
                        clMagnetL = 0x530080, clSpeed = 0x2C84D3, clGray = 0x808080, clALSNFault = 0x0000C6,
                        clALSENFault = 0x3C24DB, clCodeRed = 0x0000FF, clCodeYellow = 0x00FFFF,
                        clCodeGreen = 0x008000, clSAUT = 0x008000;
// The points of the layers and the limit lines take their series' colour
// (the legend's).
inline constexpr TColor clChartLayer = clChartDefault;
TColor CodeColor(analysis::TALSNColor Code);

// The eight layer switches (the active state of the layer series).
struct TLayerSwitches {
  bool TRC = true, SAUT = true, Blocks = true, RCs = true, KPT = true, Joints = true, Markers = true, Limits = true;
  static TLayerSwitches FromSettings(const TViewerSettings& S);
  void ToSettings(TViewerSettings& S) const;
};

// The route's block results as the rail-circuit layer needs them.
struct TRouteResult {
  double BeginDistance = 0, EndDistance = 0;
  std::string Block;      // the block section (or station) the result lies in; empty: none
  int SignalOffset = 0;   // of that block, m
  std::string TrackName;  // the track circuit's name when the result lies on one
};
// From the trip's NumObj and ArrObj (block section of a track circuit by its
// names, with the section's signal offset).
std::vector<TRouteResult> RouteResultsOf(const analysis::TInfoDB& Trip);

class TTripChart {
 public:
  // Trip loader's values the traces need.
  struct TLoaderValues {
    int DataCount = 0;
    double MaxCurrALSN = 0, MaxCurrALSEN = 0, MaxSpeed = 0;
  };

  TTripChart(const analysis::TInfoDB& Trip, const TLoaderValues& Loader, const TViewerSettings& Settings);

  // Display state (the owner sets it from the settings).
  analysis::tSelectTime SelKmSc = analysis::mKm;
  bool ColorTrafficLight = false;
  bool VisibleALS = true, VisibleTRC = true, VisibleSaut = true, VisibleJoints = true;
  TDrawSignal LeftDrawSignal = dwsgnlALSN, RightDrawSignal = dwsgnlALSEN;
  int LeftScale = 100, RightScale = 100;
  TLayerSwitches Layers;

  // Traces; each sets the signal's full-scale value.
  void DrawALSN(TSeriesData& S);
  void DrawALSEN(TSeriesData& S);
  void DrawTRC(TSeriesData& S);
  void DrawMagnet(TSeriesData& Right, TSeriesData& Left);
  void DrawSpeed(TSeriesData& S);
  // The TRC merge of the eight carrier lists (one point per reference
  // distance: the largest current).
  static std::vector<TLinkTRC> TRCMerge(const analysis::TTonalRecords& Lists);

  // Vertical range of a side: 0..max(scale x full scale / 100, 0.001); the
  // full scale of the side's signal (dwsgnlNull keeps Previous).
  double AxisMaximum(TDrawSignal Signal, int Scale, double Previous) const;
  double FullScale(TDrawSignal Signal) const;
  // Bottom-axis values of a route span.
  double ToAxis(double Distance) const;
  // The rail-circuit names show only below 15 m per pixel.
  bool RCNamesActive(double RtScale) const { return Layers.RCs && RtScale < 15.0; }

  // Layers.
  void DrawRCLayer(const std::vector<TRouteResult>& Results, TSeriesData& RC, TSeriesData& Names,
                   TSeriesData& BU) const;
  void DrawSAUTLayer(TSeriesData& S) const;
  void DrawJointsLayer(TSeriesData& S) const;
  void DrawKPTLayer(TSeriesData& S) const;
  void DrawTRCCodeLayer(TSeriesData& S) const;
  void DrawMarker(TORBMarkers* Markers, TSeriesData& S) const;
  // Step lines of the limits of both sides; whether each side's minimum
  // series shows (the signal has limits).
  void DrawLimits(TSeriesData& LeftMin, TSeriesData& LeftMax, TSeriesData& RightMin, TSeriesData& RightMax,
                  bool& LeftMinActive, bool& RightMinActive) const;
  void Limits(TDrawSignal s, const analysis::TNumObj& rc, float& L, float& U) const;
  // Kilometre and picket marks in distance mode (empty in time mode).
  void DrawOrdinAxis(double MainLen, const TRouteAxis& Route, TSeriesData& Km, TSeriesData& Pk,
                     std::string& Title) const;

  static std::string MarkerLabel(int Number);
  static std::string KPTLabel(analysis::TKPTChange Change);  // empty when not drawn

 private:
  // Each data point of the entries with data, with its entry and its index.
  template <class F>
  void ForEachDataPoint(F Visit) const;
  std::string OrdinateLabel(float KPIOrd, const std::string& KPIOrdP) const;
  std::string TimeLabel(TDateTime t) const;

  const analysis::TInfoDB& fTrip;
  TLoaderValues fLoader;
  const TViewerSettings& fSettings;
  double fMaxALSN = 0, fMaxALSEN = 0, fMaxTG = 0, fMaxMP = 0, fMaxSpeed = 0;
};

}  // namespace orb
