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
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "analysis/load_from_orbbd.h"
#include "media/orb_markers.h"
#include "tools/tripdump/trip_json.h"

namespace {

// The part of the heap before its first huge-page boundary: held for the
// life of the program (never touched) so that the load's columns begin on
// that boundary.
void* gHeapHead = nullptr;

// One load and out: memory the load gives back stays with the process for its
// next columns instead of being returned and faulted in again, and the heap
// the load will fill is asked for in huge pages, so that it faults in as a few
// dozen pages instead of tens of thousands (a fresh small page costs far more
// than its share of a huge one). The heap is sized by the trip's files: a
// loaded block holds a few kilobytes of the ~73 KB it was recorded in.
void UseHugePageHeap(const std::string& Folder) {
  constexpr std::size_t kHuge = 2u << 20, kLeast = 64u << 20, kMost = 1u << 30;
  std::size_t recorded = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Folder, ec)) {
    std::error_code fe;
    if (e.is_regular_file(fe)) recorded += static_cast<std::size_t>(e.file_size(fe));
  }
  const std::size_t heap = std::clamp(recorded / 8, kLeast, kMost);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(std::min<std::size_t>(2 * heap, INT_MAX)));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<std::size_t>(4 * heap, INT_MAX)));
  mallopt(M_TOP_PAD, 16 << 20);
  void* p = std::malloc(heap);
  if (!p) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const auto a = (begin + kHuge - 1) & ~(kHuge - 1);
  const auto e = (begin + heap) & ~(kHuge - 1);
  if (e > a) madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
  std::free(p);
  // The freed block went back to the top of the heap: a block up to the
  // boundary takes its start.
  if (a - begin > 64) gHeapHead = std::malloc(a - begin - 32);
}

}  // namespace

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
  UseHugePageHeap(folder);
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
