// The car's motion of a scenario: position, speed and travelled way as
// functions of time (the speed profile integrated in closed form), and the
// path counts that the synchronisation unit reports for them.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/signals/scenario.h"

namespace orb::signals {

class CarRun {
 public:
  explicit CarRun(const Scenario& scenario);

  // Signed speed in m/s at time t (seconds from the start of the run).
  double Speed(double t) const;
  // Position of the reference point on the track axis, m (0 at t = 0).
  double Position(double t) const;
  // Way travelled since the start, m, whatever the direction (never falls).
  double Travelled(double t) const;
  // The time in [tLo, tHi] at which the travelled way reaches d (the way must
  // rise through d in that interval; otherwise the nearer end).
  double TimeAtTravelled(double d, double tLo, double tHi) const;

  // Path count offset of the count jumps that happened by time t.
  std::int64_t JumpOffset(double t) const;
  // Whole path counts of a position (floor of position / metres per count).
  std::int64_t PositionCounts(double position) const;
  // The path count of the synchronisation unit at time t: the start count,
  // the counts of the position, the jumps; wrapped to 32 bits.
  std::uint32_t Count(double t) const;
  double MetresPerCount() const { return metresPerCount_; }
  const CarParams& Car() const { return car_; }

 private:
  struct Segment {
    double t0, t1;  // time span
    double v0, a;   // speed at t0 (m/s) and acceleration
    double s0;      // position at t0
    double d0;      // travelled way at t0
  };
  const Segment& SegmentAt(double t) const;
  static double SegPosition(const Segment& g, double t);
  static double SegTravelled(const Segment& g, double t);

  CarParams car_;
  double metresPerCount_;
  std::vector<Segment> segs_;
  std::vector<CountJump> jumps_;
};

}  // namespace orb::signals
