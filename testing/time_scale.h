// The time bounds of the tests on the machine that runs them.
//
// A test checks what a bound means (the wait ends, the box comes, the
// message names the server), never how quickly an idle machine does it. Where
// a test sets a bound short so that a wait it provokes (a stopped server, a
// peer that never answers) ends soon, the bound is an idle machine's figure:
// on a busy machine (ctest running tests in parallel, a shared CI runner) the
// same work takes several times as long. Such a bound goes through Scaled,
// and so does any upper limit the test puts on the time a call took.
//
// The scale is ORB_TEST_TIME_SCALE when it is set (a number of at least 1);
// else it is measured once per test program: how much of a core the program
// gets (a short busy wait, its CPU time against the time that passed) and the
// load per core it may run on (the 1-minute load average), whichever is
// larger, from 1 to 10.
#pragma once

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace orb::testing {

inline double MeasuredTimeScale() {
  // The share of a core a busy thread gets over 40 ms.
  auto cpuNow = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
  };
  const auto wall0 = std::chrono::steady_clock::now();
  const auto cpu0 = cpuNow();
  while (std::chrono::steady_clock::now() - wall0 < std::chrono::milliseconds(40)) {
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const double cpu = std::chrono::duration<double>(cpuNow() - cpu0).count();
  const double byShare = cpu > 0 ? wall / cpu : 10.0;
  // The load per core this process may run on (taskset narrows them).
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
  const double byLoad = load / cores;
  return std::clamp(std::max(byShare, byLoad), 1.0, 10.0);
}

inline double TimeScale() {
  static const double scale = [] {
    if (const char* s = std::getenv("ORB_TEST_TIME_SCALE")) {
      char* end = nullptr;
      const double v = std::strtod(s, &end);
      if (end != s && v >= 1) return std::min(v, 100.0);
    }
    return MeasuredTimeScale();
  }();
  return scale;
}

// An idle machine's bound on this machine.
template <class Rep, class Period>
std::chrono::milliseconds Scaled(std::chrono::duration<Rep, Period> Bound) {
  const double ms = std::chrono::duration<double, std::milli>(Bound).count() * TimeScale();
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(ms)));
}
inline double ScaledSeconds(double Seconds) { return Seconds * TimeScale(); }
// Whole seconds, rounded up (the programs' settings of time-outs).
inline int ScaledWholeSeconds(int Seconds) { return static_cast<int>(std::ceil(Seconds * TimeScale())); }

}  // namespace orb::testing
