// The rail magnetisation averaged around an operator's marked point, as the
// viewer computes it and the magnetisation document lists it.
#pragma once

namespace orb {

// Averaged magnetisation at one marked point (mT): the modulus and the X, Y,
// Z components of the right and the left rail, and the index of the operator
// marker it was averaged at (markers without data give no average, so the
// list's order alone does not name the marker).
struct TAVGDMP {
  float MagnR = 0, MagnRX = 0, MagnRY = 0, MagnRZ = 0;
  float MagnL = 0, MagnLX = 0, MagnLY = 0, MagnLZ = 0;
  int Marker = 0;
  bool operator==(const TAVGDMP&) const = default;
};

}  // namespace orb
