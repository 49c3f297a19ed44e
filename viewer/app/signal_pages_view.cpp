#include "viewer/app/signal_pages_view.h"

#include <algorithm>

#include <array>
#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/format.h"
#include "viewer/app/captures.h"
#include "viewer/app/chart_cursor_filter.h"
#include "viewer/app/result_grid_view.h"
#include "viewer/app/saut_point_view.h"
#include "widgets/chart_widget.h"
#include "widgets/layouts.h"

namespace orb {

using namespace analysis;

namespace {

// A chart that draws at least one point: its axes have their tick labels.
bool HasPoints(const TChartWidget& Chart) {
  const TChartModel* m = Chart.Model();
  if (!m) return false;
  for (int i = 0; i < m->SeriesCount(); ++i)
    if (m->Series(i).Count() > 0) return true;
  return false;
}

QToolButton* Toggle(QWidget* parent, const QString& text, const QString& hint = {}) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(hint);
  b->setCheckable(true);
  b->setAutoRaise(true);
  return b;
}

// The page's own layout (the main window made each page with a box layout).
QBoxLayout* PageBox(QWidget* page) {
  auto* box = qobject_cast<QBoxLayout*>(page->layout());
  if (!box) box = new QVBoxLayout(page);
  box->setContentsMargins(2, 2, 2, 2);
  return box;
}

// Puts the content in front of the page's closing stretch, in a frameless
// scroll area: the content takes the page's room and keeps its own minimum
// (charts their plot, grids their rows), scrolling when the page is shorter.
void AddContent(QWidget* page, QWidget* content) {
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  QBoxLayout* box = PageBox(page);
  const int n = box->count();
  if (n > 0 && box->itemAt(n - 1)->spacerItem()) {
    box->insertWidget(n - 1, scroll, 1);
    delete box->takeAt(box->count() - 1);
  } else {
    box->addWidget(scroll, 1);
  }
  // A page already on screen shows its content at once (a layout would
  // show it only with the next events).
  if (page->isVisible()) scroll->show();
}

// Makes W a panel of the page that the favourites offer under its keyword.
void MarkPanel(QWidget* W, const char* Name, const char* Keyword) {
  SetCaptureKeyword(W, Name, Keyword);
  W->setProperty("orbClass", "TPanel");
}

// A new such panel.
QWidget* KeyedPanel(QWidget* parent, const char* Name, const char* Keyword) {
  auto* w = new QWidget(parent);
  MarkPanel(w, Name, Keyword);
  return w;
}

// A page's content widget, laid out in one row without margins (the page
// takes it through AddContent once it is filled).
std::pair<QWidget*, QHBoxLayout*> ContentRow(QWidget* page) {
  auto* content = new QWidget(page);
  auto* row = Marginless<QHBoxLayout>(content);
  return {content, row};
}

// A column of grids beside a page's charts: the grids stand whole, each as
// tall as its rows, and the column scrolls on its own when the page is
// shorter than they are, so that the charts keep the page's whole height.
std::pair<QScrollArea*, QVBoxLayout*> GridColumn(QWidget* content) {
  auto* column = new QScrollArea(content);
  column->setFrameShape(QFrame::NoFrame);
  column->setWidgetResizable(true);
  column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* grids = new QWidget(column);
  auto* box = Marginless<QVBoxLayout>(grids);
  column->setWidget(grids);
  return {column, box};
}

// The column as wide as its widest grid needs, with the room of its scroll
// bar.
void FitGridColumn(QScrollArea* Column) {
  Column->setMinimumWidth(Column->widget()->minimumSizeHint().width() + Column->verticalScrollBar()->sizeHint().width());
}

}  // namespace

TSignalPagesView::TSignalPagesView(TSignalPages& Pages, TViewerSettings& Settings, QTabWidget* Tabs)
    : QObject(Tabs), fPages(Pages), fSettings(Settings), fTabs(Tabs) {}

void TSignalPagesView::EnsureBuilt() const {
  // The view itself is not const: its widgets are only made late.
  if (!fBuilt) const_cast<TSignalPagesView*>(this)->Build();
}

