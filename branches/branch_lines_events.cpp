/*
 * Keeps the detected signs sorted by route distance and hands those behind the car to the route
 * travel, whose results go into the second list here. Because insertion keeps the order, the due
 * signs form a prefix of the queue and a single count describes them. Writing the car's distance
 * recounts that prefix, adding a sign may lengthen it, and fetching takes its first event and
 * shortens it.
 */
#include "branches/branch_lines_events.h"

#include "platform/cp1251.h"
#include "platform/exception.h"

namespace orb {

namespace {

// Differences of Single distances, taken in double precision.
double Diff(float a, float b) { return static_cast<double>(a) - static_cast<double>(b); }

}  // namespace

// --- TBoundEvents ---

void TBoundEvents::Clear() {
  fEventList.clear();
  fActualEventCount = 0;
}

void TBoundEvents::CountNew(const TBoundEvent& BndEvent) {
  // Runs after the insertion, so Count already includes the new event. With the car at 5.000, a
  // sign at 4.990 lengthens the due prefix by one; a sign at 5.010 does not.
  if (Diff(BndEvent.Distance, fCurrentDistance) < kBoundDistanceTolerance && fActualEventCount < Count())
    ++fActualEventCount;
}

void TBoundEvents::AddLastBoundEvent(const TBoundEvent& BndEvent) {
  // From the back: directly after the last event that is not farther.
  auto pos = fEventList.end();
  while (pos != fEventList.begin()) {
    auto prev = std::prev(pos);
    if (Diff(prev->Distance, BndEvent.Distance) < kBoundDistanceTolerance) break;
    pos = prev;
  }
  fEventList.insert(pos, BndEvent);
  CountNew(BndEvent);
}

void TBoundEvents::AddFirstBoundEvent(const TBoundEvent& BndEvent) {
  // From the front: directly before the first event that is farther.
  auto pos = fEventList.begin();
  while (pos != fEventList.end() && !(Diff(pos->Distance, BndEvent.Distance) > kBoundDistanceTolerance)) ++pos;
  fEventList.insert(pos, BndEvent);
  CountNew(BndEvent);
}

bool TBoundEvents::FetchEvent(TBoundEvent& BndEvent) {
  if (fEventList.empty() || fActualEventCount < 1) return false;
  BndEvent = fEventList.front();
  fEventList.pop_front();
  --fActualEventCount;
  return true;
}

void TBoundEvents::CorrectEvents(double CorrDeltaDist) {
  for (TBoundEvent& e : fEventList) e.Distance = static_cast<float>(static_cast<double>(e.Distance) + CorrDeltaDist);
}

void TBoundEvents::SetCurrentDistance(float Value) {
  fCurrentDistance = Value;
  std::int32_t n = 0;
  // The scan can stop at the first event not yet passed because the queue is sorted: with the car
  // at 5.000, signs at 4.980, 4.995 and 5.010 give 2.
  for (const TBoundEvent& e : fEventList) {
    if (!(Diff(fCurrentDistance, e.Distance) >= kBoundDistanceTolerance)) break;
    ++n;
  }
  fActualEventCount = n;
}

const TBoundEvent& TBoundEvents::Event(int Index) const {
  if (Index < 0 || Index >= Count()) ThrowIndexError("EventList", Index);
  return fEventList[static_cast<std::size_t>(Index)];
}

// --- TRouteItems ---

std::string RouteItemText(const std::string& Text) {
  return Utf8Left(Cp1251ToUtf8(Utf8ToCp1251(Text)), kRouteItemTextCapacity);
}

void TRouteItems::GetItem(int Index, TRouteItemParams& Item) const { Item = this->Item(Index); }

const TRouteItemParams& TRouteItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) ThrowIndexError("ItemsList", Index);
  return fItemsList[static_cast<std::size_t>(Index)];
}

}  // namespace orb
