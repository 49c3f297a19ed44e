#include "terminal/core/term_headless.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <thread>

#include "database/firebird.h"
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

// The longest wait for the block's start over its remote control.
constexpr std::int64_t kHeadlessBlockStartMs = 15000;

// SIGTERM, SIGINT and SIGHUP end the headless terminal as its operator's
// stop does: the waits below look at the signal, a running capture is
// stopped (session, journal, results written) and the engine closed; the
// exit status is then 0. The handlers are set first, before the database
// client is loaded (whose own shutdown on a signal is refused: the engine is
// shut down after the terminal has let go of it), and whatever the starting
// shell left (a background start ignores SIGINT).
volatile std::sig_atomic_t endSignal = 0;

void OnEndSignal(int Signal) { endSignal = Signal; }

class TEndSignals {
 public:
  TEndSignals() {
    endSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, &old_[i]);
    RefuseClientSignalShutdown();
  }
  ~TEndSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
  }
  TEndSignals(const TEndSignals&) = delete;
  TEndSignals& operator=(const TEndSignals&) = delete;
  static bool Received() { return endSignal != 0; }

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction old_[std::size(kSignals)] {};
};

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
    err << "orbrecorder: ключ " << a << ": нужно значение\n";
    return false;
  }
  const std::string& v = args[++i];
  if (a == "--host") {
    if (!ParseHostOption(v, o.Host, o.Port)) {
      err << "orbrecorder: ключ --host принимает АДРЕС:ПОРТ\n";
      return false;
    }
  } else if (!TryStrToInt(v, o.UdpPort) || o.UdpPort <= 0 || o.UdpPort > 65535) {
    err << "orbrecorder: ключ --udp-port принимает номер порта\n";
    return false;
  }
  return true;
}

