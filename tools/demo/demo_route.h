// The demo line: a short route of three stations and three block sections,
// kept in the repository as a route file (demo-line.orbrt) beside the
// simulator's run along it (demo-line.scn). This program's own code makes
// the route file; the demo and the engine's tests use both files.
//
//   route (ordinate = distance, km):  A 0.0-0.1 | 1П 0.1-0.7 | 2Т (tonal)
//   0.7-1.3 | B 1.3-1.5 | 9П 1.5-2.0 | C 2.0-2.1
#pragma once

#include <string>

namespace orb {

class TBranchLine;
class TdtmdlORB;

// The names of the demo line's three stations and of its last track circuit;
// a test gives the same line other names.
struct TDemoRouteNames {
  std::string A = "A";
  std::string B = "B";
  std::string C = "C";
  std::string LastCircuit = "9П";
};
void FillDemoRoute(TBranchLine& b, const TDemoRouteNames& names = {});
// Writes the route as a route file (text form of the component stream).
void WriteDemoRoute(const std::string& FileName);
// Stores the demo line in a connected database (an editor's data module) as
// a branch line and makes the route "A - C" over its two hauls; the route's
// key.
int StoreDemoRoute(TdtmdlORB& DataModule);
// The name of that route.
inline constexpr const char* kDemoRouteName = "A - C";

// The demo database's second branch line, D - E - F, on which every object
// the editor adds can be added (no route runs over it, so no trip meets it):
//
//   haul D - E, way 1: block section 11 with its insulated joints and no
//   translation yet, 13 with one translation, 15 tonal with no tonal track
//   circuit yet; haul E - F, way 1: no block section yet.
void FillDemoWorkLine(TBranchLine& b);
// Stores it in a connected database (an editor's data module); its key.
int StoreDemoWorkLine(TdtmdlORB& DataModule);

}  // namespace orb
