// orbhostsim: the measuring computer's stand-in. Serves frames to the
// terminal's host link, reads its control blocks and answers the measuring
// block's remote-control commands. See --help.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/format.h"
#include "testing/hostsim/host_simulator.h"

namespace {

const char* kUsage = R"(usage: orbhostsim [options]
  --bind ADDR         address to serve on (default 127.0.0.1)
  --port N            frame link port (default 705; 0: a free port)
  --udp-port N        remote-control port (default 3002; 0: a free port; -1: none)
  --stream-port N     upload port (default 4005; 0: a free port; -1: none)
  --scenario FILE     the run, from a scenario file
  --builtin NAME      a built-in run: demo (default) or line
  --seed N            seed of the signals' noise (default 1)
  --frames N          stop after sending N frames (default: no limit)
  --realtime          one frame every 0.448 s (default: as fast as the client reads)
  --wait-recording    the car stands at the run's start until the terminal records;
                      each new recording runs the line again from its start
  --break-after N     break the link after N frames of each connection
  --break-mid-frame   break it halfway through the next frame instead
  --lose-at-break N   the run goes on by N frames that are never sent at each break
  --stray-after N     send 7 stray bytes after frame N (a faulty sender)
  --chunk N           send frames in pieces of at most N bytes
  --lead N            begin each connection with the last N bytes of a frame
  --lead-zeros N      begin each connection with N zero bytes
  --garbage-every N   send a garbage frame (the version word, then noise) after every N-th frame
  --garbage-bytes N   its length (default: a frame's)
  --repeat-every N    send the run's first frame again after every N-th frame
  --no-echo           do not echo the control words in ReInf
  --echo-delay N      control words take effect N frames late
  --require-start     serve frames only after the start-program command
  --udp-fault KIND    none, mute, late, duplicate, wrong-cmd, short, other-port
  --udp-late MS       delay of late answers (default 1500)
  --verbose           print every event
The first line on standard output reads
  orbhostsim frames=<port> udp=<port> stream=<port>
)";

int ToInt(const std::string& opt, const std::string& v) {
  int n = 0;
  if (!orb::TryStrToInt(v, n)) throw std::runtime_error(opt + ": '" + v + "' is not a number");
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orb::hostsim;
  HostSimConfig cfg;
  bool verbose = false;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
        return args[++i];
      };
      if (a == "--help" || a == "-h") {
        std::cout << kUsage;
        return 0;
      } else if (a == "--bind") {
        cfg.BindAddress = value();
      } else if (a == "--port") {
        cfg.Port = ToInt(a, value());
      } else if (a == "--udp-port") {
        cfg.UdpPort = ToInt(a, value());
      } else if (a == "--stream-port") {
        cfg.StreamPort = ToInt(a, value());
      } else if (a == "--scenario") {
        cfg.Scenario = orb::signals::LoadScenarioFile(value());
      } else if (a == "--builtin") {
        cfg.Scenario = orb::signals::BuiltinScenario(value());
      } else if (a == "--seed") {
        cfg.Synth.Seed = static_cast<std::uint64_t>(orb::StrToInt64(value()));
      } else if (a == "--frames") {
        cfg.Frames = ToInt(a, value());
      } else if (a == "--realtime") {
        cfg.Realtime = true;
      } else if (a == "--wait-recording") {
        cfg.Synth.HoldUntilRecording = true;
      } else if (a == "--break-after") {
        cfg.BreakAfter = ToInt(a, value());
      } else if (a == "--lose-at-break") {
        cfg.LoseAtBreak = std::max(0, ToInt(a, value()));
      } else if (a == "--stray-after") {
        cfg.StrayAfter = ToInt(a, value());
      } else if (a == "--break-mid-frame") {
        cfg.BreakMidFrame = true;
      } else if (a == "--lead" || a == "--lead-zeros") {
        cfg.LeadBytes = static_cast<std::size_t>(std::max(0, ToInt(a, value())));
        cfg.LeadZeros = a == "--lead-zeros";
      } else if (a == "--garbage-every") {
        cfg.GarbageEvery = ToInt(a, value());
      } else if (a == "--repeat-every") {
        cfg.RepeatEvery = ToInt(a, value());
      } else if (a == "--garbage-bytes") {
        cfg.GarbageBytes = static_cast<std::size_t>(std::max(0, ToInt(a, value())));
      } else if (a == "--chunk") {
        cfg.ChunkBytes = static_cast<std::size_t>(std::max(0, ToInt(a, value())));
      } else if (a == "--no-echo") {
        cfg.Synth.Echo = false;
      } else if (a == "--echo-delay") {
        cfg.Synth.ControlDelayFrames = ToInt(a, value());
      } else if (a == "--require-start") {
        cfg.Remote.ProgramRunningAtStart = false;
      } else if (a == "--udp-fault") {
        const std::string k = value();
        if (k == "none") cfg.Fault = UdpFault::None;
        else if (k == "mute") cfg.Fault = UdpFault::Mute;
        else if (k == "late") cfg.Fault = UdpFault::Late;
        else if (k == "duplicate") cfg.Fault = UdpFault::Duplicate;
        else if (k == "wrong-cmd") cfg.Fault = UdpFault::WrongCmd;
        else if (k == "short") cfg.Fault = UdpFault::Short;
        else if (k == "other-port") cfg.Fault = UdpFault::OtherPort;
        else throw std::runtime_error("--udp-fault: unknown kind '" + k + "'");
      } else if (a == "--udp-late") {
        cfg.UdpLate = std::chrono::milliseconds(ToInt(a, value()));
      } else if (a == "--verbose") {
        verbose = true;
      } else {
        throw std::runtime_error("unknown option '" + a + "' (see --help)");
      }
    }
    if (cfg.Port < 0 || cfg.Port > 65535 || cfg.UdpPort > 65535 || cfg.StreamPort > 65535) {
      throw std::runtime_error("ports are 0..65535");
    }
  } catch (const std::exception& e) {
    std::cerr << "orbhostsim: " << e.what() << "\n";
    return 2;
  }

  // Signals are taken by the main thread only.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  HostSimulator sim(cfg);
  std::mutex logMu;
  if (verbose) {
    sim.Log = [&](const std::string& line) {
      std::lock_guard lk(logMu);
      std::cerr << "orbhostsim: " << line << "\n";
    };
  }
  try {
    sim.Start();
  } catch (const std::exception& e) {
    std::cerr << "orbhostsim: " << e.what() << "\n";
    return 1;
  }
  std::cout << "orbhostsim frames=" << sim.Port() << " udp=" << (cfg.UdpPort >= 0 ? std::to_string(sim.UdpPort()) : "-")
            << " stream=" << (cfg.StreamPort >= 0 ? std::to_string(sim.StreamPort()) : "-") << std::endl;
  std::cerr << "orbhostsim: scenario '" << cfg.Scenario.Name << "', seed " << cfg.Synth.Seed << ", "
            << (cfg.Realtime ? "real pace" : "as fast as the client reads") << "\n";

  const timespec tick{0, 100 * 1000 * 1000};
  while (true) {
    const int sig = sigtimedwait(&set, nullptr, &tick);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (sim.Finished()) {
      // Let the client read the last frame before the link goes.
      for (int k = 0; k < 10 && sim.ClientConnected(); ++k) sigtimedwait(&set, nullptr, &tick);
      break;
    }
  }
  sim.Stop();
  std::cerr << "orbhostsim: " << sim.FramesSent() << " frames sent, " << sim.Messages().size() << " out-messages received\n";
  return 0;
}
