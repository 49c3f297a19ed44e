// The help launcher of the programs: the help commands of the windows turned
// into the opening of the user manual and the page of a help context, and
// the desktop's handler for stored documents.
//
// The manual is shown by the program's own help window (the port below); a
// page is asked for by its help context. Without the manual the commands
// raise kHelpNotFoundText.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/process.h"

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
// The desktop's handler (xdg-open) started for one stored document. It hands
// the document to the program the desktop associates with its type and ends,
// with exit code 3 when there is none ("no method available") or 4 when the
// desktop could not start one; without a desktop environment it runs that
// program itself and ends with it. Its answer is read without waiting,
// however late it comes (seconds on a busy machine); an opener that ended is
// collected. One still running when the object goes is left to run (it shows
// the document) and collected later.
inline constexpr int kOpenerNoMethod = 3;
inline constexpr int kOpenerActionFailed = 4;
class TDesktopOpener {
 public:
  // Failed: the opener said no program could show the document (exit code 3,
  // or 4 where the desktop names no program for its type). Any other end is
  // Shown: a program ended by the user (a signal, its own exit code passed
  // on) had shown it.
  enum class TAnswer { Running, Shown, Failed };
  TDesktopOpener() = default;
  ~TDesktopOpener();
  TDesktopOpener(const TDesktopOpener&) = delete;
  TDesktopOpener& operator=(const TDesktopOpener&) = delete;
  // Starts the handler; false when there is no desktop session or it could
  // not be started.
  bool Start(const std::string& FileName);
  // Its answer so far: still running, shown, or no program to show it.
  TAnswer Poll();

 private:
  std::unique_ptr<TChildProcess> process_;
  std::string fileName_;
  TAnswer answer_ = TAnswer::Failed;
};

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
