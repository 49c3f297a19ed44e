/*
 * Shows each rail's four field values, a threshold line and the distance marks, with ranges that
 * come from the model. A switch between ordinate and numbers is stored in the model first, then
 * ShowBottomAxes relabels the axes from it and Refresh brings in the data. Refresh also reports
 * the recording pause to the model and takes the resulting choice of axis back, so the motion box
 * can change without the operator.
 */
#include "terminal/app/tab_magnet_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>

namespace orb {
namespace {

// The colours are matched to c.Values by index, so this array and the binding loop must keep the
// same length and order.
constexpr TChartColor kValueColors[4] = {0x0000C0, 0x008000, 0xC00000, 0x008080};

}  // namespace

TTabMagnetView::TTabMagnetView(TMagnetTabModel& Model, const TModes& Modes, QWidget* parent)
    : TTabView(parent), fModel(Model) {
  setWindowTitle("Магнитограммы");
  auto* charts = new QSplitter(Qt::Vertical);
  const char* rails[2] = {"Магнитограмма правого рельса", "Магнитограмма левого рельса"};
  for (std::size_t k = 0; k < 2; ++k) {
    TMagnetChart& c = fModel.Charts[k];
    TTabChart& ch = fCharts[k];
    ch.Model.Title = rails[k];
    ch.Model.Axis(axLeft).Title = "Магнитная  индукция,  мТл";
    ch.Model.Axis(axRight).Title = "Магнитная  индукция,  Гс";
    // The page opens with "Ордината, км"; the motion box then names it (BottomTitle).
    ch.Model.Axis(axBottom).Title = Modes.DrawingByTimeDMP ? fModel.BottomTitle() : "Ордината, км";
    ch.Model.Axis(axRight).Visible = true;
    for (std::size_t i = 0; i < 4; ++i) ch.Bind(c.Values[i], ChartSeries("", TSeriesKind::Line, kValueColors[i]));
    // The limit is a plain chart series, not bound to the model's threshold, so Refresh has to
    // move and hide it by hand. It is placed on the right axis, and its height is read in that
    // axis's units.
    TChartSeries limit = ChartSeries(c.Threshold.Title, TSeriesKind::HorizontalLine, 0x0000FF, axRight);
    limit.Style = TChartPenStyle::Dash;
    limit.ShowInLegend = false;
    fThreshold[k] = ch.Model.AddSeries(limit);
    TChartSeries km = ChartSeries("", TSeriesKind::Points, 0);
    km.ShowInLegend = false;
    fKmSeries[k] = ch.Bind(c.Km, km);
    fPicketSeries[k] = ch.Bind(c.Pickets, km);
    // Over ordinate the axis is labelled by the kilometre and picket marks.
    UseMarkLabels(ch.Model, fKmSeries[k], fPicketSeries[k], Modes.DrawingByTimeDMP ? nullptr : &fModel.Trace);
    // The axes show one common scale set by the model.
    ch.OnActiveChanged = [this](TTabSeries&, bool) {
      // The model rescales first, because Refresh copies the axis ranges from it.
      fModel.Scale();
      Refresh();
    };
    charts->addWidget(MakeChart(ch, charts));
  }

  auto* controls = new QHBoxLayout;
  fByTime = new QCheckBox("Без учёта движ.", this);
  fByTime->setObjectName("cbTimeWayDMP");
  fByTime->setChecked(Modes.DrawingByTimeDMP);
  fScreen = MakeSlider(Qt::Horizontal, 10, 500, fModel.ScreenPosition(), this);
  fScreen->setToolTip("Расстояние, отображаемое на графике");
  fScreenText = new QLabel(this);
  auto* clear = new QPushButton("Очистить", this);
  fError = new QLabel(this);
  fError->setObjectName("Shape1");
  fError->setFixedSize(16, 16);
  controls->addWidget(fByTime);
  controls->addWidget(new QLabel("Отображать на графике:", this));
  controls->addWidget(fScreen, 1);
  controls->addWidget(fScreenText);
  controls->addWidget(clear);
  controls->addWidget(fError);
  // ShowBottomAxes asks the model, not the box, for the choice, so the model must be told first.
  // Should the model keep another choice, the axes follow the model and Refresh sets the box back
  // to it.
  connect(fByTime, &QCheckBox::toggled, this, [this](bool on) {
    fModel.SetDrawingByTime(on);
    ShowBottomAxes();
    Refresh();
  });
  OnSignal(fScreen, &QSlider::valueChanged, [this](int p) { fModel.SetScreenPosition(p); });
  connect(clear, &QPushButton::clicked, this, [this] {
    fModel.ClearGraph();
    Refresh();
  });

  SetViewLayout(this, charts, controls);
  Refresh();
}

void TTabMagnetView::Refresh() {
  for (std::size_t k = 0; k < 2; ++k) {
    const TMagnetChart& c = fModel.Charts[k];
    TTabChart& ch = fCharts[k];
    ch.Model.BeginUpdate();
    ch.Sync();
    // Only the first point of the threshold counts: a Y of {12} gives a visible line at 12. An
    // empty threshold hides the line, and the test also keeps front() from being called on an
    // empty list.
    const bool shown = !c.Threshold.Empty();
    const double y = shown ? c.Threshold.Y.front() : 0;
    const TChartSeries& t = ch.Model.Series(fThreshold[k]);
    // Refresh runs after the engine's frames, so the series is edited only when its height or
    // visibility differs.
    if (t.LineY != y || t.Visible != shown) {
      ch.Model.EditSeries(fThreshold[k]).LineY = y;
      ch.Model.SetVisible(fThreshold[k], shown);
    }
    // While the chart is zoomed both value axes keep their ranges; the model's scale returns with
    // the first refresh after the zoom ends.
    if (!c.Zoomed) {
      ch.SetRange(axLeft, c.Left);
      ch.SetRange(axRight, c.Right);
    }
    ch.Model.EndUpdate();
  }
  // The box only while recording pauses; recording going on unticks it.
  const bool paused = !PauseDown || PauseDown();
  // The model hears about the pause before its choice is read, because recording that goes on can
  // end drawing without motion.
  fModel.RecordingPaused(paused);
  if (fByTime->isChecked() != fModel.DrawingByTime()) {
    // The quiet change skips the toggled handler, which would call Refresh again from here, so the
    // axes have to be relabelled explicitly.
    SetCheckedQuietly(fByTime, fModel.DrawingByTime());
    ShowBottomAxes();
  }
  fByTime->setEnabled(paused);
  SetSliderQuietly(fScreen, fModel.ScreenPosition());
  fScreenText->setText(QText(fModel.ScreenText()));
  // The round indicator has the button's face, red for a point in error.
  const QColor face = fModel.ErrorIndicator() ? QColor(Qt::red) : palette().color(QPalette::Button);
  // A radius of 8 px on the fixed 16 px label makes it round. The idle colour is taken from the
  // palette on each refresh, so it follows a change of theme.
  fError->setStyleSheet(QString("background: %1; border: 1px solid gray; border-radius: 8px;").arg(face.name()));
}

void TTabMagnetView::ShowBottomAxes() {
  const bool byTime = fModel.DrawingByTime();
  for (std::size_t k = 0; k < fCharts.size(); ++k) {
    TTabChart& ch = fCharts[k];
    UseMarkLabels(ch.Model, fKmSeries[k], fPicketSeries[k], byTime ? nullptr : &fModel.Trace);
    ch.Model.Axis(axBottom).Title = fModel.BottomTitle();
    // Over numbers the axis runs automatically from 0.
    if (byTime) ch.Model.SetAxisAutomatic(axBottom);
    // UseMarkLabels announced its own edits before the title was written, so the title needs this
    // second notice.
    ch.Model.Changed(TChartChange::Structure);
  }
}

}  // namespace orb
