// A small deterministic random source for the signal synthesis. The standard
// distributions differ between library implementations, so the synthesis
// draws its noise from this generator only: the same seed gives the same
// frames on every machine.
#pragma once

#include <cstdint>

namespace orb::signals {

class SignalRandom {
 public:
  explicit SignalRandom(std::uint64_t seed = 0) : state_(seed) {}

  // The SplitMix64 finaliser: a well-mixed 64-bit hash of x.
  static std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  }
  // A seed for one stream of values (for example one frame's noise of one
  // signal), independent of every other stream of the same run.
  static std::uint64_t Derive(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0) {
    return Mix(Mix(seed ^ Mix(a)) + b);
  }

  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [-1, 1).
  double Symmetric() { return 2.0 * Uniform() - 1.0; }
  // Uniform integer in [lo, hi] (lo <= hi).
  std::int64_t Int(std::int64_t lo, std::int64_t hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1u;
    return lo + static_cast<std::int64_t>(Next() % span);
  }

 private:
  std::uint64_t state_;
};

}  // namespace orb::signals