void TSignalPagesView::Build() {
  fBuilt = true;
  BuildRowPage(pgALS, &TSignalPagesView::BuildALS);
  BuildRowPage(pgTRC, &TSignalPagesView::BuildTRC);
  BuildRowPage(pgSAUT, &TSignalPagesView::BuildSAUT);
  BuildMagnet();
  BuildRowPage(pgSpectrum, &TSignalPagesView::BuildSpectrum);
  BuildGeo();
  BuildRowPage(pgRC, &TSignalPagesView::BuildRC);
  BuildRowPage(pgJoints, &TSignalPagesView::BuildJoints);
  SyncGrids();
  if (OnBuilt) OnBuilt();
}

QWidget* TSignalPagesView::Page(int Index) const { return fTabs->widget(Index); }

int TSignalPagesView::LeastHeight() {
  EnsureBuilt();
  // Only the shown page is laid out by the tabs: each page is laid out here
  // at the shown one's size, its content at its least height, so that each
  // chart learns what stands around its plot at its real width (title, axes,
  // a legend in as many rows as that width needs); twice, as the charts'
  // least heights change with the first pass.
  // Each page is drawn for the position first: its legends, axis labels
  // and grids are those it shows.
  const QSize room = fTabs->currentWidget() ? fTabs->currentWidget()->size() : fTabs->size();
  int least = 0;
  for (int i = 0; i < fTabs->count(); ++i) {
    if (!fTabs->isTabVisible(i)) continue;
    QWidget* page = fTabs->widget(i);
    if (!page->layout()) continue;
    if (Position) fPages.DrawOscillogramsAndGrids(i, Position());
    SyncGrids();
    FitGridColumn(fRCColumn);
    FitGridColumn(fALSColumn);
    auto* scroll = page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    QWidget* content = scroll ? scroll->widget() : nullptr;
    int h = 0;
    for (int pass = 0; pass < 2; ++pass) {
      page->resize(room);
      page->layout()->activate();
      h = page->layout()->minimumSize().height();
      if (!content) break;
      // The content scrolls only where the page cannot hold it: count it whole.
      if (QLayout* l = content->layout()) l->activate();
      const int whole = content->minimumSizeHint().height();
      content->resize(scroll->width(), whole);
      if (QLayout* l = content->layout()) l->activate();
      // Panels in the content lay out their own parts (parents first).
      for (QWidget* w : content->findChildren<QWidget*>())
        if (w->layout() && w->isVisibleTo(page)) w->layout()->activate();
      // A hidden chart has no resize event: it is told its size.
      for (TChartWidget* c : content->findChildren<TChartWidget*>())
        if (c->isVisibleTo(page)) {
          c->setViewport(c->rect());
          c->replot(QCustomPlot::rpImmediateRefresh);
        }
      h += content->minimumSizeHint().height() - scroll->minimumSizeHint().height();
    }
    // A chart with nothing to show at the position has no tick labels on
    // its horizontal axes: the row they take at another position is kept
    // (a chart that draws points has its labels, or none anywhere).
    if (content)
      for (TChartWidget* c : content->findChildren<TChartWidget*>()) {
        if (!c->isVisibleTo(page) || HasPoints(*c)) continue;
        for (QCPAxis* a : c->axisRect()->axes(QCPAxis::atBottom | QCPAxis::atTop)) {
          if (!a->visible() || !a->tickLabels()) continue;
          const QVector<QString> labels = a->tickVectorLabels();
          if (std::all_of(labels.begin(), labels.end(), [](const QString& t) { return t.trimmed().isEmpty(); }))
            h += QFontMetrics(a->tickLabelFont()).height() + a->tickLabelPadding();
        }
      }
    least = std::max(least, h);
  }
  // The shown page as it was.
  if (Position) Redraw();
  return least + fTabs->tabBar()->sizeHint().height() + 2 * fTabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

void TSignalPagesView::BuildRowPage(int Index, void (TSignalPagesView::*Fill)(QWidget* Content, QHBoxLayout* Row)) {
  QWidget* page = Page(Index);
  auto [content, row] = ContentRow(page);
  (this->*Fill)(content, row);
  AddContent(page, content);
}

TChartWidget* TSignalPagesView::Chart(TChartModel& Model, QWidget* Parent, const char* Keyword) {
  auto* c = new TChartWidget(Parent);
  c->SetModel(&Model);
  c->SetMinimumPlotHeight(kMinPlotHeight);
  if (Keyword) c->setProperty("orbKeyword", QString::fromUtf8(Keyword));
  c->setProperty("orbClass", "TChart");
  c->setObjectName(QString("chart%1").arg(fCharts.size()));
  fCharts.push_back(c);
  return c;
}

TResultGridView* TSignalPagesView::Grid(const TGridModel& Model, int FixedRows, int FixedCols, QWidget* Parent,
                                        const char* Keyword) {
  auto* g = new TResultGridView(Model, FixedRows, FixedCols, Parent);
  if (Keyword) g->setProperty("orbKeyword", QString::fromUtf8(Keyword));
  g->setProperty("orbClass", "TStringGrid");
  g->setObjectName(QString("grid%1").arg(fGrids.size()));
  // Every row whole: the grids are short.
  g->ShowAllRows();
  fGrids.push_back(g);
  return g;
}

void TSignalPagesView::BuildALS(QWidget* content, QHBoxLayout* row) {
  auto* charts = new QVBoxLayout;
  // Each oscillogram with its source buttons in a column at its left, so
  // that the two charts share the page's height between them alone.
  auto sourceRow = [&](const std::vector<QString>& texts, QButtonGroup*& group) {
    auto* line = new QVBoxLayout;
    group = new QButtonGroup(content);
    group->setExclusive(true);
    int id = 0;
    for (const QString& t : texts) {
      auto* b = Toggle(content, t);
      group->addButton(b, id++);
      line->addWidget(b);
    }
    line->addStretch(1);
    return line;
  };
  auto chartRow = [&](QLayout* buttons, TChartWidget* chart) {
    auto* line = new QHBoxLayout;
    line->addLayout(buttons);
    line->addWidget(chart, 1);
    charts->addLayout(line, 1);
  };
  QButtonGroup* alsn = nullptr;
  QLayout* alsnButtons = sourceRow({"Нф", "Ф", "Ог"}, alsn);
  alsn->button(fPages.Osc.ALSNSource)->setChecked(true);
  connect(alsn, &QButtonGroup::idClicked, this, [this](int id) {
    fPages.Osc.ALSNSource = id;
    fPages.Osc.UpdateALSNOscTitle();
    Redraw();
  });
  chartRow(alsnButtons, Chart(fPages.Osc.ChartN, content, "осциллограмму тока АЛСН"));
  // The ALS-EN buttons in the order of their sources: raw, band-pass,
  // envelope, phase ("Фз", with ALS-EN only), products ("Пк").
  QLayout* alsenButtons = sourceRow({"Нф", "Ф", "Ог", "Фз", "Пк"}, fALSENGroup);
  fPhaseButton = qobject_cast<QToolButton*>(fALSENGroup->button(alsenSrcPhase));
  fALSENGroup->button(fPages.Osc.ALSENSource)->setChecked(true);
  connect(fALSENGroup, &QButtonGroup::idClicked, this, [this](int id) {
    fPages.Osc.ALSENSource = id;
    fPages.Osc.UpdateALSENOscTitle();
    fPages.Osc.SizeOscillogramBuffers();
    // The products without ALS-EN fall back to the raw signal: its button.
    if (auto* b = fALSENGroup->button(fPages.Osc.ALSENSource)) b->setChecked(true);
    Redraw();
  });
  TChartWidget* en = Chart(fPages.Osc.ChartEN, content, "осциллограмму тока АЛС-ЕН");
  chartRow(alsenButtons, en);
  row->addLayout(charts, 3);
  auto [column, grids] = GridColumn(content);
  fALSColumn = column;
  QWidget* panel = column->widget();
  // The time parameters to the clipboard as tab-separated text.
  auto* copy = new QToolButton(panel);
  copy->setText("Копировать");
  copy->setToolTip("Копировать временные параметры в буфер обмена");
  copy->setAutoRaise(true);
  connect(copy, &QToolButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(QString::fromStdString(fPages.Grids.TimeParamsClipboardText()));
  });
  grids->addWidget(copy, 0, Qt::AlignRight);
  grids->addWidget(Grid(fPages.Grids.ViewData, 1, 0, panel, "таблицу параметров движения"));
  QWidget* alsnPanel = KeyedPanel(panel, "pnlALSN", "таблицы параметров сигнала АЛСН");
  auto* alsnBox = Marginless<QVBoxLayout>(alsnPanel);
  alsnBox->addWidget(Grid(fPages.Grids.ALSNAmpl, 0, 0, alsnPanel, nullptr));
  alsnBox->addWidget(Grid(fPages.Grids.TimeAmp, 1, 1, alsnPanel, nullptr));
  grids->addWidget(alsnPanel);
  // The ALS-EN panel: its caption names the code table the loader decoded with.
  fALSENPanel = KeyedPanel(panel, "pnlALS_EN", "таблицу параметров сигнала АЛС-ЕН");
  auto* enBox = Marginless<QVBoxLayout>(fALSENPanel);
  fENHeader = new QLabel(fALSENPanel);
  fENHeader->setObjectName("stctxtENHeader");
  enBox->addWidget(fENHeader);
  enBox->addWidget(Grid(fPages.Grids.ALSEN, 1, 0, fALSENPanel, nullptr));
  grids->addWidget(fALSENPanel);
  grids->addStretch(1);
  row->addWidget(column, 2);
}

