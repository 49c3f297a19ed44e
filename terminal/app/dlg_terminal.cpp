/*
 * Builds the terminal's lasting dialogs once, with the models behind them, and joins them to the
 * engine through callbacks. Each opening runs a ready dialog modally, and for options,
 * calibration, frequency and ordinate an accepted result is then handed to the engine. Whether a
 * route is ready is asked anew at each use, and it decides how ordinates are converted and whether
 * sectors apply. While the ordinate dialog is open, RefreshRouteLimits brings it up to date with
 * the car's position. The engine must outlive this object, since the callbacks and the destructor
 * use it.
 */
#include "terminal/app/dlg_terminal.h"

#include <QLineEdit>
#include <QWidget>

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "media/orb_markers.h"
#include "platform/registry.h"
#include "platform/string_list.h"
#include "processing/rail_wagon.h"
#include "terminal/app/dlg_calibration.h"
#include "terminal/app/dlg_frequency.h"
#include "terminal/app/dlg_options.h"
#include "terminal/app/dlg_ordinate.h"
#include "terminal/app/tab_journal_view.h"
#include "terminal/app/term_main_window.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_version.h"
#include "widgets/about_form.h"
#include "widgets/help_window.h"

namespace orb {

TTermDialogs::TTermDialogs(TTerminalEngine& Engine, IUserPrompts& Prompts, QWidget* Parent)
    : QObject(Parent), fEngine(Engine), fPrompts(Prompts), fParent(Parent) {
  // A lambda that captures e by reference refers to the engine itself and not to this local name,
  // so the callbacks stay valid after the constructor returns.
  TTerminalEngine& e = fEngine;

  // The model comes before its dialog, which takes it by reference. The calibration and ordinate
  // pairs below keep the same order.
  fOptions = std::make_unique<TOptionsModel>(e.Sets(), e.Modes(), fPrompts);
  TOptionsModel& o = *fOptions;
  o.SaveSetsGeneral = [&e] { e.Settings().SaveSetsGeneral(); };
  o.WriteSetsGeneral = [&e] { e.Settings().SaveSetsGeneral(); };
  o.WriteDBSettings = [&e] {
    e.Settings().WriteDBSettings(e.Sets());
    e.Settings().Flush();
  };
  o.WriteSettingsBlock = [&e] {
    // The settings block goes to the recorder only during a capture; at other times the call does
    // nothing.
    if (e.Capturing()) e.Recorder().WriteSettingsBlock();
  };
  o.RouteTraction = [this]() -> std::optional<int> {
    if (!RouteReady()) return std::nullopt;
    const int t = fEngine.Drawer().Traction();
    // A negative traction counts as unknown: -1 gives no value, while 0 is passed on as a real
    // one.
    return t >= 0 ? std::optional<int>(t) : std::nullopt;
  };
  o.ChangeTraction = [&e](int Old, int New) {
    e.Journal().ChangeTraction(static_cast<std::int16_t>(Old), static_cast<std::int16_t>(New));
  };
  o.OnExcept = e.Journal().ExceptSink();
  // The sound devices of the markers, as the sound layer names them.
  auto devices = [](const std::string& Names) -> std::optional<std::vector<std::string>> {
    return ParseDelimitedText(Names, ',', '"', false);
  };
  o.InputDevicesList = [devices](bool DirectSound) { return devices(TORBMarkers::GetInputDevicesList(DirectSound)); };
  o.OutputDevicesList = [devices](bool DirectSound) {
    return devices(TORBMarkers::GetOutputDevicesList(DirectSound));
  };
  // The length handed in is not used; the engine's own call takes no argument.
  o.TrackingLengthSAUT = [this](double) { Guard("настройке САУТ", [this] { fEngine.ApplyTrackingLengthSAUT(); }); };
  o.ExeDir = OrbRoot().string();  // the folder of the terminal's own files
  fOptionsDlg = new TDlgOptions(o, Parent);
  FillHelpContext(fOptionsDlg, TTermMainWindow::kOptionsHelpContext);

  fCalibration = std::make_unique<TCalibrationModel>(e.Sets(), fPrompts);
  TCalibrationModel& c = *fCalibration;
  c.GetNewCalibrate = [&e](int Channel, int Frq) {
    // Without a calibration object the request is dropped and nothing is computed.
    if (TORBCalibr* t = e.Calibration()) CalibrFromSets(*t, e.Sets(), Channel, Frq);
  };
  c.SaveALSNKoefs = [&e] { e.Settings().SaveALSNKoefs(); };
  c.SaveALSENKoefs = [&e] { e.Settings().SaveALSENKoefs(); };
  c.WriteTRCKoefs = [&e] {
    e.Settings().WriteTRCKoefs(e.Sets());
    e.Settings().Flush();
  };
  c.ApplySAUTSettings = [&e] { e.ApplySAUTSettings(); };
  c.WriteSAUTKoefs = [&e] {
    e.Settings().WriteSAUTKoefs(e.Sets());
    e.Settings().Flush();
  };
  // The wheel run model must exist before the calibration dialog is built, because the dialog
  // takes it together with the calibration model.
  fRun = std::make_unique<TWheelRunModel>(e.Sets(), e.Modes(), fPrompts);
  fRun->RouteOrdinate = [&e] { return e.Wagon().RouteOrdinate(); };
  fRun->RealSampleWay = [&e] { return e.Wagon().RealSampleWay(); };
  fRun->SamplesToDistance = [&e](std::int64_t n) { return static_cast<double>(e.Wagon().SamplesToDistance(n)); };
  // A path jump during a wheel run is taken out of the run's distance.
  fRunJumps = std::make_unique<TWheelRunJumps>(*fRun);
  // The engine is given a plain pointer here, so the destructor has to unsubscribe it before the
  // object is freed.
  e.Subscribe(fRunJumps.get());
  // The outer LastTRCCurrent is looked up at each call, so it may be set after construction. While
  // it is empty the model gets no value.
  c.LastTRCCurrent = [this](int Carrier) {
    return LastTRCCurrent ? LastTRCCurrent(Carrier) : std::optional<double>();
  };
  fCalibrationDlg = new TDlgCalibration(c, *fRun, e.Sets(), e.Modes(), Parent);
  FillHelpContext(fCalibrationDlg, TTermMainWindow::kCalibrationHelpContext);
  fCalibrationDlg->SetCalibrationFiles(e.Calibration(), &e.Modes());
  fCalibrationDlg->SetNewCalibrate = [&e] { e.SetNewCalibrate(); };
  // The channel and the carrier chosen in the dialog reach the file and the block at once.
  fCalibrationDlg->OnChannelChanged = [this] {
    Guard("смене рабочего канала", [this] {
      // The general settings are saved first, then the SAUT settings are applied, and the words of
      // manage are sent last.
      fEngine.Settings().SaveSetsGeneral();
      fEngine.ApplySAUTSettings();
      fEngine.SendWordsOfManage();
    });
  };
  fCalibrationDlg->OnCarrierChanged = [this] {
    // Guard covers only the engine's step. The listener is called outside it and is given SelectHz
    // as it stands after that step.
    Guard("выборе частоты АЛСН", [this] { fEngine.AfterChangeFreqALSN(); });
    if (OnFrequencyChanged) OnFrequencyChanged(fEngine.Sets().SelectHz);
  };
  fCalibrationDlg->OnEnter = [&e] {
    e.Settings().SaveSets();
    if (e.Capturing()) e.Recorder().WriteSettingsBlock();
  };

  // These two dialogs have no model here: the first works on the settings directly, the second
  // returns its choice from Exec.
  fFrequencyDlg = new TDlgFrequency(e.Sets(), Parent);
  fChannelDlg = new TDlgChannel(Parent);

  fOrdinate = std::make_unique<TOrdinateModel>(e.Sets(), e.Modes(), fPrompts);
  TOrdinateModel& z = *fOrdinate;
  // On a route the kilometres have their own lengths; without one 1000 m.
  z.OrdinateFromString = [this](const std::string& Text, TOrdinType Type) {
    return RouteReady() ? fEngine.Branches().OrdinateFromString(Text, Type, ',') : OrdinateFromText(Text, Type);
  };
  z.StringFromOrdinate = [this](float Value, TOrdinType Type) {
    return RouteReady() ? fEngine.Branches().StringFromOrdinate(Value, Type, ',') : OrdinateText(Value, Type);
  };
  z.RouteReady = [this] { return RouteReady(); };
  z.Capturing = [&e] { return e.Capturing(); };
  z.RouteOrdinate = [&e] { return e.Wagon().RouteOrdinate(); };
  z.SaveSetsGeneral = [&e] { e.Settings().SaveSetsGeneral(); };
  // Sectors and Texts grow together, so one index serves both. With no ready route or no sector
  // object the list goes back empty, with its indices untouched.
  z.EnabledSectors = [this] {
    TOrdinateModel::TSectorList l;
    if (!RouteReady()) return l;
    TRouteSectors* s = fEngine.Drawer().Sectors();
    if (!s) return l;
    const TRouteSectorList enabled = s->EnabledSectorsList();
    for (int i = 0; i < enabled.Count(); ++i) {
      if (!enabled.Objects(i)) continue;
      l.Sectors.push_back(*enabled.Objects(i));
      // Each sector by what it admits: the range of the limits below.
      l.Texts.push_back(SectorRangeText(*enabled.Objects(i)));
    }
    // SectorIndex is a place among all sectors of the route, while ItemIndex is what
    // FindEnabledIndex makes of it for the enabled ones. The two must not be mixed up.
    l.SectorIndex = fEngine.Drawer().FindCurrentSector();
    l.ItemIndex = s->FindEnabledIndex(l.SectorIndex);
    l.SectorCount = s->Count();
    return l;
  };
  fOrdinateDlg = new TDlgOrdinate(z, Parent);
  FillHelpContext(fOrdinateDlg, TTermMainWindow::kOrdinateHelpContext);
}

// The dialogs go before their models (unless their parent window took them).
TTermDialogs::~TTermDialogs() {
  // This comes first because fRunJumps is freed after this body, and the engine must not be left
  // with a pointer to it.
  fEngine.Unsubscribe(fRunJumps.get());
  delete fOptionsDlg;
  delete fCalibrationDlg;
  delete fFrequencyDlg;
  delete fChannelDlg;
  delete fOrdinateDlg;
}

// Callbacks that run engine commands while a dialog is open pass through here, with the place
// named for the journal.
void TTermDialogs::Guard(const char* Place, const std::function<void()>& Body) {
  JournalledCommand(fEngine.Journal(), Place, Body);
}

// All three conditions must hold: a route is selected, the empty route is not active, and the
// drawer is ready to travel. The answer can change during a trip, so callers ask each time and do
// not keep it.
bool TTermDialogs::RouteReady() const {
  return fEngine.Modes().SelectRoute != 0 && !fEngine.Branches().EmptyRouteActive() &&
         fEngine.Drawer().ReadyToTravel();
}

bool TTermDialogs::Options() {
  // A full copy taken before the dialog runs, because the model works on the live settings.
  // AfterOptions gets the old values to set against the new ones.
  const TSets before = fEngine.Sets();
  if (fOptionsDlg->exec() != QDialog::Accepted) return false;
  fEngine.AfterOptions(before);
  return true;
}

bool TTermDialogs::Calibration() {
  fEngine.CalibrationOpened();
  // Cancelling reaches the engine through this callback and not through the result of exec, so the
  // code below handles acceptance only.
  fCalibrationDlg->OnCancel = [this] { fEngine.CalibrationCancelled(); };
  const bool ok = fCalibrationDlg->exec() == QDialog::Accepted;
  if (ok) fEngine.CalibrationAccepted();
  return ok;
}

bool TTermDialogs::Frequency() {
  if (fFrequencyDlg->exec() != QDialog::Accepted) return false;
  // The engine takes up the new frequency before the journal entry is made and the listener hears
  // of it.
  fEngine.AfterChangeFreqALSN();
  fEngine.Journal().ChangeFreqALSN(1);
  if (OnFrequencyChanged) OnFrequencyChanged(fEngine.Sets().SelectHz);
  return true;
}

TMeasuringChannel TTermDialogs::Channel(const QRect& ToolBar) {
  // An empty rectangle means there is no tool bar to align with, and the dialog's position is left
  // alone.
  if (!ToolBar.isEmpty()) fChannelDlg->PlaceBelow(ToolBar);
  return fChannelDlg->Exec();
}

bool TTermDialogs::Ordinate() {
  if (fOrdinateDlg->exec() != QDialog::Accepted) return false;
  // On a route the ordinate goes into the chosen sector (while capturing
  // journalled); before a trip without route the empty route starts there.
  fEngine.SetOrdinate(fOrdinate->Ordinate(), RouteReady() ? fOrdinate->SectorIndex() : -1);
  return true;
}

// Does nothing while the ordinate dialog is closed, or during a capture without a ready route. The
// order matters: the sector limits enter the model first, the model then refreshes its own, and
// the widgets are redrawn last.
void TTermDialogs::RefreshRouteLimits() {
  if (!fOrdinateDlg || !fOrdinateDlg->isVisible()) return;
  if (!RouteReady() && fEngine.Capturing()) return;
  RefreshZeroKmSector();
  fOrdinate->RefreshLimitsOrdinate();
  fOrdinateDlg->Refresh();
}

// The open ordinate dialog takes the limits of the sector the car is in; a
// car gone into another sector reloads the dialog's sector list.
void TTermDialogs::RefreshZeroKmSector() {
  if (!RouteReady()) return;
  TRouteSectors* sectors = fEngine.Drawer().Sectors();
  const int current = fEngine.Drawer().FindCurrentSector();
  // The car may be in no sector, which shows as a negative index, so the range is checked before
  // GetSector is called.
  if (!sectors || current < 0 || current >= sectors->Count()) return;
  const TRouteSector s = sectors->GetSector(current);
  fOrdinate->SetLimits(static_cast<float>(s.LeftOrdinLimit), static_cast<float>(s.RightOrdinLimit));
  // The list is reloaded only on a change of sector. With sector 2 loaded and the car in 3 it is
  // read again; while the car stays in the loaded sector only the limits are renewed.
  if (current != fOrdinate->LoadedSectorIndex()) fOrdinate->LoadSectorList();
}


void TTermDialogs::About() {
  // Built anew for each showing, so it takes the wagon type that is set at that moment.
  TFrmAbout about(TAboutModel(TProgramKind::Terminal, fEngine.Modes().TypeWagon, OwnVersionText()), fParent);
  about.exec();
}

TTabJournalView* TTermDialogs::MakeJournalTab(QWidget* Parent) {
  auto* tab = new TTabJournalView(fEngine.Journal(), Parent);
  // The trip folder is asked for at each call and not stored, so the tab follows a change of trip.
  // This object must live as long as the tab may ask.
  tab->TripDir = [this] { return fEngine.TripDir(); };
  return tab;
}

}  // namespace orb
