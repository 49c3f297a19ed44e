#include "viewer/app/view_main_window.h"

#include "viewer/app/options_dialog.h"
#include "viewer/app/protocol_form.h"
#include "viewer/core/trip_loader.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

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

namespace {

// The trip chart's layer axis runs from -kLayerFoot to 100 (percent of the
// plot's height).
constexpr double kLayerFoot = 7;
// The room the rail-circuit list and its button take right of the strip.
constexpr int kRCListRoom = 200;

// Calls back when the watched widget takes or loses the focus.
class TFocusWatch : public QObject {
 public:
  TFocusWatch(QObject* parent, std::function<void(bool In)> Changed) : QObject(parent), fChanged(std::move(Changed)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) fChanged(event->type() == QEvent::FocusIn);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool In)> fChanged;
};

QToolButton* Button(QWidget* parent, const QString& text, const QString& hint) {
  QToolButton* b = HintedButton(parent, text, hint);
  b->setAutoRaise(true);
  return b;
}

// Moves a trip-chart series' columns into the chart model.
void PutSeries(TChartModel& chart, int series, TSeriesData&& data) {
  TChartSeries& s = chart.EditSeries(series);
  s.X = std::move(data.X);
  s.Y = std::move(data.Y);
  s.Colors = std::move(data.Colors);
  s.Labels = std::move(data.Labels);
}

}  // namespace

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
  fInfoText = new QLabel(this);
  fInfoText->setMinimumWidth(651);
  fProgress = new QProgressBar(this);
  fProgress->setRange(0, 100);
  fProgress->setValue(0);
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
  fHelpKeys->OnHelp = [this](int context) { HelpRequest(context); };
  UpdateFormCaption();
  ShowMainPanel(false);  // the trip-open form first
}

TViewDataFrm::~TViewDataFrm() {
  qApp->removeEventFilter(this);
  // The strip lets go of the loader's drawer before the loader goes.
  BindSchemeDrawer(false);
  // The pages' charts let go of their models before the models go.
  if (fPagesView) fPagesView->ReleaseModels();
  if (fSignalPages) fSignalPages->Osc.SpectrumDone();
  SaveSettings();
}

QWidget* TViewDataFrm::MakeToolBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("pnlToolBar");
  bar->setFixedHeight(41);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 2, 4, 2);
  fOpenRoad = Button(bar, "Поездка", "Открыть сеанс поездки");
  fOpenRoad->setObjectName("sbOpenRoad");
  connect(fOpenRoad, &QToolButton::clicked, this, [this] { OpenRoad(); });
  row->addWidget(fOpenRoad);
  auto* protocol = fProtocolButton = Button(bar, "Протокол", "Протокол проезда");
  protocol->setObjectName("sbProtocol");
  connect(protocol, &QToolButton::clicked, this, [this] { ShowProtocolForm(); });
  auto* options = fOptionsButton = Button(bar, "Параметры", "Установка параметров");
  options->setObjectName("sbOption");
  connect(options, &QToolButton::clicked, this, [this] { ShowOptions(); });
  auto* help = Button(bar, "Помощь", "Помощь");
  help->setObjectName("sbHelp");
  connect(help, &QToolButton::clicked, this, [this] { ShowHelp(); });
  row->addWidget(protocol);
  // The receiving coil sets: the trip is decoded again from the other set.
  fPK1 = Button(bar, "ПК1", " Приемные катушки 1 или 2 ");
  fPK2 = Button(bar, "ПК2", " Приемные катушки 1 или 2 ");
  auto* coils = new QButtonGroup(bar);
  for (QToolButton* b : {fPK1, fPK2}) {
    b->setCheckable(true);
    b->setEnabled(false);
    coils->addButton(b);
    row->addWidget(b);
  }
  fPK1->setChecked(true);
  connect(fPK1, &QToolButton::clicked, this, [this] { ChangeCoilSet(0); });
  connect(fPK2, &QToolButton::clicked, this, [this] { ChangeCoilSet(1); });
  // Favourites: the menu of the window's parts, and the last capture saved
  // or printed.
  auto* favourites = fAddSelected = Button(bar, "Избранное", "Добавить в избранное");
  favourites->setPopupMode(QToolButton::InstantPopup);
  auto* favMenu = new QMenu(favourites);
  favourites->setMenu(favMenu);
  connect(favMenu, &QMenu::aboutToShow, this, [this, favMenu] {
    if (fFavourites) fFavourites->FillMenu(*favMenu);
  });
  favourites->setObjectName("spdbtnAddSelected");
  fSaveSelected = Button(bar, "Сохранить", "Сохранить последнее из выбранных данных");
  fSaveSelected->setObjectName("spdbtnSaveSelected");
  fPrintSelected = Button(bar, "Печать", "Напечатать последнее из выбранных данных");
  fPrintSelected->setObjectName("spdbtnPrintSelected");
  fCreateDoc = Button(bar, "Документ", "Создать документ с выбранными данными");
  fCreateDoc->setObjectName("spdbtnCreateDocSD");
  connect(fSaveSelected, &QToolButton::clicked, this, [this] { SaveSelected(); });
  connect(fPrintSelected, &QToolButton::clicked, this, [this] { PrintSelected(); });
  connect(fCreateDoc, &QToolButton::clicked, this, [this] { CreateCapturesDocument(); });
  EnableSnapShotButtons(false);
  row->addWidget(favourites);
  row->addWidget(fSaveSelected);
  row->addWidget(fPrintSelected);
  row->addWidget(fCreateDoc);
  row->addStretch(1);
  auto* about = Button(bar, "О программе", "О программе");
  about->setObjectName("sbAbout");
  connect(about, &QToolButton::clicked, this, [this] {
    TFrmAbout box(TAboutModel(TProgramKind::Viewer, fSettings.TypeWagon, BuildVersion()), this);
    box.exec();
  });
  auto* exitButton = Button(bar, "Выход", "Завершение работы программы");
  exitButton->setObjectName("sbExit");
  connect(exitButton, &QToolButton::clicked, this, [this] { close(); });
  // The settings, the about box, the help and the exit at the bar's right end.
  for (QToolButton* b : {options, about, help, exitButton}) row->addWidget(b);
  return bar;
}

