// Curve thinning: consecutive points whose X advance within a group does not
// exceed Step become one point (mean Y at the X of the group's first point).
#pragma once

#include <span>
#include <vector>

namespace orb {

// Empty X or Y: OutY becomes empty and OutX is left alone. Step <= 0: OutY is
// a copy of Y and OutX gets X (both of the common length). The last point
// always joins the current group, even when its advance exceeds Step.
void AverageByStep(std::span<const float> X, std::span<const float> Y, std::vector<float>& OutX, double Step,
                   std::vector<float>& OutY);

}  // namespace orb
