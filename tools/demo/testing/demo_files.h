// The demo line's files in the source tree and the objects a run along it
// passes, for the tests that record and read trips along the demo line.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orb {

// The route objects a run along the whole line passes, in order.
inline std::vector<std::string> DemoRouteObjectNames() { return {"A", "1П", "2Т", "B", "9П", "C"}; }

// The folder of the demo files in the source tree: ORB_SOURCE_DIR (every
// test gets it), else the folder of the demo beside this file.
inline std::string DemoFilesDir() {
  if (const char* src = std::getenv("ORB_SOURCE_DIR"); src && *src) return std::string(src) + "/tools/demo";
  return std::filesystem::path(__FILE__).parent_path().parent_path().string();
}

}  // namespace orb