void TSignalPagesView::BuildTRC(QWidget* content, QHBoxLayout* row) {
  auto* left = new QVBoxLayout;
  // The caption's blanks once broke it in two in a narrow box; here it
  // stands in one line, its words a blank apart.
  auto* points = new QCheckBox(QString("     Точки             графиков").simplified(), content);
  points->setObjectName("chkbxPointGraphTRC");
  points->setChecked(true);
  connect(points, &QCheckBox::toggled, this, [this](bool on) { fPages.TRC.SetPointsVisible(on); });
  left->addWidget(points);
  TChartWidget* trc = Chart(fPages.TRC.Chart, content, "графики распределения токов ТРЦ");
  new TChartCursorFilter(trc);
  left->addWidget(trc, 1);
  row->addLayout(left, 3);
  row->addWidget(Grid(fPages.Grids.TRC, 1, 1, content, "таблицу параметров сигнала ТРЦ"), 2);
}

void TSignalPagesView::BuildSAUT(QWidget* content, QHBoxLayout* row) {
  fSAUTList = new QListWidget(content);
  fSAUTList->setObjectName("lbSAUT");
  fSAUTList->setMaximumWidth(160);
  // A click moves the route scheme to the point; the list following the
  // navigation (fSyncing) moves nothing.
  connect(fSAUTList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (fSyncing || row < 0 || row >= static_cast<int>(fPages.SAUTPoints().size())) return;
    if (MoveTo) MoveTo(fPages.SAUTPoints()[static_cast<std::size_t>(row)].Dist_SAUT);
  });
  row->addWidget(fSAUTList);
  // The chosen point: its passage, loops, currents, telegram and braking
  // point, under the caption of its station and kind; beside it the chart
  // of its loops with the chart's controls over it.
  fSAUTPoint = new TSautPointView(content);
  MarkPanel(fSAUTPoint, "pnlSautParams", "таблицы параметров шлейфа САУТ");
  fSAUTPoint->ShowListAndChart(false);
  row->addWidget(fSAUTPoint);
  auto* right = new QVBoxLayout;
  auto* buttons = new QHBoxLayout;
  for (int k = 0; k < 5; ++k) {
    auto* b = Toggle(content, QString::number(std::array<int, 5>{13, 19, 23, 27, 31}[static_cast<std::size_t>(k)]));
    connect(b, &QToolButton::toggled, this, [this, k](bool on) {
      if (!fSyncing) fPages.SAUT.Chart.SetVisible(k, on);
    });
    fSAUTButtons.push_back(b);
    buttons->addWidget(b);
  }
  fSAUTManual = new QCheckBox(content);
  fSAUTSlider = new QSlider(Qt::Horizontal, content);
  fSAUTSlider->setRange(2, std::max(3, static_cast<int>(fSettings.TrackingLengthSAUT * 1000)));
  fSAUTSlider->setValue(fSettings.SAUTGraphBottomAxisMax);
  auto applyManual = [this] {
    fSAUTManual->setText(QString::fromStdString(TSAUTDetail::ManualScaleCaption(fSettings.SAUTGraphBottomAxisMax)));
    fSAUTSlider->setEnabled(fSettings.SAUTGraphBottomAxisManual);
    fPages.SAUT.ApplyBottomAxis();
  };
  fSAUTManual->setChecked(fSettings.SAUTGraphBottomAxisManual);
  connect(fSAUTManual, &QCheckBox::toggled, this, [this, applyManual](bool on) {
    fSettings.SAUTGraphBottomAxisManual = on;
    applyManual();
  });
  connect(fSAUTSlider, &QSlider::valueChanged, this, [this, applyManual](int v) {
    fSettings.SAUTGraphBottomAxisMax = v;
    applyManual();
  });
  applyManual();
  buttons->addWidget(fSAUTManual);
  buttons->addWidget(fSAUTSlider, 1);
  right->addLayout(buttons);
  right->addWidget(Chart(fPages.SAUT.Chart, content, "графики токов шлейфов САУТ"), 1);
  row->addLayout(right, 1);
}

