#include "viewer/app/view_main_window.h"

#include "viewer/app/options_dialog.h"
#include "viewer/app/protocol_form.h"
#include "viewer/core/trip_loader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/load_from_orbbd.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "widgets/about_form.h"
#include "viewer/app/captures.h"
#include "viewer/app/marker_sound.h"
#include "viewer/app/plain_widgets.h"
#include "viewer/app/chart_cursor_filter.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/text_editor_form.h"
#include "viewer/app/trip_open_form.h"
#include "platform/about_box.h"
#include "viewer/core/chart_helpers.h"
#include "widgets/branch_scheme.h"
#include "widgets/chart_widget.h"
#include "widgets/help_window.h"
#include "widgets/layouts.h"

namespace orb {

using namespace analysis;

void TChartXAxis::SetRange(double Min, double Max) {
  if (Max <= Min) Max = Min + 1e-9;
  fChart.SetAxisRange(axBottom, Min, Max);
}

TViewDataFrm::TViewDataFrm(TViewerSettings& Settings, TViewerSettingsFile& SettingsFile, IUserPrompts& Prompts,
                           bool Debug, TTripLoaderFactory LoaderFactory, QWidget* parent)
    : QMainWindow(parent),
      fSettings(Settings),
      fSettingsFile(SettingsFile),
      fPrompts(Prompts),
      fDebug(Debug),
      fOpenModel(Settings, Prompts, fTrip),
      fMarkers(Prompts) {
  setObjectName("TViewDataFrm");
  setMinimumSize(1024, 768);
  fOpenModel.LoaderFactory = std::move(LoaderFactory);
  fOpenModel.Log = [this](const std::string& s) { fSettingsFile.WriteLog(s); };
  fOpenModel.ShowInfo = [this](const std::string& s) { ShowInfo(s); };
  // The bar is repainted at once, as the status text is: long work runs on
  // this thread between its passes of the event loop.
  fOpenModel.ShowProgress = [this](int p) {
    fProgress->setValue(p);
    fProgress->repaint();
  };
  fOpenModel.ProcessEvents = [] {
    static bool inside = false;  // the progress callback may come back here
    if (inside) return;
    inside = true;
    QCoreApplication::processEvents();
    inside = false;
  };
  fMarkers.Log = [this](const std::string& s) { fSettingsFile.WriteLog(s); };
  fMarkers.OnStatus = [this](const std::string& s) { ShowInfo(s); };

  // The status line first: the trip-open form reports into it while it is made.
  fInfoText = new TWholeTextLabel(this);
  fInfoText->setMinimumWidth(651);
  fProgress = new QProgressBar(this);
  fProgress->setObjectName("prgrsbrOperations");
  fProgress->setRange(0, 100);
  fProgress->setValue(0);
  // An idle bar shows no figure: the per cent appears with the work.
  fProgress->setTextVisible(false);
  connect(fProgress, &QProgressBar::valueChanged, fProgress, [bar = fProgress](int v) { bar->setTextVisible(v > 0); });
  statusBar()->addWidget(fInfoText, 1);
  statusBar()->addPermanentWidget(fProgress);
  fEditor = new TfrmTextEditor(this);
  auto* central = new QWidget(this);
  auto* box = Marginless<QVBoxLayout>(central);
  QWidget* toolBar = MakeToolBar();
  box->addWidget(toolBar);
  // The main panel is made when first needed (see EnsureMainPanel): the
  // first window shows the trip-open form alone.
  fStack = new QStackedWidget(central);
  fTripOpen = new TFormOpenFileORBBD(fOpenModel, fPrompts, fEditor, fStack);
  fTripOpen->OnTripLoaded = [this] { TripLoaded(); };
  fTripOpen->OnClosed = [this] { ShowMainPanel(true); };
  fTripOpen->OnStatus = [this](const std::string& s) { ShowInfo(s); };
  // A load locks the options and the favourites, and the tool bar's
  // commands wait with it (the events still run meanwhile).
  fTripOpen->OnLock = [this, toolBar](bool locked) {
    // The load replaces the loader whose route the strip draws.
    BindSchemeDrawer(!locked);
    fOptionsButton->setEnabled(!locked);
    fAddSelected->setEnabled(!locked);
    toolBar->setEnabled(!locked);
  };
  fStack->addWidget(fTripOpen);
  box->addWidget(fStack, 1);
  setCentralWidget(central);

  fScheme.OnChangeLabelPosition = [this] {
    fSchemeLink.SchemeMoved();
    SyncRCList();
    fNav.SchemeLabelChanged();
    if (!fMainPanel) return;
    EnableRecordButtons();
    fSchemeWidget->update();
  };
  fScheme.OnDraw = [this](double b, double e) {
    fSchemeLink.SchemeDrawn(b, e);
    fNav.SchemeDrawn(b, e);
    if (fTripChart) {
      fChartModel.EditSeries(fSer.RCNames).Visible = fTripChart->RCNamesActive(fScheme.RtScale());
    }
    if (fSchemeWidget) fSchemeWidget->update();
  };
  MakeChartSeries();
  MakeFavourites();
  fChartModel.OnClick = [this](double x, double) { fNav.ChartClicked(x); };
  fChartModel.OnWheel = [this](int delta) { fScheme.ScroolScale(delta); };
  // The legend: the circuits' names follow the circuits, each upper limit
  // its lower one.
  fChartModel.OnLegendCheck = [this](int Series, bool Visible) {
    int follower = -1;
    if (Series == fSer.RC) follower = fSer.RCNames;
    else if (Series == fSer.LeftMin) follower = fSer.LeftMax;
    else if (Series == fSer.RightMin) follower = fSer.RightMax;
    if (follower >= 0) fChartModel.SetVisible(follower, Visible);
  };
  fChartModel.OnDoubleClick = [this](double, double) { fScheme.Scale(sclBlock, true); };
  qApp->installEventFilter(this);
  // Help: F1 asks for the page of the window it is pressed in.
  fHelp.Open = [] { return THelpWindow::Instance().OpenManual(); };
  fHelp.ShowPage = [](int context) { THelpWindow::Instance().ShowPage(context); };
  FillHelpContext(this, kHelpMainWindow);
  FillHelpContext(fTripOpen, kHelpTripOpen);
  fHelpKeys = new THelpKeyFilter(this);
  // The trip-open form and the protocol form fill the window in place of
  // its own content: F1 anywhere in the window then asks for their page.
  fHelpKeys->OnHelp = [this](int context) {
    if (context == kHelpMainWindow && fStack->currentWidget() == fTripOpen) context = kHelpTripOpen;
    if (context == kHelpMainWindow && fProtocol && fStack->currentWidget() == fProtocol) context = kHelpProtocolForm;
    HelpRequest(context);
  };
  UpdateFormCaption();
  ShowMainPanel(false);  // the trip-open form first
  // Values the settings file held outside their ranges, said once.
  if (!fSettingsFile.RepairNotes().empty()) {
    std::string notes;
    for (const std::string& n : fSettingsFile.RepairNotes()) notes += (notes.empty() ? "" : "; ") + n;
    ShowInfo(notes);
  }
}

TViewDataFrm::~TViewDataFrm() {
  qApp->removeEventFilter(this);
  // The strip lets go of the loader's drawer before the loader goes.
  BindSchemeDrawer(false);
  // The pages' charts let go of their models before the models go.
  if (fPagesView) fPagesView->ReleaseModels();
  if (fSignalPages) fSignalPages->Osc.SpectrumDone();
  SaveSettings();
  // The sound bar lets go of the trip's markers while the trip is there (the
  // child widgets go only after the window's members, the trip among them).
  delete fSoundBar;
  fSoundBar = nullptr;
}

void TViewDataFrm::ShowInfo(const std::string& Info) {
  fStatus.ShowInfo(Info);
  fInfoText->SetWholeText(QString::fromStdString(fStatus.Text()));
  fInfoText->repaint();
}

std::string TViewDataFrm::SplitterKey() const {
  // The user's sizes belong to the window's size (a screen of its own):
  // sizes kept at 1280x800 do not come back at 1600x1000.
  return fMainSplitter->objectName().toStdString() + "_" + std::to_string(width()) + "x" + std::to_string(height());
}

void TViewDataFrm::ControlButtonsEnabled(bool Enabled) {
  fOpenRoad->setEnabled(Enabled);
  // The protocol needs a route: a trip recorded without one has no circuits.
  fProtocolButton->setEnabled(Enabled && HasRoute());
  EnableCoilSets(Enabled);
}

void TViewDataFrm::EnableCoilSets(bool Enabled) {
  ITripLoader* loader = fOpenModel.Loader();
  analysis::TStreamORBBD* stream = loader ? loader->Stream() : nullptr;
  // Only the cars whose kind has two coil sets (0, 1).
  const bool twoSets = stream && stream->MainSet().TypeVagon < 2;
  for (QToolButton* b : {fPK1, fPK2}) {
    b->setEnabled(Enabled && twoSets);
    b->setVisible(fSettings.TypeWagon != TypeWagonTOLM);
  }
}

void TViewDataFrm::ChangeCoilSet(int CoilSet) {
  ITripLoader* loader = fOpenModel.Loader();
  if (!loader || !fTripChart) return;
  (CoilSet != 0 ? fPK2 : fPK1)->setChecked(true);
  if (loader->Channel() == (CoilSet != 0 ? 1 : 0)) return;
  ShowInfo("Загрузка данных ...");
  // The decoding moves the loader's drawer entry by entry: the strip lets
  // go of it meanwhile.
  BindSchemeDrawer(false);
  try {
    loader->SetChannel(CoilSet);
    loader->Execute(true);
  } catch (const std::exception& e) {
    BindSchemeDrawer(true);
    fSettingsFile.WriteLog(std::string("Error  Ошибка Execute: ") + e.what());
    fPrompts.MessageBox("", e.what(), TPromptIcon::Error, TPromptButtons::Ok);
    return;
  }
  TripLoaded();
  ShowInfo("Загрузка данных завершена");
}

void TViewDataFrm::OpenRoad() {
  ShowMainPanel(false);
  fTripOpen->SelectData();
  fStatus.ClearInfo();
  fInfoText->SetWholeText(QString());
}

void TViewDataFrm::UpdateFormCaption() {
  setWindowTitle(QString::fromStdString(
      MainCaption(ViewerProgramName(fSettings.TypeWagon), BuildVersion(), fTrip.PathFile)));
}

bool TViewDataFrm::HasRoute() {
  // A trip recorded without a session is loaded on an empty route of one
  // result: it has no rail circuits of its own.
  if (fScheme.BlockResultsCount() <= 0) return false;
  ITripLoader* loader = fOpenModel.Loader();
  analysis::TStreamORBBD* stream = loader ? loader->Stream() : nullptr;
  return !(stream && stream->Branches().EmptyRouteActive());
}

void TViewDataFrm::TripLoaded() {
  EnsureMainPanel();
  ITripLoader* loader = fOpenModel.Loader();
  fScheme.SetTrip(&fTrip);
  BindSchemeDrawer(true);
  fSchemeWidget->SetShowPOrdin(fSettings.SelectOrdinateP);
  fSyncingRCList = true;
  fRCList->clear();
  for (const analysis::TNumObj& o : fTrip.NumObj)
    fRCList->addItem(QString::fromStdString(o.BlockResName.empty() ? o.ParentName
                                                                    : RCParentsName(o) + " " + o.BlockResName));
  fSyncingRCList = false;
  TTripChart::TLoaderValues v;
  if (loader) v = {loader->DataCount(), loader->MaxCurrALSN(), loader->MaxCurrALSEN(), loader->MaxSpeed()};
  fTripChart = std::make_unique<TTripChart>(fTrip, v, fSettings);
  fTripChart->ColorTrafficLight = fSettings.ColorChartALSN;
  fTripChart->Layers = TLayerSwitches::FromSettings(fSettings);
  fTripChart->LeftScale = 100 - std::max(1, fSettings.LeftGraphScale);
  fTripChart->RightScale = 100 - std::max(1, fSettings.RightGraphScale);
  fTripChart->LeftDrawSignal = DrawSignalFromInt(fSettings.LeftDrawSignal);
  fTripChart->RightDrawSignal = DrawSignalFromInt(fSettings.RightDrawSignal);
  if (!fNavLine) {
    fNavLine = std::make_unique<TNavLine>(fTrip, fScheme, fAxis, fSettings.SelectTime);
    fNavLine->OnPositionChanged = [this] { PositionChanged(); };
    fNav.SetNavLine(fNavLine.get());
  }
  fMarkers.SetMarkers(fTrip.Markers);
  fMarkers.SetSoundSettings(MarkerSoundSettingsOf(fSettings));
  fSignals.reset();
  if (loader && loader->Stream()) fSignals = std::make_unique<TStreamTripSignals>(fTrip, *loader->Stream());
  fSignalPages->SetSignals(fSignals.get(), loader ? loader->DataCount() : fTrip.Count);
  fPagesView->TripLoaded();
  // The protocol's ticks stay as the user set them until another trip comes.
  if (fProtocol) fProtocol->FillFromTrip();
  if (loader) {
    // The analysis-wide wagon kind, written back with the settings.
    if (analysis::TStreamORBBD* stream = loader->Stream())
      fSettings.SelectStenvar = static_cast<int>(stream->AnalysisWagonKind());
    fPagesView->SetENHeader(loader->ENHeader());
    (loader->CoilSetButton() != 0 ? fPK2 : fPK1)->setChecked(true);
  }
  UpdateFormBySelectedSignals();
  fScheme.Scale(sclTrip, true);
  fNavLine->SetPosition({0, 0});
  // A trip (a coil set) without data points: the line cannot go to a point
  // and stays where it was; it takes the scheme's place instead (a circuit
  // without a point), so that nothing of the trip before stays shown.
  if (fTrip.DataPoint.empty()) fNavLine->SetDistance(fScheme.Distance());
  ShowMainPanel(true);
  UpdateFormCaption();
  // A trip read without its own session file (empty or damaged) says so.
  ShowInfo(fTrip.SessionNote);
}

void TViewDataFrm::EnableRecordButtons() {
  fPrevRC->setEnabled(fNav.PrevRCEnabled());
  fNextRC->setEnabled(fNav.NextRCEnabled());
  const bool back = fNav.BackwardRecordsEnabled(), fwd = fNav.ForwardRecordsEnabled();
  fBegin->setEnabled(back);
  fPrev->setEnabled(back);
  fNext->setEnabled(fwd);
  fEnd->setEnabled(fwd);
}

void TViewDataFrm::SaveSettings() {
  if (fSettingsSaved) return;
  fSettingsSaved = true;
  if (fTripChart) fTripChart->Layers.ToSettings(fSettings);
  if (fSplitterPlaced) {
    std::vector<int> sizes;
    for (int s : fMainSplitter->sizes()) sizes.push_back(s);
    fSettings.SplitterSizes[SplitterKey()] = sizes;
  }
  fOpenModel.StoreDirs();
  fSettingsFile.SaveProgramSettings(fSettings);
}

void TViewDataFrm::closeEvent(QCloseEvent* event) {
  fOpenModel.SetCancelLoading(true);  // a running load stops at its next poll
  SaveSettings();
  event->accept();
  // The program ends with its window: the help window, a window of its own,
  // goes too (else the process would live on with it and the next start
  // would find the program running).
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != this && qobject_cast<THelpWindow*>(top)) top->close();
}

void TViewDataFrm::changeEvent(QEvent* event) {
  // Back in the window with the trip-open form shown: the trips recorded
  // meanwhile are listed.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && fStack->currentWidget() == fTripOpen)
    fTripOpen->RefreshList();
  QMainWindow::changeEvent(event);
}

bool TViewDataFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fRoute && event->type() == QEvent::Resize) AlignRouteStrip();
  // The arrows move the navigation line, in the rail-circuit list too.
  if (event->type() == QEvent::KeyPress && isActiveWindow() && MainPanelVisible() && fNavLine) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
      if (key->key() == Qt::Key_Left) fNavLine->MovePrev();
      else fNavLine->MoveNext();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace orb
