/*
 * Runs the host simulator and the headless terminal in one process, connected over loopback, then
 * finds the trip's directory in the text the terminal printed. The simulator starts first because
 * its port goes into the terminal's arguments, and it stops only once RunHeadless has returned.
 */
#include "testing/trips/engine_trip.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "terminal/core/term_headless.h"
#include "testing/hostsim/host_simulator.h"

namespace orb::testing {

EngineTrip RecordEngineTrip(const signals::Scenario& Scenario, const std::string& Root,
                            const EngineTripOptions& Options) {
  std::filesystem::create_directories(Root);
  const std::string ini = (std::filesystem::path(Root) / "orbrecorder.ini").string();
  // An ini already in Root is kept, so a caller can put other settings there before the call.
  if (!std::filesystem::exists(ini)) {
    // Every measurement on, as the demo records.
    std::ofstream(ini) << "[Modes]\nALSN=1\nALS_EN=1\nTRC=1\nSAUT=1\nIzS=1\nDMP=1\n";
  }
  hostsim::HostSimConfig config = hostsim::LoopbackConfig(Scenario, Options.Seed);
  config.BreakAfter = Options.BreakAfter;
  config.BreakMidFrame = Options.BreakMidFrame;
  hostsim::HostSimulator sim(config);
  sim.Start();
  std::vector<std::string> args{"--root",    Root,
                                "--ini",     ini,
                                "--host",    "127.0.0.1:" + std::to_string(sim.Port()),
                                "--route",   Options.RouteFile.empty() ? std::string("none") : Options.RouteFile,
                                "--frames",  std::to_string(Options.MaxFrames),
                                "--seconds", std::to_string(static_cast<int>(Options.MaxSeconds)),
                                "--quiet"};
  std::ostringstream out, err;
  EngineTrip t;
  t.ExitCode = RunHeadless(args, out, err);
  sim.Stop();
  t.Output = out.str() + err.str();
  const std::string key = kHeadlessTripDirLine;
  const auto at = t.Output.find(key);
  // The directory is the rest of the line after key: with key at 10, 5 long, and the line break at
  // 40, substr takes 25 characters from 15. Without a line break the count is far too large and
  // substr stops at the end of the text.
  if (at != std::string::npos) t.TripDir = t.Output.substr(at + key.size(), t.Output.find('\n', at) - at - key.size());
  return t;
}

}  // namespace orb::testing
