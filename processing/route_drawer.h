// The route drawer as the car position model sees it: the branch drawer
// that follows the car along its route implements this interface (through an
// adapter), so the position model does not depend on the drawing code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exception.h"
#include "processing/bound_event.h"

namespace orb {

// What the position model needs of the route drawer. DistanceToOrdin is
// called up to about a thousand times per frame: keep it cheap (a search
// over the sectors or a cached current sector).
class IRouteDrawer {
 public:
  virtual ~IRouteDrawer() = default;
  // The car's position on the route, km.
  virtual double Distance() const = 0;
  // Moves the position (recorded blocks).
  virtual void SetDistance(double Value) = 0;
  // The ordinate of the position, km.
  virtual double Ordin() const = 0;
  virtual double DistanceToOrdin(double aDistance) const = 0;
  // +1 or -1: the direction of the ordinate count on the current sector.
  virtual std::int32_t DirectOfMotion() const = 0;
  // Drives the route travel with the way travelled since the odometry started
  // (live frames).
  virtual void SetTravelDistanceAndSamples(double TravelDist, std::int64_t TravelSmpl, std::int64_t TravelBlck,
                                           std::int32_t TravelFile) = 0;
  // The ordinate of the position as text in a notation (0 decimal km, 1 km,
  // picket + m, 2 km + m).
  virtual std::string OrdinString(std::uint8_t aOrdinType) const = 0;
  // Queues a sign that a route object ends (the route travel's queue of
  // bound events, kept in distance order; an event of kind bndtpCustom also
  // marks its place on the scheme). The drawer keeps its own copy. A drawer
  // without an event queue raises "Список событий не существует!".
  virtual void AddBoundEvent(const TBoundEvent& BndEvent) {
    (void)BndEvent;
    throw Exception("Список событий не существует!");
  }
};

}  // namespace orb
