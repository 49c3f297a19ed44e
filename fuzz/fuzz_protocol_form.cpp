// Protocol-form files (".pforb"): an options tree as a text component stream.
#include "fuzz/fuzz_support.h"
#include "reports/options_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = orb::fuzz::InputFile(data, size, "form.pforb");
  return orb::fuzz::Run([&] {
    orb::TOptionsNodes nodes;
    nodes.LoadFromFile(name);
    (void)nodes.FindNode("pfDesignDocType");
  });
}
