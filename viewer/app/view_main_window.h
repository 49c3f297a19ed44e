// The analysis program's main window: tool bar, signal pages, route scheme,
// trip chart with its two signal selectors and scale sliders, marker panel,
// bottom command bar and status line; the trip-open form in place of the
// window's own content until a trip is open. The rules live in the core
// models (navigation, trip chart, main layout, markers, trip-open).
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

#include "platform/chart_model.h"
#include "viewer/core/captured_images.h"
#include "viewer/core/help_launcher.h"
#include "viewer/core/signal_pages.h"
#include "viewer/core/main_layout.h"
#include "viewer/core/marker_panel.h"
#include "viewer/core/navigation.h"
#include "viewer/core/trip_chart.h"
#include "viewer/core/trip_open.h"
#include "viewer/core/viewer_settings.h"

class QHBoxLayout;
class QLabel;
class QListWidget;
class QProgressBar;
class QSlider;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QPlainTextEdit;

namespace orb {

class TChartWidget;
class TWholeTextLabel;
class TFavourites;
class TSignalPagesView;
class TFormOpenFileORBBD;
class TFormReportRoad;
class TBranchSchemeWidget;
class TfrmTextEditor;
class TMarkerSoundBar;
class THelpKeyFilter;
class IOfficeBridge;
struct TDocumentWritten;

// The trip chart's bottom axis for the navigation.
class TChartXAxis : public IChartXAxis {
 public:
  explicit TChartXAxis(TChartModel& Chart) : fChart(Chart) {}
  double Minimum() const override { return fChart.EffectiveRange(axBottom).first; }
  double Maximum() const override { return fChart.EffectiveRange(axBottom).second; }
  void SetRange(double Min, double Max) override;

 private:
  TChartModel& fChart;
};

class TViewDataFrm : public QMainWindow {
  Q_OBJECT
 public:
  TViewDataFrm(TViewerSettings& Settings, TViewerSettingsFile& SettingsFile, IUserPrompts& Prompts, bool Debug,
               TTripLoaderFactory LoaderFactory, QWidget* parent = nullptr);
  ~TViewDataFrm() override;

  // The parts tests and the program drive.
  TTripOpenModel& OpenModel() { return fOpenModel; }
  // The protocol form in place of the window's content; the options dialog; the help document.
  void ShowProtocolForm();
  void ShowOptions();
  void ShowHelp();
  TNavLine* NavLine() const { return fNavLine.get(); }
  TNavigationController& Navigation() { return fNav; }
  TRouteScheme& Scheme() { return fScheme; }
  // The main panel's parts (asked for, the panel is made).
  QListWidget* RCList() const {
    EnsureMainPanel();
    return fRCList;
  }
  TChartModel& TripChartModel() { return fChartModel; }
  const analysis::TInfoDB& LoadedTrip() const { return fTrip; }
  TMarkerPanel& Markers() { return fMarkers; }
  bool MainPanelVisible() const;
  const TStatusLine& Status() const { return fStatus; }
  QTabWidget* Pages() const {
    EnsureMainPanel();
    return fPages;
  }
  TSignalPages& SignalPages() {
    EnsureMainPanel();
    return *fSignalPages;
  }
  TSignalPagesView* PagesView() const {
    EnsureMainPanel();
    return fPagesView;
  }
  TCustomBitmaps& Captures() { return fCaptures; }
  TFavourites* Favourites() const { return fFavourites; }
  // The help launcher (its port is the help window) and a help request of a context.
  TManuscope& Help() { return fHelp; }
  void HelpRequest(int Context);
  // The office the documents of the captures and of the markers are written
  // through (null: the office suite, the stored file shown by the desktop).
  IOfficeBridge* DocumentOffice = nullptr;
  // The document of the captured images; the magnetisation report of the markers.
  void CreateCapturesDocument();
  void CreateMagnetReport();

  // Commands.
  void ShowInfo(const std::string& Info);
  void OpenRoad();
  void SelectKm(bool Km);
  void ChooseSignal(bool Right, TDrawSignal Kind);
  void UpdateFormBySelectedSignals();
  void UpdateFormCaption();
  // The receiving coil set (0, 1): the trip is decoded again from it.
  void ChangeCoilSet(int CoilSet);
  // After the trip-open form loaded a trip.
  void TripLoaded();
  // The close: settings written once, the log closed.
  void SaveSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeToolBar();
  // The main panel (route, trip chart, signal pages, markers) is made on its
  // first need, not with the window: the first window shows the trip-open
  // form alone.
  void EnsureMainPanel() const;
  QWidget* MakeMainPanel();
  void MakePagesView();
  QWidget* MakeMarkerPanel();
  QWidget* MakeBottomBar();
  void MakeChartSeries();
  void RebuildChart();
  void DrawSide(bool Right);
  void PositionChanged();
  // The favourites of the window's parts (the signal pages come with the
  // main panel).
  void MakeFavourites();
  // The last capture to a file the user names, or to the printer.
  void SaveSelected();
  void PrintSelected();
  void RefreshMarkers();
  void EnableRecordButtons();
  void EnableSnapShotButtons(bool Enabled);
  TProgressOperationProc OperationProgress();
  // A document made: the progress full, its file named in the status.
  void DocumentWritten(const TDocumentWritten& Written);
  void ShowMainPanel(bool Show);
  // The pages' and the trip chart's shares of the height: as the user left
  // them, else the window's own choice (once the window has its size).
  void PlaceMainSplitter();
  // The settings' name of the main splitter's sizes at the window's size.
  std::string SplitterKey() const;
  // The loaded trip has a route of its own (not the empty route of a trip
  // recorded without a session).
  bool HasRoute();
  // The open and protocol buttons (the protocol only with a route).
  void ControlButtonsEnabled(bool Enabled);
  void EnableCoilSets(bool Enabled);
  // The rail-circuit list follows the scheme's current circuit.
  void SyncRCList();
  // The scheme strip draws the route of the loaded trip's loader (null:
  // nothing, while a load or a new decoding replaces what it draws).
  void BindSchemeDrawer(bool Bind);
  // The route strip over the trip chart's plot, the list of circuits to its right.
  void AlignRouteStrip();

