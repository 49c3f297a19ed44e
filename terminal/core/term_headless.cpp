#include "terminal/core/term_headless.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>

#include "platform/dispatcher.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "processing/rail_wagon.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_settings.h"
#include "terminal/core/term_version.h"

namespace orb {

namespace {

struct THeadlessOptions {
  std::filesystem::path Root;
  std::filesystem::path Ini;
  std::string Host;
  std::uint16_t Port = 0;
  int UdpPort = 0;  // the block's remote control; 0: not used
  std::string Route = "none";
  std::int64_t Frames = 100;
  double Seconds = 120;
  bool Quiet = false;
  std::string ButtonBox;  // the push-button box's device; empty: the settings'
  int ServSysPort = -1;   // the service-system server's port; -1: the settings'
  bool Help = false;
};

// --host or --udp-port at args[i] with its value (i moves on to the value).
bool ParseAddressOption(const std::vector<std::string>& args, std::size_t& i, TWindowOptions& o, std::ostream& err) {
  const std::string& a = args[i];
  if (i + 1 >= args.size()) {
    err << "orbrecorder: " << a << " needs a value\n";
    return false;
  }
  const std::string& v = args[++i];
  if (a == "--host") {
    if (!ParseHostOption(v, o.Host, o.Port)) {
      err << "orbrecorder: --host takes ADDR:PORT\n";
      return false;
    }
  } else if (!TryStrToInt(v, o.UdpPort) || o.UdpPort <= 0 || o.UdpPort > 65535) {
    err << "orbrecorder: --udp-port takes a port number\n";
    return false;
  }
  return true;
}

bool ParseOptions(const std::vector<std::string>& args, THeadlessOptions& o, std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        err << "orbrecorder: " << a << " needs a value\n";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") continue;
    if (a == "--help" || a == "-h") {
      o.Help = true;
    } else if (a == "--quiet") {
      o.Quiet = true;
    } else if (a == "--root") {
      if (!value(v)) return false;
      o.Root = v;
    } else if (a == "--ini") {
      if (!value(v)) return false;
      o.Ini = v;
    } else if (a == "--host" || a == "--udp-port") {
      TWindowOptions w{o.Host, o.Port, o.UdpPort};
      if (!ParseAddressOption(args, i, w, err)) return false;
      o.Host = w.Host;
      o.Port = w.Port;
      o.UdpPort = w.UdpPort;
    } else if (a == "--pdv") {
      if (!value(v)) return false;
      o.ButtonBox = v;
    } else if (a == "--ss-port") {
      if (!value(v)) return false;
      if (!TryStrToInt(v, o.ServSysPort) || o.ServSysPort < 0 || o.ServSysPort > 65535) {
        err << "orbrecorder: --ss-port takes a port number\n";
        return false;
      }
    } else if (a == "--route") {
      if (!value(v)) return false;
      o.Route = v;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      long long n = 0;
      if (!TryStrToInt64(v, n) || n <= 0) {
        err << "orbrecorder: --frames takes a positive number\n";
        return false;
      }
      o.Frames = n;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      double s = 0;
      if (!TryStrToFloatPoint(v, s) || s <= 0) {
        err << "orbrecorder: --seconds takes a positive number\n";
        return false;
      }
      o.Seconds = s;
    } else {
      err << "orbrecorder: unknown option " << a << "\n";
      return false;
    }
  }
  if (o.Root.empty()) o.Root = OrbRoot();
  if (o.Ini.empty()) o.Ini = IniFileName(o.Root / "orbrecorder");
  return true;
}

std::string SelfPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace

const char* TerminalUsage() {
  return "Usage:\n"
         "  orbrecorder [--host ADDR:PORT] [--udp-port N]\n"
         "  orbrecorder --headless [--root DIR] [--ini FILE] [--host ADDR:PORT] [--udp-port N]\n"
         "              [--route FILE.orbrt | db[:NAME] | none[:KM]] [--frames N] [--seconds S]\n"
         "              [--pdv DEVICE] [--ss-port N] [--quiet]\n"
         "\n"
         "The terminal with its windows (one copy per user):\n"
         "  --host ADDR:PORT   the measuring computer, in place of orbrecorder.ini's [Modes] IP and Port\n"
         "  --udp-port N       the measuring block's remote-control port\n"
         "\n"
         "--headless: the terminal without windows records one capture and prints the journal and a summary:\n"
         "  --root DIR         install root (default: ORB_ROOT, else ~/.local/share/orb)\n"
         "  --ini FILE         settings file (default: <root>/orbrecorder.ini)\n"
         "  --host ADDR:PORT   the measuring computer (default: the settings' IP and Port)\n"
         "  --udp-port N       initialise the measuring block over its remote control first\n"
         "  --route none[:KM]  no route, from the ordinate KM (default 0)\n"
         "  --route FILE       a route file (*.orbrt)\n"
         "  --route db[:NAME]  a route of the install root's database (the first, or NAME)\n"
         "  --frames N         stop after N recorded frames (default 100)\n"
         "  --seconds S        stop after S seconds at the latest (default 120)\n"
         "  --pdv DEVICE       the push-button box on this serial device, for this run\n"
         "  --ss-port N        the service-system server's port (0: any free one)\n"
         "  --quiet            no journal lines, only the summary\n"
         "  --help, -h         this text\n"
         "Exit status: 0 a trip was recorded, 1 nothing was recorded, 2 bad options or the start failed,\n"
         "3 frames could not be written.\n";
}

bool ParseHostOption(const std::string& Value, std::string& Host, std::uint16_t& Port) {
  const auto colon = Value.rfind(':');
  int port = 0;
  if (colon == std::string::npos || colon == 0 || !TryStrToInt(Value.substr(colon + 1), port) || port <= 0 ||
      port > 65535)
    return false;
  Host = Value.substr(0, colon);
  Port = static_cast<std::uint16_t>(port);
  return true;
}

bool ParseWindowOptions(const std::vector<std::string>& Args, TWindowOptions& Options, std::ostream& Err) {
  for (std::size_t i = 0; i < Args.size(); ++i) {
    if (Args[i] == "--help" || Args[i] == "-h") {
      Options.Help = true;
    } else if (Args[i] == "--host" || Args[i] == "--udp-port") {
      if (!ParseAddressOption(Args, i, Options, Err)) return false;
    } else {
      Err << "orbrecorder: unknown option " << Args[i] << " (the window takes --host ADDR:PORT and --udp-port N)\n";
      return false;
    }
  }
  return true;
}

int RunHeadless(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  THeadlessOptions o;
  if (!ParseOptions(Args, o, Err)) return 2;
  if (o.Help) {
    Out << TerminalUsage();
    return 0;
  }
  SetOwnVersionFromBuild();
  ManualDispatcher dispatcher;
  TUnattendedPrompts prompts;  // nobody to ask: every question takes its first button
  const std::string self = SelfPath();
  TEngineConfig config{o.Ini, o.Root, self, ExtractFileDir(self)};
  // An install root or settings file that cannot be made or written (read-only
  // media, a full disk): a clear error naming it, no recording.
  std::unique_ptr<TTerminalEngine> made;
  try {
    std::filesystem::create_directories(o.Root);
    made = std::make_unique<TTerminalEngine>(config, dispatcher, prompts);
  } catch (const std::exception& e) {
    Err << "orbrecorder: " << e.what() << "\n";
    return 2;  // a start it could not make, as without a route or a link
  }
  TTerminalEngine& engine = *made;
  std::size_t printed = 0;
  auto flushJournal = [&] {
    const auto& lines = engine.Journal().Lines();
    for (; printed < lines.size(); ++printed)
      if (!o.Quiet) Out << lines[printed].Text << "\n";
    Out.flush();
  };
  engine.OnInfo = [&](const std::string& line, bool) {
    if (!o.Quiet) Out << "#" << line << "\n";
  };
  // The data panel's warnings of the status line (no data within the data
  // time-out, a control word not echoed), each when it comes up.
  std::string dataWarning;
  engine.OnStatus = [&](int panel, const std::string& text, bool red) {
    if (panel != kPanelData) return;
    if (red && text != dataWarning && !o.Quiet) Out << "!" << text << "\n";
    dataWarning = red ? text : std::string();
  };

  try {
    if (o.Route == "db" || o.Route.rfind("db:", 0) == 0) {
      // A route of the install root's database: the first one, or the one named.
      if (engine.SelectRouteSource(kRouteDataBase) != kRouteDataBase) {
        Err << "orbrecorder: no route from the database\n";
        for (const auto& r : prompts.Records()) Err << "orbrecorder: " << r.text << "\n";
        return 2;
      }
      if (o.Route.size() > 3) {
        const std::vector<std::string> names = engine.RouteChoice().RouteNames();
        const auto it = std::find(names.begin(), names.end(), o.Route.substr(3));
        if (it == names.end() || !engine.RouteChoice().SelectRoute(static_cast<int>(it - names.begin()))) {
          Err << "orbrecorder: the database has no route " << o.Route.substr(3) << "\n";
          return 2;
        }
      }
      // A trip that would not follow the route asked for is not recorded:
      // the route's content could not be read, or it cannot be travelled.
      if (!engine.RouteChoice().RouteReady()) {
        Err << "orbrecorder: the route from the database cannot be travelled\n";
        for (const auto& r : prompts.Records()) Err << "orbrecorder: " << r.text << "\n";
        return 2;
      }
      if (!o.Quiet) Out << "Route from the database: " << engine.RouteChoice().CurrentRouteText() << "\n";
    } else if (o.Route.rfind("none", 0) == 0) {
      double km = 0;
      if (o.Route.size() > 5 && !TryStrToFloatPoint(o.Route.substr(5), km)) {
        Err << "orbrecorder: --route none:KM takes an ordinate\n";
        return 2;
      }
      engine.SelectNoRoute(static_cast<float>(km));
    } else {
      engine.SelectRouteFile(o.Route);
    }
  } catch (const std::exception& e) {
    Err << "orbrecorder: " << e.what() << "\n";
    return 2;
  }

  const auto t0 = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  };
  const auto limitMs = static_cast<std::int64_t>(o.Seconds * 1000);
  if (o.UdpPort > 0) {
    // The block first: its initialisation, set-up and program start.
    engine.SetBlockCommandsOnWorker(true);
    engine.InitBlock(o.Host, static_cast<std::uint16_t>(o.UdpPort));
    dispatcher.WaitPumping([&] {
      engine.Tick(elapsedMs());
      const TBlockController* b = engine.BlockController();
      return (b->Initialised() && !b->CountingDown()) || elapsedMs() > std::min<std::int64_t>(limitMs, 15000);
    });
    if (!engine.BlockController()->Initialised()) {
      Err << "orbrecorder: the measuring block does not answer\n";
      return 2;
    }
  }
  engine.StartDevices(o.ButtonBox, o.ServSysPort);
  engine.ConnectHost(o.Host, o.Port);
  // The link first; the capture starts on a working link.
  dispatcher.WaitPumping([&] {
    engine.Tick(elapsedMs());
    return engine.LinkState() == stWork || elapsedMs() > std::min<std::int64_t>(limitMs, 15000);
  });
  if (engine.LinkState() != stWork) {
    flushJournal();
    Err << "orbrecorder: no link to the measuring computer\n";
    return 2;
  }
  if (!engine.StartCapture()) {
    flushJournal();
    Err << "orbrecorder: the capture could not start\n";
    return 2;
  }
  dispatcher.WaitPumping([&] {
    engine.Tick(elapsedMs());
    flushJournal();
    return !engine.Capturing() || engine.RecordedBlocks() >= o.Frames || elapsedMs() > limitMs;
  });
  const std::string tripDir = engine.TripDir();
  engine.StopCapture(kStopOperator);
  dispatcher.Pump();
  flushJournal();
  // The stop's ordinate is the journal's stop line's, whether the capture
  // stopped here or by itself at the route's end.
  const double stopKm = std::isnan(engine.Journal().LastStopOrdinate()) ? 0.0 : engine.Journal().LastStopOrdinate();

