// The long line: 250 km of 25 hauls between 26 stations 10 km apart, each
// haul a way of nine 1 km block sections with a track circuit each,
// kilometre posts every kilometre; and the simulator's run along it (a
// constant speed over the whole line, ALSN on 50 Hz, the terminal's default
// carrier). The trip recorded along it is the load of a long day's
// measuring: four hours, about 32 000 blocks.
//
//   route (ordinate = distance, km): station i at 10 i; haul i's way
//   10 i + 0.5 .. 10 i + 9.5, block section k of it 10 i + 0.5 + k .. + 1
#pragma once

#include <string>

namespace orb {

class TBranchLine;

inline constexpr int kLongLineStations = 26;
inline constexpr int kLongLineBlocksPerHaul = 9;
inline constexpr double kLongLineKm = 10.0 * (kLongLineStations - 1);
inline constexpr double kLongLineKmh = kLongLineKm / 4.0;

void FillLongLine(TBranchLine& b);
// Writes the route as a route file (text form of the component stream).
void WriteLongLineRoute(const std::string& FileName);
// The simulator's scenario of a run along the line at 62.5 km/h, the whole
// line in four hours (text form, as orbhostsim --scenario reads it); a
// shorter run covers the line's beginning.
std::string LongLineScenarioText(double Hours = 4.0);

}  // namespace orb
