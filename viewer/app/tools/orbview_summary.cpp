// orbview-summary: loads a recorded trip through the viewer's engine (the
// trip loader with the viewer's settings file) without any window and prints
// a summary of it. Used by scripts/demo on machines without a display.
// With --protocol it then writes the trip's measurement protocol (every
// district, the protocol form FORM: a standard form's caption or the name of
// a user form, by default the first standard form) as DOC and as PDF through
// a private headless office suite, with the viewer's own pictures drawn
// off-screen, and prints the files' paths.
//
//   orbview-summary <trip folder> [--settings FILE] [--protocol [--form FORM]]
// Exit code 0 after a load (and the protocol), 1 when the trip did not load or
// the protocol was not written, 2 for bad arguments.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>

#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "reports/protocol_form_model.h"
#include "viewer/app/protocol_pictures.h"
#include "viewer/core/protocol_run.h"
#include "viewer/core/trip_loader.h"
#include "viewer/core/trip_signals.h"
#ifdef ORB_HAVE_OFFICE
#include "platform/office/uno/uno_office.h"
#endif
#include "viewer/core/viewer_settings.h"

namespace {

constexpr char kUsage[] =
    "Использование: orbview-summary КАТАЛОГ_ПОЕЗДКИ [--settings ФАЙЛ] [--protocol [--form ФОРМА]]\n"
    "Загружает записанную поездку, как программа просмотра, без окон и печатает её сводку.\n"
    "  --settings ФАЙЛ  файл настроек программы просмотра (по умолчанию её собственный)\n"
    "  --protocol       затем создать протокол измерений поездки (DOC и PDF)\n"
    "  --form ФОРМА     форма протокола: название стандартной или пользовательской формы\n"
    "  --help           эта справка\n"
    "Код выхода: 0 - поездка загружена (и протокол создан); 1 - нет; 2 - неверные аргументы.\n";

volatile std::sig_atomic_t gStopSignal = 0;

// SIGTERM, SIGINT and SIGHUP end the run. A protocol under way stops at
// once with its office suite killed (the half-written document is removed
// as the failure unwinds); with no suite running there is nothing to wait for.
extern "C" void OnStopSignal(int sig) {
  gStopSignal = sig;
  if (!orb::KillOwnedChildren()) ::_exit(128 + sig);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orb;
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &stop, nullptr);
  std::string trip, settingsFile, form;
  bool protocol = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::error_code exists;
    if ((a == "--settings" || a == "--form") && i + 1 >= argc) {
      std::fprintf(stderr, "orbview-summary: ключу %s нужно значение\n", a.c_str());
      return 2;
    }
    if (a == "--settings") settingsFile = argv[++i];
    else if (a == "--protocol") protocol = true;
    else if (a == "--form") form = argv[++i];
    else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-' && !std::filesystem::exists(a, exists)) {
      std::fprintf(stderr, "orbview-summary: неизвестный ключ %s (см. --help)\n", a.c_str());
      return 2;
    } else if (!trip.empty()) {
      std::fputs("orbview-summary: можно указать только один каталог поездки\n", stderr);
      return 2;
    } else trip = a;
  }
  std::error_code isFolder;
  if (trip.empty() || !std::filesystem::is_directory(trip, isFolder)) {
    std::error_code exists;
    if (trip.empty())
      std::fputs("orbview-summary: нужен каталог поездки\n", stderr);
    else
      std::fprintf(stderr, "orbview-summary: нужен каталог поездки (%s: %s)\n", trip.c_str(),
                   std::filesystem::exists(trip, exists) ? "это не каталог" : "нет такого каталога");
    return 2;
  }
  // The pictures are drawn by the viewer's charts, never shown.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QApplication> app;
  if (protocol) app = std::make_unique<QApplication>(argc, argv);
  TUnattendedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file(settingsFile.empty() ? SettingsFileName(RunningProgramPath()) : std::filesystem::path(settingsFile), prompts);
  file.LoadProgramSettings(settings);
  analysis::TInfoDB loaded;
  TTripOpenModel model(settings, prompts, loaded);
  model.LoaderFactory = MakeTripLoaderFactory(settings, [&](const std::string& s) { file.WriteLog(s); });
  // The folder as given, relative to here or not.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(trip, ec);
  // A folder named through a symbolic link is the folder it points at: the
  // trip is listed among its real neighbours.
  std::error_code linkEc;
  if (!ec && std::filesystem::is_symlink(absolute, linkEc)) {
    const std::filesystem::path target = std::filesystem::canonical(absolute, linkEc);
    if (!linkEc) absolute = target;
  }
  const std::string folder = ExcludePathDelimiter(ec ? trip : absolute.lexically_normal().string());
  model.OpenDataDirectory(ExtractParentDir(folder));
  int line = -1;
  for (int i = 0; i < static_cast<int>(model.Lines().size()); ++i)
    if (model.Lines()[i].Name == ExtractFileName(folder)) line = i;
  if (line < 0) {
    std::fprintf(stderr, "orbview-summary: нет каталога поездки %s\n", trip.c_str());
    return 1;
  }
  model.SelectLine(line);
  const TOpenResult r = model.Open();
  if (r != TOpenResult::Loaded || !model.Loader()) {
    std::fprintf(stderr, "orbview-summary: поездка не загружена: %s\n",
                 prompts.Count() ? prompts.Last().text.c_str() : "отменено");
    return 1;
  }
  for (const std::string& s : TripSummary(loaded, *model.Loader())) std::puts(s.c_str());
  int status = 0;
  if (protocol) {
#ifdef ORB_HAVE_OFFICE
    try {
      for (auto& d : loaded.Districts) d.AddToReport = true;
      for (auto& n : loaded.NumObj) n.AddToReport = true;
      TProtocolOptions options(ProtocolScopeOf(settings), DefaultProtocolFormsDir(), form);
      if (!form.empty() && options.CurrentPresetName() != form)
        throw Exception("нет формы протокола " + form);
      TUnoOfficeBridge suite;
      TProtocolRun run;
      run.Output.Bridge = &suite;
      run.Train = TrainDataOf(model.Loader());
      std::unique_ptr<TStreamTripSignals> tripSignals;
      if (model.Loader()->Stream()) tripSignals = std::make_unique<TStreamTripSignals>(loaded, *model.Loader()->Stream());
      TProtocolPictureSource pictures(loaded, settings);
      pictures.Signals = tripSignals.get();
      run.Pictures = pictures.Pictures();
      for (int type : {0, 1}) std::printf("Протокол: %s\n", WriteTripProtocol(loaded, options, settings, run, type).c_str());
      suite.Shutdown();
    } catch (const std::exception& e) {
      // The log keeps the suite's own text with the user's, as the window's
      // does; the user reads why in the system's words only.
      file.WriteLog(ProtocolFailedText(ReportErrorLogText(e)));
      // A protocol ended by a signal says so: the suite's end it caused
      // is no failure of the suite.
      if (gStopSignal)
        std::fprintf(stderr, "orbview-summary: создание протокола прервано сигналом %d (SIG%s); ничего не записано\n",
                     static_cast<int>(gStopSignal), sigabbrev_np(gStopSignal));
      else
        std::fprintf(stderr, "orbview-summary: протокол не создан: %s\n", e.what());
      status = 1;
    }
    if (gStopSignal) return 128 + gStopSignal;
#else
    std::fputs("orbview-summary: программа собрана без офисного пакета; протокол не создаётся\n", stderr);
    status = 1;
#endif
  }
  file.SaveProgramSettings(settings);
  return status;
}
