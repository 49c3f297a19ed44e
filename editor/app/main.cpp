// orbatlas: the editor of the railway-object database.
//
// ORB_FIRST_WINDOW_PROBE=1 in the environment: prints one line once the
// window is shown and ends before the database is opened (the start
// benchmark's probe); ORB_FIRST_WINDOW_PROBE=catalogue: once the database's
// catalogue is shown.
#include <dlfcn.h>

#include <QApplication>
#include <QTimer>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "editor/app/editor_guard.h"
#include "editor/app/editor_main_window.h"
#include "editor/core/early_connection.h"
#include "database/firebird.h"
#include "database/library_lookup.h"
#include "editor/core/editor_start.h"
#include "model/rail_objects_streams.h"
#include "platform/named_lock.h"
#include "widgets/event_guard.h"
#include "widgets/qt_translations.h"
#include "widgets/first_window_probe.h"
#include "widgets/single_instance.h"
#include "widgets/term_signal.h"

// The loader's own dlerror.
namespace {
char* LoaderError() noexcept {
  using Error = char* (*)() noexcept;
  static const auto loaderError = reinterpret_cast<Error>(dlsym(RTLD_NEXT, "dlerror"));
  return loaderError();
}
}  // namespace

// The program's dlopen: every library is loaded by the dynamic loader as
// ever, but the embedded engine's long search for the ICU library is answered
// at once for the names the loader certainly cannot find (the engine opens
// the database file while the window is made, and would hold the loader all
// that time): no library, and dlerror tells why in the loader's words. The
// loader's own dlopen is reached by a tail call (in an optimised build), so
// that it sees the caller it always sees; no library of the program has a run
// path of its own, so that a build without the tail call finds the same
// libraries.
extern "C" void* dlopen(const char* file, int mode) noexcept {
  using Open = void* (*)(const char*, int) noexcept;
  static const auto loaderOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  const char* opened = orb::LibraryToOpen(file);
  if (opened != file && orb::RefuseOpen(opened)) {
    LoaderError();  // older than this refusal: gone, as the loader's own would be
    return nullptr;
  }
  orb::ForgetRefusal();
  return loaderOpen(opened, mode);
}

extern "C" char* dlerror() noexcept { return orb::ErrorToTell(LoaderError()); }

namespace {

int RunEditor(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
  const int status = RunEditor(argc, argv);
  // The window and its databases are gone: the embedded engine ends before
  // the process does.
  orb::ShutdownDatabaseEngine();
  return status;
}

namespace {

int RunEditor(int argc, char** argv) {
  // SIGTERM and SIGINT end the editor from its first line on: a signal that
  // comes while the database is attached on the thread below is kept until
  // the window's loop runs.
  orb::TTermSignal::CatchFromStart();
  orb::UseRussianLocale();  // first: the early connection below is a thread
  orb::EnableQuickIcuLookup();
  std::vector<std::string> args(argv, argv + argc);
  orb::TEditorSwitches switches = orb::ParseEditorSwitches(args);
  orb::RegisterRailObjectClasses();
  // SIGTERM and SIGINT close the window as its close button does (also while
  // a box of the start is open); the database is detached as the window goes.
  // The engine is told so before its first attach.
  orb::RefuseClientSignalShutdown();
  // A first editor opens its database file while Qt and the window are made.
  std::shared_ptr<orb::TEditorEarlyConnection> early;
  if (!orb::TNamedLock::IsHeld(orb::kEditorInstanceName)) early = std::make_shared<orb::TEditorEarlyConnection>();
  orb::TGuardedApplication app(argc, argv);
  orb::LoadQtRussianTranslations(app);  // Qt's own dialogs and messages in Russian
  if (orb::ReportQtLocaleIfAsked()) return 0;
  orb::NameEditorApplication();
  QWidget* shown = nullptr;
  orb::TTermSignal term([&shown] {
    if (shown) shown->close();
  });

  // A start with "second" beside a running editor runs without asking it to
  // come forward; any other start takes the lock or brings the running one up.
  orb::TSingleInstance instance(orb::kEditorInstanceName);
  bool running = orb::TNamedLock::IsHeld(orb::kEditorInstanceName);
  bool first = running && switches.SecondAsked ? false : instance.Start();
  // A start that cannot be made ends with 2, as every program's does.
  if (!instance.Failure().empty()) {
    orb::ReportStartFailure(instance.Failure());
    return 2;
  }
  if (orb::DecideStart(first, switches.SecondAsked) == orb::TStartDecision::Activate) return 0;

  orb::TEditorOptions options;
  options.Switches = switches;
  options.SecondInstance = !first && switches.SecondAsked;
  options.Paths = orb::MakeEditorPaths(std::filesystem::path(QApplication::applicationDirPath().toStdString()));
  // The user's SQL folder holds the installation's scripts as they are now.
  if (!orb::RefreshSQLDir(options.Paths))
    std::cerr << "orbatlas: the scripts of " << options.Paths.SQLSourceDir.string() << " could not be copied into "
              << options.Paths.SQLDir.string() << "\n";
  options.Early = std::move(early);
  orb::GuardEditorEvents(options.Paths);
  // So does a settings file that cannot be read (a folder or another user's
  // file in its place): said in a box.
  std::unique_ptr<orb::TEditorMainWindow> made;
  try {
    made = std::make_unique<orb::TEditorMainWindow>(options);
  } catch (const std::exception& e) {
    orb::ReportStartFailure(std::string("Программа не может начать работу: ") + e.what());
    return 2;
  }
  orb::TEditorMainWindow& window = *made;
  if (window.Failed()) return 2;
  shown = &window;
  instance.OnActivate = [&] { orb::BringToFront(&window); };
  window.showMaximized();
  if (orb::ReportFirstWindowIfAsked()) return 0;
  // The database could not be opened and the user ended the start ("Прервать");
  // a signal that closed the start's box ends the program as ever.
  if (!window.Start()) return term.Received() ? term.Exec() : 2;
  if (orb::ReportCatalogueIfAsked()) return 0;
  return term.Exec();
}

}  // namespace
