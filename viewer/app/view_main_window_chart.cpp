// The analysis program's main window: the trip chart's series, the signals
// chosen for its sides, the route strip's drawer and the markers.
#include "viewer/app/view_main_window.h"

#include "viewer/app/options_dialog.h"
#include "viewer/app/protocol_form.h"
#include "viewer/core/trip_loader.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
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

namespace {

// The trip chart's layer axis runs from -kLayerFoot to 100 (percent of the
// plot's height).
constexpr double kLayerFoot = 7;

// Moves a trip-chart series' columns into the chart model.
void PutSeries(TChartModel& chart, int series, TSeriesData&& data) {
  // Each column is replaced whole, so what the earlier draw left is gone even when the new data
  // has no points. Visibility, axis and colour are not touched here; the callers set them
  // separately.
  TChartSeries& s = chart.EditSeries(series);
  s.X = std::move(data.X);
  s.Y = std::move(data.Y);
  s.Colors = std::move(data.Colors);
  s.Labels = std::move(data.Labels);
}

}  // namespace

// Registers the series once, from the window's constructor, before any trip is loaded. The ids
// kept in fSer are how the other methods reach a series afterwards, so a second call would add a
// second set and leave the first one orphaned in the chart.
void TViewDataFrm::MakeChartSeries() {
  TChartModel& c = fChartModel;
  c.Axis(axBottom).Title = "Ордината, км";
  // The layers' marks of height 0 (blocks, codes, markers) stand a little
  // above the bottom axis, so that their labels do not sit on the axis's
  // kilometre labels; the bars still run from the axis up.
  fSer.LayerAxis = c.AddAxis(TAxisSide::Left, false);
  // With a foot of 7 the axis spans 107 units, so a mark of height 0 stands 7/107, about 6.5
  // percent, of the plot's height above the bottom.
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
  // Layers are scaled in percent on their own hidden axis, so a change of a signal's range on the
  // left or right axis does not move them. Pointers are drawn for the point kind; bars go without.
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
  // The upper limits have no legend entry of their own. The legend handler set in the constructor
  // switches each together with its lower limit, so a new limit pair needs a line there too.
  c.EditSeries(fSer.LeftMax).ShowInLegend = c.EditSeries(fSer.RightMax).ShowInLegend = false;
  // The line helper names no axis, so the right side's limits are moved here to be scaled with the
  // right side's signal.
  for (int s : {fSer.RightMin, fSer.RightMax}) c.EditSeries(s).YAxis = axRight;
  fSer.NavBar = c.AddOverlayLine({.Vertical = true, .Value = 0, .Color = 0x0000FF, .Width = 2});
  // The bottom axis takes its kilometre and picket labels from these two series, so they must be
  // registered before this call.
  UseOrdinateMarks(c.Axis(axBottom), fSer.OrdKm, fSer.OrdPk);
}

// Draws the signal chosen for one side, then settles what depends on both sides: which signals are
// visible and the limits. ChooseSignal calls it for the side that changed, RebuildChart for both.
// Before a trip is loaded there is nothing to draw.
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
      // The magnetic field is the one signal with two series. The right one is placed here; the
      // left one goes through the common path below, and both end on this side's axis.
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
    // A signal has one series whichever side shows it, so drawing it also moves it to this side's
    // axis. Without this, a signal moved from left to right would still be scaled by the left
    // axis.
    cs.YAxis = axis;
    cs.Pointer = Right ? fSettings.ViewGraphPointsRight : fSettings.ViewGraphPointsLeft;
  }
  // The present maximum is read before the range is set, because AxisMaximum takes it as an input
  // along with the side's scale.
  const auto prev = fChartModel.Axis(axis).Max;
  fChartModel.SetAxisRange(axis, 0, t.AxisMaximum(s, Right ? t.RightScale : t.LeftScale, prev));
  fChartModel.Axis(axis).Title = DrawSignalInfo(s).Caption;
  // The side's axis with its numbers and title while it carries a signal
  // (the right one carries none with "--").
  fChartModel.Axis(axis).Visible = s != dwsgnlNull;
  // Series activation: the two sides' signals only.
  for (int k : {fSer.ALSN, fSer.ALSEN, fSer.TG, fSer.MPR, fSer.MPL, fSer.Speed}) fChartModel.EditSeries(k).Visible = false;
  // All six signal series were just switched off, so both sides' choices are switched on again,
  // not only the drawn one. With ALSN on the left and speed on the right, redrawing the right side
  // hides both and then shows both; otherwise ALSN would vanish.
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
  // Limits are computed for both sides in one call, whichever side is being drawn. The two flags
  // say whether each side's lower limit is shown.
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

