/*
 * Failures are handled at two levels: RunShowingFailure ends a command's exception on the spot,
 * and the event guard logs those that reach it.
 */
#include "editor/app/editor_guard.h"

#include <QCoreApplication>
#include <fstream>

#include "editor/core/db_connection.h"
#include "editor/core/editor_start.h"
#include "platform/datetime.h"
#include "platform/user_messages.h"
#include "widgets/event_guard.h"

namespace orb {

bool RunShowingFailure(IUserPrompts& prompts, const std::function<void()>& command) {
  // Only std::exception and its descendants become false; anything else thrown passes on to the
  // caller.
  try {
    command();
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(prompts, FailureTitle(e, "Ошибка"), e);
    return false;
  }
}

void NameEditorApplication() { QCoreApplication::setApplicationName(kEditorTitle); }

std::filesystem::path EditorLogFile(const TEditorPaths& paths) { return paths.LogDir / "orbatlas.log"; }

void GuardEditorEvents(const TEditorPaths& paths) {
  // The handler holds its own copy of the path, so paths need not outlive this call.
  SetEventGuard({kEditorTitle, [file = EditorLogFile(paths)](const std::string& text) {
                   std::error_code ec;
                   // With ec a folder that can't be made doesn't throw here.
                   std::filesystem::create_directories(file.parent_path(), ec);
                   std::ofstream out(file, std::ios::app);
                   out << DateTimeToStr(Now()) << " Ошибка: " << text << "\n";
                 }});
}

}  // namespace orb