QWidget* TViewDataFrm::MakeMainPanel() {
  auto* panel = new QWidget(this);
  auto* outer = Marginless<QVBoxLayout>(panel);
  // The signal pages over the route and the trip chart, their share of the
  // height the user's (a splitter, its sizes kept with the settings).
  fMainSplitter = new QSplitter(Qt::Vertical, panel);
  fMainSplitter->setObjectName("splMain");
  fMainSplitter->setChildrenCollapsible(false);
  outer->addWidget(fMainSplitter, 1);
  fPages = new QTabWidget(fMainSplitter);
  SetCaptureKeyword(fPages, "pgcntrlSignals", "панель сигналов и параметров");
  for (int p = 0; p < kSignalPages; ++p) {
    auto* page = new QWidget(fPages);
    auto* l = new QVBoxLayout(page);
    if (p == pgALS) {
      fPositionText = new QLabel(page);
      l->addWidget(fPositionText);
    }
    l->addStretch(1);
    fPages->addTab(page, SignalPageCaption(p));
  }
  fMainSplitter->addWidget(fPages);
  auto* lower = new QWidget(fMainSplitter);
  auto* box = Marginless<QVBoxLayout>(lower);
  // The route scheme and, to its right, the list of the route's rail
  // circuits behind its button.
  // The strip stands over the trip chart's plot, as wide as it: the chart
  // shows the strip's range, so a distance has one x in both and the strip's
  // marker stands over the chart's bar (AlignRouteStrip places them).
  auto* route = fRoute = new QWidget(lower);
  route->setFixedHeight(125);
  // The strip keeps the view where the scheme puts it (the scheme scrolls
  // only when the position leaves the view); a click on it moves the
  // position, the wheel and a drag move the view, which the scheme takes.
  fSchemeWidget = new TBranchSchemeWidget(route);
  fSchemeWidget->SetScrollByDistance(false);
  fSchemeWidget->SetShowPOrdin(fSettings.SelectOrdinateP);
  fSchemeWidget->SetFixedCursor(fCursorsFixed);
  fSchemeWidget->OnPaintError = [this](const std::string& Message) {
    fSettingsFile.WriteLog("Error  Ошибка схемы маршрута: " + Message);
  };
  fSchemeWidget->OnPositionPicked = [this] { fSchemeLink.DrawerPicked(); };
  fSchemeLink.ShowRange = [this](double b, double e) { fSchemeWidget->ScaleByDistance(b, e); };
  fSchemeLink.StripWidth = [this] { return fSchemeWidget->width(); };
  SetCaptureKeyword(fSchemeWidget, "pORBBranchesDrawer", "схему маршрута");
  fShowRCList = Button(route, "РЦ", "список РЦ");
  fShowRCList->setCheckable(true);
  fShowRCList->setChecked(true);
  fRCList = new QListWidget(route);
  SetCaptureKeyword(fRCList, "lbDataBU", "список РЦ");
  fRCList->setMouseTracking(true);
  connect(fShowRCList, &QToolButton::toggled, fRCList, &QWidget::setVisible);
  connect(fRCList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!fSyncingRCList && row >= 0 && row < fScheme.BlockResultsCount()) fScheme.SelectBlockResult(row);
  });
  connect(fRCList, &QListWidget::itemDoubleClicked, this, [this] { fScheme.Scale(sclBlock, true); });
  // A hint only for the items wider than the list.
  connect(fRCList, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
    const bool wide = fRCList->fontMetrics().horizontalAdvance(item->text()) > fRCList->width() - 4;
    fRCList->setToolTip(wide ? item->text() : QString());
  });
  box->addWidget(route);

  auto* graph = new QWidget(lower);
  auto* row = fGraphRow = Marginless<QHBoxLayout>(graph);
  auto side = [&](bool right) {
    auto* col = new QWidget(graph);
    auto* v = Marginless<QVBoxLayout>(col);
    // The signal the settings name for the side; its menu comes with a trip.
    const TDrawSignal signal = DrawSignalFromInt(right ? fSettings.RightDrawSignal : fSettings.LeftDrawSignal);
    auto* b = Button(col, DrawSignalLook(signal).Caption, right ? "Сигнал правой оси" : "Сигнал левой оси");
    b->setEnabled(false);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setMenu(new QMenu(b));
    // The points of that side's line.
    auto* points = Button(col, "•", "Отображение точек графика");
    points->setObjectName(right ? "spdbtnMarkLineRight" : "spdbtnMarkLineLeft");
    points->setCheckable(true);
    points->setChecked(right ? fSettings.ViewGraphPointsRight : fSettings.ViewGraphPointsLeft);
    connect(points, &QToolButton::toggled, this, [this, right](bool on) {
      (right ? fSettings.ViewGraphPointsRight : fSettings.ViewGraphPointsLeft) = on;
      DrawSide(right);
    });
    auto* s = new QSlider(Qt::Vertical, col);
    s->setRange(1, 100);
    s->setInvertedAppearance(true);
    connect(s, &QSlider::valueChanged, this, [this, right](int v) {
      (right ? fSettings.RightGraphScale : fSettings.LeftGraphScale) = v;
      if (!fTripChart) return;
      (right ? fTripChart->RightScale : fTripChart->LeftScale) = 100 - v;
      DrawSide(right);
    });
    v->addWidget(b);
    v->addWidget(s, 1);
    v->addWidget(points);
    (right ? fRightSignal : fLeftSignal) = b;
    (right ? fRightScale : fLeftScale) = s;
    return col;
  };
  row->addWidget(side(false));
  // The chart takes its model when the panel is first shown (a chart with a
  // model draws itself, hidden or not).
  fChart = new TChartWidget(graph);
  fChart->SetMinimumPlotHeight(TSignalPagesView::kMinPlotHeight);
  SetCaptureKeyword(fChart, "ctGraf", "графики сигналов");
  new TChartCursorFilter(fChart);
  // The right button pans the trip along the route (the scheme follows);
  // the left one places the navigation line.
  fChart->SetPanMode(true);
  fChart->OnPan = [this](double Min, double Max) { fNav.ChartPanned(Min, Max); };
  fChart->OnPanEnd = [this] { fNav.ChartPanEnded(); };
  connect(fChart, &QCustomPlot::afterLayout, this, [this] { AlignRouteStrip(); });
  row->addWidget(fChart, 1);
  row->addWidget(side(true));
  fMarkerPanel = MakeMarkerPanel();
  fMarkerPanel->setVisible(fSettings.VisibleMarkers);
  row->addWidget(fMarkerPanel);
  box->addWidget(graph, 1);
  fMainSplitter->addWidget(lower);
  fMainSplitter->setStretchFactor(0, 0);
  fMainSplitter->setStretchFactor(1, 1);
  outer->addWidget(MakeBottomBar());
  return panel;
}