// Redraws the whole trip chart from the settings and the loaded trip: both signals, the layers,
// the bottom axis and the markers. The inner updates of DrawSide and RefreshMarkers run inside
// this method's own BeginUpdate and EndUpdate pair.
void TViewDataFrm::RebuildChart() {
  if (!fTripChart) return;
  TTripChart& t = *fTripChart;
  // Any stored value other than mKm counts as time. The mode is set before the first Draw call, so
  // every part of this pass is drawn in the same mode.
  t.SelKmSc = fSettings.SelectTime == mKm ? mKm : mSc;
  fChartModel.BeginUpdate();
  // Time mode formats the axis values themselves; kilometre mode shows the labels of the marks
  // series tied to the axis in MakeChartSeries.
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
  // The markers are filled by their own method because they also change between rebuilds, and
  // their grid and text must change with them.
  RefreshMarkers();
  const TLayerSwitches& l = t.Layers;
  // PutSeries leaves visibility alone, so the layer switches are applied here after the data is
  // in.
  fChartModel.EditSeries(fSer.RC).Visible = l.RCs;
  fChartModel.EditSeries(fSer.BU).Visible = l.Blocks;
  fChartModel.EditSeries(fSer.SAUT).Visible = l.SAUT;
  fChartModel.EditSeries(fSer.Styk).Visible = l.Joints;
  fChartModel.EditSeries(fSer.KPT).Visible = l.KPT;
  fChartModel.EditSeries(fSer.TRC).Visible = l.TRC;
  fChartModel.EditSeries(fSer.Markers).Visible = l.Markers;
  // The circuits' names depend on the scale as well as on the switches, so the scheme's OnDraw
  // handler decides this again whenever the scheme is drawn.
  fChartModel.EditSeries(fSer.RCNames).Visible = t.RCNamesActive(fScheme.RtScale());
  fChartModel.Changed(TChartChange::Structure);
  fChartModel.EndUpdate();
}

// The drawer belongs to the loader's stream; the strip and the link merely point to it. It has to
// be unbound before the loader is replaced, decodes again or is destroyed, and bound again
// afterwards.
void TViewDataFrm::BindSchemeDrawer(bool Bind) {
  // The strip is a part of the main panel: bound, it is made; unbound, a
  // strip never made has nothing to let go of.
  if (Bind) EnsureMainPanel();
  else if (!fSchemeWidget) return;
  ITripLoader* loader = Bind ? fOpenModel.Loader() : nullptr;
  analysis::TStreamORBBD* stream = loader ? loader->Stream() : nullptr;
  TORBBranchDrawer* drawer = stream ? &stream->Drawer() : nullptr;
  // Binding the drawer already held does nothing. After an unbind the link holds null, so binding
  // the same loader's drawer again, as after a change of coil set, still goes through.
  if (drawer == fSchemeLink.Drawer()) return;
  // The widget lets go first and takes the new drawer last, so it never holds one that the link
  // has already left.
  fSchemeWidget->SetDrawer(nullptr);
  fSchemeLink.SetDrawer(drawer);
  fSchemeWidget->SetDrawer(drawer);
}

