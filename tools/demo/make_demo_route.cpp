// orbdemoroute FILE: writes the demo line's route file.
#include <iostream>

#include "tools/demo/demo_route.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orbdemoroute FILE\n";
    return 2;
  }
  try {
    orb::WriteDemoRoute(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "orbdemoroute: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
