// One of the system's windowed programs run by a test offscreen, in a folder
// of its own: its install root <folder>/root, its output in <folder>/out.txt.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process.h"
#include "testing/temp_dir.h"

namespace orb::testing {

struct OffscreenProgram {
  explicit OffscreenProgram(const std::string& Name) : dir(Name) {}

  // Starts the program Path with a folder in the place of the file Settings
  // of its root, so that its settings can be neither read nor written.
  bool Start(const std::string& Path, const std::string& Settings) {
    std::filesystem::create_directories(root / Settings);
    TExecOptions o;
    o.Environment = OffscreenProgramEnvironment(dir, root);
    return process.Start({Path}, dir.Str("out.txt"), o);
  }
  // Waits up to 30 s, while the program runs, for Text to stand in File.
  void WaitFor(const std::filesystem::path& File, const std::string& Text) {
    for (int i = 0; i < 600 && process.Running(); ++i) {
      if (std::filesystem::exists(File) && ReadFileBytes(File).find(Text) != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // What the program wrote to its output so far.
  std::string Out() const { return ReadFileBytes(dir / "out.txt"); }

  TempDir dir;
  std::filesystem::path root = dir / "root";
  TChildProcess process;
};

}  // namespace orb::testing
