// orbrecorder's parts on a private root for the window tests, put together as
// the program does: the measuring-computer simulator on loopback as the
// block, the settings file naming it, the engine, the main form and, where a
// test wants the whole program, the window with its tab views and dialogs.
// The parts go in the program's order at the end: window, form, engine, then
// the simulator.
#pragma once

// The simulator's headers first: their namespace "signals" is a Qt keyword
// (a test undefines the keyword after its own Qt headers).
#include "testing/scripted_prompts.h"
#include "testing/signals/scenario.h"
#include "testing/hostsim/host_simulator.h"
// clang-format off
#include <filesystem>
#include <memory>
#include <string>

#include "platform/prompts.h"
#include "terminal/app/term_app.h"
#include "terminal/app/term_main_window.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "testing/temp_dir.h"
#include "widgets/qt_dispatcher.h"
// clang-format on

namespace orb::test {

struct TerminalRig {
  explicit TerminalRig(const char* RootName) : root(RootName) {}
  ~TerminalRig() { Close(); }
  TerminalRig(const TerminalRig&) = delete;
  TerminalRig& operator=(const TerminalRig&) = delete;

  // The simulator started on loopback.
  hostsim::HostSimulator& StartSimulator(const hostsim::HostSimConfig& Config) {
    sim = std::make_unique<hostsim::HostSimulator>(Config);
    sim->Start();
    return *sim;
  }

  // The settings file: the block at 127.0.0.1 (on the simulator's frame port
  // when there is one), then Modes, more lines of [Modes], then Sections.
  const std::filesystem::path& WriteSettings(const std::string& Modes = "", const std::string& Sections = "") {
    const std::string port = sim ? "Port=" + std::to_string(sim->Port()) + "\r\n" : "";
    ini = root.Write("orbrecorder.ini", "[Modes]\r\nIP=127.0.0.1\r\n" + port + Modes + Sections);
    return ini;
  }

  // The engine and the main form over the settings file; the form's block is
  // the simulator's remote control, with Stream its uploads too. The block's
  // program start waits for nothing.
  void MakeEngine(bool Stream = false) {
    // The window and form of an earlier engine go before it does.
    app.reset();
    form.reset();
    engine.reset();
    engine = std::make_unique<TTerminalEngine>(TEngineConfig{ini, root.Path(), (root / "orbrecorder").string(), root.Str()},
                                               dispatcher, prompts);
    form = std::make_unique<TTermMainForm>(*engine, prompts);
    if (!sim) return;
    form->BlockMsgPort = sim->UdpPort();
    if (Stream) form->BlockStmPort = sim->StreamPort();
    form->Wait = [](int) {};
  }

  // The program's window over the engine, the service system's server on a
  // free port (tests run side by side).
  TTermMainWindow& MakeApp() {
    TLiveWiringOptions live;
    live.ServSysPort = 0;
    app = std::make_unique<TTermApp>(*engine, *form, prompts, &dispatcher, live);
    return Window();
  }
  TTermMainWindow& Window() { return app->Window(); }

  // The engine, the form and the prompts, for a test to name:
  //   auto [engine, form, prompts] = rig.Parts();
  struct TParts {
    TTerminalEngine& Engine;
    TTermMainForm& Form;
    ScriptedPrompts& Prompts;
  };
  TParts Parts() { return {*engine, *form, prompts}; }

  // Lines of the journal holding Text.
  int JournalCount(const std::string& Text) const {
    int n = 0;
    for (const auto& l : engine->Journal().Lines()) n += l.Text.find(Text) != std::string::npos;
    return n;
  }
  bool JournalHas(const std::string& Text) const { return JournalCount(Text) > 0; }

  void Close() {
    if (app && Window().isVisible()) Window().close();
    app.reset();
    form.reset();
    engine.reset();
    if (sim) sim->Stop();
  }

  testing::TempDir root;
  std::filesystem::path ini;
  std::unique_ptr<hostsim::HostSimulator> sim;
  TQtDispatcher dispatcher;
  ScriptedPrompts prompts;
  std::unique_ptr<TTerminalEngine> engine;
  std::unique_ptr<TTermMainForm> form;
  std::unique_ptr<TTermApp> app;
};

}  // namespace orb::test
