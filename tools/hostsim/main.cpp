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

// Printed only for --help. The defaults quoted are plain text, so a default changed in
// HostSimConfig has to be changed here too, as do the exit codes and the ports line that main
// produces.
const char* kUsage = R"(Использование: orbhostsim [ключи]
Имитатор вычислителя: передаёт кадры каналу связи терминала, читает его
управляющие блоки и отвечает на команды дистанционного управления БИВм.
  --bind АДРЕС        адрес (по умолчанию 127.0.0.1)
  --port N            порт кадров (по умолчанию 705; 0 - свободный порт)
  --udp-port N        порт управления (по умолчанию 3002; 0 - свободный; -1 - нет)
  --stream-port N     порт выгрузки (по умолчанию 4005; 0 - свободный; -1 - нет)
  --scenario ФАЙЛ     проезд из файла сценария
  --builtin ИМЯ       встроенный проезд: demo (по умолчанию) или line
  --seed N            начальное значение шума сигналов (по умолчанию 1)
  --frames N          остановиться после N кадров (по умолчанию без предела)
  --realtime          кадр каждые 0,448 с (по умолчанию так быстро, как читает клиент)
  --wait-recording    вагон стоит в начале проезда, пока терминал не записывает;
                      каждая новая запись проходит линию с начала
  --break-after N     разрывать связь после N кадров каждого соединения
  --break-mid-frame   разрывать её посреди следующего кадра
  --lose-at-break N   при каждом разрыве проезд уходит вперёд на N кадров, которые не передаются
  --stray-after N     после кадра N передать 7 лишних байтов (неисправный передатчик)
  --chunk N           передавать кадры частями не более N байтов
  --lead N            начинать каждое соединение последними N байтами кадра
  --lead-zeros N      начинать каждое соединение N нулевыми байтами
  --garbage-every N   после каждого N-го кадра передавать кадр-мусор (слово версии и шум)
  --garbage-bytes N   его длина (по умолчанию длина кадра)
  --repeat-every N    после каждого N-го кадра снова передавать первый кадр проезда
  --no-echo           не повторять управляющие слова в ReInf
  --echo-delay N      управляющие слова действуют на N кадров позже
  --require-start     передавать кадры только после команды запуска программы
  --udp-fault ВИД     none, mute, late, duplicate, wrong-cmd, short, other-port
  --udp-late МС       задержка поздних ответов (по умолчанию 1500)
  --verbose           печатать каждое событие
  --help              эта справка
Первая строка стандартного вывода:
  orbhostsim frames=<порт> udp=<порт> stream=<порт>
Код выхода: 0 - работа закончена; 1 - не удалось начать; 2 - неверные ключи.
)";

// The message repeats both key and value, so "--frames abc" ends with exit code 2 and an error
// naming --frames and "abc".
int ToInt(const std::string& opt, const std::string& v) {
  int n = 0;
  if (!orb::TryStrToInt(v, n)) throw std::runtime_error(opt + ": \"" + v + "\" - не целое число");
  return n;
}

}  // namespace

// Runs in three stages: keys into cfg, then Start and the ports line, then a wait for a signal or
// the end of the run. An exception in the first stage gives exit code 2, one from Start gives 1.
int main(int argc, char** argv) {
  using namespace orb::hostsim;
  HostSimConfig cfg;
  bool verbose = false;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Keys apply in order, so a later one overrides an earlier one that sets the same field:
    // --scenario followed by --builtin leaves the built-in run.
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // Takes the next argument and moves i onto it, so the loop's own ++i lands on the following
      // key. For "--port 0 --realtime" i goes 0, 1, then 2. A leading dash is not refused, because
      // "--udp-port -1" needs it. The reference a stays on the key, as args never changes size.
      auto value = [&]() -> std::string {
        if (i + 1 >= args.size()) throw std::runtime_error("ключу " + a + " нужно значение");
        return args[++i];
      };
      // Help is acted on as soon as it is reached: bad keys after it go unseen, while a bad key
      // before it has already thrown.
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
        // Read as signed and then cast, so a negative seed is accepted and wraps: -1 becomes
        // 18446744073709551615.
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
        // Clamped before the cast, since -1 as a size_t would be an enormous length. Both keys
        // write the same two fields, so the last one decides: "--lead 5 --lead-zeros 3" gives 3
        // zero bytes.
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
        // RemoteService also returns to this value on a reboot and on PowerOn, so the program has
        // to be started again after either.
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
        else throw std::runtime_error("--udp-fault: неизвестный вид " + k);
      } else if (a == "--udp-late") {
        cfg.UdpLate = std::chrono::milliseconds(ToInt(a, value()));
      } else if (a == "--verbose") {
        verbose = true;
      } else {
        throw std::runtime_error("неизвестный ключ " + a + " (см. --help)");
      }
    }
    // The frame port cannot be switched off, so a negative number is refused for it alone. For the
    // other two a negative number means "off" and only the upper limit is checked.
    if (cfg.Port < 0 || cfg.Port > 65535 || cfg.UdpPort > 65535 || cfg.StreamPort > 65535) {
      throw std::runtime_error("номер порта: от 0 до 65535");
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
  // Must come before Start: new threads inherit the mask, so a signal stays pending until
  // sigtimedwait below collects it. Unblocked, SIGINT would end the process at once, without Stop
  // or the final counts.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  HostSimulator sim(cfg);
  std::mutex logMu;
  // Set before Start so that the first events are printed too. The mutex keeps the pieces of one
  // line together when several threads report at once.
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
  // The one line on stdout, meant for a program that starts this one; everything after it goes to
  // stderr. It shows the ports really taken, which matters when 0 was asked for, and "-" for a
  // service that is off. std::endl flushes it, otherwise a reader on a pipe would wait while the
  // text sat in the buffer.
  std::cout << "orbhostsim frames=" << sim.Port() << " udp=" << (cfg.UdpPort >= 0 ? std::to_string(sim.UdpPort()) : "-")
            << " stream=" << (cfg.StreamPort >= 0 ? std::to_string(sim.StreamPort()) : "-") << std::endl;
  std::cerr << "orbhostsim: сценарий \"" << cfg.Scenario.Name << "\", шум " << cfg.Synth.Seed << ", "
            << (cfg.Realtime ? "в темпе вычислителя" : "так быстро, как читает клиент") << "\n";

  const timespec tick{0, 100 * 1000 * 1000};
  while (true) {
    // Gives -1 when the 100 ms tick runs out, which matches neither signal, so the end of the run
    // is looked at about ten times a second.
    const int sig = sigtimedwait(&set, nullptr, &tick);
    if (sig == SIGINT || sig == SIGTERM) break;
    // The grace time is at most 10 ticks, about one second, and ends sooner if the client leaves.
    // A signal in that time only cuts one tick short.
    if (sim.Finished()) {
      // Let the client read the last frame before the link goes.
      for (int k = 0; k < 10 && sim.ClientConnected(); ++k) sigtimedwait(&set, nullptr, &tick);
      break;
    }
  }
  sim.Stop();
  std::cerr << "orbhostsim: передано кадров " << sim.FramesSent() << ", принято сообщений " << sim.Messages().size()
            << "\n";
  // A run ended by SIGINT or SIGTERM also counts as finished work and returns 0.
  return 0;
}
