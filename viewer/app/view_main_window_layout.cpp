// The analysis program's main window: its tool bar, main panel (route strip,
// signal sides, trip chart, signal pages), marker panel and bottom bar.
#include "viewer/app/view_main_window.h"

#include "viewer/app/options_dialog.h"
#include "viewer/app/protocol_form.h"
#include "viewer/core/trip_loader.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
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

}  // namespace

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
    l->addStretch(1);
    fPages->addTab(page, SignalPageCaption(p));
  }
  // The position over the oscillograms stands in the row of the page tabs,
  // beside them, so that the two oscillograms have the page's whole height;
  // only while their page is shown.
  fPositionText = new QLabel(fPages);
  fPositionText->setObjectName("lblPosition");
  fPositionText->setContentsMargins(0, 0, 4, 0);
  fPages->setCornerWidget(fPositionText, Qt::TopRightCorner);
  connect(fPages, &QTabWidget::currentChanged, fPositionText, [this](int page) { fPositionText->setVisible(page == pgALS); });
  fPositionText->setVisible(fPages->currentIndex() == pgALS);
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
  // The route and the trip chart first get a plot the trip is read on (the
  // chart's least plot is only what a drag may leave it); the pages take the
  // rest, never less than their charts' least and up to the room their
  // fullest page asks for on a large screen. Where even that is not there,
  // the trip chart gives way down to its least plot.
  constexpr int kPagesRoom = 480;
  constexpr int kTripPlotRead = 150;
  const int lowerLeast = fMainSplitter->widget(1)->minimumSizeHint().height();
  const int lower = lowerLeast + std::max(0, kTripPlotRead - TSignalPagesView::kMinPlotHeight);
  const int pages = std::min(kPagesRoom, std::max(total - lower, fPagesView->LeastHeight()));
  fMainSplitter->setSizes({pages, std::max(lowerLeast, total - pages)});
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

}  // namespace orb