QWidget* TViewDataFrm::MakeMarkerPanel() {
  auto* panel = new QWidget(this);
  panel->setFixedWidth(182);
  auto* v = Marginless<QVBoxLayout>(panel);
  fMarkerGrid = new QTableWidget(2, 3, panel);
  MakeFixedTable(*fMarkerGrid, 18);
  fMarkerGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  connect(fMarkerGrid, &QTableWidget::cellClicked, this, [this](int row, int) {
    if (auto t = fMarkers.SelectRow(row)) fScheme.SetDistance(TimeToDistance(fTrip, *t));
    fMarkerText->setPlainText(QString::fromStdString(fMarkers.CheckMarkersControls().MemoText));
    fSoundBar->CheckControls();
    fMarkerText->setEnabled(fMarkers.CheckMarkersControls().MemoEnabled);
  });
  fMarkerText = new QPlainTextEdit(panel);
  fMarkerText->setObjectName("mmMarkerText");
  fMarkerText->setFixedHeight(48);
  // The memo is marked while it is edited; leaving it stores its text as the
  // selected marker's.
  fMarkerText->installEventFilter(new TFocusWatch(fMarkerText, [this](bool in) {
    QPalette pal = fMarkerText->palette();
    pal.setColor(QPalette::Base, in ? QColor(255, 224, 193) : QColor(212, 208, 200));
    pal.setColor(QPalette::Text, in ? QColor(0, 0, 128) : palette().color(QPalette::WindowText));
    fMarkerText->setPalette(pal);
    if (in) return;
    const std::string text = fMarkerText->toPlainText().toStdString();
    const TMarkerControls c = fMarkers.CheckMarkersControls();
    if (!c.MemoEnabled || text == c.MemoText) return;
    fMarkers.EditText(text);
    RefreshMarkers();
  }));
  auto* buttons = new QHBoxLayout;
  fMarkerGrid->setObjectName("sgEditorMarker");
  auto* add = Button(panel, "+", "Добавить метку");
  add->setObjectName("spdbtnAddMarker");
  connect(add, &QToolButton::clicked, this, [this] {
    if (!fNavLine) return;
    const TNumberRecord p = fNavLine->Position();
    std::optional<TDateTime> t;
    std::string text;
    if (p.NDataPoint >= 0 && p.NDataPoint < static_cast<int>(fTrip.DataPoint.size())) {
      t = fTrip.DataPoint[p.NDataPoint].Time;
      text = OrdinateText(fTrip, fTrip.DataPoint[p.NDataPoint].KPIOrd, fSettings.TypeOrdin);
    }
    fMarkers.AddMarker(t, text);
    RefreshMarkers();
  });
  auto* del = Button(panel, "−", "Удалить метку");
  del->setObjectName("spdbtnDeleteMarker");
  connect(del, &QToolButton::clicked, this, [this] {
    fMarkers.DeleteMarker();
    RefreshMarkers();
  });
  buttons->addWidget(add);
  buttons->addWidget(del);
  fSoundBar = new TMarkerSoundBar(fMarkers, panel);
  fSoundBar->Refresh = [this] { RefreshMarkers(); };
  fSoundBar->EnableList = [this](bool on) { fMarkerGrid->setEnabled(on); };
  v->addWidget(fMarkerGrid, 1);
  v->addWidget(fMarkerText);
  v->addWidget(fSoundBar);
  v->addLayout(buttons);
  return panel;
}

QWidget* TViewDataFrm::MakeBottomBar() {
  auto* bar = new QWidget(this);
  bar->setFixedHeight(38);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  fPrevRC = Button(bar, "◀◀", "Предыдущая РЦ");
  fNextRC = Button(bar, "▶▶", "Следующая РЦ");
  fBegin = Button(bar, "|◀", "Первая запись");
  fPrev = Button(bar, "◀", "Предыдущая запись");
  fNext = Button(bar, "▶", "Следующая запись");
  fEnd = Button(bar, "▶|", "Последняя запись");
  auto* zoomMinus = Button(bar, "−", "Уменьшить масштаб");
  auto* zoomNorm = Button(bar, "◻", "Вся поездка");
  auto* zoomPlus = Button(bar, "+", "Увеличить масштаб");
  fSelectKm = Button(bar, "Км", " Км или Сек на графиках токов (F6)");
  fSelectKm->setCheckable(true);
  fSelectKm->setChecked(fSettings.SelectTime == mKm);
  auto* colour = Button(bar, "Цвет", "Цветовая маркировка графика тока АЛСН");
  colour->setObjectName("sbColorChartALSN");
  colour->setCheckable(true);
  colour->setChecked(fSettings.ColorChartALSN);
  colour->setVisible(fSettings.TypeWagon != TypeWagonTOLM);
  connect(colour, &QToolButton::toggled, this, [this, colour](bool on) {
    if (!fTripChart) {  // nothing to colour: the button springs back
      const QSignalBlocker block(colour);
      colour->setChecked(false);
      return;
    }
    fSettings.ColorChartALSN = fTripChart->ColorTrafficLight = on;
    DrawSide(false);
    DrawSide(true);
  });
  auto* markers = Button(bar, "Метки", "Отображение меток пользователя");
  markers->setObjectName("sbMarkMarker");
  markers->setCheckable(true);
  markers->setChecked(fSettings.VisibleMarkers);
  for (QWidget* w : {static_cast<QWidget*>(fPrevRC), static_cast<QWidget*>(fNextRC), static_cast<QWidget*>(fBegin),
                     static_cast<QWidget*>(fPrev), static_cast<QWidget*>(fNext), static_cast<QWidget*>(fEnd)})
    row->addWidget(w);
  row->addStretch(1);
  for (QToolButton* b : {zoomMinus, zoomNorm, zoomPlus, fSelectKm, colour, markers}) row->addWidget(b);
  connect(fPrevRC, &QToolButton::clicked, this, [this] { fNav.StepRailCircuit(true); });
  connect(fNextRC, &QToolButton::clicked, this, [this] { fNav.StepRailCircuit(false); });
  connect(fBegin, &QToolButton::clicked, this, [this] {
    if (fNavLine) fNavLine->MoveFirst();
  });
  connect(fPrev, &QToolButton::clicked, this, [this] {
    if (fNavLine) fNavLine->MovePrev();
  });
  connect(fNext, &QToolButton::clicked, this, [this] {
    if (fNavLine) fNavLine->MoveNext();
  });
  connect(fEnd, &QToolButton::clicked, this, [this] {
    if (fNavLine) fNavLine->MoveLast();
  });
  connect(zoomMinus, &QToolButton::clicked, this, [this] { fNav.ZoomMinus(); });
  connect(zoomPlus, &QToolButton::clicked, this, [this] { fNav.ZoomPlus(); });
  connect(zoomNorm, &QToolButton::clicked, this, [this] { fNav.ZoomNorm(); });
  connect(fSelectKm, &QToolButton::toggled, this, [this](bool on) { SelectKm(on); });
  connect(markers, &QToolButton::toggled, this, [this](bool on) {
    fSettings.VisibleMarkers = on;
    fMarkerPanel->setVisible(on);
  });
  return bar;
}

