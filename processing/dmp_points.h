// Rail magnetisation points: the ДМП sensor samples of a frame (two
// three-axis sensors, one sample per ДМП point) placed on the route and
// thinned to the resolution the magnetic-field chart shows.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/frame_records.h"
#include "processing/process_settings.h"
#include "processing/rail_wagon.h"

namespace orb {

struct TPointDMP {
  bool Error = false;        // the point's error word is set
  std::int64_t Samples = 0;  // ДМП path count
  float Distance = 0;        // route distance, km
  float Ordinate = 0;        // km
  // Magnitude, first, second and third axis of sensor 0, then of sensor 1.
  float Magnet[8] = {};
};

class TDMPPoints {
 public:
  void ClearDMPPoints();
  // Replaces the points with those of the current frame, after the position
  // model has processed it. With N ДМП points and the step s =
  // round(DMPScreenKm / (RealResolutionDMP x 10000)) (1 when that is below 1
  // or the resolution is 0): N points when s = 1 or s >= N, else N div s
  // points, point q standing for the ДМП points q*s .. (q+1)*s-1: position
  // and error flag of the last of them, and the extremes of the group as
  // magnet values (the largest magnitude; per axis the value of the largest
  // absolute value, sign kept), so that no peak between the shown points is
  // lost. A frame without points keeps the previous points.
  void FillDMPPoints(const t_syn2host& SYN, const TRailWagon& Wagon, const TSetsView& Sets);

  const std::vector<TPointDMP>& Points() const { return fPoints; }
  // The step of the last frame with points.
  std::int32_t DecimationStep() const { return fStep; }

 private:
  std::vector<TPointDMP> fPoints;
  std::int32_t fStep = 1;
};

}  // namespace orb
