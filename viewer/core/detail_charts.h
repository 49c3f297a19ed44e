// The position detail charts of the signal pages: the eight TRC carrier
// currents within ±0.75 km, the loop-current envelopes of a SAUT point, the
// rail magnetisation within ±0.75 km at full resolution (re-read from the
// trip's blocks), and the joint detector's rail currents over ±50 blocks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "analysis/resources_bd.h"
#include "platform/chart_model.h"
#include "viewer/core/trip_signals.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

// Half the width of the TRC and magnetisation windows, km.
inline constexpr double kDetailHalfWindow = 0.75;

// ---------------------------------------------------------------- TRC
class TTRCDetail {
 public:
  explicit TTRCDetail(const analysis::TInfoDB& Trip);
  TChartModel Chart;
  // Series 0..7 the carriers 420 .. 5555 Hz, then the km and picket marks.
  int KmSeries = -1, PicketSeries = -1, NavLine = -1;

  // Records First..Last of a list around D: the highest index with Distance
  // <= D - 0.75 (0 when none) to the lowest with Distance >= D + 0.75 (the
  // last when none); Last < First for an empty list.
  static void Window(const analysis::TTonalTrack& List, double D, int& First, int& Last);
  // The left axis maximum: max(1.1 x the largest current, 4.0).
  static double AxisMaximum(double MaxCurrent) { return std::max(1.1 * MaxCurrent, 4.0); }

  void Draw(double D);
  void Clear();
  // "Точки графиков": pointers on the eight lines.
  void SetPointsVisible(bool Visible);

 private:
  const analysis::TInfoDB& fTrip;
};

// ---------------------------------------------------------------- SAUT
// Pairs (X, Y) thinned to one per Step of X: the first X of each run within
// Step and the run's largest Y (so peaks stay).
void DecimateByStep(const std::vector<float>& X, const std::vector<float>& Y, double Step, std::vector<double>& OutX,
                    std::vector<float>& OutY);

class TSAUTDetail {
 public:
  explicit TSAUTDetail(const analysis::TInfoDB& Trip, const TViewerSettings& Settings);
  TChartModel Chart;  // series 0..4 the loops 13, 19, 23, 27, 31 kHz, 5 the 1 A limit
  static constexpr int LimitSeries = 5;

  // A series is active when its largest Y exceeds 0.1, else by its flag.
  static bool SeriesActive(double MaxY, bool Flag) { return MaxY > 0.1 || Flag; }
  void Draw(int SautIndex);
  // The bottom axis: automatic, or 0..SAUTGraphBottomAxisMax metres.
  void ApplyBottomAxis();
  // "Показать до %2D м".
  static std::string ManualScaleCaption(int MaxMetres);

 private:
  const analysis::TInfoDB& fTrip;
  const TViewerSettings& fSettings;
};

// ---------------------------------------------------------------- magnetisation
// The full-resolution magnetisation points of a stretch of the trip, re-read
// through the trip's signals. The blocks of a stretch are processed once and
// kept, with a margin, so that moving the position inside the kept stretch
// reads nothing again.
class TMagnetReader {
 public:
  TMagnetReader(const analysis::TInfoDB& Trip, ITripSignals*& Signals) : fTrip(Trip), fSignals(Signals) {}

  // Points of the blocks that bracket [Lo, Hi]: from the block of the last
  // right point at or before Lo to that of the first at or after Hi. False
  // when the stretch lies outside the trip or the trip has no points.
  bool Read(double Lo, double Hi, std::vector<analysis::TPointDMP>& Right, std::vector<analysis::TPointDMP>& Left);
  // One point as kept.
  struct TPoint {
    float Distance, Magn, MagnX, MagnY, MagnZ;
  };
  struct TBlockPoints {
    std::vector<TPoint> R, L;
  };
  // The same without copying: the kept blocks of the stretch, in order.
  bool Read(double Lo, double Hi, std::vector<const TBlockPoints*>& Blocks);
  // Drops what is kept (another trip or channel).
  void Forget() { fBlocks.clear(); }
  // Blocks processed since creation (the cache's effect, for tests).
  std::int64_t BlocksProcessed() const { return fProcessed; }
  double Margin = kDetailHalfWindow;  // kept beyond the asked stretch, km

 private:
  bool BlockRange(double Lo, double Hi, std::int64_t& First, std::int64_t& Last, int& Entry) const;
  void Process(std::int64_t First, std::int64_t Last, int Entry, double StartDistance);

  const analysis::TInfoDB& fTrip;
  ITripSignals*& fSignals;
  std::map<std::int64_t, TBlockPoints> fBlocks;
  std::int64_t fProcessed = 0;
};

// Series of one chart that take magnetisation points (-1: absent).
struct TMagnetSeries {
  int R = -1, RX = -1, RY = -1, RZ = -1, L = -1, LX = -1, LY = -1, LZ = -1;
};
inline constexpr TChartColor clMagnetRight = 0x800040, clMagnetLeft = 0x7800F0, clMagnetLeftLight = 0xDFBFFF;

// Fills the series with the points of [Lo, Hi] (the position's ±0.75 km
// when a bound is negative). False when nothing was read.
bool DrawGraphicsMagnet(TMagnetReader& Reader, TChartModel& Chart, const TMagnetSeries& S, double D, double MinDistance,
                        double MaxDistance, bool LightLeft);

struct TMagnetAxis {
  double Min = 0, Max = 0;
};
// Min and max over the series' extremes, each times 1 when its series is
// active and 0 when not, widened by 20 % away from zero.
TMagnetAxis MagnetAxis(const std::vector<std::pair<TChartExtents, bool>>& Series);

class TMagnetDetail {
 public:
  TMagnetDetail(const analysis::TInfoDB& Trip, const TViewerSettings& Settings, ITripSignals*& Signals);
  TChartModel Chart;
  TMagnetSeries Series;
  int Threshold = -1, KmSeries = -1, PicketSeries = -1, NavLine = -1;
  TMagnetReader Reader;

  void Draw(double D);
  // Fits the axes to the active series ("SetAxisMagnet").
  void SetAxisMagnet(double D);
  static constexpr const char* Title = "График распределения остаточной магнитной индукции в рельсах";

 private:
  const analysis::TInfoDB& fTrip;
  const TViewerSettings& fSettings;
};

// ---------------------------------------------------------------- joints (SOIS)
class TSOISDetail {
 public:
  static constexpr int HalfBlocks = 50;
  static constexpr int SampleStep = 18;  // X step per sub-sample

  TSOISDetail(const analysis::TInfoDB& Trip, ITripSignals*& Signals);
  TChartModel Chart;
  int Right = -1, Left = -1, KmSeries = -1, PicketSeries = -1, TimeSeries = -1, NavLine = -1;

  // Blocks n - 50 .. n + 50 within 0 .. Count - 1.
  static void Window(std::int64_t N, std::int64_t Count, std::int64_t& First, std::int64_t& Last);
  void Draw(double D);
  // The slider (1..100): the left axis -0.1 .. 100 - Position.
  void SetScale(int Position);

 private:
  const analysis::TInfoDB& fTrip;
  ITripSignals*& fSignals;
};

}  // namespace orb