void TSignalPagesView::BuildMagnet() {
  QWidget* page = Page(pgMagnet);
  TChartWidget* c = Chart(fPages.Magnet.Chart, page, "графики распределения магнитной индукции");
  new TChartCursorFilter(c);
  fPages.Magnet.Chart.OnLegendCheck = [this](int, bool) {
    if (Position) fPages.Magnet.SetAxisMagnet(Position().Distance);
  };
  AddContent(page, c);
}

void TSignalPagesView::BuildSpectrum(QWidget* content, QHBoxLayout* row) {
  auto* split = new QSplitter(Qt::Horizontal, content);
  // The oscillogram's panel: its button over its chart.
  auto* oscPanel = new QWidget(split);
  auto* ov = Marginless<QVBoxLayout>(oscPanel);
  auto* expandOsc = Toggle(oscPanel, "Осц.", "Развернуть / свернуть осциллограмму");
  ov->addWidget(expandOsc, 0, Qt::AlignLeft);
  ov->addWidget(Chart(fPages.Osc.ChartOsc, oscPanel, "осциллограмму сигнала с приемных катушек"), 1);
  // The splitter keeps the oscillogram between 311 and 679 pixels.
  oscPanel->setMinimumWidth(311);
  oscPanel->setMaximumWidth(679);
  split->addWidget(oscPanel);
  auto* spectrum = new QWidget(split);
  auto* sv = Marginless<QVBoxLayout>(spectrum);
  auto* controls = new QHBoxLayout;
  fDb = Toggle(spectrum, "дБ", "Амплитуда в децибелах");
  fLog = Toggle(spectrum, "LOG", "Логарифмическая шкала частот");
  fMinF = new QSlider(Qt::Horizontal, spectrum);
  fMinF->setRange(0, 1000);
  fMaxF = new QSlider(Qt::Horizontal, spectrum);
  fMaxF->setRange(0, 1000);
  // Each chart can take the whole page; up again, the oscillogram has half.
  auto* expandSpectrum = Toggle(spectrum, "Спектр", "Развернуть / свернуть спектрограмму");
  auto halves = [split] {
    const int total = split->width() - split->handleWidth();
    split->setSizes({total / 2, total - total / 2});
  };
  connect(expandOsc, &QToolButton::toggled, this, [oscPanel, spectrum, halves](bool on) {
    oscPanel->setMaximumWidth(on ? QWIDGETSIZE_MAX : 679);
    spectrum->setVisible(!on);
    if (!on) halves();
  });
  connect(expandSpectrum, &QToolButton::toggled, this, [oscPanel, halves](bool on) {
    oscPanel->setVisible(!on);
    if (!on) halves();
  });
  // Each slider beside the label of its value.
  fAmplLabel = new QLabel(spectrum);
  fMinFLabel = new QLabel(spectrum);
  fMaxFLabel = new QLabel(spectrum);
  controls->addWidget(expandSpectrum);
  controls->addWidget(fDb);
  controls->addWidget(fLog);
  controls->addStretch(1);
  controls->addWidget(fAmplLabel);
  sv->addLayout(controls);
  auto* range = new QHBoxLayout;
  range->addWidget(fMinFLabel);
  range->addWidget(fMinF, 1);
  range->addWidget(fMaxFLabel);
  range->addWidget(fMaxF, 1);
  sv->addLayout(range);
  auto* chartRow = new QHBoxLayout;
  fAmpl = new QSlider(Qt::Vertical, spectrum);
  fAmpl->setRange(1, 1000);
  chartRow->addWidget(fAmpl);
  TChartWidget* bpf = Chart(fPages.Osc.ChartBPF, spectrum, "спектрограмму сигнала с приемных катушек");
  bpf->SetStackedLabels(axTop);  // the nominal frequencies: 25, 50 and 75 Гц lie close together
  chartRow->addWidget(bpf, 1);
  sv->addLayout(chartRow, 1);
  split->addWidget(spectrum);
  row->addWidget(split, 1);
  auto modesChanged = [this] {
    if (fSyncing) return;
    SyncSpectrumControls();
    if (Position) fPages.ApplySpectrumModes(Position().Record);
  };
  connect(fDb, &QToolButton::toggled, this, [this, modesChanged](bool on) {
    fSettings.SelectModes.SpectrumAmplLog = on;
    modesChanged();
  });
  connect(fLog, &QToolButton::toggled, this, [this, modesChanged](bool on) {
    fSettings.SelectModes.SpectrumFrqLog = on;
    modesChanged();
  });
  // The sliders keep their coupling rules in the core; the widgets follow.
  connect(fAmpl, &QSlider::valueChanged, this, [this, modesChanged](int v) {
    if (!fSyncing) fPages.Sliders.SetAmplitude(v);
    modesChanged();
  });
  connect(fMinF, &QSlider::valueChanged, this, [this, modesChanged](int v) {
    if (!fSyncing) fPages.Sliders.SetMinFrequency(v);
    modesChanged();
  });
  connect(fMaxF, &QSlider::valueChanged, this, [this, modesChanged](int v) {
    if (!fSyncing) fPages.Sliders.SetMaxFrequency(v);
    modesChanged();
  });
  SyncSpectrumControls();
}

