#include "viewer/core/help_launcher.h"

#include <memory>
#include <vector>

#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/process.h"

namespace orb {

bool DesktopSessionAvailable() { return !GetEnvVar("DISPLAY").empty() || !GetEnvVar("WAYLAND_DISPLAY").empty(); }

namespace {
// The openers that still ran when their objects went: collected as they end
// (never ended by this program: they show the documents).
std::vector<std::unique_ptr<TChildProcess>>& Showing() {
  static auto* showing = new std::vector<std::unique_ptr<TChildProcess>>();
  std::erase_if(*showing, [](const std::unique_ptr<TChildProcess>& p) { return !p->Running(); });
  return *showing;
}
}  // namespace

TDesktopOpener::~TDesktopOpener() {
  if (process_ && process_->Running()) Showing().push_back(std::move(process_));
}

bool TDesktopOpener::Start(const std::string& FileName) {
  Showing();  // collects those that ended meanwhile
  answer_ = TAnswer::Failed;
  if (!DesktopSessionAvailable()) return false;
  auto opener = std::make_unique<TChildProcess>();
  if (!opener->Start({"xdg-open", FileName}, "")) return false;
  process_ = std::move(opener);
  fileName_ = FileName;
  answer_ = TAnswer::Running;
  return true;
}

TDesktopOpener::TAnswer TDesktopOpener::Poll() {
  if (answer_ != TAnswer::Running || !process_) return answer_;
  if (process_->Running()) return answer_;
  // The opener's own answer, not how the program it started ended (a
  // program the user ended, by a signal or with an error, did show it).
  const TExecResult& r = process_->Result();
  answer_ = r.Exited && (r.ExitCode == kOpenerNoMethod || r.ExitCode == kOpenerActionFailed) ? TAnswer::Failed
                                                                                         : TAnswer::Shown;
  // Without a desktop environment the opener runs the desktop's program for
  // the document itself and answers 4 also when that program ended with an
  // error or by the user's signal: it had been found, and had shown the
  // document, when the desktop names a program for the document's type.
  if (answer_ == TAnswer::Failed && r.ExitCode == kOpenerActionFailed && !FindAssociatedExe(fileName_, "").empty())
    answer_ = TAnswer::Shown;
  process_.reset();
  return answer_;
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