void TViewDataFrm::MakeChartSeries() {
  TChartModel& c = fChartModel;
  c.Axis(axBottom).Title = "Ордината, км";
  // The layers' marks of height 0 (blocks, codes, markers) stand a little
  // above the bottom axis, so that their labels do not sit on the axis's
  // kilometre labels; the bars still run from the axis up.
  fSer.LayerAxis = c.AddAxis(TAxisSide::Left, false);
  c.SetAxisRange(fSer.LayerAxis, -kLayerFoot, 100);
  c.SetAxisRange(axLeft, 0, 1);
  c.SetAxisRange(axRight, 0, 1);
  auto line = [&](const char* title, TColor color) {
    return c.AddSeries({.Title = title, .Kind = TSeriesKind::Line, .Color = color, .PointerSize = 2});
  };
  fSer.ALSN = line("Ток АЛСН", clALSN);
  fSer.ALSEN = line("Ток АЛС-ЕН", clALSEN);
  fSer.TG = line("Ток ТГ", clTRC);
  fSer.MPR = line("Магн. поле П", clMagnetR);
  fSer.MPL = line("Магн. поле Л", clMagnetL);
  fSer.Speed = line("Скорость", clSpeed);
  auto layer = [&](const char* title, TSeriesKind kind, TColor color, bool labels) {
    return c.AddSeries({.Title = title,
                        .Kind = kind,
                        .YAxis = fSer.LayerAxis,
                        .Color = color,
                        .Pointer = kind == TSeriesKind::Points,
                        .PointerSize = 3,
                        .LabelsVisible = labels});
  };
  fSer.RC = layer("РЦ", TSeriesKind::Bars, 0xA0A0A0, false);
  c.EditSeries(fSer.RC).BarBase = -kLayerFoot;
  fSer.RCNames = layer("Названия РЦ", TSeriesKind::Points, 0x000000, true);
  fSer.BU = layer("БУ", TSeriesKind::Points, 0x800000, true);
  fSer.SAUT = layer("САУТ", TSeriesKind::Points, clSAUT, true);
  fSer.Styk = layer("Стыки", TSeriesKind::Points, 0x0000A0, true);
  fSer.KPT = layer("КПТ", TSeriesKind::Bars, 0x008080, true);
  c.EditSeries(fSer.KPT).BarBase = -kLayerFoot;
  fSer.TRC = layer("ТРЦ", TSeriesKind::Points, clTRC, true);
  fSer.Markers = layer("Метки", TSeriesKind::Points, 0xFF00FF, true);
  fSer.OrdKm = layer("Км", TSeriesKind::Points, 0x000000, false);
  fSer.OrdPk = layer("Пикеты", TSeriesKind::Points, 0x808080, false);
  // The kilometre and picket marks only name the bottom axis: no point of
  // theirs stands in the plot over the SAUT points and the markers.
  for (int s : {fSer.OrdKm, fSer.OrdPk}) {
    c.EditSeries(s).ShowInLegend = false;
    c.EditSeries(s).Pointer = false;
  }
  fSer.LeftMin = line("Допуск Л", 0x0000FF);
  fSer.LeftMax = line("Допуск Л", 0x0000FF);
  fSer.RightMin = line("Допуск П", 0x00A000);
  fSer.RightMax = line("Допуск П", 0x00A000);
  c.EditSeries(fSer.LeftMax).ShowInLegend = c.EditSeries(fSer.RightMax).ShowInLegend = false;
  for (int s : {fSer.RightMin, fSer.RightMax}) c.EditSeries(s).YAxis = axRight;
  fSer.NavBar = c.AddOverlayLine({.Vertical = true, .Value = 0, .Color = 0x0000FF, .Width = 2});
  UseOrdinateMarks(c.Axis(axBottom), fSer.OrdKm, fSer.OrdPk);
}

void TViewDataFrm::DrawSide(bool Right) {
  if (!fTripChart) return;
  TTripChart& t = *fTripChart;
  const TDrawSignal s = Right ? t.RightDrawSignal : t.LeftDrawSignal;
  const int axis = Right ? axRight : axLeft;
  fChartModel.BeginUpdate();
  TSeriesData a, b;
  int series = -1;
  switch (s) {
    case dwsgnlALSN: t.DrawALSN(a), series = fSer.ALSN; break;
    case dwsgnlALSEN: t.DrawALSEN(a), series = fSer.ALSEN; break;
    case dwsgnlTRC: t.DrawTRC(a), series = fSer.TG; break;
    case dwsgnlSpeed: t.DrawSpeed(a), series = fSer.Speed; break;
    case dwsgnlMagnet:
      t.DrawMagnet(b, a);  // right into b, left into a
      PutSeries(fChartModel, fSer.MPR, std::move(b));
      fChartModel.EditSeries(fSer.MPR).YAxis = axis;
      series = fSer.MPL;
      break;
    default: break;
  }
  if (series >= 0) {
    PutSeries(fChartModel, series, std::move(a));
    TChartSeries& cs = fChartModel.EditSeries(series);
    cs.YAxis = axis;
    cs.Pointer = Right ? fSettings.ViewGraphPointsRight : fSettings.ViewGraphPointsLeft;
  }
  const auto prev = fChartModel.Axis(axis).Max;
  fChartModel.SetAxisRange(axis, 0, t.AxisMaximum(s, Right ? t.RightScale : t.LeftScale, prev));
  fChartModel.Axis(axis).Title = DrawSignalInfo(s).Caption;
  // The side's axis with its numbers and title while it carries a signal
  // (the right one carries none with "--").
  fChartModel.Axis(axis).Visible = s != dwsgnlNull;
  // Series activation: the two sides' signals only.
  for (int k : {fSer.ALSN, fSer.ALSEN, fSer.TG, fSer.MPR, fSer.MPL, fSer.Speed}) fChartModel.EditSeries(k).Visible = false;
  auto on = [&](TDrawSignal sig) {
    switch (sig) {
      case dwsgnlALSN: fChartModel.EditSeries(fSer.ALSN).Visible = true; break;
      case dwsgnlALSEN: fChartModel.EditSeries(fSer.ALSEN).Visible = true; break;
      case dwsgnlTRC: fChartModel.EditSeries(fSer.TG).Visible = true; break;
      case dwsgnlMagnet: fChartModel.EditSeries(fSer.MPR).Visible = fChartModel.EditSeries(fSer.MPL).Visible = true; break;
      case dwsgnlSpeed: fChartModel.EditSeries(fSer.Speed).Visible = true; break;
      default: break;
    }
  };
  on(t.LeftDrawSignal);
  on(t.RightDrawSignal);
  TSeriesData lmin, lmax, rmin, rmax;
  bool lOn, rOn;
  t.DrawLimits(lmin, lmax, rmin, rmax, lOn, rOn);
  PutSeries(fChartModel, fSer.LeftMin, std::move(lmin));
  PutSeries(fChartModel, fSer.LeftMax, std::move(lmax));
  PutSeries(fChartModel, fSer.RightMin, std::move(rmin));
  PutSeries(fChartModel, fSer.RightMax, std::move(rmax));
  fChartModel.EditSeries(fSer.LeftMin).Visible = lOn;
  fChartModel.EditSeries(fSer.RightMin).Visible = rOn;
  // Each side's lower limit is listed in the legend under its signal's
  // limit title ("Доп. АЛСН"), and only for a signal with limits.
  for (const bool right : {false, true}) {
    const TDrawSignalInfo& info = DrawSignalInfo(right ? t.RightDrawSignal : t.LeftDrawSignal);
    TChartSeries& limit = fChartModel.EditSeries(right ? fSer.RightMin : fSer.LeftMin);
    limit.Title = info.LimitTitle;
    limit.ShowInLegend = info.HasLimits;
  }
  fChartModel.EditSeries(fSer.LeftMax).Visible = fChartModel.EditSeries(fSer.RightMax).Visible = t.Layers.Limits;
  fChartModel.Changed(TChartChange::Structure);
  fChartModel.EndUpdate();
}

