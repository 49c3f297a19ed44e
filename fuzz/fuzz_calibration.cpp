// Calibration files (".orbclbr") of the terminal: the table and every
// coefficient read from it, as the terminal's settings take them.
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "terminal/core/term_calibr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path dir = orb::fuzz::WorkDir() / "calibr";
  std::filesystem::create_directories(dir);
  orb::fuzz::InputFile(data, size, "calibr/2025.01.15 10-00-00.orbclbr");
  return orb::fuzz::Run([&] {
    orb::TORBCalibr calibr(dir.string());
    calibr.SelectFile("2025.01.15 10-00-00.orbclbr");
    for (std::uint8_t channel = 0; channel < 2; ++channel)
      for (std::uint8_t index = 0; index < orb::kCalibrRowsPerChannel; ++index)
        (void)calibr.GetCoeff(channel, index);
  });
}
