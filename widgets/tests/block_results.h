// Block results laid on a route's track circuit in the widget tests: a span of
// results and the marks measured on it, each at its distance.
#pragma once

#include "model/rail_objects.h"

namespace orb::testing {

inline TBlockResults* AddResultsSpan(TCircuit& Circuit, float Begin, float End, std::int32_t Number = 0) {
  TBlockResultsParams p;
  p.BeginDistance = Begin;
  p.EndDistance = End;
  p.BlockNumber = Number;
  return Circuit.AddBlockResults(p);
}

inline TJoint* AddJointAt(TBlockResults& Results, float Distance) {
  TJointsParams joint;
  joint.JointDistance = Distance;
  return Results.AddJoint(joint);
}

inline TALSNFall* AddALSNFallAt(TBlockResults& Results, float Distance) {
  TALSNFallParams fall;
  fall.ALSNFallDistance = Distance;
  return Results.AddALSNFall(fall);
}

}  // namespace orb::testing
