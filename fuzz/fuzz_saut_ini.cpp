// The SAUT telegram's debug settings ("sautdll.ini").
#include "fuzz/fuzz_support.h"
#include "processing/saut_process_telegram.h"

// Stores the input in the work folder and hands the reader that folder, not the file's path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orb::fuzz::InputFile(data, size, "sautdll.ini");
  return orb::fuzz::Run([&] { orb::ReadSAUTDebugIni(orb::fuzz::WorkDir()); });
}
