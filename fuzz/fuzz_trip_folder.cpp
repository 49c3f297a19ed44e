// A trip folder through the loader, read only as a dump reads it: the first
// byte picks the file the rest becomes (the session file, the copy of the
// session kept with the results, a result file, the operator markers' table
// or a SAUT point file), beside a short recording; the folder is opened and
// loaded as the viewer does.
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
  const std::string name = kNames[data[0] % (sizeof kNames / sizeof *kNames)];
  orb::fuzz::InputFile(data + 1, size - 1, "trip/" + name);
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