void TViewDataFrm::RebuildChart() {
  if (!fTripChart) return;
  TTripChart& t = *fTripChart;
  t.SelKmSc = fSettings.SelectTime == mKm ? mKm : mSc;
  fChartModel.BeginUpdate();
  fChartModel.Axis(axBottom).LabelStyle =
      t.SelKmSc == mSc ? TAxisLabelStyle::DateTime : TAxisLabelStyle::SeriesLabels;
  DrawSide(false);
  DrawSide(true);
  TSeriesData rc, names, bu, saut, styk, kpt, trc, km, pk;
  t.DrawRCLayer(RouteResultsOf(fTrip), rc, names, bu);
  t.DrawSAUTLayer(saut);
  t.DrawJointsLayer(styk);
  t.DrawKPTLayer(kpt);
  t.DrawTRCCodeLayer(trc);
  std::string title;
  t.DrawOrdinAxis(fScheme.MainLen(), RouteAxisOf(fTrip), km, pk, title);
  fChartModel.Axis(axBottom).Title = title;
  PutSeries(fChartModel, fSer.RC, std::move(rc));
  PutSeries(fChartModel, fSer.RCNames, std::move(names));
  PutSeries(fChartModel, fSer.BU, std::move(bu));
  PutSeries(fChartModel, fSer.SAUT, std::move(saut));
  PutSeries(fChartModel, fSer.Styk, std::move(styk));
  PutSeries(fChartModel, fSer.KPT, std::move(kpt));
  PutSeries(fChartModel, fSer.TRC, std::move(trc));
  PutSeries(fChartModel, fSer.OrdKm, std::move(km));
  PutSeries(fChartModel, fSer.OrdPk, std::move(pk));
  RefreshMarkers();
  const TLayerSwitches& l = t.Layers;
  fChartModel.EditSeries(fSer.RC).Visible = l.RCs;
  fChartModel.EditSeries(fSer.BU).Visible = l.Blocks;
  fChartModel.EditSeries(fSer.SAUT).Visible = l.SAUT;
  fChartModel.EditSeries(fSer.Styk).Visible = l.Joints;
  fChartModel.EditSeries(fSer.KPT).Visible = l.KPT;
  fChartModel.EditSeries(fSer.TRC).Visible = l.TRC;
  fChartModel.EditSeries(fSer.Markers).Visible = l.Markers;
  fChartModel.EditSeries(fSer.RCNames).Visible = t.RCNamesActive(fScheme.RtScale());
  fChartModel.Changed(TChartChange::Structure);
  fChartModel.EndUpdate();
}

void TViewDataFrm::BindSchemeDrawer(bool Bind) {
  // The strip is a part of the main panel: bound, it is made; unbound, a
  // strip never made has nothing to let go of.
  if (Bind) EnsureMainPanel();
  else if (!fSchemeWidget) return;
  ITripLoader* loader = Bind ? fOpenModel.Loader() : nullptr;
  analysis::TStreamORBBD* stream = loader ? loader->Stream() : nullptr;
  TORBBranchDrawer* drawer = stream ? &stream->Drawer() : nullptr;
  if (drawer == fSchemeLink.Drawer()) return;
  fSchemeWidget->SetDrawer(nullptr);
  fSchemeLink.SetDrawer(drawer);
  fSchemeWidget->SetDrawer(drawer);
}

void TViewDataFrm::SyncRCList() {
  fSyncingRCList = true;
  fRCList->setCurrentRow(fScheme.CurrentRCIndex());
  fSyncingRCList = false;
}

void TViewDataFrm::RefreshMarkers() {
  if (!fMarkerGrid) return;  // the panel is filled when it is made
  fMarkers.FillMarkersGrid();
  const TGridModel& g = fMarkers.Grid();
  fMarkerGrid->setRowCount(g.RowCount());
  for (int r = 0; r < g.RowCount(); ++r)
    for (int c = 0; c < g.ColCount(); ++c)
      fMarkerGrid->setItem(r, c, new QTableWidgetItem(QString::fromStdString(g.Text(c, r))));
  // The number and the clip length whole (at least the list's own widths,
  // wider where the font needs it); the text takes the room left.
  const QFontMetrics metrics(fMarkerGrid->font());
  for (int c = 0; c < 2; ++c) {
    int w = g.ColWidths[static_cast<std::size_t>(c)];
    for (int r = 0; r < g.RowCount(); ++r)
      w = std::max(w, metrics.horizontalAdvance(QString::fromStdString(g.Text(c, r))) + 8);
    fMarkerGrid->setColumnWidth(c, w);
  }
  fMarkerGrid->horizontalHeader()->setStretchLastSection(true);
  fMarkerGrid->horizontalHeader()->setMinimumSectionSize(20);
  fMarkerGrid->selectRow(g.Row);
  fMarkerText->setPlainText(QString::fromStdString(fMarkers.CheckMarkersControls().MemoText));
  if (fSoundBar) fSoundBar->CheckControls();
  if (fMagnReport) fMagnReport->setEnabled(fMarkers.MagnetReportEnabled());
  fMarkerText->setEnabled(fMarkers.CheckMarkersControls().MemoEnabled);
  if (fTripChart) {
    TSeriesData m;
    fTripChart->DrawMarker(fMarkers.Markers(), m);
    PutSeries(fChartModel, fSer.Markers, std::move(m));
    fChartModel.Changed();
  }
}

void TViewDataFrm::ShowInfo(const std::string& Info) {
  fStatus.ShowInfo(Info);
  fInfoText->setText(QString::fromStdString(fStatus.Text()));
  fInfoText->repaint();
}

bool TViewDataFrm::MainPanelVisible() const { return fStack->currentWidget() == fMainPanel; }

