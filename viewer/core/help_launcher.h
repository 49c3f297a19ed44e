// The help launcher of the programs: the help commands of the windows, the
// help document opened with the desktop's handler, and the page request of
// the help browser.
//
// The help document is a PDF under the install root; it is opened with
// xdg-open (an argument vector, never a shell) when a desktop session exists;
// a headless run opens nothing. A page request is the copy-data record of the
// help browser (kind 2, the page as a 32-bit little-endian integer), handed
// to the browser port after the 300 ms the browser needs to come up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orb {

// Help pages of the windows.
inline constexpr int kHelpMainWindow = 40;
inline constexpr int kHelpTripOpen = 33;
inline constexpr int kHelpProtocolForm = 50;
inline constexpr int kHelpOptions = 60;
inline constexpr int kHelpButton = 154;

inline constexpr const char* kNoPdfViewerText = "не найдена программа для просмотра PDF-файлов";
inline constexpr const char* kHelpOpenErrorText = "Ошибка при открытии файла помощи.";

// Whether a desktop session can show documents (a display is named).
bool DesktopSessionAvailable();
// Opens a stored document with the desktop's handler (xdg-open); false when
// there is no desktop session or the handler failed.
bool OpenWithDesktop(const std::string& FileName);

// The copy-data record asking the help browser for a page.
struct THelpPageRequest {
  std::uint32_t Kind = 2;
  std::string Data;  // 4 bytes, little-endian
};
THelpPageRequest EncodeHelpPage(int Page);

class TManuscope {
 public:
  // The help document (default: <install root>/Help/orb-manual.pdf).
  std::string Manual;
  // Starts a program with its arguments; true when it ran (default: the
  // desktop's handler through platform/process).
  std::function<bool(const std::vector<std::string>& Argv)> Launch;
  // Runs an action after a delay in milliseconds (default: at once).
  std::function<void(int DelayMs, std::function<void()> Action)> Later;
  // Receives page requests (the help browser; none by default).
  std::function<void(const THelpPageRequest& Request)> SendPage;

  TManuscope();
  // The program's help event: commands 1 (context), 8 (context pop-up) and
  // 258 (command) open the document and ask for page Data 300 ms later; 3
  // and 11 open it only; other commands are not handled (false). CallHelp
  // is always set to false (the program's own help is not called).
  bool HelpCommand(int Command, int Data, bool& CallHelp);
  // Opens the help document; raises kNoPdfViewerText when nothing opens it.
  void Run();
  void SetPage(int Page);
};

}  // namespace orb
