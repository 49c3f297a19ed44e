// A SAUT track point of one loop on 19 kHz for the SAUT tab's tests: the
// loop's current peaks half-way along its length (m).
#pragma once

#include "terminal/core/tab_saut.h"

namespace orb::test {

inline TSautPoint OneLoopSautPoint(float Km, float Length19 = 40) {
  TSautPoint p;
  p.Inf.OneShl = true;
  p.Inf.F19 = true;
  p.Inf.DF19 = 19.63f;
  p.Inf.Samples1 = 7248;
  p.Inf.I1 = 1.0f;
  p.Inf.Len1 = 0.5f;
  p.Inf.Km = Km;
  for (int i = 0; i <= 100; ++i) {
    p.Arrays[kSAUTAxisArray].push_back(Length19 * static_cast<float>(i) / 100);
    p.Arrays[1].push_back(i == 50 ? 0.9f : 0.2f);
    for (int k : {0, 2, 3, 4}) p.Arrays[static_cast<std::size_t>(k)].push_back(0);
  }
  return p;
}

}  // namespace orb::test
