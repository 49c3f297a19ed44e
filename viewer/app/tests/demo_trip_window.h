// A trip the terminal engine recorded from the measuring computer's
// simulator along the demo line, and the viewer's main window opened on it
// through its trip-open form, as the user opens it. Include it first: the
// synthesis must come before Qt, whose "signals" keyword would hide its
// namespace.
#pragma once

#include "testing/scripted_prompts.h"
#include "testing/trips/engine_trip.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/testing/demo_files.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/ini_file.h"

// The synthesis' names, before Qt.
namespace orb::testing {

using Scenario = signals::Scenario;
using MagnetSpot = signals::MagnetSpot;

// The demo line's run as its scenario file describes it.
inline Scenario DemoRun() { return signals::LoadScenarioFile(DemoFilesDir() + "/demo-line.scn"); }

// The measuring modes the recorder starts with, written to its settings
// file in the folder Root.
inline void SetRecorderModes(const std::filesystem::path& Root, std::initializer_list<const char*> Modes) {
  std::filesystem::create_directories(Root);
  TIniFile ini(Root / "orbrecorder.ini");
  for (const char* mode : Modes) ini.WriteInteger("Modes", mode, 1);
  ini.UpdateFile();
}

// Records Run along the demo line in the folder Root.
inline EngineTrip RecordDemoLine(const Scenario& Run, const std::string& Root) {
  EngineTripOptions o;
  o.RouteFile = DemoFilesDir() + "/demo-line.orbrt";
  return RecordEngineTrip(Run, Root, o);
}

}  // namespace orb::testing

#include "testing/temp_dir.h"
#include "viewer/app/tests/viewer_rig.h"

namespace orb::testing {

// The demo line recorded in <folder Name>/recorder (the programs' root is
// <Name>/root), and the viewer's settings on its trips.
struct RecordedDemoLine {
  explicit RecordedDemoLine(const std::string& Name) : dir(Name) {}
  TempDir dir;
  ScopedEnv rootEnv{"ORB_ROOT", dir.Str("root")};
  const EngineTrip rec = RecordDemoLine(DemoRun(), dir.Str("recorder"));
  ViewerRig viewer{dir, dir.Str("recorder/DataFiles")};
};

}  // namespace orb::testing
