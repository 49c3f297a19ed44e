// orbrecorder: the on-board terminal. "--headless" runs the engine without
// windows (tests, the demo, CI); see terminal/core/term_headless.h.
#include <iostream>
#include <string>
#include <vector>

#include "terminal/core/term_headless.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool headless = false;
  for (const auto& a : args) headless |= a == "--headless";
  if (headless) return orb::RunHeadless(args, std::cout, std::cerr);
  std::cerr << "orbrecorder: the windows are not built yet; run with --headless\n";
  return 2;
}
