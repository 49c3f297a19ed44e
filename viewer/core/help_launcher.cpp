#include "viewer/core/help_launcher.h"

#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace orb {

bool DesktopSessionAvailable() { return !GetEnvVar("DISPLAY").empty() || !GetEnvVar("WAYLAND_DISPLAY").empty(); }

bool OpenWithDesktop(const std::string& FileName) {
  if (!DesktopSessionAvailable()) return false;
  return ExecAndWait({"xdg-open", FileName}, "", 15000).Success();
}

THelpPageRequest EncodeHelpPage(int Page) {
  THelpPageRequest r;
  const auto v = static_cast<std::uint32_t>(Page);
  for (int i = 0; i < 4; ++i) r.Data += static_cast<char>((v >> (8 * i)) & 0xFF);
  return r;
}

TManuscope::TManuscope() {
  Manual = (OrbRoot() / "Help" / "orb-manual.pdf").string();
  Launch = [](const std::vector<std::string>& argv) {
    return DesktopSessionAvailable() && ExecAndWait(argv, "", 15000).Success();
  };
  Later = [](int, std::function<void()> action) { action(); };
}

bool TManuscope::HelpCommand(int Command, int Data, bool& CallHelp) {
  CallHelp = false;
  switch (Command) {
    case 1:
    case 8:
    case 258:
      Run();
      if (Later) Later(300, [this, Data] { SetPage(Data); });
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
  if (!Launch || !Launch({"xdg-open", Manual})) throw Exception(kNoPdfViewerText);
}

void TManuscope::SetPage(int Page) {
  if (SendPage) SendPage(EncodeHelpPage(Page));
}

}  // namespace orb
