// The route of the processing benchmarks: a straight line whose ordinate is
// 120 m past the distance, as cheap to ask as a route's sector search.
#pragma once

#include <cstdint>
#include <string>

#include "processing/route_drawer.h"

namespace orb {

class BenchDrawerBase : public IRouteDrawer {
 public:
  double distance = 10;
  double Distance() const override { return distance; }
  void SetDistance(double v) override { distance = v; }
  double Ordin() const override { return DistanceToOrdin(distance); }
  double DistanceToOrdin(double d) const override { return 120.0 + d; }
  std::int32_t DirectOfMotion() const override { return 1; }
  std::string OrdinString(std::uint8_t) const override { return {}; }
};

}  // namespace orb