  TViewerSettings& fSettings;
  TViewerSettingsFile& fSettingsFile;
  IUserPrompts& fPrompts;
  bool fDebug;
  analysis::TInfoDB fTrip;
  TRouteScheme fScheme;
  TChartModel fChartModel;
  TChartXAxis fAxis{fChartModel};
  TNavigationController fNav{fScheme, fAxis};
  TSchemeDrawerLink fSchemeLink{fScheme};
  std::unique_ptr<TNavLine> fNavLine;
  std::unique_ptr<TTripChart> fTripChart;
  TTripOpenModel fOpenModel;
  TMarkerPanel fMarkers;
  TStatusLine fStatus;
  // The signal pages, the raw signals behind them and the captured images.
  std::unique_ptr<ITripSignals> fSignals;
  std::unique_ptr<TSignalPages> fSignalPages;
  TSignalPagesView* fPagesView = nullptr;
  TCustomBitmaps fCaptures;
  TFavourites* fFavourites = nullptr;
  QToolButton *fSaveSelected = nullptr, *fPrintSelected = nullptr, *fCreateDoc = nullptr, *fAddSelected = nullptr;
  QToolButton* fMagnReport = nullptr;
  QToolButton *fProtocolButton = nullptr, *fOptionsButton = nullptr;
  TMarkerSoundBar* fSoundBar = nullptr;
  TManuscope fHelp;
  THelpKeyFilter* fHelpKeys = nullptr;
  TSignalSelectors fSelectors;
  bool fSettingsSaved = false;

  // Series of the trip chart.
  struct {
    int ALSN = -1, ALSEN = -1, TG = -1, MPR = -1, MPL = -1, Speed = -1;
    int RC = -1, RCNames = -1, BU = -1, SAUT = -1, Styk = -1, KPT = -1, TRC = -1, Markers = -1, OrdKm = -1,
        OrdPk = -1;
    int LeftMin = -1, LeftMax = -1, RightMin = -1, RightMax = -1;
    int LayerAxis = -1, NavBar = -1;
  } fSer;

  QStackedWidget* fStack = nullptr;
  QSplitter* fMainSplitter = nullptr;
  bool fSplitterPlaced = false;  // its sizes set once the window has its size
  QWidget* fMainPanel = nullptr;
  // The favourites' capture holds the route strips' cursors.
  bool fCursorsFixed = false;
  TFormOpenFileORBBD* fTripOpen = nullptr;
  TFormReportRoad* fProtocol = nullptr;  // made when first shown
  TfrmTextEditor* fEditor = nullptr;
  QTabWidget* fPages = nullptr;
  QLabel* fPositionText = nullptr;
  QWidget* fRoute = nullptr;  // the route panel: strip, list button, list
  QHBoxLayout* fGraphRow = nullptr;  // signal sides, trip chart, marker panel
  TBranchSchemeWidget* fSchemeWidget = nullptr;
  TChartWidget* fChart = nullptr;
  QToolButton *fLeftSignal = nullptr, *fRightSignal = nullptr;
  QSlider *fLeftScale = nullptr, *fRightScale = nullptr;
  QToolButton *fPK1 = nullptr, *fPK2 = nullptr;
  QToolButton* fShowRCList = nullptr;
  QListWidget* fRCList = nullptr;
  bool fSyncingRCList = false;
  QToolButton *fOpenRoad = nullptr, *fSelectKm = nullptr, *fPrevRC = nullptr, *fNextRC = nullptr;
  QToolButton *fBegin = nullptr, *fPrev = nullptr, *fNext = nullptr, *fEnd = nullptr;
  QTableWidget* fMarkerGrid = nullptr;
  QPlainTextEdit* fMarkerText = nullptr;
  QWidget* fMarkerPanel = nullptr;
  TWholeTextLabel* fInfoText = nullptr;
  QProgressBar* fProgress = nullptr;
};

}  // namespace orb
