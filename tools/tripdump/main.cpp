// orbtrip-dump: loads a recorded trip without windows and prints its results
// as JSON: the entries with their names, block and point ranges, failure sets
// and statistics, the number of points of every array, the detected tonal
// circuits, the SAUT points, the markers and what went wrong while loading.
//
//   orbtrip-dump TRIP_FOLDER [--channel 0|1] [--wagon KIND] [--points]
//
// --wagon is the viewer's wagon kind (100: magnetic field only); --points
// adds digests of every carrier's tonal frames and of the magnetic-field
// points, and every ALSN point. Exit code 0 after a load (also a partial one), 2
// for bad arguments, 1 when the trip could not be opened at all.
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "analysis/load_from_orbbd.h"
#include "media/orb_markers.h"
#include "tools/tripdump/trip_json.h"

int main(int argc, char** argv) {
  using namespace orb;
  using namespace orb::analysis;
  std::string folder;
  TLoaderSettings settings;
  int channel = -1;
  bool points = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--channel") {
        channel = std::stoi(value());
      } else if (a == "--wagon") {
        settings.Limits.TypeWagon = std::stoi(value());
      } else if (a == "--points") {
        points = true;
      } else if (a == "--help" || a == "-h") {
        std::cout << "orbtrip-dump TRIP_FOLDER [--channel 0|1] [--wagon KIND] [--points]\n";
        return 0;
      } else if (!a.empty() && a[0] == '-') {
        throw std::invalid_argument("unknown option " + a);
      } else if (folder.empty()) {
        folder = a;
      } else {
        throw std::invalid_argument("one trip folder only");
      }
    } catch (const std::exception& e) {
      std::cerr << "orbtrip-dump: " << e.what() << "\n";
      return 2;
    }
  }
  if (folder.empty() || !std::filesystem::is_directory(folder)) {
    std::cerr << "orbtrip-dump: a trip folder is needed\n";
    return 2;
  }
  try {
    TInfoDB trip;
    // A dump reads the trip and writes nothing into it.
    settings.ReadOnly = true;
    OpenTripFolder(trip, folder, true);
    TStreamORBBD loader(trip, settings, nullptr);
    if (channel >= 0) loader.SetChannel(channel);
    loader.Execute(false);
    std::cout << tripdump::TripJson(trip, loader, points) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "orbtrip-dump: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
