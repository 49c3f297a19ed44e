// Tables of the outside district database (Paradox files) through the check
// of their block chain and pxlib. A read that does not end within its bound
// is a hang: the harness stops with an error, so the input is kept.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "editor/core/dorvik_import.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = orb::fuzz::InputFile(data, size, "DISTRICT.DB");
  auto read = std::async(std::launch::async, [name] {
    return orb::fuzz::Run([&] { (void)orb::ReadDorvikTable(name, "DISTRICT", "qad_pln"); });
  });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "a district table was still being read after 10 s\n");
    std::abort();
  }
  return read.get();
}