bool ParseOptions(const std::vector<std::string>& args, THeadlessOptions& o, std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        err << "orbrecorder: ключ " << a << ": нужно значение\n";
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
        err << "orbrecorder: ключ --ss-port принимает номер порта\n";
        return false;
      }
    } else if (a == "--route") {
      if (!value(v)) return false;
      o.Route = v;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      long long n = 0;
      if (!TryStrToInt64(v, n) || n <= 0) {
        err << "orbrecorder: ключ --frames принимает положительное число\n";
        return false;
      }
      o.Frames = n;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      double s = 0;
      if (!TryStrToFloatPoint(v, s) || s <= 0) {
        err << "orbrecorder: ключ --seconds принимает положительное число\n";
        return false;
      }
      o.Seconds = s;
    } else {
      err << "orbrecorder: неизвестный ключ " << a << "\n";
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
  return "Запуск:\n"
         "  orbrecorder [--host АДРЕС:ПОРТ] [--udp-port N]\n"
         "  orbrecorder --headless [--root КАТАЛОГ] [--ini ФАЙЛ] [--host АДРЕС:ПОРТ] [--udp-port N]\n"
         "              [--route ФАЙЛ.orbrt | db[:ИМЯ] | none[:КМ]] [--frames N] [--seconds С]\n"
         "              [--pdv УСТРОЙСТВО] [--ss-port N] [--quiet]\n"
         "\n"
         "Терминал с окнами (одна копия на пользователя):\n"
         "  --host АДРЕС:ПОРТ  вычислительный блок вместо IP и Port раздела [Modes] файла orbrecorder.ini\n"
         "  --udp-port N       порт дистанционного управления измерительным блоком\n"
         "\n"
         "--headless: Терминал без окон записывает одну поездку и выводит протокол и итог:\n"
         "  --root КАТАЛОГ     каталог установки (по умолчанию ORB_ROOT, иначе ~/.local/share/orb)\n"
         "  --ini ФАЙЛ         файл настроек (по умолчанию <каталог установки>/orbrecorder.ini)\n"
         "  --host АДРЕС:ПОРТ  вычислительный блок (по умолчанию IP и Port из настроек)\n"
         "  --udp-port N       сначала инициализировать измерительный блок по его порту управления\n"
         "  --route none[:КМ]  без маршрута, от ординаты КМ (по умолчанию 0)\n"
         "  --route ФАЙЛ       файл маршрута (*.orbrt)\n"
         "  --route db[:ИМЯ]   маршрут из базы данных каталога установки (первый или с именем ИМЯ)\n"
         "  --frames N         остановить запись после N записанных кадров (по умолчанию 100)\n"
         "  --seconds С        остановить запись не позже чем через С секунд (по умолчанию 120)\n"
         "  --pdv УСТРОЙСТВО   пульт ПДВ на этом последовательном порту, на время запуска\n"
         "  --ss-port N        порт сервера СО (0: любой свободный)\n"
         "  --quiet            без строк протокола, только итог\n"
         "  --help, -h         эта справка\n"
         "Код завершения: 0 поездка записана, 1 ничего не записано, 2 неверные ключи или запуск не удался,\n"
         "3 не удалось записать кадры.\n";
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
    } else if (Args[i] == "--root") {
      // The window's install root is the environment's, as every program's.
      Err << "orbrecorder: ключ --root принимает только работа без окна (--headless); окну каталог установки "
             "задаёт переменная окружения ORB_ROOT (ORB_ROOT=КАТАЛОГ orbrecorder)\n";
      return false;
    } else {
      Err << "orbrecorder: неизвестный ключ " << Args[i] << " (окно принимает --host АДРЕС:ПОРТ и --udp-port N)\n";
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
  TEndSignals signals;
  ManualDispatcher dispatcher;
  TUnattendedPrompts prompts;  // nobody to ask: every question takes its first button
  const std::string self = SelfPath();
  // The folder of the terminal's own files is the install root (the
  // program's folder is read-only and shared by every user).
  TEngineConfig config{o.Ini, o.Root, self, o.Root.string()};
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
        Err << "orbrecorder: маршрут из базы данных не выбран\n";
        for (const auto& r : prompts.Records()) Err << "orbrecorder: " << r.text << "\n";
        return 2;
      }
      if (o.Route.size() > 3) {
        const std::vector<std::string> names = engine.RouteChoice().RouteNames();
        const auto it = std::find(names.begin(), names.end(), o.Route.substr(3));
        // A name two routes carry chooses neither: both are listed.
        if (it != names.end()) {
          const std::string same = engine.RouteChoice().SameNameRoutes(static_cast<int>(it - names.begin()));
          if (!same.empty()) {
            Err << "orbrecorder: " << same << "\n";
            return 2;
          }
        }
        if (it == names.end() || !engine.RouteChoice().SelectRoute(static_cast<int>(it - names.begin()))) {
          Err << "orbrecorder: в базе данных нет маршрута " << o.Route.substr(3) << "\n";
          return 2;
        }
      }
      // A trip that would not follow the route asked for is not recorded:
      // the route's content could not be read, or it cannot be travelled.
      if (!engine.RouteChoice().RouteReady()) {
        Err << "orbrecorder: по маршруту из базы данных поездка невозможна\n";
        for (const auto& r : prompts.Records()) Err << "orbrecorder: " << r.text << "\n";
        return 2;
      }
      if (!o.Quiet) Out << "Маршрут из базы данных: " << engine.RouteChoice().CurrentRouteText() << "\n";
    } else if (o.Route.rfind("none", 0) == 0) {
      double km = 0;
      if (o.Route.size() > 5 && !TryStrToFloatPoint(o.Route.substr(5), km)) {
        Err << "orbrecorder: ключ --route none:КМ принимает ординату\n";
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

  // A signal of the start: nothing was recorded, nothing is left open.
  auto endedBySignal = [&] {
    flushJournal();
    engine.Close();
    return 0;
  };
  if (TEndSignals::Received()) return endedBySignal();
  const auto t0 = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  };
  // --seconds bounds the recording; the block's start and the link have
  // bounds of their own, each from its own beginning.
  const auto limitMs = static_cast<std::int64_t>(o.Seconds * 1000);
  if (o.UdpPort > 0) {
    // The block first: its initialisation, set-up and program start (the wait
    // for a leading terminal alone takes seconds), however short the recording.
    engine.SetBlockCommandsOnWorker(true);
    engine.InitBlock(o.Host, static_cast<std::uint16_t>(o.UdpPort));
    const std::int64_t blockFrom = elapsedMs();
    dispatcher.WaitPumping([&] {
      engine.Tick(elapsedMs());
      const TBlockController* b = engine.BlockController();
      return (b->Initialised() && !b->CountingDown()) || elapsedMs() - blockFrom > kHeadlessBlockStartMs ||
             TEndSignals::Received();
    });
    if (TEndSignals::Received()) return endedBySignal();
    if (!engine.BlockController()->Initialised()) {
      Err << "orbrecorder: измерительный блок не отвечает\n";
      return 2;
    }
  }
  engine.StartDevices(o.ButtonBox, o.ServSysPort);
  engine.ConnectHost(o.Host, o.Port);
  // The link first; the capture starts on a working link.
  const std::int64_t linkFrom = elapsedMs();
  dispatcher.WaitPumping([&] {
    engine.Tick(elapsedMs());
    return engine.LinkState() == stWork || elapsedMs() - linkFrom > std::min<std::int64_t>(limitMs, 15000) ||
           TEndSignals::Received();
  });
  if (TEndSignals::Received()) return endedBySignal();
  if (engine.LinkState() != stWork) {
    flushJournal();
    Err << "orbrecorder: нет связи с вычислительным блоком\n";
    return 2;
  }
  if (!engine.StartCapture()) {
    flushJournal();
    Err << "orbrecorder: не удалось начать запись\n";
    return 2;
  }
  const std::int64_t captureFrom = elapsedMs();
  dispatcher.WaitPumping([&] {
    engine.Tick(elapsedMs());
    flushJournal();
    return !engine.Capturing() || engine.RecordedBlocks() >= o.Frames || elapsedMs() - captureFrom > limitMs ||
           TEndSignals::Received();
  });
  const std::string tripDir = engine.TripDir();
  engine.StopCapture(kStopOperator);
  dispatcher.Pump();
  flushJournal();
  // The stop's ordinate is the journal's stop line's, whether the capture
  // stopped here or by itself at the route's end.
  const double stopKm = std::isnan(engine.Journal().LastStopOrdinate()) ? 0.0 : engine.Journal().LastStopOrdinate();

  Out << kHeadlessTripDirLine << tripDir << "\n";
  Out << "Принято кадров: " << engine.BlockCounter() << ", записано: " << engine.RecordedBlocks() << "\n";
  const std::int64_t lost = engine.LostBlocks();
  if (lost > 0) Err << "orbrecorder: не удалось записать в поездку кадров: " << lost << "\n";
  if (engine.BlockCounter() == 0)
    Err << "orbrecorder: от БИВ (" << engine.Modes().IP << ":" << engine.Modes().Port
        << ") не пришло ни одного кадра: ничего не записано\n";
  Out << Format(CommaFormatSettings(), std::string(kHeadlessStopLine) + "%.3F км", {stopKm}) << "\n";
  int alsn = 0, alsen = 0, tonal = 0, joints = 0, saut = 0, kpt = 0;
  for (const auto& p : engine.PassedItems()) {
    Out << " Пройдено " << p.ObjectName << ": АЛСН " << p.ALSN << ", АЛС-ЕН " << p.ALSEN << ", ТРЦ "
        << p.TonalCircuits << ", стыки " << p.Joints << ", САУТ " << p.SAUT << ", смены КПТ " << p.KPTChanges
        << "\n";
    alsn += p.ALSN;
    alsen += p.ALSEN;
    tonal += p.TonalCircuits;
    joints += p.Joints;
    saut += p.SAUT;
    kpt += p.KPTChanges;
  }
  Out << "Найдено: коды АЛСН " << alsn << " (АЛС-ЕН " << alsen << "), ТРЦ " << tonal << ", изостыки " << joints
      << ", точки САУТ " << saut << ", смены КПТ " << kpt << "\n";
  std::error_code ec;
  if (!tripDir.empty())
    for (const auto& e : std::filesystem::directory_iterator(tripDir, ec))
      Out << " файл: " << e.path().filename().string() << "\n";
  engine.Close();
  if (lost > 0) return 3;
  if (TEndSignals::Received()) return 0;
  return engine.RecordedBlocks() > 0 ? 0 : 1;
}

}  // namespace orb