void TViewDataFrm::ShowMainPanel(bool Show) {
  // The pages are made before they are first shown (and the splitter gives
  // them the room of their fullest one); the trip chart takes its model.
  if (Show) {
    EnsureMainPanel();
    fPagesView->EnsureBuilt();
    fChart->SetModel(&fChartModel);
  }
  fStack->setCurrentWidget(Show ? fMainPanel : static_cast<QWidget*>(fTripOpen));
  ControlButtonsEnabled(Show);
  if (Show) PlaceMainSplitter();
}

void TViewDataFrm::PlaceMainSplitter() {
  if (fSplitterPlaced) return;
  fMainPanel->layout()->activate();
  const int total = fMainSplitter->height() - fMainSplitter->handleWidth();
  if (total <= 0) return;
  fSplitterPlaced = true;
  const auto stored = fSettings.SplitterSizes.find(SplitterKey());
  if (stored != fSettings.SplitterSizes.end() && stored->second.size() == 2) {
    fMainSplitter->setSizes({stored->second[0], stored->second[1]});
    return;
  }
  // The pages take what the route and the trip chart leave, up to the room
  // their fullest page asks for on a large screen.
  constexpr int kPagesRoom = 480;
  const int lower = fMainSplitter->widget(1)->minimumSizeHint().height();
  const int pages = std::min(kPagesRoom, std::max(total - lower, fPages->minimumSizeHint().height()));
  fMainSplitter->setSizes({pages, std::max(lower, total - pages)});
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

void TViewDataFrm::ShowProtocolForm() {
  if (fTrip.NumObj.empty() || !HasRoute()) {
    ShowInfo("Поездка не загружена");
    return;
  }
  if (!fProtocol) {
    TProtocolPageHooks hooks;
    hooks.Log = [this](const std::string& s) { fSettingsFile.WriteLog(s); };
    hooks.Status = [this](const std::string& s) { ShowInfo(s); };
    hooks.Progress = [this](int p) {
      fProgress->setValue(p);
      fProgress->repaint();
    };
    hooks.OnClose = [this] { ShowMainPanel(true); };
    hooks.Loader = [this] { return fOpenModel.Loader(); };
    // While the protocol is built the events still run: the tool bar's commands wait.
    hooks.Busy = [this](bool busy) {
      if (auto* bar = findChild<QWidget*>("pnlToolBar")) bar->setEnabled(!busy);
    };
    hooks.Signals = [this] { return fSignals.get(); };
    fProtocol = MakeProtocolPage(fTrip, fSettings, hooks, fStack);
    FillHelpContext(fProtocol, kHelpProtocolForm);
    fStack->addWidget(fProtocol);
  }
  fStack->setCurrentWidget(fProtocol);
  ControlButtonsEnabled(false);
}

void TViewDataFrm::ShowOptions() {
  TOptionsDialogModel model(fSettings, &fSettingsFile);
  model.OnApplied = [this] {
    // The limits may have changed: the loaded trip's faults are searched again.
    // A search that fails (a circuit of an unknown traction) is shown; the
    // settings stay applied.
    try {
      if (ITripLoader* loader = fOpenModel.Loader(); loader && ApplyFaultLimits(*loader, fSettings))
        PagesView()->Redraw();
    } catch (const std::exception& e) {
      fSettingsFile.WriteLog(std::string("Поиск отказов: ") + e.what());
      ShowErrorBox(fPrompts, "Параметры", e);
    }
    UpdateFormBySelectedSignals();
    fSchemeWidget->SetShowPOrdin(fSettings.SelectOrdinateP);
    // The ALS-EN decoding table, the protocol options of the car and the
    // sound devices of the trip's markers follow the new settings.
    if (ITripLoader* loader = fOpenModel.Loader()) ApplyALSENTable(*loader, fSettings);
    if (fProtocol) RefreshProtocolOptions(*fProtocol, fSettings);
    fMarkers.SetSoundSettings(MarkerSoundSettingsOf(fSettings));
  };
  // The sound page acts at once: the trip's markers take its devices and levels.
  model.OnSoundChanged = [this] { fMarkers.SetSoundSettings(MarkerSoundSettingsOf(fSettings)); };
  TOptionsFrm dialog(model, this);
  FillHelpContext(&dialog, kHelpOptions);
  dialog.Activate();
  // The navigation position is set again: everything redraws with the new settings.
  const TNumberRecord position = fNavLine ? fNavLine->Position() : TNumberRecord{};
  dialog.exec();
  if (fNavLine) fNavLine->SetPosition(position);
}

void TViewDataFrm::ShowHelp() {
  try {
    bool callHelp = false;
    fHelp.HelpCommand(1, kHelpButton, callHelp);
  } catch (const std::exception&) {
    fSettingsFile.WriteLog(kHelpOpenErrorText);
    fPrompts.MessageBox("", kHelpOpenErrorText, TPromptIcon::Error, TPromptButtons::Ok);
  }
}

void TViewDataFrm::HelpRequest(int Context) {
  try {
    bool callHelp = false;
    fHelp.HelpCommand(1, Context, callHelp);
  } catch (const std::exception& e) {
    fSettingsFile.WriteLog(e.what());
    fPrompts.ShowError("", e.what());
  }
}

void TViewDataFrm::OpenRoad() {
  ShowMainPanel(false);
  fTripOpen->SelectData();
  fStatus.ClearInfo();
  fInfoText->clear();
}

void TViewDataFrm::UpdateFormCaption() {
  setWindowTitle(QString::fromStdString(
      MainCaption(ViewerProgramName(fSettings.TypeWagon), BuildVersion(), fTrip.PathFile)));
}

void TViewDataFrm::ChooseSignal(bool Right, TDrawSignal Kind) {
  EnsureMainPanel();
  const auto& menu = fSelectors.Menu(Right);
  const int item = FindSignalMenuItem(menu, Kind, Right);
  const TDrawSignal chosen = fSelectors.Choose(Right, item);
  (Right ? fSettings.RightDrawSignal : fSettings.LeftDrawSignal) = chosen;
  QToolButton* b = Right ? fRightSignal : fLeftSignal;
  const TDrawSignalLook& look = DrawSignalLook(chosen);
  b->setText(look.Caption);
  QPalette pal = b->palette();
  pal.setColor(QPalette::ButtonText, QColor(look.R, look.G, look.B));
  b->setPalette(pal);
  for (bool side : {false, true}) {
    QMenu* m = (side ? fRightSignal : fLeftSignal)->menu();
    const auto actions = m->actions();
    for (int i = 0; i < actions.size(); ++i) {
      actions[i]->setChecked(fSelectors.Menu(side)[i] == (side ? fSelectors.RightSignal() : fSelectors.Left()));
      actions[i]->setEnabled(fSelectors.ItemEnabled(side, i));
    }
  }
  if (fTripChart) {
    (Right ? fTripChart->RightDrawSignal : fTripChart->LeftDrawSignal) = chosen;
    DrawSide(Right);
  }
}

bool TViewDataFrm::HasRoute() {
  // A trip recorded without a session is loaded on an empty route of one
  // result: it has no rail circuits of its own.
  if (fScheme.BlockResultsCount() <= 0) return false;
  ITripLoader* loader = fOpenModel.Loader();
  analysis::TStreamORBBD* stream = loader ? loader->Stream() : nullptr;
  return !(stream && stream->Branches().EmptyRouteActive());
}

void TViewDataFrm::UpdateFormBySelectedSignals() {
  EnsureMainPanel();
  const bool route = HasRoute();
  TMainLayout l = ComputeMainLayout(fSettings.SelectedSignals, fSettings.TypeWagon, fDebug, route, fSettings.ShowGEO);
  for (int p = 0; p < kSignalPages; ++p) fPages->setTabVisible(p, l.PageVisible[p]);
  fPagesView->ApplyLayout(l);
  fPages->setCurrentIndex(l.ActivePage);
  fSelectors.SetMenus(l.LeftMenu, l.RightMenu);
  for (bool side : {false, true}) {
    (side ? fRightSignal : fLeftSignal)->setEnabled(true);
    QMenu* m = (side ? fRightSignal : fLeftSignal)->menu();
    m->clear();
    for (TDrawSignal s : fSelectors.Menu(side)) {
      QAction* a = m->addAction(DrawSignalLook(s).Caption);
      a->setCheckable(true);
      connect(a, &QAction::triggered, this, [this, side, s] { ChooseSignal(side, s); });
    }
  }
  ChooseSignal(false, DrawSignalFromInt(fSettings.LeftDrawSignal));
  ChooseSignal(true, DrawSignalFromInt(fSettings.RightDrawSignal));
  if (fTripChart) {
    fTripChart->VisibleSaut = fSettings.SelectedSignals.SAUT;
    fTripChart->VisibleTRC = fSettings.SelectedSignals.TRC;
    fTripChart->VisibleALS = fTripChart->VisibleJoints = fSettings.TypeWagon != TypeWagonTOLM;
    RebuildChart();
  }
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
  fMarkers.SetSoundSettings(MarkerSoundSettingsOf(fSettings));
  fMarkers.SetMarkers(fTrip.Markers.get());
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
  ShowInfo("");
}

void TViewDataFrm::EnsureMainPanel() const {
  // Only the panel and its pages are made late: the window is not const.
  auto* self = const_cast<TViewDataFrm*>(this);
  if (self->fMainPanel) return;
  self->fMainPanel = self->MakeMainPanel();
  self->fStack->insertWidget(0, self->fMainPanel);
  self->fSignalPages = std::make_unique<TSignalPages>(self->fTrip, self->fSettings);
  self->MakePagesView();
  // Before a trip: the pages the settings and the debug mode offer without
  // a route (a trip re-lays them by its own).
  const TMainLayout l = ComputeMainLayout(fSettings.SelectedSignals, fSettings.TypeWagon, fDebug, false, fSettings.ShowGEO);
  for (int p = 0; p < kSignalPages; ++p) self->fPages->setTabVisible(p, l.PageVisible[p]);
}

void TViewDataFrm::MakePagesView() {
  fPagesView = new TSignalPagesView(*fSignalPages, fSettings, fPages);
  fPagesView->Position = [this] {
    TSignalPages::TPosition p;
    if (!fNavLine) return p;
    p.Record = fNavLine->Position();
    p.Distance = fNavLine->Distance();
    p.Scheme.Time = fNavLine->Time();
    p.Scheme.Ordinate = OrdinateText(fTrip, DistanceToOrdinate(fTrip, p.Distance), fSettings.TypeOrdin);
    const int rc = fScheme.CurrentRCIndex();
    if (rc >= 0 && rc < static_cast<int>(fTrip.NumObj.size())) p.RCFullName = RCParentsName(fTrip.NumObj[rc]);
    return p;
  };
  fPagesView->MoveTo = [this](double d) { fScheme.SetDistance(d); };
  connect(fPages, &QTabWidget::currentChanged, this, [this] {
    if (fNavLine) fPagesView->Redraw();
  });
  // The debug mode's report of the rails' magnetisation at the markers,
  // under the magnetic page's chart once the pages are made.
  if (fDebug) fPagesView->OnBuilt = [this] {
    QWidget* page = fPages->widget(pgMagnet);
    fMagnReport = Button(page, "Отмеч. точки в отчет", "Отмеч. точки в отчет");
    fMagnReport->setObjectName("spdbtnMagnReport");
    fMagnReport->setEnabled(fMarkers.MagnetReportEnabled());
    page->layout()->addWidget(fMagnReport);
    connect(fMagnReport, &QToolButton::clicked, this, [this] { CreateMagnetReport(); });
  };
}

void TViewDataFrm::MakeFavourites() {
  fFavourites = new TFavourites(this, fCaptures);
  fFavourites->ShowInfo = [this](const std::string& s) { ShowInfo(s); };
  fFavourites->WhiteBack = [this] { return fSettings.WhiteBack; };
  fFavourites->Captured = [this] { EnableSnapShotButtons(fAddSelected->isEnabled()); };
  fFavourites->CanCapture = [this] { return fAddSelected->isEnabled(); };
  fFavourites->FixCursors = [this](bool Fixed) {
    fCursorsFixed = Fixed;  // the main panel's strip takes it when made
    if (fSchemeWidget) fSchemeWidget->SetFixedCursor(Fixed);
    if (fTripOpen && fTripOpen->RouteScheme()) fTripOpen->RouteScheme()->SetFixedCursor(Fixed);
  };
  fFavourites->Context = [this] {
    TCaptureContext c;
    c.DeviceName = DeviceName(fSettings.TypeWagon);
    c.Version = BuildVersion();
    std::string folder = fTrip.PathFile;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    c.TripFolder = folder.substr(folder.find_last_of("/\\") == std::string::npos ? 0 : folder.find_last_of("/\\") + 1);
    if (!fNavLine) return c;
    const int rc = fScheme.CurrentRCIndex();
    if (rc >= 0 && rc < static_cast<int>(fTrip.NumObj.size())) c.RCName = fTrip.NumObj[rc].FullName;
    c.Ordinate = DistanceToOrdinate(fTrip, fScheme.Distance());
    // The track department's km-picket-metres, parts set apart by blanks.
    c.OrdinateText = OrdinateText(fTrip, c.Ordinate, 1);
    for (char& ch : c.OrdinateText)
      if (ch == ',' || ch == '+') ch = ' ';
    c.SelectOrdinateP = fSettings.SelectOrdinateP;
    c.HasNavLine = true;
    const int n = fNavLine->Position().NData;
    if (n >= 0 && n < static_cast<int>(fTrip.Data.size())) c.Speed = fTrip.Data[n].Speed;
    return c;
  };
}

void TViewDataFrm::SaveSelected() {
  const TCustomBitmap* last = fCaptures.LastBitmap();
  if (!last) return;
  // The filters' extensions, PNG the default. The name is proposed with its
  // extension: the dialog takes the text after a name's last dot for one
  // ("2026.12.17 ... 0,038 км" holds dots) and would replace it.
  static const char* const kFilters[][2] = {{"PNG (*.png)", ".png"}, {"JPEG (*.jpg)", ".jpg"}, {"BMP (*.bmp)", ".bmp"}};
  QStringList filters;
  for (const auto& f : kFilters) filters << f[0];
  QFileDialog dialog(this, QString(), QString::fromStdString(fSettings.OpenDialog), filters.join(";;"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("png");
  dialog.selectFile(QString::fromStdString(SuggestImageFileName(last->Description()) + kFilters[0][1]));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString name = dialog.selectedFiles().first();
  const QString filter = dialog.selectedNameFilter();
  std::string extension = kFilters[0][1];
  for (const auto& f : kFilters)
    if (filter == f[0]) extension = f[1];
  const std::string file = ImageFileNameWithExtension(name.toStdString(), extension);
  if (!SaveCapture(*last, file)) ShowInfo("Не удалось сохранить файл " + file);
}

void TViewDataFrm::PrintSelected() {
  const TCustomBitmap* last = fCaptures.LastBitmap();
  if (!last) return;
  QPrinter printer;
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintCapture(*last, printer, logicalDpiX(), true);
}

void TViewDataFrm::EnableSnapShotButtons(bool Enabled) {
  for (QToolButton* b : {fSaveSelected, fPrintSelected, fCreateDoc}) b->setEnabled(Enabled);
  // The count of captures on the document button.
  const int n = fCaptures.BitmapsCount();
  fCreateDoc->setText(n > 0 ? QString("Документ (%1)").arg(n) : QString("Документ"));
}

TProgressOperationProc TViewDataFrm::OperationProgress() {
  return [this](const std::string& op, int progress, bool& cancel) {
    fProgress->setValue(progress);
    if (!op.empty() || cancel) ShowInfo(op);
    repaint();
    QCoreApplication::processEvents();
  };
}

void TViewDataFrm::DocumentWritten(const std::string& File) {
  if (File.empty()) return;  // nothing was written
  fProgress->setValue(100);
  ShowInfo(DocumentDoneText(File));
}

void TViewDataFrm::CreateCapturesDocument() {
  try {
    DocumentWritten(WriteCapturesDocumentBy(DocumentOffice, fCaptures, fTrip.PathFile, OperationProgress()));
  } catch (const std::exception& e) {
    // The captures stay for another try.
    fSettingsFile.WriteLog(e.what());
    fPrompts.ShowError("", e.what());
    return;
  }
  EnableSnapShotButtons(false);
  fAddSelected->setEnabled(true);
}

void TViewDataFrm::CreateMagnetReport() {
  try {
    DocumentWritten(WriteMagnetReportBy(DocumentOffice, fMarkers, fTrip, OperationProgress()));
  } catch (const std::exception& e) {
    fSettingsFile.WriteLog(e.what());
    fPrompts.ShowError("", e.what());
  }
}

void TViewDataFrm::PositionChanged() {
  if (!fNavLine) return;
  fPagesView->Redraw();
  fChartModel.SetOverlayX(fSer.NavBar, fNavLine->BarX());
  const TNumberRecord p = fNavLine->Position();
  // The circuit and the point; a place without a point names its circuit only.
  QString text = p.NDataPoint >= 0 ? QString("%1 : %2").arg(p.NData).arg(p.NDataPoint) : QString::number(p.NData);
  if (p.NDataPoint >= 0 && p.NDataPoint < static_cast<int>(fTrip.DataPoint.size())) {
    const TDataPoint& d = fTrip.DataPoint[p.NDataPoint];
    text += QString::fromStdString("    " + FormatDateTime("hh:nn:ss", d.Time) + "    " +
                                   FloatToStrF(d.KPIOrd, TFloatFormat::ffFixed, 7, 3, UserFormatSettings()) +
                                   " км    " + Format(" %3.2F  ", {d.Speed * 3.6}) + "км/ч");
  }
  fPositionText->setText(text);
  EnableRecordButtons();
  fSchemeWidget->update();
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

void TViewDataFrm::SelectKm(bool Km) {
  fSettings.SelectTime = Km ? mKm : mSc;
  if (!fTripChart) return;
  RebuildChart();
  fNav.AxisModeChanged();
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

void TViewDataFrm::AlignRouteStrip() {
  if (!fRoute || !fChart || !fSchemeWidget) return;
  const int height = fRoute->height(), room = fRoute->width();
  // The plot's left and right edges in the route panel; before the chart
  // was laid out, the strip takes the panel's width less the list's.
  int left = 0, right = room - kRCListRoom;
  const QRect plot = fChart->axisRect()->rect();
  if (fChart->isVisible() && plot.width() > 1) {
    left = fChart->mapTo(fMainPanel, plot.topLeft()).x() - fRoute->mapTo(fMainPanel, QPoint(0, 0)).x();
    right = left + plot.width();
    // The chart leaves the list its room: with the marker panel hidden the
    // chart's right margin widens (the plot, and the strip with it,
    // narrows). The room right of the plot without that margin: the chart's
    // own right axis and what stands right of the chart in its row.
    int natural = fChart->width() - (plot.x() + plot.width());
    bool after = false;
    for (int i = 0; i < fGraphRow->count(); ++i) {
      QWidget* item = fGraphRow->itemAt(i)->widget();
      if (item == fChart) after = true;
      else if (after && item && !item->isHidden()) natural += item->width() + fGraphRow->spacing();
    }
    const int wanted = std::max(0, kRCListRoom - natural);
    // The chart is laid out anew and comes back here.
    if (wanted != fGraphRow->contentsMargins().right()) fGraphRow->setContentsMargins(0, 0, wanted, 0);
  }
  left = std::clamp(left, 0, room);
  right = std::clamp(right, left + 1, room);
  const QRect strip(left, 0, right - left, height);
  if (fSchemeWidget->geometry() != strip) fSchemeWidget->setGeometry(strip);
  // The list's button and the list in the room to the right of the strip.
  const QSize button = fShowRCList->sizeHint();
  fShowRCList->setGeometry(right + 2, 0, button.width(), button.height());
  const int listLeft = right + 4 + button.width();
  fRCList->setGeometry(listLeft, 0, std::max(0, room - listLeft), height);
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
