// The viewer's home for one test: a private install root (ORB_ROOT) in a
// temporary folder, scripted prompts, the settings and their file.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/prompts.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "viewer/core/viewer_settings.h"

namespace orb::testing {

class ViewerHomeTest : public ::testing::Test {
 protected:
  // Name: the temporary folder's prefix.
  explicit ViewerHomeTest(std::string_view Name) : dir{Name} {}

  // The settings file (written by the test before, or none) read into settings.
  TViewerSettingsFile& LoadSettings() {
    file = std::make_unique<TViewerSettingsFile>(dir / "orbview.ini", prompts, dir.Str("view.log"));
    file->LoadProgramSettings(settings);
    return *file;
  }

  TempDir dir;
  ScopedEnv root{"ORB_ROOT", dir.Str("root")};
  ScriptedPrompts prompts;
  TViewerSettings settings;
  std::unique_ptr<TViewerSettingsFile> file;
};

}  // namespace orb::testing
