// orbview-summary: loads a recorded trip through the viewer's engine (the
// trip loader with the viewer's settings file) without any window and prints
// a summary of it. Used by scripts/demo on machines without a display.
//
//   orbview-summary <trip folder> [--settings FILE]
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "viewer/core/trip_loader.h"
#include "viewer/core/viewer_settings.h"

int main(int argc, char** argv) {
  using namespace orb;
  std::string trip, settingsFile;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--settings") && i + 1 < argc) settingsFile = argv[++i];
    else if (!std::strcmp(argv[i], "--help")) {
      std::puts("orbview-summary <trip folder> [--settings FILE]");
      return 0;
    } else trip = argv[i];
  }
  if (trip.empty()) {
    std::fputs("orbview-summary: a trip folder is needed\n", stderr);
    return 2;
  }
  ScriptedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file(settingsFile.empty() ? SettingsFileName(RunningProgramPath()) : std::filesystem::path(settingsFile), prompts);
  file.LoadProgramSettings(settings);
  analysis::TInfoDB loaded;
  TTripOpenModel model(settings, prompts, loaded);
  model.LoaderFactory = MakeTripLoaderFactory(settings, [&](const std::string& s) { file.WriteLog(s); });
  const std::string folder = ExcludePathDelimiter(trip);
  model.OpenDataDirectory(ExtractParentDir(folder));
  int line = -1;
  for (int i = 0; i < static_cast<int>(model.Lines().size()); ++i)
    if (model.Lines()[i].Name == ExtractFileName(folder)) line = i;
  if (line < 0) {
    std::fprintf(stderr, "orbview-summary: no trip folder %s\n", trip.c_str());
    return 1;
  }
  model.SelectLine(line);
  const TOpenResult r = model.Open();
  if (r != TOpenResult::Loaded || !model.Loader()) {
    std::fprintf(stderr, "orbview-summary: the trip did not load (%s)\n",
                 prompts.Count() ? prompts.Last().text.c_str() : "отменено");
    return 1;
  }
  for (const std::string& s : TripSummary(loaded, *model.Loader())) std::puts(s.c_str());
  file.SaveProgramSettings(settings);
  return 0;
}
