/*
 * Builds the group box where the operator enters the trip's data and keeps it in step with the
 * engine. An edit goes from the widget's signal to the engine's trip parameters or, for the work
 * channel, to the main form, and what the engine holds comes back through Refresh or ShowHeight.
 * Both raise updating_ while they write to the widgets, so that these writes are not taken for the
 * operator's input. The flag is a plain bool, not a counter: neither may be called inside the
 * other.
 */
#include "terminal/app/trip_params_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "terminal/core/term_trip_params.h"
#include "terminal/core/terminal_helpers.h"
#include "widgets/key_filters.h"
#include "widgets/layouts.h"
#include "widgets/qt_text.h"

namespace orb {

namespace {

// Fits FilterIntKey, which looks at the key alone, to the three-argument form the key filter
// calls; FilterFloatKey is passed as it is.
auto IntKeys() {
  return [](char32_t k, std::string_view, int) { return FilterIntKey(k); };
}

}  // namespace

// Builds every part for every kind of device and only hides what a kind does not use, so Refresh
// can write to all the fields without null checks. Widgets created without a parent get one when
// their layout is attached.
TTripParamsPanel::TTripParamsPanel(TTermMainForm& Form, QWidget* Parent) : QGroupBox(Parent), form_(Form) {
  const TKindLook& kind = form_.Kind();
  TTripParameters& trip = form_.Engine().TripParameters();
  auto* column = new QVBoxLayout(this);

  // The locomotive and the train (pnlTypeTrain): on top, the only part the
  // magnetisation device shows.
  auto* typeTrain = new QWidget;
  typeTrain->setObjectName("pnlTypeTrain");
  auto* trainForm = new QFormLayout(typeTrain);
  trainForm->setContentsMargins(0, 0, 0, 0);
  locomotive_ = new QLineEdit;
  locomotive_->setMaxLength(32);
  // The handler keeps a reference to the engine's own trip parameters, so these must outlive the
  // edit.
  connect(locomotive_, &QLineEdit::editingFinished, this, [this, &trip] {
    if (!updating_) trip.SetLocomotiveType(locomotive_->text().toStdString());
  });
  trainForm->addRow("Тип локомотива:", locomotive_);
  train_ = new QLineEdit;
  train_->setMaxLength(9);
  InstallKeyFilter(train_, IntKeys());
  connect(train_, &QLineEdit::editingFinished, this, [this] { TakeTrainNumber(); });
  trainForm->addRow("Номер поезда:", train_);
  column->addWidget(typeTrain);

  // The trip parameters (pnlPreOptions): channel, offset, antenna heights.
  preOptions_ = new QWidget;
  preOptions_->setObjectName("pnlPreOptions");
  auto* pre = Marginless<QVBoxLayout>(preOptions_);
  // The work channel: chosen here on the kinds below 2 (F7 on every kind).
  auto* channels = new QHBoxLayout;
  channels->addWidget(new QLabel("Приёмный канал:"));
  for (int i = 0; i < 2; ++i) {
    channel_[i] = new QRadioButton(i == 0 ? "ПК1" : "ПК2");
    // Qt does not let the checked button of an exclusive group be unchecked from code; without the
    // grouping both can be clear while no channel is chosen.
    channel_[i]->setAutoExclusive(false);
    connect(channel_[i], &QRadioButton::clicked, this, [this, i] {
      if (updating_) return;
      form_.ChooseWorkChannel(static_cast<std::uint8_t>(i));
    });
    channels->addWidget(channel_[i]);
  }
  channels->addStretch(1);
  pre->addLayout(channels);

  auto* form = new QFormLayout;
  offset_ = new QLineEdit;
  offset_->setToolTip(Q(kind.OffsetHint));
  InstallKeyFilter(offset_, FilterFloatKey);
  connect(offset_, &QLineEdit::editingFinished, this, [this] { TakeOffset(); });
  form->addRow(Q(kind.OffsetCaption), offset_);
  pre->addLayout(form);

  // The antenna heights over the right and the left rail (kinds above 1):
  // a caption, and for each rail its caption, its edit and a track bar from
  // 500 mm (top) down to 100 mm, with the ends written beside it.
  heights_ = new QWidget;
  heights_->setObjectName("pnlAltitude");
  auto* heightColumn = Marginless<QVBoxLayout>(heights_);
  heightCaptions_[0] = new QLabel("Высота антенны АЛА над рельсами, мм:");
  heightColumn->addWidget(heightCaptions_[0]);
  auto* heightRow = new QHBoxLayout;
  const char* captions[2] = {"Над правым рельсом:", "Над левым рельсом:"};
  for (int side = 0; side < 2; ++side) {
    auto* box = new QVBoxLayout;
    heightCaptions_[side + 1] = new QLabel(captions[side]);
    box->addWidget(heightCaptions_[side + 1]);
    height_[side] = new QLineEdit;
    height_[side]->setMaxLength(3);
    height_[side]->setMaximumWidth(60);
    InstallKeyFilter(height_[side], IntKeys());
    connect(height_[side], &QLineEdit::editingFinished, this,
            [this, side] { TakeHeight(side, height_[side]->text()); });
    box->addWidget(height_[side]);
    auto* trackRow = new QHBoxLayout;
    track_[side] = new QSlider(Qt::Vertical);
    track_[side]->setObjectName(side == 0 ? "tbAltitudeRight" : "tbAltitudeLeft");
    // Set before valueChanged is connected: raising the minimum above the slider's initial 0 moves
    // its value, which would otherwise reach the engine as a height.
    track_[side]->setRange(static_cast<int>(kMinAntennaHeight), static_cast<int>(kMaxAntennaHeight));
    // The position runs the other way: the highest antenna on top.
    track_[side]->setInvertedAppearance(true);
    track_[side]->setTickPosition(QSlider::TicksRight);
    track_[side]->setTickInterval(50);
    track_[side]->setMinimumHeight(kAntennaTrackHeight);
    connect(track_[side], &QSlider::valueChanged, this, [this, side](int position) {
      if (updating_) return;
      // The height the engine returns is shown, not the raw position, so the edit and the track
      // bar agree.
      ShowHeight(side, form_.Engine().TripParameters().ApplyHeightFromTrack(side == 0, position));
    });
    trackRow->addWidget(track_[side]);
    auto* ends = new QVBoxLayout;
    ends->addWidget(new QLabel(QString::number(kMaxAntennaHeight)));
    ends->addStretch(1);
    ends->addWidget(new QLabel(QString::number(kMinAntennaHeight)));
    trackRow->addLayout(ends);
    trackRow->addStretch(1);
    box->addLayout(trackRow, 1);
    heightRow->addLayout(box);
  }
  heightColumn->addLayout(heightRow, 1);
  heights_->setVisible(kind.AntennaHeights);
  pre->addWidget(heights_);
  column->addWidget(preOptions_);
  // The magnetisation device keeps the locomotive and the train only.
  preOptions_->setVisible(!kind.Magnetisation);
  // Last, as it touches every widget created above.
  Refresh();
}

// Copies the engine's state into the widgets. A field with the focus keeps its text, so a refresh
// does not wipe out a half-typed value; its track bar still moves.
void TTripParamsPanel::Refresh() {
  TTerminalEngine& engine = form_.Engine();
  const TSets& sets = engine.Sets();
  TTripParameters& trip = engine.TripParameters();
  updating_ = true;
  const bool free = form_.ModeControlsEnabled();
  for (int i = 0; i < 2; ++i) {
    // With no channel chosen both are false; with Work_Ch at 1 only the second button is checked.
    channel_[i]->setChecked(form_.WorkChannelChosen() && sets.Work_Ch == i);
    channel_[i]->setEnabled(free && !form_.Kind().WorkChannelFixed);
  }
  if (!offset_->hasFocus()) offset_->setText(Q(trip.OffsetText()));
  if (!locomotive_->hasFocus()) locomotive_->setText(Q(sets.TypeLocomotive));
  if (!train_->hasFocus()) train_->setText(Q(trip.TrainNumberText()));
  // Right first, the same order as side 0 and 1 elsewhere in the panel.
  const std::uint32_t values[2] = {sets.Altitude.ValueRight, sets.Altitude.ValueLeft};
  for (int side = 0; side < 2; ++side) {
    if (!height_[side]->hasFocus()) height_[side]->setText(QString::number(values[side]));
    track_[side]->setValue(AntennaTrackPosition(values[side]));
    height_[side]->setEnabled(sets.Altitude.Enabled);
    track_[side]->setEnabled(sets.Altitude.Enabled);
  }
  for (QLabel* caption : heightCaptions_) caption->setEnabled(sets.Altitude.Enabled);
  updating_ = false;
}

// Returns whether the engine took the value. On a refusal it warns, then puts the focus back; the
// refused text stays for correction, since Refresh skips a focused field.
bool TTripParamsPanel::Accepted(const TEditCheck& Check, QWidget* Field) {
  if (Check.Ok) return true;
  form_.Prompts().ShowWarning(Check.Caption, Check.Text);
  Field->setFocus();
  return false;
}

// An accepted offset is written back in the engine's own notation, which may differ from what was
// typed.
void TTripParamsPanel::TakeOffset() {
  if (updating_) return;
  if (Accepted(form_.Engine().TripParameters().SetOffset(offset_->text().toStdString()), offset_))
    offset_->setText(Q(form_.Engine().TripParameters().OffsetText()));
}

void TTripParamsPanel::TakeTrainNumber() {
  if (updating_) return;
  Accepted(form_.Engine().TripParameters().SetTrainNumber(train_->text().toStdString()), train_);
}

// No warning here: whatever height ApplyHeight returns replaces the typed text.
void TTripParamsPanel::TakeHeight(int Side, const QString& Text) {
  ShowHeight(Side, form_.Engine().TripParameters().ApplyHeight(Side == 0, Text.toStdString()));
}

// Moving the track bar emits valueChanged; without the flag the height would be applied to the
// engine a second time.
void TTripParamsPanel::ShowHeight(int Side, std::uint32_t v) {
  updating_ = true;
  height_[Side]->setText(QString::number(v));
  track_[Side]->setValue(AntennaTrackPosition(v));
  updating_ = false;
}

}  // namespace orb
