// Raw signal files of the SAUT and path channels: 16-bit and 32-bit samples,
// with pause records.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "links/orb_raw_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the sample width; the rest is the file.
  if (size < 1) return 0;
  const bool wide = data[0] & 1;
  const std::string name = orb::fuzz::InputFile(data + 1, size - 1, wide ? "signal.orbdp" : "signal.saut13");
  return orb::fuzz::Run([&] {
    if (wide) {
      orb::TORBDWFileStream f(name, orb::TRawFileOpen::ReadOnly);
      std::vector<std::uint32_t> out(256);
      f.ReadBlock(out, 0);
      f.ReadBlock(out, f.CadrCount() / 2);
    } else {
      orb::TORBSmallFileStream f(name, orb::TRawFileOpen::ReadOnly);
      std::vector<std::int16_t> out(256);
      f.ReadBlock(out, 0);
      f.ReadBlock(out, f.CadrCount() / 2);
    }
  });
}
