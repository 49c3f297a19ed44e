// A trip folder through the loader, read only as a dump reads it: the first
// byte picks the file the rest becomes (the session file, the copy of the
// session kept with the results, a result file, the operator markers' table
// or a SAUT point file), or the recording itself (alone, with a copy beside
// it, or in two files; given short, see Recording); the folder is opened and
// loaded as the viewer does.
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "analysis/load_from_orbbd.h"
#include "fuzz/fuzz_support.h"
#include "media/orb_markers.h"
#include "model/rail_objects_streams.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A recording file from its short form: the header and extra header as the
// file holds them (72 + its Offset bytes, at most 121), then each block as
// two runs of its bytes, the rest of the block zero: a 32-bit length and that
// many of its first bytes, then a 32-bit place and a 32-bit length and that
// many bytes from that place. A first length with its top bit set ends the
// file after that run, cut short. At most 16 blocks.
// The file is built in one buffer kept for every input, its room taken once:
// an input costs the bytes of its file, not the allocation of a megabyte.
const Bytes& Recording(const std::uint8_t* p, std::size_t n) {
  static Bytes out = [] {
    Bytes b;
    b.reserve(72 + 49 + 16 * std::size_t{73232});
    return b;
  }();
  std::uint32_t blockSize = 0, offset = 0;
  if (n >= 72) {
    std::memcpy(&blockSize, p + 64, 4);
    std::memcpy(&offset, p + 68, 4);
  }
  if (blockSize != 25232 && blockSize != 73232) blockSize = 73232;
  const std::size_t head = std::min<std::size_t>(n, 72 + std::min<std::uint32_t>(offset, 49));
  out.assign(p, p + head);
  std::size_t at = head;
  auto word = [&] {
    std::uint32_t v = 0;
    if (at + 4 <= n) std::memcpy(&v, p + at, 4);
    at = std::min(n, at + 4);
    return v;
  };
  for (int b = 0; b < 16 && at + 4 <= n; ++b) {
    const std::uint32_t v = word();
    const std::size_t len = std::min<std::size_t>({v & 0x7FFFFFFFu, blockSize, n - at});
    const std::size_t start = out.size();
    out.insert(out.end(), p + at, p + at + len);
    at += len;
    if (v >> 31) break;
    out.resize(start + blockSize, 0);
    const std::size_t place = std::min<std::size_t>(word(), blockSize);
    const std::size_t tail = std::min<std::size_t>({word(), blockSize - place, n - at});
    std::copy(p + at, p + at + tail, out.begin() + static_cast<std::ptrdiff_t>(start + place));
    at += tail;
  }
  return out;
}

void RecordingFile(const std::uint8_t* p, std::size_t n, const std::string& name) {
  const Bytes& file = Recording(p, n);
  orb::fuzz::InputFile(file.data(), file.size(), name);
}

// The harness's folder: in memory where the system has a memory file
// system; the user's cache (where a session is repaired) inside it.
const fs::path& Folder() {
  static const fs::path dir = [] {
    std::error_code ec;
    fs::path d = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") / orb::fuzz::WorkDir().filename()
                                                  : orb::fuzz::WorkDir();
    fs::create_directories(d, ec);
    ::setenv("XDG_CACHE_HOME", (d / "cache").c_str(), 1);
    static const struct Gone {
      fs::path d;
      ~Gone() {
        std::error_code e;
        fs::remove_all(d, e);
      }
    } gone{d};
    return d;
  }();
  return dir;
}

}  // namespace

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
  const fs::path trip = Folder() / "trip";
  std::error_code ec;
  fs::remove_all(trip, ec);
  fs::create_directories(trip / "ORBResults");
  // Selectors past the names: recordings, in their short form (Recording).
  // 5: the recording; 6: the recording and a copy of it beside it under a
  // name that sorts first; 7: a recording of two files, the length of the
  // first one's short form in the input's first four bytes (little-endian).
  constexpr std::size_t kNamed = sizeof kNames / sizeof *kNames;
  const std::size_t selector = data[0] % (kNamed + 3);
  auto file = [&](const std::string& name) { return (trip / name).string(); };
  if (selector < kNamed) {
    const std::string name = file(kNames[selector]);
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  } else if (selector == kNamed) {
    RecordingFile(data + 1, size - 1, file("trip.orb"));
  } else if (selector == kNamed + 1) {
    RecordingFile(data + 1, size - 1, file("trip.orb"));
    RecordingFile(data + 1, size - 1, file("trip - копия.orb"));
  } else {
    std::uint32_t first = 0;
    if (size >= 5) std::memcpy(&first, data + 1, 4);
    const std::size_t rest = size >= 5 ? size - 5 : 0;
    const std::size_t n = std::min<std::size_t>(first, rest);
    const std::uint8_t* files = data + std::min<std::size_t>(size, 5);
    RecordingFile(files, n, file("trip.orb"));
    RecordingFile(files + n, rest - n, file("trip(1).orb"));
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
