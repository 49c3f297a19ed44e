// A trip folder through the loader, read only as a dump reads it: the first
// byte picks the file the rest becomes (the session file, the copy of the
// session kept with the results, a result file, the operator markers' table
// or a SAUT point file), or the recording itself (alone, with a copy beside
// it, or in two files); the folder is opened and loaded as the viewer does.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "analysis/load_from_orbbd.h"
#include "fuzz/fuzz_support.h"
#include "media/orb_markers.h"
#include "model/rail_objects_streams.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"trip.orbsn", "ORBResults/copy.orbsn",
                                       "ORBResults/2025.01.15 10-00-00-000 (1).orbrslt", "trip.orbmrkrs",
                                       "point.saut"};
  static const bool registered = [] {
    orb::RegisterRailObjectClasses();
    return true;
  }();
  (void)registered;
  const fs::path trip = orb::fuzz::WorkDir() / "trip";
  std::error_code ec;
  fs::remove_all(trip, ec);
  fs::create_directories(trip / "ORBResults");
  // Selectors past the names: recordings. 5: the recording; 6: the
  // recording and a copy of it beside it under a name that sorts first; 7:
  // a recording of two files, the first one's length in the input's first
  // four bytes (little-endian).
  constexpr std::size_t kNamed = sizeof kNames / sizeof *kNames;
  const std::size_t selector = data[0] % (kNamed + 3);
  if (selector < kNamed) {
    orb::fuzz::InputFile(data + 1, size - 1, "trip/" + std::string(kNames[selector]));
  } else if (selector == kNamed) {
    orb::fuzz::InputFile(data + 1, size - 1, "trip/trip.orb");
  } else if (selector == kNamed + 1) {
    orb::fuzz::InputFile(data + 1, size - 1, "trip/trip.orb");
    orb::fuzz::InputFile(data + 1, size - 1, "trip/trip - копия.orb");
  } else {
    std::uint32_t first = 0;
    if (size >= 5) std::memcpy(&first, data + 1, 4);
    const std::size_t rest = size >= 5 ? size - 5 : 0;
    const std::size_t n = std::min<std::size_t>(first, rest);
    const std::uint8_t* files = data + std::min<std::size_t>(size, 5);
    orb::fuzz::InputFile(files, n, "trip/trip.orb");
    orb::fuzz::InputFile(files + n, rest - n, "trip/trip(1).orb");
  }
  return orb::fuzz::Run([&] {
    orb::analysis::TInfoDB info;
    orb::analysis::OpenTripFolder(info, trip.string(), true);
    orb::analysis::TLoaderSettings settings;
    settings.ReadOnly = true;
    settings.WriteLoadLog = false;
    orb::analysis::TStreamORBBD loader(info, settings, nullptr);
    if (!loader.Cancelled()) loader.Execute(false);
    if (info.Markers)
      for (int i = 0; i < info.Markers->MarkersCount(); ++i) (void)info.Markers->GetMarker(i);
  });
}
