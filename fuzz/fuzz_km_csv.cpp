// The kilometre-length CSV of "Загрузить километры", line by line as the
// editor reads it.
#include <string_view>

#include "editor/core/branch_commands.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  return orb::fuzz::Run([&] {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      int number = 0, length = 0;
      (void)orb::ReadKilometreLine(text.substr(0, end), number, length);
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  });
}