void TViewDataFrm::SyncRCList() {
  // The flag marks a row change made by the program, as in TripLoaded while the list is refilled,
  // so that it can be told from the user's own choice.
  fSyncingRCList = true;
  fRCList->setCurrentRow(fScheme.CurrentRCIndex());
  fSyncingRCList = false;
}

void TViewDataFrm::RefreshMarkers() {
  if (!fMarkerGrid) return;  // the panel is filled when it is made
  fMarkers.FillMarkersGrid();
  const TGridModel& g = fMarkers.Grid();
  // The table owns its items: it deletes those of dropped rows, and setItem deletes the one it
  // replaces, so making new items on every refresh does not leak.
  fMarkerGrid->setRowCount(g.RowCount());
  for (int r = 0; r < g.RowCount(); ++r)
    for (int c = 0; c < g.ColCount(); ++c)
      fMarkerGrid->setItem(r, c, new QTableWidgetItem(QString::fromStdString(g.Text(c, r))));
  // The number and the clip length whole (at least the list's own widths,
  // wider where the font needs it); the text takes the room left.
  const QFontMetrics metrics(fMarkerGrid->font());
  // For a list width of 30, a text 40 pixels wide gives 48, while one of 20 gives 28 and the
  // column stays at 30.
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
  // The grid and the text are filled even without a trip chart; the marks on the chart need one.
  if (fTripChart) {
    TSeriesData m;
    fTripChart->DrawMarker(fMarkers.Markers(), m);
    PutSeries(fChartModel, fSer.Markers, std::move(m));
    fChartModel.Changed();
  }
}

// Applies a signal choice for one side to the settings, the button, both menus and the chart. It
// serves the menu actions and UpdateFormBySelectedSignals, which replays the stored choices.
void TViewDataFrm::ChooseSignal(bool Right, TDrawSignal Kind) {
  EnsureMainPanel();
  const auto& menu = fSelectors.Menu(Right);
  const int item = FindSignalMenuItem(menu, Kind, Right);
  // The selectors have the last word: everything below uses the signal they return, not the one
  // asked for.
  const TDrawSignal chosen = fSelectors.Choose(Right, item);
  (Right ? fSettings.RightDrawSignal : fSettings.LeftDrawSignal) = chosen;
  QToolButton* b = Right ? fRightSignal : fLeftSignal;
  const TDrawSignalLook& look = DrawSignalLook(chosen);
  b->setText(look.Caption);
  QPalette pal = b->palette();
  pal.setColor(QPalette::ButtonText, QColor(look.R, look.G, look.B));
  b->setPalette(pal);
  // Both menus are refreshed, since a choice on one side can change which items the other side
  // offers.
  for (bool side : {false, true}) {
    QMenu* m = (side ? fRightSignal : fLeftSignal)->menu();
    const auto actions = m->actions();
    // Actions and selector entries are matched by position, so the menus must have been filled
    // from the same lists in the same order.
    for (int i = 0; i < actions.size(); ++i) {
      actions[i]->setChecked(fSelectors.Menu(side)[i] == (side ? fSelectors.RightSignal() : fSelectors.Left()));
      actions[i]->setEnabled(fSelectors.ItemEnabled(side, i));
    }
  }
  // Without a trip the choice still reaches the settings, from which TripLoaded sets up the new
  // trip chart.
  if (fTripChart) {
    (Right ? fTripChart->RightDrawSignal : fTripChart->LeftDrawSignal) = chosen;
    DrawSide(Right);
  }
}

