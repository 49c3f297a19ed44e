// Small hand-worked routes for the tests of hauls, ways, block sections and
// the route trace (the records come from testing/routes.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "testing/routes.h"

namespace orb::test {

// Every class of the railway-object streams.
inline void RegisterKindClasses() { RegisterRailObjectClasses(); }

// The branch written to a stream and read back into a new branch line.
inline std::unique_ptr<TBranchLine> Reread(TBranchLine& source) {
  std::vector<std::uint8_t> binary = WriteComponentToBinary(&source);
  auto read = std::make_unique<TBranchLine>(nullptr);
  ReadComponentFromBinary(binary, read.get());
  return read;
}

// The junction route of testing/routes.h, with H1's odd way, worked out by
// hand:
//   route kilometres  11: 0.2..1 of 1000 m -> 0.000..0.800
//                     12: whole, 1100 m     -> 0.800..1.900
//                     13: 0..0.5            -> 1.900..2.400
//                      7: from 6.4 down     -> 2.400..2.800
//                      6: whole, 900 m      -> 2.800..3.700
//                      5: down to 4.6       -> 3.700..4.100
//   sectors  0: items 0..2, 10.2 -> 12.5, +1, 0.0 .. 2.4
//            1: items 2..4,  6.4 ->  4.6, -1, 2.4 .. 4.1
struct TJunctionRoute {
  std::unique_ptr<TBranchLine> Branch = std::make_unique<TBranchLine>(nullptr);
  TStation *A = nullptr, *B = nullptr, *C = nullptr;
  THaul *H1 = nullptr, *H2 = nullptr;

  TJunctionRoute() {
    FillJunctionLine(*Branch, TJunctionShape{.OddWay = true});
    A = Branch->GetStation(0);
    B = Branch->GetStation(1);
    C = Branch->GetStation(2);
    H1 = Branch->GetHaul(0);
    H2 = Branch->GetHaul(1);
  }
};

}  // namespace orb::test
