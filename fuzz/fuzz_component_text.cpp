// Text component streams (the text form of the same files).
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "model/rail_objects_streams.h"
#include "platform/component_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Registration happens on the first call only and must precede reading, since the stream names
  // the classes to create.
  static const bool registered = (orb::RegisterRailObjectClasses(), true);
  (void)registered;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The tree is discarded at once; the same text then goes separately through the conversion to
  // binary.
  orb::fuzz::Run([&] { std::unique_ptr<orb::TComponent> root(orb::ReadComponentFromText(text)); });
  return orb::fuzz::Run([&] { (void)orb::ObjectTextToBinary(text); });
}
