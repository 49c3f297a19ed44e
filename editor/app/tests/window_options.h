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

// A copy of the SQL folder of its own under root (root/ORBBD/SQL): the tools
// write the scripts they assemble beside the SQL files, and a merge keeps
// its data beside that folder, so tests that run at the same time share
// neither.
inline std::string OwnSqlDir(const std::filesystem::path& root) {
  const std::filesystem::path dir = root / "ORBBD" / "SQL";
  std::filesystem::create_directories(dir);
  std::filesystem::copy(SqlDir(), dir,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  return dir.string();
}

}  // namespace orb::dbtest
