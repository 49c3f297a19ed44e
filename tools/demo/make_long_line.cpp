// orblongline ROUTE.orbrt SCENARIO.scn [HOURS]: writes the long line's route
// file and the simulator's run along it (4 hours unless HOURS is given).
#include <fstream>
#include <iostream>
#include <string>

#include "platform/format.h"
#include "tools/demo/long_line.h"

int main(int argc, char** argv) {
  double hours = 4.0;
  if ((argc != 3 && argc != 4) || (argc == 4 && (!orb::TryStrToFloatPoint(argv[3], hours) || !(hours > 0)))) {
    std::cerr << "usage: orblongline ROUTE.orbrt SCENARIO.scn [HOURS]\n";
    return 2;
  }
  try {
    orb::WriteLongLineRoute(argv[1]);
    std::ofstream scn(argv[2], std::ios::binary | std::ios::trunc);
    scn << orb::LongLineScenarioText(hours);
    scn.close();
    if (!scn) {
      std::cerr << "orblongline: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "orblongline: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
