// Bound events: a detected sign that a route object (block section, station,
// track circuit) ends here. The detectors' per-frame steps build them and
// queue them on the route drawer (IRouteDrawer::AddBoundEvent); the route
// travel keeps them in distance order and chooses among them.
//
// The records are those of the branch catalogue's bound-event queue; they are
// declared here so that measurement processing can build them without
// depending on the catalogue.
#pragma once

#include <cstdint>

namespace orb {

// The kind of sign, in this order (the ordinal is sent in multicast messages).
enum TBlockBoundType : std::uint8_t {
  bndtpOrdinate = 0,  // known only by its ordinate; never wins a choice
  bndtpJoint = 1,     // insulated joint
  bndtpCustom = 2,    // set by the operator ("задается польз.")
  bndtpTonal = 3,     // tonal track-circuit generator
  bndtpKPT = 4,       // change of the КПТ code
  bndtpSAUT = 5,      // SAUT point
  bndtpNone = 6,      // no sign found (never queued by a detector)
  bndtpALSNFall = 7,  // fall of the ALSN current
};

// Set of TBlockBoundType (bit n stands for value n).
struct TBlockBoundTypes {
  std::uint8_t Bits = 0;
  bool Contains(TBlockBoundType t) const { return (Bits >> t) & 1u; }
  void Include(TBlockBoundType t) { Bits = static_cast<std::uint8_t>(Bits | (1u << t)); }
  void Exclude(TBlockBoundType t) { Bits = static_cast<std::uint8_t>(Bits & ~(1u << t)); }
};

// One detected sign.
struct TBoundEvent {
  float Distance = 0;          // route distance, km (the drawer's Distance scale)
  std::int64_t Samples = 0;    // path count at the sign
  std::int32_t FileNum = 0;    // recording file that holds the sign
  std::int64_t BlockNum = 0;   // data block (frame) within the recording
  TBlockBoundType EvntType = bndtpOrdinate;
};

}  // namespace orb
