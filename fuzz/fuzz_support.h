// Support of the fuzzing harnesses: every harness is one function,
// LLVMFuzzerTestOneInput, over the bytes of one outside input. Built with
// clang and libFuzzer when ORB_FUZZ is on; otherwise each harness is linked
// with replay_main.cpp into a program that runs the kept inputs (seeds and
// every input that ever made a harness fail) once, as a test.
//
// A reader may refuse an input with any of the system's exceptions: that is
// its job. A crash, undefined behaviour, a leak or a hang is a fault.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace orb::fuzz {

// A private folder of this process for the inputs that readers take as files,
// removed when the process ends.
inline const std::filesystem::path& WorkDir() {
  struct Folder {
    std::filesystem::path path;
    Folder() : path(std::filesystem::temp_directory_path() / ("orb-fuzz-" + std::to_string(::getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder dir;
  return dir.path;
}

// The input written to a file of that name in the work folder.
inline std::string InputFile(const std::uint8_t* data, std::size_t size, const std::string& name) {
  const auto path = WorkDir() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  return path.string();
}

// Runs a reader on an input; the errors it raises are its answers.
template <class F>
int Run(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
  return 0;
}

}  // namespace orb::fuzz
