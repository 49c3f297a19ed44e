// orbview: the analysis program. One copy per user: a second start brings
// the running window forward, says so and ends.
//
//   orbview [debug]
//
// ORB_FIRST_WINDOW_PROBE=1 in the environment: prints one line once the
// window is shown and ends (the start benchmark's probe).
#include <QApplication>
#include <QMessageBox>
#include <functional>
#include <string>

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

// The program's boxes. Once a signal asked the program to end, nobody is
// there to answer: a box is not shown, its text goes to the program log and
// it takes its first button (the settings that could not be saved stay
// unsaved, the program ends).
class TEndingPrompts final : public orb::IUserPrompts {
 public:
  explicit TEndingPrompts(orb::IUserPrompts& Shown) : shown_(Shown) {}
  void EndWithoutBoxes(std::function<void(const std::string&)> Log) {
    log_ = std::move(Log);
    ending_ = true;
  }
  orb::TPromptResult MessageBox(const std::string& caption, const std::string& text, orb::TPromptIcon icon,
                                orb::TPromptButtons buttons, int defaultButton) override {
    if (!ending_) return shown_.MessageBox(caption, text, icon, buttons, defaultButton);
    if (log_) log_("При завершении по сигналу: " + text);
    return orb::PromptButtonsOf(buttons).front();
  }
  bool SelectFolder(const std::string& title, const std::string& initialFolder, std::string& folder) override {
    return !ending_ && shown_.SelectFolder(title, initialFolder, folder);
  }

 private:
  orb::IUserPrompts& shown_;
  std::function<void(const std::string&)> log_;
  bool ending_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM, SIGINT and SIGHUP end the viewer from its first line on: a
  // signal of the start is kept until the window's loop runs.
  orb::TTermSignal::CatchFromStart();
  const bool debug = ParseDebugFlag(argc, argv);
  orb::UseRussianLocale();
  orb::TGuardedApplication app(argc, argv);
  orb::LoadQtRussianTranslations(app);  // Qt's own dialogs and messages in Russian
  if (orb::ReportQtLocaleIfAsked()) return 0;
  orb::TSingleInstance instance("orbview");
  if (!instance.Start()) {
    // A signal closes the box of a start that is not made (caught from the
    // start on, it would wait for a loop that never runs).
    orb::TTermSignal ending([] {});
    // A start that cannot be made ends with 2, as every program's does.
    if (!instance.Failure().empty()) {
      // The box bears the program's title, not the program file's name.
      QApplication::setApplicationDisplayName(orb::kViewerTitle);
      orb::ReportStartFailure(instance.Failure());
      return ending.Received() ? 0 : 2;
    }
    // An empty title stands for the program's title (not the program file's
    // name, which the application still has at this point).
    QMessageBox box(QMessageBox::NoIcon, orb::kViewerTitle, "Анализатор РЦ уже запущен.", QMessageBox::Ok);
    orb::KeepTitleWhole(box);
    box.exec();
    return 0;
  }
  QApplication::setApplicationName(orb::kViewerTitle);
  orb::TQtDispatcher dispatcher;
  orb::TQtPrompts shown(&dispatcher);
  TEndingPrompts prompts(shown);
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
  // settings are saved, a running load stops), without waiting on any box.
  orb::TTermSignal term([&window, &prompts, &file] {
    prompts.EndWithoutBoxes([&file](const std::string& s) { file.WriteLog(s); });
    window.close();
  });
  window.showMaximized();
  if (orb::ReportFirstWindowIfAsked()) return 0;
  return term.Exec();
}
