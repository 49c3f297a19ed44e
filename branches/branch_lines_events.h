// Bound events and route items.
//
// While the measuring car travels along a route, the terminal's detectors
// notice signs that a route object (a station, a track circuit or a tonal
// track circuit) ends here: an insulated joint, a change of the tonal
// generator, a change of the КПТ code, a fall of the ALSN current, an
// operator's mark. Each sign becomes a bound event (TBoundEvent). The route
// travel of the branch drawer keeps them in a queue ordered by route distance
// (TBoundEvents), takes out the events the car has passed, chooses the one
// that ends the awaited object and, for every object the car leaves, produces
// a route item (TRouteItemParams, kept in TRouteItems).
//
// The records are plain data so that measurement processing builds them
// without depending on anything else of the catalogue.
#pragma once

#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "platform/enum_bits.h"

namespace orb {

class TRailObject;

// The kind of sign, in this order (the ordinal is sent in multicast messages
// and indexes the bound-type captions).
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
using TBlockBoundTypes = TEnumSet<TBlockBoundType>;

// Where the car was relative to the search windows of the awaited bound when
// an item was made.
enum TLimitPlace : std::uint8_t {
  lmtplcLimitNearOut = 0,      // before the big window
  lmtplcLimitAwayOut = 1,      // beyond the big window
  lmtplcInBigNearLimit = 2,    // in the big window, before the bound
  lmtplcInBigAwayLimit = 3,    // in the big window, beyond the bound
  lmtplcInSmallNearLimit = 4,  // in the small window, before the bound
  lmtplcInSmallAwayLimit = 5,  // in the small window, beyond the bound
};

// One detected sign.
struct TBoundEvent {
  float Distance = 0;          // route distance, km (the drawer's Distance scale)
  std::int64_t Samples = 0;    // path count at the sign
  std::int32_t FileNum = 0;    // recording file that holds the sign
  std::int64_t BlockNum = 0;   // data block (frame) within the recording
  TBlockBoundType EvntType = bndtpOrdinate;
};

// Distances closer than this (km) count as equal.
inline constexpr double kBoundDistanceTolerance = 1e-6;

// The queue of bound events, ordered by distance; events closer than the
// tolerance keep the order in which they were added. ActualEventCount counts
// the due events: a prefix of the queue lying behind the car.
class TBoundEvents {
 public:
  TBoundEvents() = default;

  // Empties the queue; ActualEventCount 0, CurrentDistance kept.
  void Clear();
  // Put a copy of the event after every queued event that is not farther
  // (AddLast: searching from the back; AddFirst: from the front). An event
  // not ahead of CurrentDistance counts as due at once.
  void AddLastBoundEvent(const TBoundEvent& BndEvent);
  void AddFirstBoundEvent(const TBoundEvent& BndEvent);
  // Takes out the first event when it is due; false (and BndEvent left as it
  // is) otherwise.
  bool FetchEvent(TBoundEvent& BndEvent);
  // Shifts every queued event by CorrDeltaDist km (stored as Single); order
  // and the due count stay until the next CurrentDistance write.
  void CorrectEvents(double CorrDeltaDist);

  float CurrentDistance() const { return fCurrentDistance; }
  // Stores the car's distance and recounts the due events: those at least
  // the tolerance behind it.
  void SetCurrentDistance(float Value);
  std::int32_t ActualEventCount() const { return fActualEventCount; }

  int Count() const { return static_cast<int>(fEventList.size()); }
  const TBoundEvent& Event(int Index) const;

 private:
  void CountNew(const TBoundEvent& BndEvent);

  std::deque<TBoundEvent> fEventList;
  float fCurrentDistance = 0;
  std::int32_t fActualEventCount = 0;
};

// Texts of a route item hold at most this many characters, each of the
// system's 8-bit code page.
inline constexpr std::size_t kRouteItemTextCapacity = 255;

// One route object passed.
struct TRouteItemParams {
  bool IsBound = false;
  TRailObject* RouteParent = nullptr;  // the object that ended; not owned
  TLimitPlace LimitPlace = lmtplcLimitAwayOut;
  TBlockBoundType BndType = bndtpNone;
  float BoundDistance = -1;        // km: the bound as settled
  std::int64_t BoundSamples = -1;  // path count of the chosen sign (of the last frame without one)
  std::int32_t BoundFileNum = 0;
  std::int32_t BoundBlockNum = 0;
  float BeginDistance = -1;        // km: where the object was entered
  float EndDistanceCorrect = 0;    // km: how far the car's distance was moved
  std::string BlockName;           // description of the object
  std::string MsgText;             // the journal line
  bool OrdinJump = false;          // made in a frame with an operator's position jump
};

// A text as a route item stores it: characters outside the 8-bit code page
// become '?', cut to kRouteItemTextCapacity characters.
std::string RouteItemText(const std::string& Text);

// The items produced by the last travel run.
class TRouteItems {
 public:
  void Clear() { fItemsList.clear(); }
  void AddItem(const TRouteItemParams& RouteItem) { fItemsList.push_back(RouteItem); }
  int Count() const { return static_cast<int>(fItemsList.size()); }
  // Copies item Index out; EListIndexError for an index outside 0..Count-1.
  void GetItem(int Index, TRouteItemParams& Item) const;
  const TRouteItemParams& Item(int Index) const;

 private:
  std::vector<TRouteItemParams> fItemsList;
};

}  // namespace orb
