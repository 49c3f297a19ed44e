// The help launcher of the programs: the help commands of the windows turned
// into the opening of the user manual and the page of a help context, and
// the desktop's handler for stored documents.
//
// The manual is shown by the program's own help window (the port below); a
// page is asked for by its help context. Without the manual the commands
// raise kHelpNotFoundText.
#pragma once

#include <functional>
#include <string>

namespace orb {

// Help contexts (manual pages) of the viewer's windows.
inline constexpr int kHelpMainWindow = 40;
inline constexpr int kHelpTripOpen = 33;
inline constexpr int kHelpProtocolForm = 50;
inline constexpr int kHelpOptions = 60;
inline constexpr int kHelpButton = 154;

inline constexpr const char* kHelpNotFoundText = "Файл помощи не найден!";
inline constexpr const char* kHelpOpenErrorText = "Ошибка при открытии файла помощи.";

// Whether a desktop session can show documents (a display is named).
bool DesktopSessionAvailable();
// Opens a stored document with the desktop's handler (xdg-open); false when
// there is no desktop session or the handler could not open it (it ended
// with an error within 3 s). A handler still running then runs the program
// that shows the document, which is left running.
bool OpenWithDesktop(const std::string& FileName);

class TManuscope {
 public:
  // The help window: shows the manual (false when it cannot be read), and
  // turns it to the page of a help context.
  std::function<bool()> Open;
  std::function<void(int Context)> ShowPage;

  // The program's help event: commands 1 (context), 8 (context pop-up) and
  // 258 (command) open the manual at page Data; 3 (contents) and 11 (finder)
  // open it only; other commands are not handled (false). CallHelp is always
  // set to false (no other help system is called).
  bool HelpCommand(int Command, int Data, bool& CallHelp);
  // Opens the manual; raises kHelpNotFoundText when it cannot be shown.
  void Run();
  void SetPage(int Page);
};

}  // namespace orb