// Fits the window to the selected signals, the wagon type and the route: pages, then menus, then
// the stored choices, then the chart. TripLoaded calls it once the trip chart and signal pages are
// set.
void TViewDataFrm::UpdateFormBySelectedSignals() {
  EnsureMainPanel();
  const bool route = HasRoute();
  TMainLayout l = ComputeMainLayout(fSettings.SelectedSignals, fSettings.TypeWagon, fDebug, route, fSettings.ShowGEO);
  for (int p = 0; p < kSignalPages; ++p) fPages->setTabVisible(p, l.PageVisible[p]);
  fPagesView->ApplyLayout(l);
  // The page is chosen after the tabs are shown or hidden, because Qt moves to another tab by
  // itself when the current one is hidden.
  fPages->setCurrentIndex(l.ActivePage);
  fSelectors.SetMenus(l.LeftMenu, l.RightMenu);
  for (bool side : {false, true}) {
    (side ? fRightSignal : fLeftSignal)->setEnabled(true);
    QMenu* m = (side ? fRightSignal : fLeftSignal)->menu();
    // Clearing deletes the old actions together with their connections, so a repeated call does
    // not make one click choose twice.
    m->clear();
    for (TDrawSignal s : fSelectors.Menu(side)) {
      QAction* a = m->addAction(DrawSignalLook(s).Caption);
      a->setCheckable(true);
      connect(a, &QAction::triggered, this, [this, side, s] { ChooseSignal(side, s); });
    }
  }
  // Both menus must be complete by now, because each of these calls goes through the actions of
  // both sides.
  ChooseSignal(false, DrawSignalFromInt(fSettings.LeftDrawSignal));
  ChooseSignal(true, DrawSignalFromInt(fSettings.RightDrawSignal));
  if (fTripChart) {
    // These switches are set before the rebuild so that it already draws with them.
    fTripChart->VisibleSaut = fSettings.SelectedSignals.SAUT;
    fTripChart->VisibleTRC = fSettings.SelectedSignals.TRC;
    fTripChart->VisibleALS = fTripChart->VisibleJoints = fSettings.TypeWagon != TypeWagonTOLM;
    RebuildChart();
  }
  fPagesView->Redraw();
}

// Runs whenever the navigation line moves and brings the pages, the chart's bar, the position
// text, the record buttons and the strip to the new place.
void TViewDataFrm::PositionChanged() {
  if (!fNavLine) return;
  fPagesView->Redraw();
  fChartModel.SetOverlayX(fSer.NavBar, fNavLine->BarX());
  const TNumberRecord p = fNavLine->Position();
  // The circuit and the point; a place without a point names its circuit only.
  QString text = p.NDataPoint >= 0 ? QString("%1 : %2").arg(p.NData).arg(p.NDataPoint) : QString::number(p.NData);
  // The upper bound is checked too, so a point number beyond the loaded points shows the numbers
  // without time, ordinate and speed.
  if (p.NDataPoint >= 0 && p.NDataPoint < static_cast<int>(fTrip.DataPoint.size())) {
    const TDataPoint& d = fTrip.DataPoint[p.NDataPoint];
    // The ordinate in the notation the settings choose; the notations of
    // kilometres with pickets or metres name their units themselves.
    const std::string ord = fSettings.TypeOrdin == ordntpKMPM || fSettings.TypeOrdin == ordntpKMM
                                ? OrdinateText(fTrip, d.KPIOrd, fSettings.TypeOrdin)
                                : FloatToStrF(d.KPIOrd, TFloatFormat::ffFixed, 7, 3, UserFormatSettings()) + " км";
    // The factor 3.6 turns metres per second into kilometres per hour: a stored speed of 20 is
    // shown as 72.00.
    text += QString::fromStdString("    " + FormatDateTime("hh:nn:ss", d.Time) + "    " + ord + "    " +
                                   Format(" %3.2F  ", {d.Speed * 3.6}) + "км/ч");
  }
  fPositionText->setText(text);
  EnableRecordButtons();
  fSchemeWidget->update();
}

void TViewDataFrm::SelectKm(bool Km) {
  // The setting is written first because RebuildChart reads the mode from it. Without a trip it is
  // simply kept, and the next loaded trip starts in that mode.
  fSettings.SelectTime = Km ? mKm : mSc;
  if (!fTripChart) return;
  RebuildChart();
  // The navigation is told after the rebuild, when the chart is already in the new mode.
  fNav.AxisModeChanged();
}

}  // namespace orb
