// The block clock: block n ends n x 0.448 s after the start of the
// measurement; a block has 25 sub-samples 17.92 ms apart. Times are TDateTime
// (days).
#pragma once

#include <cstdint>

namespace orb {

inline constexpr double kBlockSeconds = 0.448;
inline constexpr double kSubSampleSeconds = 0.01792;
inline constexpr double kSecondsPerDay = 86400.0;

// Time of sub-sample Index (0..24, unchecked) of the block that ends at
// BlockTime; never negative.
inline double SubSampleTimeOf(double BlockTime, int Index) {
  const double t = BlockTime - (24 - Index) * kSubSampleSeconds / kSecondsPerDay;
  return t < 0 ? 0 : t;
}

class TORBTimeMeasurer {
 public:
  TORBTimeMeasurer() { Reset(); }

  void Reset();
  // Counts one more block; called once at the start of processing a block.
  void Next();

  // The time of the end of the current block (0 before the first Next).
  double Time() const { return fTime; }
  std::int64_t BlockCount() const { return fBlockCount; }

  static double BlockToTime(std::int64_t BlockNumber);
  // The block of a time, rounded to the nearest block (halves to even).
  static std::int64_t TimeToBlock(double BlockTime);

  // Time of sub-sample Index (0..24) of the current block; never negative.
  double SubSampleTime(int Index) const;
  // Time of ДМП point Index (0..559) of Count points spread evenly over the
  // current block, the last at Time; never negative. Count must be at least 1
  // (ERangeError otherwise).
  double GetDMPTime(int Index, int Count) const;

 private:
  std::int64_t fBlockCount = 0;
  double fTime = 0;
};

}  // namespace orb
