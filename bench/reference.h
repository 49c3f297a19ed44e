// A benchmark's reference (the bare library, the trip's files read as `cat`
// reads them, the office suite's own conversion), measured in the same run
// and printed beside the benchmark's own figure with the ratio of the two:
// ref_ms, the reference's median time, and x_ref, the benchmark's mean time
// per iteration over it; the label names the reference.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace orb::bench {

// The median of a benchmark's figures (0 when there are none).
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The median wall time of Repeats runs of Work, in seconds.
template <class F>
double MedianSeconds(F&& Work, int Repeats = 5) {
  std::vector<double> times;
  for (int k = 0; k < Repeats; ++k) {
    const auto start = std::chrono::steady_clock::now();
    Work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(std::move(times));
}

// The wall time of the benchmark's loop: made just before the loop, read by
// PutReference after it. For loops that do not pause their timing.
class TLoopClock {
 public:
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count(); }

 private:
  std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
};

// Puts the reference beside the benchmark's figure. PerIteration: the
// benchmark's own time per iteration, in seconds.
inline void PutReference(benchmark::State& state, const std::string& What, double ReferenceSeconds,
                         double PerIteration) {
  state.counters["ref_ms"] = ReferenceSeconds * 1e3;
  if (ReferenceSeconds > 0) state.counters["x_ref"] = PerIteration / ReferenceSeconds;
  state.SetLabel("reference: " + What);
}

inline void PutReference(benchmark::State& state, const std::string& What, double ReferenceSeconds,
                         const TLoopClock& Loop) {
  const double perIteration = state.iterations() > 0 ? Loop.Seconds() / static_cast<double>(state.iterations()) : 0;
  PutReference(state, What, ReferenceSeconds, perIteration);
}

}  // namespace orb::bench
