// SAUT point files (".saut"): header, decoded point, coefficients, arrays.
#include "fuzz/fuzz_support.h"
#include "processing/saut_process_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = orb::fuzz::InputFile(data, size, "point.saut");
  return orb::fuzz::Run([&] { (void)orb::ReadSAUTPointFile(name); });
}
