// The trip-open form on its own, as the form tests use it: the viewer's
// settings pointing at a folder of trips, scripted prompts, the form's model
// and its popup text editor.
#pragma once

#include <string>

#include "platform/prompts.h"
#include "testing/scripted_prompts.h"
#include "viewer/app/text_editor_form.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/core/trip_open.h"
#include "viewer/core/viewer_settings.h"

namespace orb::testing {

struct TripOpenFormRig {
  // Data: the folder of trips the form lists first.
  explicit TripOpenFormRig(const std::string& Data)
      : settings(At(Data)), model(settings, prompts, loaded), form(model, prompts, &editor) {
    form.resize(1000, 600);
  }

  TViewerSettings settings;
  ScriptedPrompts prompts;
  analysis::TInfoDB loaded;
  TTripOpenModel model;
  TfrmTextEditor editor;
  TFormOpenFileORBBD form;

 private:
  static TViewerSettings At(const std::string& Data) {
    TViewerSettings s;
    s.SelectDirSession = Data;
    return s;
  }
};

}  // namespace orb::testing
