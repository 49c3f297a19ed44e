#include "viewer/core/help_launcher.h"

#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/process.h"

namespace orb {

bool DesktopSessionAvailable() { return !GetEnvVar("DISPLAY").empty() || !GetEnvVar("WAYLAND_DISPLAY").empty(); }

bool OpenWithDesktop(const std::string& FileName) {
  if (!DesktopSessionAvailable()) return false;
  return ExecAndWait({"xdg-open", FileName}, "", 15000).Success();
}

bool TManuscope::HelpCommand(int Command, int Data, bool& CallHelp) {
  CallHelp = false;
  switch (Command) {
    case 1:
    case 8:
    case 258:
      Run();
      SetPage(Data);
      return true;
    case 3:
    case 11:
      Run();
      return true;
    default:
      return false;
  }
}

void TManuscope::Run() {
  if (!Open || !Open()) throw Exception(kHelpNotFoundText);
}

void TManuscope::SetPage(int Page) {
  if (ShowPage) ShowPage(Page);
}

}  // namespace orb
