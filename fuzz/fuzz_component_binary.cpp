// Binary component streams (branch lines, routes, sessions, result files).
#include <memory>
#include <span>

#include "fuzz/fuzz_support.h"
#include "model/rail_objects_streams.h"
#include "platform/component_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initialiser registers the classes once per process, before the first stream is
  // read, not again for each input.
  static const bool registered = (orb::RegisterRailObjectClasses(), true);
  (void)registered;
  const std::span<const std::uint8_t> bytes(data, size);
  // The unique_ptr frees the tree read. The conversion to text has its own Run on the same bytes.
  orb::fuzz::Run([&] { std::unique_ptr<orb::TComponent> root(orb::ReadComponentFromBinary(bytes)); });
  return orb::fuzz::Run([&] { (void)orb::ObjectBinaryToText(bytes); });
}
