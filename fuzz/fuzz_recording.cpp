// Recording files (".orb" full and ".orb0" short): the header, the block
// index made when a file is opened, and the first blocks.
#include <algorithm>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "links/orb_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the variant; the rest is the file.
  if (size < 1) return 0;
  const std::string name = orb::fuzz::InputFile(data + 1, size - 1, data[0] & 1 ? "trip.orb0" : "trip.orb");
  static auto block = std::make_unique<orb::TORBDataBlock>();
  return orb::fuzz::Run([&] {
    orb::TORBFileStream f(name);
    for (std::int64_t n = 0; n < std::min<std::int64_t>(f.BlocksCount(), 4); ++n) f.ReadBlock(n, *block);
  });
}