void TSignalPagesView::SyncSpectrumControls() {
  fSyncing = true;
  const TSelectModes& m = fSettings.SelectModes;
  fDb->setChecked(m.SpectrumAmplLog);
  fLog->setChecked(m.SpectrumFrqLog);
  fAmpl->setValue(fPages.Sliders.Amplitude());
  fMinF->setValue(fPages.Sliders.MinFrequency());
  fMaxF->setValue(fPages.Sliders.MaxFrequency());
  fAmpl->setToolTip(QString::fromStdString(fPages.Sliders.AmplitudeHint()));
  fMinF->setToolTip(QString::fromStdString(fPages.Sliders.MinFrequencyHint()));
  fMaxF->setToolTip(QString::fromStdString(fPages.Sliders.MaxFrequencyHint()));
  for (QSlider* slider : {fAmpl, fMinF, fMaxF}) {
    QLabel* label = slider == fAmpl ? fAmplLabel : slider == fMinF ? fMinFLabel : fMaxFLabel;
    label->setText(slider->toolTip());
  }
  fSyncing = false;
}

void TSignalPagesView::BuildGeo() {
  QWidget* page = Page(pgGeo);
  TResultGridView* g = Grid(fPages.Grids.Geo, 0, 1, page, nullptr);
  AddContent(page, g);
}

