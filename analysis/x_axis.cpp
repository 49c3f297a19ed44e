/*
 * Splits each appended value into two independent columns, times and distances. Each starts
 * compact and turns to whole doubles at the first value or run that would not read back bit for
 * bit, staying so until the axis is cleared. A distance is decided at once, a time only when its
 * run of 25 is full. Both switches rebuild their column from the first fSize values, so fSize must
 * be right when they run.
 */
#include "analysis/x_axis.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "processing/orb_time.h"

namespace orb::analysis {

namespace {

// Plain == would take -0.0 for 0.0 and find a NaN unequal to itself.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace

TDateTime TXAxis::Time(std::size_t i) const {
  if (fWideTime) return fWideTimes[i];
  // With two whole runs kept, value 60 gives run 2, not yet closed, and is read from fOpenRun[10].
  const std::size_t run = i / kRun;
  if (run < fRunTimes.size()) return SubSampleTimeOf(fRunTimes[run], static_cast<int>(i % kRun));
  return fOpenRun[i % kRun];
}

void TXAxis::push_back(const TXAxisValue& Value) {
  if (!fWideDistance) {
    const auto f = static_cast<float>(Value.Distance);
    if (SameBits(static_cast<double>(f), Value.Distance)) {
      fDistances.push_back(f);
    } else {
      WidenDistances();
      fWideDistances.push_back(Value.Distance);
    }
  } else {
    fWideDistances.push_back(Value.Distance);
  }
  if (fWideTime) {
    fWideTimes.push_back(Value.Time);
  } else {
    const std::size_t at = fSize % kRun;
    fOpenRun[at] = Value.Time;
    if (at == kRun - 1) {
      // A whole run: kept as its block time (its last sub-sample's) when the
      // block clock gives every time of it back.
      const double block = fOpenRun[kRun - 1];
      bool clock = true;
      for (std::size_t s = 0; s < kRun && clock; ++s)
        clock = SameBits(SubSampleTimeOf(block, static_cast<int>(s)), fOpenRun[s]);
      if (clock) {
        fRunTimes.push_back(block);
      } else {
        // Counted before widening, so that WidenTimes also copies the 25th time, which lies only
        // in the open run.
        ++fSize;
        WidenTimes();
        return;
      }
    }
  }
  ++fSize;
}

void TXAxis::WidenTimes() {
  // Every time so far (the open run's included) as it reads.
  TPodColumn<double> times;
  // The distance column has one entry per value, so its capacity carries over room reserved
  // earlier; fRunTimes counts runs.
  times.reserve(std::max(fDistances.capacity(), fWideDistances.capacity()));
  for (std::size_t i = 0; i < fSize; ++i) times.push_back(Time(i));
  fWideTimes = std::move(times);
  fRunTimes.clear();
  fWideTime = true;
}

void TXAxis::WidenDistances() {
  // The extra place is for the distance push_back appends next, not yet in fSize.
  fWideDistances.reserve(std::max(fDistances.capacity(), fSize + 1));
  for (std::size_t i = 0; i < fSize; ++i) fWideDistances.push_back(fDistances[i]);
  fDistances.clear();
  fWideDistance = true;
}

void TXAxis::reserve(std::size_t Values) {
  if (fWideDistance) fWideDistances.reserve(Values);
  else fDistances.reserve(Values);
  if (fWideTime) fWideTimes.reserve(Values);
  else fRunTimes.reserve(Values / kRun + 1);
}

std::size_t TXAxis::HeldBytes() const {
  return sizeof(*this) + fRunTimes.capacity() * sizeof(double) + fWideTimes.capacity() * sizeof(double) +
         fDistances.capacity() * sizeof(float) + fWideDistances.capacity() * sizeof(double);
}

std::vector<std::pair<const void*, std::size_t>> TXAxis::Room(std::size_t Values) const {
  std::vector<std::pair<const void*, std::size_t>> r;
  auto add = [&](const auto& Column, std::size_t Want) {
    using T = typename std::remove_reference_t<decltype(Column)>::value_type;
    // Capped by the capacity: only room already allocated is listed, and a full column adds no
    // entry.
    const std::size_t to = std::min(Want, Column.capacity());
    if (to > Column.size()) r.emplace_back(Column.data() + Column.size(), (to - Column.size()) * sizeof(T));
  };
  if (fWideDistance) add(fWideDistances, Values);
  else add(fDistances, Values);
  if (fWideTime) add(fWideTimes, Values);
  else add(fRunTimes, Values / kRun + 1);
  return r;
}

}  // namespace orb::analysis
