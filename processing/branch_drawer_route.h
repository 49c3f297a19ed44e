// The branch drawer as the route of the car position model: drives the
// drawer's route travel with the travelled way of each live frame, moves its
// position for recorded blocks, converts the distances of every sub-sample
// and position-sensor point to ordinates, and queues the detectors' bound
// events.
#pragma once

#include <cstdint>
#include <string>

#include "branches/branch_lines_drawer.h"
#include "processing/route_drawer.h"

namespace orb {

class TBranchDrawerRoute final : public IRouteDrawer {
 public:
  // The drawer must outlive the adapter.
  explicit TBranchDrawerRoute(TORBBranchDrawer& Drawer) : fDrawer(Drawer) {}

  TORBBranchDrawer& Drawer() const { return fDrawer; }

  double Distance() const override { return fDrawer.Distance(); }
  void SetDistance(double Value) override { fDrawer.SetDistance(Value); }
  double Ordin() const override { return fDrawer.Ordin(); }
  // Called for every sub-sample and sensor point of a frame: a search over
  // the route's sectors and kilometres, nothing allocated.
  double DistanceToOrdin(double aDistance) const override { return fDrawer.DistanceToOrdin(aDistance); }
  std::int32_t DirectOfMotion() const override { return fDrawer.DirectOfMotion(); }
  void SetTravelDistanceAndSamples(double TravelDist, std::int64_t TravelSmpl, std::int64_t TravelBlck,
                                   std::int32_t TravelFile) override {
    fDrawer.SetTravelDistanceAndSamples(TravelDist, TravelSmpl, TravelBlck, TravelFile);
  }
  // Notations above ordntpKMM read as decimal kilometres.
  std::string OrdinString(std::uint8_t aOrdinType) const override;
  void AddBoundEvent(const TBoundEvent& BndEvent) override { fDrawer.AddBoundEvent(BndEvent); }

 private:
  TORBBranchDrawer& fDrawer;
};

}  // namespace orb
