// The options of orbatlas's main window in a test: the settings file, the
// scripts, the logs and the program folder under the test's folder, and the
// test's prompts and file dialogs.
#pragma once
#include <filesystem>
#include <string>

#include "database/tests/db_test_support.h"
#include "editor/app/editor_main_window.h"

namespace orb::dbtest {

inline TEditorOptions WindowOptions(const std::filesystem::path& root, const std::string& logDir,
                                    IUserPrompts& prompts, IFileDialogs& dialogs) {
  TEditorOptions options;
  options.Paths.SettingsFile = root / "orbbd.ini";
  options.Paths.SQLDir = SqlDir();
  options.Paths.LogDir = logDir;
  options.Paths.ProgramDir = root;
  options.Prompts = &prompts;
  options.Dialogs = &dialogs;
  return options;
}

}  // namespace orb::dbtest
