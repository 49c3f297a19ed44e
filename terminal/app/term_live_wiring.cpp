#include "terminal/app/term_live_wiring.h"

#include <QAction>
#include <QLineEdit>
#include <QString>
#include <array>

#include "terminal/app/dlg_calibration.h"
#include "terminal/app/dlg_terminal.h"
#include "terminal/app/tab_trc_view.h"
#include "terminal/app/tab_views.h"
#include "terminal/app/term_main_window.h"
#include "terminal/core/tab_live.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"

namespace orb {

void WireLiveParts(TTermMainWindow& Window, TTabViews& Tabs, TTermDialogs& Dialogs,
                   const TLiveWiringOptions& Options) {
  TTermMainForm& form = Window.Form();
  TLiveTabs& live = Tabs.Tabs();
  // The tabs' notices go where the engine's go; a tab leaves out its own
  // while its page is in front.
  live.Notice = [&form](const TNotice& n) { form.ShowNotice(n, -1); };
  live.ActiveSheet = [&Window] { return Window.ActiveSheet(); };
  // Without the trip's markers the capture goes on: journalled, the markers
  // page hidden.
  live.OnMarkersError = [&form](const std::string& error) { form.MarkersImpossible(error); };

  // The ТРЦ oscillogram's automatic scale, also from the tab's context menu.
  Window.Wire("autoScaleTRC", [&Tabs] {
    Tabs.Tabs().Trc().ToggleAutoScale();
    Tabs.Refresh();
  });
  Tabs.Trc()->addAction(Window.Action("autoScaleTRC"));
  Tabs.Trc()->setContextMenuPolicy(Qt::ActionsContextMenu);

  // The calibration dialog shows what the tabs measure while it is open.
  auto calibration = [&Dialogs]() -> TDlgCalibration* {
    TDlgCalibration* d = Dialogs.CalibrationDialog();
    return d && d->isVisible() ? d : nullptr;
  };
  live.Als().Calibration.ALSN = [calibration](float current, std::int32_t, int) {
    if (auto* d = calibration()) d->SetMeasuredALSN(current);
  };
  live.Als().Calibration.ALSEN = [calibration](float current) {
    if (auto* d = calibration()) d->SetMeasuredALSEN(current);
  };
  live.FeedTRC = [calibration](const std::array<std::string, kTonalCarriers>& texts) {
    if (auto* d = calibration())
      for (int i = 0; i < kTonalCarriers; ++i) d->MeasuredTRC(i)->setText(QString::fromStdString(texts[i]));
  };
  live.FeedSAUT = [calibration](const std::array<std::string, kSAUTCarriers>& texts) {
    if (auto* d = calibration())
      for (int i = 0; i < kSAUTCarriers; ++i) d->MeasuredSAUT(i)->setText(QString::fromStdString(texts[i]));
  };

  form.Engine().StartDevices(Options.ButtonBoxDevice, Options.ServSysPort);
}

}  // namespace orb
