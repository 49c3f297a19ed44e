// The viewer's main window as the program makes it: its settings read from
// the test's own orbview.ini, its trips in a folder of the test, the test's
// prompts.
#pragma once

#include "testing/scripted_prompts.h"

#include <QSize>

#include <functional>
#include <memory>
#include <string>

#include "testing/temp_dir.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_loader.h"
#include "viewer/core/viewer_settings.h"

namespace orb::testing {

// The viewer's settings as the program reads them from <dir>/orbview.ini,
// its trips in the folder Data; Open makes a main window on them.
struct ViewerRig {
  ScriptedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file;

  ViewerRig(const TempDir& Dir, const std::string& Data)
      : file(Dir / "orbview.ini", prompts, Dir.Str("view.log")) {
    file.LoadProgramSettings(settings);
    settings.SelectDirSession = Data;
  }
  // A main window at Size, shown, with no trip opened yet.
  std::unique_ptr<TViewDataFrm> Window(QSize Size) {
    auto w = std::make_unique<TViewDataFrm>(settings, file, prompts, false, MakeTripLoaderFactory(settings));
    w->resize(Size);
    w->show();
    return w;
  }
  // A main window at Size with the first trip of the folder opened;
  // Shown (when given) sees the window shown before the trip is opened.
  std::unique_ptr<TViewDataFrm> Open(QSize Size, const std::function<void(TViewDataFrm&)>& Shown = {}) {
    auto w = Window(Size);
    if (Shown) Shown(*w);
    OpenFirstTrip(*w, settings.SelectDirSession);
    return w;
  }
};

}  // namespace orb::testing