void TSignalPagesView::BuildRC(QWidget* content, QHBoxLayout* row) {
  QWidget* graphs = KeyedPanel(content, "pnlBUGraph", "графики токов АЛС и магнитного поля для БУ");
  auto* charts = Marginless<QVBoxLayout>(graphs);
  charts->addWidget(Chart(fPages.RC.ChartALS, graphs, nullptr), 3);
  charts->addWidget(Chart(fPages.RC.ChartMagnet, graphs, nullptr), 2);
  row->addWidget(graphs, 3);
  auto [column, box] = GridColumn(content);
  fRCColumn = column;
  fRCGrids = box;
  MarkPanel(column, "pnlBUTables", "таблицы усредненных параметров РЦ");
  QWidget* grids = column->widget();
  // The rail circuit's name over its tables, where it takes no height from
  // the charts.
  fNameRC = new QLabel(grids);
  fNameRC->setWordWrap(true);
  fRCGrids->addWidget(fNameRC);
  // Each panel: its grids and, for the two codes, the label shown when no
  // code was found on the rail circuit.
  auto panel = [&](std::initializer_list<QWidget*> Parts) {
    auto* w = new QWidget(grids);
    auto* box = Marginless<QVBoxLayout>(w);
    for (QWidget* part : Parts) {
      part->setParent(w);
      if (auto* g = qobject_cast<TResultGridView*>(part)) g->ShowAllRows();
      box->addWidget(part);
    }
    fRCGrids->addWidget(w);
    return w;
  };
  auto noCode = [&](const char* Name, const char* Text) {
    auto* l = new QLabel(QString::fromUtf8(Text), content);
    l->setObjectName(Name);
    l->setStyleSheet("color: red");
    l->setVisible(false);
    return l;
  };
  fNoCodeALSN = noCode("lblNoCodeALSN", "Код АЛСН не обнаружен");
  fNoCodeALSEN = noCode("lblNoCodeALS_EN", "Код АЛС-ЕН не обнаружен");
  fRCPanelALSN = panel({Grid(fPages.Grids.RCALSNCurr, 1, 0, content, nullptr),
                        Grid(fPages.Grids.RCALSNTime, 1, 0, content, nullptr),
                        fNoCodeALSN});
  fRCPanelALSEN = panel({Grid(fPages.Grids.RCALSEN, 1, 0, content, nullptr),
                         fNoCodeALSEN});
  fRCPanelTRC = panel({Grid(fPages.Grids.RCTRC, 1, 0, content, nullptr)});
  fRCPanelMagnet = panel({Grid(fPages.Grids.RCMagnet, 1, 1, content, nullptr)});
  fRCGrids->addStretch(1);
  row->addWidget(column, 2);
}

