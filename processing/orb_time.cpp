/*
 * Keeps a block counter and derives times in days from it: the current block's end, and points
 * within the block counted back from that end.
 */
#include "processing/orb_time.h"

#include <string>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {

void TORBTimeMeasurer::Reset() {
  fBlockCount = 0;
  fTime = 0;
}

void TORBTimeMeasurer::Next() {
  ++fBlockCount;
  // Derived from the count, not summed up, so rounding errors do not accumulate.
  fTime = BlockToTime(fBlockCount);
}

double TORBTimeMeasurer::BlockToTime(std::int64_t BlockNumber) {
  return static_cast<double>(BlockNumber) * kBlockSeconds / kSecondsPerDay;
}

std::int64_t TORBTimeMeasurer::TimeToBlock(double BlockTime) {
  return RoundHalfEven(BlockTime / (kBlockSeconds / kSecondsPerDay));
}

double TORBTimeMeasurer::SubSampleTime(int Index) const {
  if (Index < 0 || Index > 24) throw ERangeError("sub-sample index out of range: " + std::to_string(Index));
  return SubSampleTimeOf(fTime, Index);
}

double TORBTimeMeasurer::GetDMPTime(int Index, int Count) const {
  if (Index < 0 || Index > 559) throw ERangeError("ДМП point index out of range: " + std::to_string(Index));
  if (Count < 1) throw ERangeError("ДМП point count out of range: " + std::to_string(Count));
  // With Count 2 in block 1, point 0 falls at 0.224 s and point 1 at 0.448 s.
  const double t = fTime - (Count - 1 - Index) * (kBlockSeconds / Count) / kSecondsPerDay;
  return t < 0 ? 0 : t;
}

}  // namespace orb