  Out << "Trip directory: " << tripDir << "\n";
  Out << "Frames received: " << engine.BlockCounter() << ", recorded: " << engine.RecordedBlocks() << "\n";
  const std::int64_t lost = engine.LostBlocks();
  if (lost > 0) Err << "orbrecorder: " << lost << " frames could not be written to the trip\n";
  if (engine.BlockCounter() == 0)
    Err << "orbrecorder: no frame came from the measuring computer (" << engine.Modes().IP << ":"
        << engine.Modes().Port << "): nothing was recorded\n";
  Out << Format(" Ordinate at the stop: %.3f km", {stopKm}) << "\n";
  int alsn = 0, alsen = 0, tonal = 0, joints = 0, saut = 0, kpt = 0;
  for (const auto& p : engine.PassedItems()) {
    Out << " Passed " << p.ObjectName << ": АЛСН " << p.ALSN << ", АЛС-ЕН " << p.ALSEN << ", ТРЦ "
        << p.TonalCircuits << ", стыки " << p.Joints << ", САУТ " << p.SAUT << ", смены КПТ " << p.KPTChanges
        << "\n";
    alsn += p.ALSN;
    alsen += p.ALSEN;
    tonal += p.TonalCircuits;
    joints += p.Joints;
    saut += p.SAUT;
    kpt += p.KPTChanges;
  }
  Out << "Found: codes " << alsn << " (АЛС-ЕН " << alsen << "), track circuits " << tonal << ", joints " << joints
      << ", SAUT points " << saut << ", КПТ changes " << kpt << "\n";
  std::error_code ec;
  if (!tripDir.empty())
    for (const auto& e : std::filesystem::directory_iterator(tripDir, ec))
      Out << " file: " << e.path().filename().string() << "\n";
  engine.Close();
  if (lost > 0) return 3;
  return engine.RecordedBlocks() > 0 ? 0 : 1;
}

}  // namespace orb
