// orbview: the analysis program. One copy per user: a second start brings
// the running window forward, says so and ends.
//
//   orbview [debug]
//
// ORB_FIRST_WINDOW_PROBE=1 in the environment: prints one line once the
// window is shown and ends (the start benchmark's probe).
#include <QApplication>
#include <QMessageBox>

#include "platform/format.h"
#include "viewer/app/view_main_window.h"
#include "viewer/app/viewer_guard.h"
#include "viewer/core/trip_loader.h"
#include "viewer/core/viewer_settings.h"
#include "widgets/event_guard.h"
#include "widgets/qt_translations.h"
#include "widgets/first_window_probe.h"
#include "widgets/qt_dispatcher.h"
#include "widgets/qt_prompts.h"
#include "widgets/single_instance.h"
#include "widgets/term_signal.h"

namespace {

// Only the first argument counts: "debug" in any letter case, blanks around it.
bool ParseDebugFlag(int argc, char** argv) {
  return argc > 1 && orb::LowerCase(orb::Trim(argv[1])) == "debug";
}

}  // namespace

int main(int argc, char** argv) {
  const bool debug = ParseDebugFlag(argc, argv);
  orb::TGuardedApplication app(argc, argv);
  orb::LoadQtRussianTranslations(app);  // Qt's own dialogs and messages in Russian
  orb::TSingleInstance instance("orbview");
  if (!instance.Start()) {
    if (!instance.Failure().empty()) return orb::ReportStartFailure(instance.Failure());
    QMessageBox box(QMessageBox::NoIcon, "", "Анализатор РЦ уже запущен.", QMessageBox::Ok);
    box.exec();
    return 0;
  }
  QApplication::setApplicationName(orb::kViewerTitle);
  orb::TQtDispatcher dispatcher;
  orb::TQtPrompts prompts(&dispatcher);
  orb::TViewerSettings settings;
  orb::TViewerSettingsFile file(orb::SettingsFileName(orb::RunningProgramPath()), prompts);
  file.LoadProgramSettings(settings);
  orb::GuardViewerEvents(file);
  orb::TViewDataFrm window(settings, file, prompts, debug,
                           orb::MakeTripLoaderFactory(settings, [&file](const std::string& s) { file.WriteLog(s); }));
  instance.OnActivate = [&window] {
    window.showNormal();
    window.raise();
    window.activateWindow();
  };
  // SIGTERM and SIGINT close the window as its close button does (the
  // settings are saved, a running load stops).
  orb::TTermSignal term([&window] { window.close(); });
  window.showMaximized();
  if (orb::ReportFirstWindowIfAsked()) return 0;
  return term.Exec();
}
