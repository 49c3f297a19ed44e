// Magnetic-field points of the rails and the position record of the trip
// analysis, and two array routines of its signal filters:
//   - TDMPDetector turns the ДМП sensor samples of each recorded block into
//     points of the right and the left rail (magnitude and three axes, mT)
//     placed on the trip, thinned by a minimum-maximum decimation so that a
//     long trip stays drawable;
//   - TGEODetector keeps the satellite position of the last block;
//   - BiquadFilter (one second-order section, direct form II, state carried
//     between calls) and AbsArray.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/resources_bd.h"
#include "processing/frame_records.h"
#include "processing/orb_process.h"
#include "processing/rail_wagon.h"

namespace orb::analysis {

// Min-max decimation: windows of 2N points each give their smallest and
// largest magnitude, in distance order (the maximum first on equal
// distance; the first of equal values wins; one point twice when it is both).
// N = 1 passes every point through. A window keeps only its two extremes so
// far, not its points.
class TMinMaxDecimator {
 public:
  explicit TMinMaxDecimator(std::int32_t aDecimKoeff);
  // Route, when given, places a point that is kept: its ordinate is worked
  // out from its distance then (the points a window drops need none).
  void Add(const TPointDMP& aPoint, const IRouteDrawer* Route = nullptr);
  // The same for a point of magnitude Magn that Make() gives: made only
  // where the window may keep it (a point that is no extreme of its window
  // is only counted).
  template <class Make>
  void AddMade(float Magn, Make&& make, const IRouteDrawer* Route = nullptr) {
    if (fWindowSize == 0 || fFill == 0 || Magn > fMax.Point.Magn || Magn < fMin.Point.Magn) {
      Add(make(), Route);
      return;
    }
    if (++fFill == fWindowSize) EndWindow();
  }
  // Of the next Count magnitudes, how many in a row Add would only count
  // (a window has begun, and none of them is beyond its extremes so far),
  // short of the one that ends the window; those are counted here.
  std::size_t CountWithin(const float* Magn, std::size_t Count);
  // Empties the output list; a half-filled window is kept.
  void Reset() { fPoints.clear(); }
  std::int32_t DecimKoeff() const { return fDecimKoeff; }
  // N <= 0 becomes 1; empties the window.
  void SetDecimKoeff(std::int32_t Value);
  std::size_t DMPPointsCount() const { return fPoints.size(); }
  const TPointDMP& Point(std::size_t i) const;
  const std::vector<TPointDMP>& Points() const { return fPoints; }

 private:
  void EndWindow();
  struct TExtreme {
    TPointDMP Point;
    const IRouteDrawer* Route = nullptr;
    TPointDMP Placed() const;
  };
  std::int32_t fDecimKoeff = 1;
  std::size_t fWindowSize = 0;
  std::size_t fFill = 0;  // points of the current window
  TExtreme fMax, fMin;
  std::vector<TPointDMP> fPoints;
};

class TDMPDetector : public TProcessBlock {
 public:
  TDMPDetector();

  // Point i of a rail's list (ERangeError outside it).
  const TPointDMP& GetDMPPointR(std::size_t Index) const { return fRight.Point(Index); }
  const TPointDMP& GetDMPPointL(std::size_t Index) const { return fLeft.Point(Index); }
  std::size_t DMPPointsRCount() const { return fRight.DMPPointsCount(); }
  std::size_t DMPPointsLCount() const { return fLeft.DMPPointsCount(); }
  const std::vector<TPointDMP>& PointsR() const { return fRight.Points(); }
  const std::vector<TPointDMP>& PointsL() const { return fLeft.Points(); }

  std::int32_t DecimKoeff() const { return fRight.DecimKoeff(); }
  // A value of 0 or less becomes 1.
  void SetDecimKoeff(std::int32_t Value);
  // Gs per ADC step (default 0.024420025).
  float KoefDMPGs() const { return fKoefmT * 10.0f; }
  void SetKoefDMPGs(float Value) { fKoefmT = Value / 10.0f; }
  // Empties both output lists.
  void Reset();

  const TRailWagon* RailWagon = nullptr;

 protected:
  void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
               const t_dsp2term_disp* Disp) override;

 private:
  float fKoefmT = 0.0024420025f;
  TMinMaxDecimator fRight{3};
  TMinMaxDecimator fLeft{3};
};

class TGEODetector : public TProcessBlock {
 public:
  const t_geoparams& GeoParams() const { return fGeoParams; }

 protected:
  void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
               const t_dsp2term_disp* Disp) override;

 private:
  t_geoparams fGeoParams{};
};

struct TBiquadCoef {
  double a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;
};
struct TBiquadState {
  double w0 = 0, w1 = 0, w2 = 0;
};

// Filters the first Count samples of Src into Dst (Src and Dst may be the
// same array); Count beyond either array raises ERangeError; 0 does nothing.
void BiquadFilter(std::span<const double> Src, std::span<double> Dst, const TBiquadCoef& Coef, std::size_t Count,
                  TBiquadState& State);
// Dst[i] := |Src[i]| for the first Count samples.
void AbsArray(std::span<const double> Src, std::span<double> Dst, std::size_t Count);

}  // namespace orb::analysis
