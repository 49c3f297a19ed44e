// CSV tables (the markers' and the joints' tables, and what users bring).
#include "fuzz/fuzz_support.h"
#include "media/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = orb::fuzz::InputFile(data, size, "table.csv");
  return orb::fuzz::Run([&] {
    orb::TCSVTable t(std::vector<std::string>{});
    t.LoadFromFile(name);
    (void)t.CSVText();
  });
}
