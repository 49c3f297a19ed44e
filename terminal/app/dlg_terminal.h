// The terminal's dialogs bound to its engine: each dialog's model gets the
// engine's records and ports (settings file, recording, calibration table,
// position model, route), and each command of the main window shows its
// dialog and runs what follows an OK.
//
//   TTermDialogs dialogs(engine, prompts, mainWindow);
//   connect(optionsAction, &QAction::triggered, [&] { dialogs.Options(); });
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <string>
#include <functional>
#include <memory>

#include "terminal/app/dlg_calibration.h"
#include "terminal/app/dlg_frequency.h"
#include "terminal/app/dlg_options.h"
#include "terminal/app/dlg_ordinate.h"
#include "processing/rail_wagon.h"
#include "terminal/core/engine_observer.h"

class QWidget;

namespace orb {

class TTerminalEngine;
class TTabJournalView;

class TTermDialogs : public QObject {
  Q_OBJECT
 public:
  TTermDialogs(TTerminalEngine& Engine, IUserPrompts& Prompts, QWidget* Parent);
  ~TTermDialogs() override;

  // The commands (each true when its dialog ended with OK).
  bool Options();      // Ctrl+L
  bool Calibration();  // F9
  bool Frequency();    // F5
  // The measuring channel asked before a capture (F7 switches the channel
  // in the main form, TTermMainForm::SwitchWorkChannel), just below the
  // main window's tool bar (its global rectangle; empty: where it was).
  TMeasuringChannel Channel(const QRect& ToolBar = {});
  bool Ordinate();     // F8
  void About();
  // The journal tab over the engine's journal.
  TTabJournalView* MakeJournalTab(QWidget* Parent);

  // After an OK: the new carrier.
  std::function<void(int Hz)> OnFrequencyChanged;
  // The newest current of a ТРЦ carrier (the ТРЦ tab's); unset or nullopt:
  // none measured.
  std::function<std::optional<double>(int Carrier)> LastTRCCurrent;
  // After the car moved: an open ordinate dialog follows the car's sector
  // and its limits (on a route, or before a capture).
  void RefreshRouteLimits();


  TOptionsModel& OptionsModel() { return *fOptions; }
  TWheelRunModel& WheelRun() { return *fRun; }
  TDlgCalibration* CalibrationDialog() const { return fCalibrationDlg; }

 private:
  bool RouteReady() const;
  void RefreshZeroKmSector();
  // A write or send of a dialog's control: a failure goes to the journal.
  void Guard(const char* Place, const std::function<void()>& Body);

  TTerminalEngine& fEngine;
  IUserPrompts& fPrompts;
  QWidget* fParent;
  std::unique_ptr<TOptionsModel> fOptions;
  std::unique_ptr<TCalibrationModel> fCalibration;
  std::unique_ptr<TWheelRunModel> fRun;
  struct TWheelRunJumps : IEngineObserver {
    explicit TWheelRunJumps(TWheelRunModel& Run) : run(Run) {}
    void OnPathJump(int Kind, std::int64_t BeginCount, std::int64_t EndCount) override {
      if (Kind == 1) run.PathJump(BeginCount, EndCount);
    }
    // A run started before the capture counts from its first frames.
    void OnFrame(const TFrameContext& Context) override {
      if (Context.BlockCounter <= 2) run.CaptureBegan(Context.Wagon.RealSampleWay());
    }
    TWheelRunModel& run;
  };
  std::unique_ptr<TWheelRunJumps> fRunJumps;
  std::unique_ptr<TOrdinateModel> fOrdinate;
  QPointer<TDlgOptions> fOptionsDlg;
  QPointer<TDlgCalibration> fCalibrationDlg;
  QPointer<TDlgFrequency> fFrequencyDlg;
  QPointer<TDlgChannel> fChannelDlg;
  QPointer<TDlgOrdinate> fOrdinateDlg;
};

}  // namespace orb
