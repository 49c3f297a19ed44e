// orbdistrictdb DIR: writes the shipped district database's tables into DIR.
#include <iostream>

#include "tools/demo/district_db.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orbdistrictdb DIR\n";
    return 2;
  }
  try {
    orb::WriteDemoDistricts(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "orbdistrictdb: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
