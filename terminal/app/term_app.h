// The terminal's windows assembled over its engine: the main window, its
// live tab views, the dialogs and the journal page, with every command of
// the window bound to what it does. The program makes one; the window tests
// make the same, so they press the keys and buttons the operator has.
//
//   TTerminalEngine engine(config, dispatcher, prompts);
//   TTermMainForm form(engine, prompts);
//   TTermApp app(engine, form, prompts, &dispatcher);
//   app.Window().show();
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/dispatcher.h"
#include "platform/prompts.h"
#include "terminal/app/term_live_wiring.h"

namespace orb {

class TTerminalEngine;
class TTermMainForm;
class TTermMainWindow;
class TTabViews;
class TTermDialogs;
class TTripParamsPanel;
class THelpKeyFilter;

class TTermApp {
 public:
  // Live: the devices of the live parts (the push-button box, the service
  // system's port).
  TTermApp(TTerminalEngine& Engine, TTermMainForm& Form, IUserPrompts& Prompts, IDispatcher* Dispatcher,
           const TLiveWiringOptions& Live = {});
  ~TTermApp();
  TTermApp(const TTermApp&) = delete;
  TTermApp& operator=(const TTermApp&) = delete;

  TTermMainWindow& Window() { return *window_; }
  TTabViews& Tabs() { return *tabs_; }
  TTermDialogs& Dialogs() { return *dialogs_; }

 private:
  void WireCommands();
  // A command of the window: a failure is journalled and shown, the window
  // goes on and shows the state after it.
  // Prefix goes before the message in the box.
  void Guarded(const char* Place, const std::function<void()>& Command, const std::string& Prefix = {});

  TTerminalEngine& engine_;
  TTermMainForm& form_;
  IUserPrompts& prompts_;
  std::unique_ptr<TTermMainWindow> window_;
  std::unique_ptr<TTabViews> tabs_;
  std::unique_ptr<TTermDialogs> dialogs_;
  TTripParamsPanel* tripParams_ = nullptr;  // the window's
  // F1 in the dialogs: the manual at the dialog's page.
  std::unique_ptr<THelpKeyFilter> helpKeys_;
};

}  // namespace orb
