#include "terminal/app/term_app.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPixmap>

#include "terminal/app/dlg_terminal.h"
#include "terminal/app/tab_als_view.h"
#include "terminal/app/tab_journal_view.h"
#include "terminal/app/tab_views.h"
#include "terminal/app/term_live_wiring.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/trip_params_panel.h"
#include "terminal/core/tab_als.h"
#include "terminal/core/tab_live.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "widgets/help_window.h"

namespace orb {

TTermApp::TTermApp(TTerminalEngine& Engine, TTermMainForm& Form, IUserPrompts& Prompts, IDispatcher* Dispatcher,
                   const TLiveWiringOptions& Live)
    : engine_(Engine), form_(Form), prompts_(Prompts) {
  window_ = std::make_unique<TTermMainWindow>(form_);
  InitialALSModes(engine_.Modes());
  // The live tabs; their views go with them, before the window.
  tabs_ = std::make_unique<TTabViews>(engine_, prompts_, Dispatcher);
  for (const TTabViewEntry& e : tabs_->Views()) window_->AddTabForm(e.View, e.Title);
  dialogs_ = std::make_unique<TTermDialogs>(engine_, prompts_, window_.get());
  tripParams_ = new TTripParamsPanel(form_);
  window_->AddMainSheetPanel(tripParams_);
  WireCommands();
  window_->AddTabForm(dialogs_->MakeJournalTab(nullptr), "Протокол");
  // Notices, the calibration dialog's live values, the devices.
  WireLiveParts(*window_, *tabs_, *dialogs_, Live);
  // F1 in a dialog opens the manual at that dialog's page (the main
  // window's own F1 is its command "help").
  helpKeys_ = std::make_unique<THelpKeyFilter>();
  helpKeys_->OnHelp = [this](int Context) { window_->OpenHelp(Context); };
}

// The dialogs and the tab views go before the window that holds them.
TTermApp::~TTermApp() {
  helpKeys_.reset();
  form_.OnChanged = nullptr;
  engine_.OnRouteSettingsChanged = nullptr;
  dialogs_.reset();
  tabs_.reset();
  window_.reset();
}

void TTermApp::Guarded(const char* Place, const std::function<void()>& Command, const std::string& Prefix) {
  if (const auto failure = JournalledCommand(engine_.Journal(), Place, Command))
    prompts_.ShowError("", Prefix + *failure);
  window_->Refresh();
  tripParams_->Refresh();
}

void TTermApp::WireCommands() {
  TTermMainWindow& w = *window_;
  TTermDialogs& d = *dialogs_;
  TTabViews& t = *tabs_;
  TLiveTabs& live = t.Tabs();
  t.Als()->OnFrequency = [&w] { w.Action("frequency")->trigger(); };
  w.Wire("marker", [&t] {
    t.Tabs().Markers().NewMarker();
    t.Refresh();
  });
  w.Wire("options", [this, &d, &live] {
    Guarded("настройке параметров", [&] {
      if (d.Options()) live.Als().RedrawLimits();
    });
  });
  w.Wire("calibration", [this, &d] { Guarded("коррекции коэффициентов", [&] { d.Calibration(); }, "Ой!!  "); });
  w.Wire("frequency", [this, &d] { Guarded("выборе частоты АЛСН", [&] { d.Frequency(); }); });
  // A new carrier: its limit lines and the tabs' texts.
  d.OnFrequencyChanged = [&t, &live](int) {
    live.Als().AfterChangeFreqALSN();
    t.Refresh();
  };
  form_.AskWorkChannel = [this, &d] {
    return d.Channel(window_->ToolBarArea()) == TMeasuringChannel::PK2 ? 1 : 0;
  };
  // The ordinate button shows the ordinate set at once, not only from the
  // next frame on.
  w.Wire("ordinate", [this, &d] {
    Guarded("установке ординаты", [&] {
      if (d.Ordinate()) form_.PositionSet();
    });
  });
  w.Wire("nearestKm", [this] {
    Guarded("переходе к ближайшему километру", [&] {
      engine_.GoToNearestKM();
      form_.PositionSet();
    });
  });
  w.Wire("mark", [this] { Guarded("отметке сигнальной точки", [&] { engine_.MarkBound(); }); });
  w.Wire("about", [&d] { d.About(); });

  // The tab views' commands.
  w.Wire("timeWay", [&t] { t.Als()->TimeWayChange(); });
  // The one F6 of the program also works in the ALS tab's own window.
  t.Als()->addAction(w.Action("timeWay"));
  w.Wire("showLimits", [&t, &live] {
    live.Als().Graph().ShowLimits();
    t.Refresh();
  });
  w.Wire("copyALS", [&t] { QApplication::clipboard()->setPixmap(t.Als()->grab()); });

  // The options dialog redraws the ALS tab: traction, grid headers, limits.
  TOptionsModel& options = d.OptionsModel();
  options.DrawTractionLocomotive = [&t](int) { t.Refresh(); };
  options.HeadersChanged = [&t] { t.Refresh(); };
  options.ChangeTypeOrdin = [&w] { w.Refresh(); };
  // The sound devices and levels reach the trip's markers at once.
  options.SoundChanged = [&live](const TSoundDevices& s) { live.ApplySound(s); };
  options.ReDrawGraph = [&t, &live](bool, bool) {
    live.Als().RedrawLimits();
    t.Refresh();
  };

  // The route set the ALSN carrier or the traction: the ALS tab's limit
  // lines and the tabs' texts follow.
  engine_.OnRouteSettingsChanged = [&t, &live] {
    live.Als().RedrawLimits();
    t.Refresh();
  };
  // The calibration dialog's measured values come from the live tabs.
  d.LastTRCCurrent = [&live](int Carrier) { return live.Trc().LastCurrent(Carrier); };
  // Whatever the window shows anew, the open dialogs and the trip
  // parameters follow.
  auto shown = form_.OnChanged;
  form_.OnChanged = [this, shown] {
    if (shown) shown();
    // The mark is a joint while a station is awaited, else a signal point.
    window_->Action("mark")->setToolTip(QString::fromStdString(engine_.MarkButtonHint()));
    dialogs_->RefreshRouteLimits();
    tripParams_->Refresh();
    tabs_->Schedule();
  };
}

}  // namespace orb
