/*
 * Turns a scenario's speed profile into segments of constant acceleration and answers questions
 * about any time of the run from them. The constructor sorts the breakpoints, cuts the time at
 * them and carries position and travelled way over from segment to segment. Each query then picks
 * one segment by its time and evaluates it in closed form, so queries may come in any order and
 * change nothing.
 */
#include "testing/signals/car_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orb::signals {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Speed (m/s) just after and just before time t on the breakpoint list.
double SpeedRight(const std::vector<SpeedPoint>& p, double t) {
  if (p.empty()) return 0.0;
  if (t < p.front().Time) return p.front().SpeedKmh / 3.6;
  // The last breakpoint at or before t.
  auto it = std::upper_bound(p.begin(), p.end(), t, [](double x, const SpeedPoint& b) { return x < b.Time; });
  // Breakpoints that share a time make a step: the last of them counts here, the first in
  // SpeedLeft. With 36 and 72 km/h both at 10 s, one segment ends at 10 m/s and the next starts at
  // 20 m/s.
  const SpeedPoint& a = *(it - 1);
  if (it == p.end() || a.Time == t) return a.SpeedKmh / 3.6;
  const SpeedPoint& b = *it;
  return (a.SpeedKmh + (b.SpeedKmh - a.SpeedKmh) * (t - a.Time) / (b.Time - a.Time)) / 3.6;
}

double SpeedLeft(const std::vector<SpeedPoint>& p, double t) {
  if (p.empty()) return 0.0;
  if (t <= p.front().Time) return p.front().SpeedKmh / 3.6;
  // The first breakpoint at or after t.
  auto it = std::lower_bound(p.begin(), p.end(), t, [](const SpeedPoint& b, double x) { return b.Time < x; });
  if (it == p.end()) return p.back().SpeedKmh / 3.6;
  if (it->Time == t) return it->SpeedKmh / 3.6;
  const SpeedPoint& b = *it;
  const SpeedPoint& a = *(it - 1);
  return (a.SpeedKmh + (b.SpeedKmh - a.SpeedKmh) * (t - a.Time) / (b.Time - a.Time)) / 3.6;
}

// Integral of |v0 + a x| for x in [0, tau].
double AbsIntegral(double v0, double a, double tau) {
  auto integral = [&](double x) { return v0 * x + 0.5 * a * x * x; };
  if (a != 0.0) {
    const double root = -v0 / a;
    // The speed changes sign inside the span, so both parts are added as lengths: v0 = 2, a = -1,
    // tau = 4 turns at 2 and gives 2 + 2 = 4, where the plain integral gives 0.
    if (root > 0.0 && root < tau) return std::fabs(integral(root)) + std::fabs(integral(tau) - integral(root));
  }
  return std::fabs(integral(tau));
}

}  // namespace

CarRun::CarRun(const Scenario& scenario)
    : car_(scenario.Car), metresPerCount_(scenario.Car.MetresPerCount()), jumps_(scenario.Jumps) {
  std::vector<SpeedPoint> p = scenario.Speed;
  std::stable_sort(p.begin(), p.end(), [](const SpeedPoint& a, const SpeedPoint& b) { return a.Time < b.Time; });
  std::stable_sort(jumps_.begin(), jumps_.end(), [](const CountJump& a, const CountJump& b) { return a.Time < b.Time; });

  std::vector<double> times{0.0};
  for (const auto& b : p) {
    // Only strictly later times are taken, so steps and breakpoints at or before 0 leave no empty
    // segment, whose length would be a zero divisor below.
    if (b.Time > times.back()) times.push_back(b.Time);
  }
  times.push_back(kInf);
  double s = 0, d = 0;
  for (std::size_t i = 0; i + 1 < times.size(); ++i) {
    Segment g{};
    g.t0 = times[i];
    g.t1 = times[i + 1];
    g.v0 = SpeedRight(p, g.t0);
    // The last segment has no end and keeps its starting speed.
    g.a = std::isinf(g.t1) ? 0.0 : (SpeedLeft(p, g.t1) - g.v0) / (g.t1 - g.t0);
    g.s0 = s;
    g.d0 = d;
    segs_.push_back(g);
    if (!std::isinf(g.t1)) {
      s = SegPosition(g, g.t1);
      d = SegTravelled(g, g.t1);
    }
  }
}

const CarRun::Segment& CarRun::SegmentAt(double t) const {
  if (t <= segs_.front().t0) return segs_.front();
  auto it = std::upper_bound(segs_.begin(), segs_.end(), t, [](double x, const Segment& g) { return x < g.t0; });
  return *(it - 1);
}

double CarRun::SegPosition(const Segment& g, double t) {
  const double x = t - g.t0;
  return g.s0 + g.v0 * x + 0.5 * g.a * x * x;
}

double CarRun::SegTravelled(const Segment& g, double t) {
  const double x = t - g.t0;
  if (x <= 0) return g.d0 + std::fabs(g.v0) * x;  // before the run: constant speed
  return g.d0 + AbsIntegral(g.v0, g.a, x);
}

double CarRun::Speed(double t) const {
  const Segment& g = SegmentAt(t);
  return g.v0 + g.a * (t - g.t0);
}

double CarRun::Position(double t) const { return SegPosition(SegmentAt(t), t); }

double CarRun::Travelled(double t) const { return SegTravelled(SegmentAt(t), t); }

double CarRun::TimeAtTravelled(double d, double tLo, double tHi) const {
  if (Travelled(tLo) >= d) return tLo;
  if (Travelled(tHi) <= d) return tHi;
  // The travelled way never falls, so halving the interval closes in on the moment it reaches d.
  for (int i = 0; i < 60 && tHi - tLo > 1e-9; ++i) {
    const double m = 0.5 * (tLo + tHi);
    if (Travelled(m) < d) {
      tLo = m;
    } else {
      tHi = m;
    }
  }
  return 0.5 * (tLo + tHi);
}

std::int64_t CarRun::JumpOffset(double t) const {
  std::int64_t off = 0;
  for (const auto& j : jumps_) {
    if (j.Time <= t) off += j.Counts;
  }
  return off;
}

std::int64_t CarRun::PositionCounts(double position) const {
  if (metresPerCount_ <= 0) return 0;
  // Rounding down, not towards zero, keeps the steps even across the start: at 0.02 m per count,
  // -0.01 m is count -1.
  return static_cast<std::int64_t>(std::floor(position / metresPerCount_));
}

std::uint32_t CarRun::Count(double t) const {
  const std::int64_t c = static_cast<std::int64_t>(car_.StartCount) + JumpOffset(t) + PositionCounts(Position(t));
  // A sum below zero wraps round: -1 becomes 4294967295.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(c));
}

}  // namespace orb::signals
