// The editor's event-loop guard: its caption and its log file.
#pragma once

#include <filesystem>
#include <functional>

namespace orb {

struct TEditorPaths;
class IUserPrompts;

// Runs a command of the window that reaches the database; its failure is
// shown in a box ("Ошибка") and the window goes on (false).
bool RunShowingFailure(IUserPrompts& prompts, const std::function<void()>& command);

// The application's name. No display name is set: the window system would
// append it to the window's caption, which begins with the editor's name
// already.
void NameEditorApplication();

// The editor's log: "orbatlas.log" in the log folder.
std::filesystem::path EditorLogFile(const TEditorPaths& paths);
// Failures that reach the event loop are shown under the editor's title and
// appended, with their time, to the editor's log.
void GuardEditorEvents(const TEditorPaths& paths);

}  // namespace orb
