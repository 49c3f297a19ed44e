// orbrecorder: the on-board terminal. Without "--headless" it opens the main
// window over the engine; one copy per user: a second start brings the
// running window forward and ends. The window takes "--host ADDR:PORT" (the
// measuring computer, e.g. the simulator, in place of orbrecorder.ini's
// [Modes] IP and Port) and "--udp-port N" (the block's remote control); the
// status line shows the address in use. "--headless" runs the engine without
// windows (tests, the demo, CI); see terminal/core/term_headless.h. The end
// of the desktop session and SIGTERM end the terminal as the session end of
// its model does (no question); so does SIGINT.
#include <QApplication>
#include <QSessionManager>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "database/firebird.h"
#include "platform/file_operations.h"
#include "platform/registry.h"
#include "terminal/app/term_app.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/terminal_guard.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_headless.h"
#include "terminal/core/term_main_form.h"
#include "terminal/core/term_version.h"
#include "widgets/event_guard.h"
#include "widgets/qt_translations.h"
#include "widgets/qt_dispatcher.h"
#include "widgets/qt_prompts.h"
#include "widgets/single_instance.h"
#include "widgets/term_signal.h"

namespace {

std::string SelfPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool headless = false;
  for (const auto& a : args) headless |= a == "--headless";
  if (headless) {
    const int status = orb::RunHeadless(args, std::cout, std::cerr);
    orb::ShutdownDatabaseEngine();
    return status;
  }
  orb::TWindowOptions options;
  if (!orb::ParseWindowOptions(args, options, std::cerr)) return 2;
  if (options.Help) {
    std::cout << orb::TerminalUsage();
    return 0;
  }

  orb::UseRussianLocale();
  orb::TGuardedApplication app(argc, argv);
  orb::LoadQtRussianTranslations(app);  // Qt's own dialogs and messages in Russian
  if (orb::ReportQtLocaleIfAsked()) return 0;
  QApplication::setApplicationName("orbrecorder");
  // No application display name while the window runs: the window system
  // would add it to the window's caption, which names the product itself.
  // A failure to start is shown under the program's title.
  auto startFailure = [](const std::string& Text) {
    QApplication::setApplicationDisplayName(orb::kTerminalTitle);
    return orb::ReportStartFailure(Text);
  };
  orb::TSingleInstance instance("orbrecorder");
  if (!instance.Start()) return instance.Failure().empty() ? 0 : startFailure(instance.Failure());

  orb::SetOwnVersionFromBuild();
  // The terminal ends on SIGTERM and SIGINT itself (below), not the database
  // client; caught from here on (the database is attached before the
  // window's loop runs), a signal of the start is kept until then.
  orb::TTermSignal::CatchFromStart();
  orb::RefuseClientSignalShutdown();
  int status = 0;
  try {
    const std::filesystem::path root = orb::EnsureOrbRoot();
    const std::string self = SelfPath();
    orb::TQtDispatcher dispatcher;
    orb::TQtPrompts prompts(&dispatcher);
    // The folder of the terminal's own files (DataFiles, SAUT files) is the
    // install root: the program's folder is read-only and shared by every user.
    orb::TEngineConfig config{orb::IniFileName(root / "orbrecorder"), root, self, root.string()};
    orb::TTerminalEngine engine(config, dispatcher, prompts);
    auto guard = orb::GuardTerminalEvents(engine);
    if (!options.Host.empty()) {
      engine.Modes().IP = options.Host;
      engine.Modes().Port = options.Port;
    }
    orb::TTermMainForm form(engine, prompts);
    form.ProgramDir = config.ExeDir;
    if (options.UdpPort > 0) form.BlockMsgPort = static_cast<std::uint16_t>(options.UdpPort);
    orb::TTermApp windows(engine, form, prompts, &dispatcher);
    orb::TTermMainWindow& window = windows.Window();
    window.GeometryFile = config.IniFile;
    instance.OnActivate = [&window] { orb::BringToFront(&window); };
    // The end of the desktop session closes the terminal without a question.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&form](QSessionManager&) {
      form.SessionEnd();
    });
    // SIGTERM and SIGINT end the terminal as the session's end does, also
    // while a start-up warning is open.
    orb::TTermSignal term([&form] { form.SessionEnd(true); });
    if (window.RestoreGeometry())
      window.show();
    else
      window.showMaximized();
    status = term.Exec();
  } catch (const std::exception& e) {
    // An install root that cannot be written, and any other failure to
    // start: shown and on the standard error, exit status 1.
    status = startFailure(e.what());
  }
  // The windows and the engine are gone, their databases detached.
  orb::ShutdownDatabaseEngine();
  return status;
}