void TSignalPagesView::BuildJoints(QWidget* content, QHBoxLayout* row) {
  auto* scale = new QSlider(Qt::Vertical, content);
  scale->setRange(1, 100);
  connect(scale, &QSlider::valueChanged, this, [this](int v) { fPages.SOIS.SetScale(v); });
  row->addWidget(scale);
  row->addWidget(Chart(fPages.SOIS.Chart, content, "графики сигналов УОИС"), 1);
}

void TSignalPagesView::ApplyLayout(const TMainLayout& Layout) {
  EnsureBuilt();
  fALSENPanel->setVisible(Layout.ALSENPanel);
  fPhaseButton->setVisible(Layout.ALSENPhaseButton);
  fRCPanelALSN->setVisible(Layout.RCPanelALSN);
  fRCPanelALSEN->setVisible(Layout.RCPanelALSEN);
  fRCPanelTRC->setVisible(Layout.RCPanelTRC);
  fRCPanelMagnet->setVisible(Layout.RCPanelMagnet);
  // The magnetic panel at the top (under the name) in the
  // magnetisation-only mode.
  fRCGrids->removeWidget(fRCPanelMagnet);
  fRCGrids->insertWidget(Layout.MagnetPanelOnTop ? 1 : fRCGrids->count() - 1, fRCPanelMagnet);
  // The oscillograms follow the selection: without ALS-EN the phase and the
  // products fall back to the raw signal (its button pressed), the titles
  // name the signal shown and the display arrays take its length.
  fPages.Osc.SizeOscillogramBuffers();
  if (auto* b = fALSENGroup->button(fPages.Osc.ALSENSource)) b->setChecked(true);
  fPages.Osc.UpdateALSNOscTitle();
  fPages.Osc.UpdateALSENOscTitle();
}

