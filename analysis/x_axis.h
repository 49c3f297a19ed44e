// The time and route distance of every sub-sample a loaded trip read (25 a
// data block), in loading order: TInfoDB::XAxis.
//
// Read back as the values appended, bit for bit. The storage: a block's 25
// sub-samples lie 17.92 ms apart before the block's end, so the times of
// each run of 25 values that the block clock gives (SubSampleTimeOf) are
// kept as the run's block time alone; the route distances, which the
// position model gives in single precision, as floats. A value that does not
// fit (a time off the clock, a distance finer than a float) turns that
// column to whole values from then on. A sub-sample then takes a little over
// 4 bytes instead of 16.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "analysis/tonal_records.h"
#include "platform/datetime.h"

namespace orb::analysis {

struct TXAxisValue {
  TDateTime Time = 0;
  double Distance = 0;
};

class TXAxis {
 public:
  using value_type = TXAxisValue;
  static constexpr std::size_t kRun = 25;  // sub-samples of a block

  void push_back(const TXAxisValue& Value);
  std::size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  // Value i (i < size(), unchecked as a vector's).
  TXAxisValue operator[](std::size_t i) const { return {Time(i), Distance(i)}; }
  TXAxisValue front() const { return (*this)[0]; }
  TXAxisValue back() const { return (*this)[fSize - 1]; }
  TDateTime Time(std::size_t i) const;
  double Distance(std::size_t i) const { return fWideDistance ? fWideDistances[i] : fDistances[i]; }
  void clear() { *this = TXAxis{}; }
  // Room for Values values, so that appending them moves nothing.
  void reserve(std::size_t Values);
  // Bytes held (capacity, not size).
  std::size_t HeldBytes() const;
  // Where the columns' room beyond their values lies, up to Values values in
  // all (each column's first free value and its bytes).
  std::vector<std::pair<const void*, std::size_t>> Room(std::size_t Values) const;

 private:
  void WidenTimes();
  void WidenDistances();

  std::size_t fSize = 0;
  // Times: the block time of every whole run, and the values of the run not
  // yet whole; or every time (fWideTime).
  bool fWideTime = false;
  TPodColumn<double> fRunTimes;
  std::array<double, kRun> fOpenRun{};
  TPodColumn<double> fWideTimes;
  // Distances: floats, or every distance (fWideDistance).
  bool fWideDistance = false;
  TPodColumn<float> fDistances;
  TPodColumn<double> fWideDistances;
};

}  // namespace orb::analysis
