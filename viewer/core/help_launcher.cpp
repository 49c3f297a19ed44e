#include "viewer/core/help_launcher.h"

#include <memory>
#include <vector>

#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/process.h"

namespace orb {

bool DesktopSessionAvailable() { return !GetEnvVar("DISPLAY").empty() || !GetEnvVar("WAYLAND_DISPLAY").empty(); }

namespace {
// How long the opener may take to say whether it could hand the document on.
constexpr int kOpenerWaitMs = 3000;
}  // namespace

bool OpenWithDesktop(const std::string& FileName) {
  if (!DesktopSessionAvailable()) return false;
  // The opener hands the document to the program the desktop associates with
  // its type and ends, with an error when there is none ("no method
  // available"). Without a desktop environment it runs that program itself
  // and ends with it: an opener still running after the wait shows the
  // document, and is left to run as long as the user keeps it open.
  auto opener = std::make_unique<TChildProcess>();
  if (!opener->Start({"xdg-open", FileName}, "")) return false;
  if (opener->Wait(kOpenerWaitMs)) return opener->Result().Success();
  // Kept to the program's end without being ended then (never freed).
  static auto* showing = new std::vector<std::unique_ptr<TChildProcess>>();
  std::erase_if(*showing, [](const std::unique_ptr<TChildProcess>& p) { return !p->Running(); });
  showing->push_back(std::move(opener));
  return true;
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