void TSignalPagesView::SetENHeader(const std::string& Caption) {
  EnsureBuilt();
  fENHeader->setText(QString::fromStdString(Caption));
}

std::string TSignalPagesView::ENHeader() const {
  EnsureBuilt();
  return fENHeader->text().toStdString();
}

void TSignalPagesView::ReleaseModels() {
  for (TChartWidget* c : fCharts) c->SetModel(nullptr);
}

void TSignalPagesView::SyncGrids() {
  for (TResultGridView* g : fGrids) g->Sync();
}

void TSignalPagesView::TripLoaded() {
  EnsureBuilt();
  fSyncing = true;
  fSAUTList->clear();
  fSAUTPoint->SetPoints(fPages.SAUTPoints(), {fSettings.MinCurrSaut, fSettings.MaxCurrSaut});
  // The points by ordinate, or the notice that the trip has none.
  for (const std::string& item : fSAUTPoint->Model()->ListItems()) fSAUTList->addItem(QString::fromStdString(item));
  fSAUTList->setEnabled(fSAUTPoint->Model()->ListEnabled());
  // A list without a current item takes its first one when it first gets
  // the focus (as the page is shown), and that would move the position: it
  // has one from the start, and the page selects the point of the position.
  if (fSAUTList->isEnabled() && fSAUTList->count() > 0) fSAUTList->setCurrentRow(0);
  fPhaseButton->setVisible(fSettings.SelectedSignals.ALSEN);
  fSyncing = false;
  fPages.Sliders.ApplySpectrumModes();
  SyncSpectrumControls();
  fPages.Osc.SizeOscillogramBuffers();
  if (auto* b = fALSENGroup->button(fPages.Osc.ALSENSource)) b->setChecked(true);
  const TRCGraphLayout l = UpdateRCGraph(fSettings.TypeWagon != TypeWagonTOLM, fSettings.SelectedSignals.Magnet);
  fPages.RC.ApplyLayout(l);
  for (TChartWidget* c : fCharts) {
    if (c->Model() == &fPages.RC.ChartALS) c->setVisible(l.ShowALS);
    // On screen the magnetic chart takes its share of the page's height
    // (two fifths under the ALS chart, all of it alone) and keeps a readable
    // plot.
    if (c->Model() == &fPages.RC.ChartMagnet) c->setVisible(l.ShowMagnet);
  }
}

void TSignalPagesView::Redraw() {
  if (!Position) return;
  EnsureBuilt();
  const int page = fTabs->currentIndex();
  fPages.DrawOscillogramsAndGrids(page, Position());
  if (page == pgSAUT) {
    fSyncing = true;
    if (fSAUTList->isEnabled()) fSAUTList->setCurrentRow(fPages.SAUTIndex);
    fSAUTPoint->Select(fPages.SAUTIndex);
    // A trip without SAUT points has no loop to switch.
    const bool points = !fPages.SAUTPoints().empty();
    for (int k = 0; k < static_cast<int>(fSAUTButtons.size()); ++k) {
      fSAUTButtons[static_cast<std::size_t>(k)]->setChecked(fPages.SAUT.Chart.Series(k).Visible);
      fSAUTButtons[static_cast<std::size_t>(k)]->setEnabled(points);
    }
    fSyncing = false;
  }
  if (page == pgRC) {
    fNameRC->setText(QString::fromStdString(fPages.Grids.NameRC));
    fNoCodeALSN->setVisible(fPages.Grids.NoCodeALSN);
    fNoCodeALSEN->setVisible(fPages.Grids.NoCodeALSEN);
  }
  SyncGrids();
  FitGridColumn(fRCColumn);
  FitGridColumn(fALSColumn);
}

}  // namespace orb
