// A recorded trip opened as the viewer opens it: the trip-open form's model
// over a folder of trip folders, its only trip selected and loaded by the
// viewer's loader.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/prompts.h"
#include "testing/scripted_prompts.h"
#include "viewer/core/trip_loader.h"

namespace orb::testing {

struct OpenedTrip {
  ScriptedPrompts prompts;
  TViewerSettings settings;
  analysis::TInfoDB trip;
  TTripOpenModel model{settings, prompts, trip};

  // DataDir: the folder holding the one trip folder; true when it loaded.
  bool Open(const std::string& DataDir) {
    model.LoaderFactory = MakeTripLoaderFactory(settings);
    model.OpenDataDirectory(DataDir);
    EXPECT_EQ(model.Lines().size(), 1u);
    if (model.Lines().size() != 1) return false;
    model.SelectLine(0);
    EXPECT_TRUE(model.OpenEnabled());
    return model.Open() == TOpenResult::Loaded && model.Loader();
  }
};

}  // namespace orb::testing
