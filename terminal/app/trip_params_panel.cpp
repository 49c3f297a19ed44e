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

auto IntKeys() {
  return [](char32_t k, std::string_view, int) { return FilterIntKey(k); };
}

}  // namespace

TTripParamsPanel::TTripParamsPanel(TTermMainForm& Form, QWidget* Parent) : QGroupBox(Parent), form_(Form) {
  const TKindLook& kind = form_.Kind();
  TTripParameters& trip = form_.Engine().TripParameters();
  auto* column = new QVBoxLayout(this);

  // The work channel: chosen here on the kinds below 2 (F7 on every kind).
  auto* channels = new QHBoxLayout;
  channels->addWidget(new QLabel("Приёмный канал:"));
  for (int i = 0; i < 2; ++i) {
    channel_[i] = new QRadioButton(i == 0 ? "ПК1" : "ПК2");
    channel_[i]->setAutoExclusive(false);
    connect(channel_[i], &QRadioButton::clicked, this, [this, i] {
      if (updating_) return;
      form_.ChooseWorkChannel(static_cast<std::uint8_t>(i));
    });
    channels->addWidget(channel_[i]);
  }
  channels->addStretch(1);
  column->addLayout(channels);

  auto* form = new QFormLayout;
  offset_ = new QLineEdit;
  offset_->setToolTip(Q(kind.OffsetHint));
  InstallKeyFilter(offset_, FilterFloatKey);
  connect(offset_, &QLineEdit::editingFinished, this, [this] { TakeOffset(); });
  form->addRow(Q(kind.OffsetCaption), offset_);

  locomotive_ = new QLineEdit;
  locomotive_->setMaxLength(32);
  connect(locomotive_, &QLineEdit::editingFinished, this, [this, &trip] {
    if (!updating_) trip.SetLocomotiveType(locomotive_->text().toStdString());
  });
  form->addRow("Тип локомотива:", locomotive_);

  train_ = new QLineEdit;
  train_->setMaxLength(9);
  InstallKeyFilter(train_, IntKeys());
  connect(train_, &QLineEdit::editingFinished, this, [this] { TakeTrainNumber(); });
  form->addRow("Номер поезда:", train_);
  column->addLayout(form);

  // The antenna heights over the right and the left rail (kinds above 1).
  heights_ = new QWidget;
  auto* heightRow = Marginless<QHBoxLayout>(heights_);
  const char* captions[2] = {"Высота антенны над правым рельсом, мм:", "Высота антенны над левым рельсом, мм:"};
  for (int side = 0; side < 2; ++side) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(captions[side]));
    height_[side] = new QLineEdit;
    height_[side]->setMaxLength(3);
    InstallKeyFilter(height_[side], IntKeys());
    connect(height_[side], &QLineEdit::editingFinished, this,
            [this, side] { TakeHeight(side, height_[side]->text()); });
    track_[side] = new QSlider(Qt::Vertical);
    track_[side]->setRange(static_cast<int>(kMinAntennaHeight), static_cast<int>(kMaxAntennaHeight));
    connect(track_[side], &QSlider::valueChanged, this, [this, side](int position) {
      if (updating_) return;
      ShowHeight(side, form_.Engine().TripParameters().ApplyHeightFromTrack(side == 0, position));
    });
    box->addWidget(height_[side]);
    box->addWidget(track_[side], 1);
    heightRow->addLayout(box);
  }
  heights_->setVisible(kind.AntennaHeights);
  column->addWidget(heights_);
  setVisible(!kind.Magnetisation);
  Refresh();
}

void TTripParamsPanel::Refresh() {
  TTerminalEngine& engine = form_.Engine();
  const TSets& sets = engine.Sets();
  TTripParameters& trip = engine.TripParameters();
  updating_ = true;
  const bool free = form_.ModeControlsEnabled();
  for (int i = 0; i < 2; ++i) {
    channel_[i]->setChecked(form_.WorkChannelChosen() && sets.Work_Ch == i);
    channel_[i]->setEnabled(free && !form_.Kind().WorkChannelFixed);
  }
  if (!offset_->hasFocus()) offset_->setText(Q(trip.OffsetText()));
  if (!locomotive_->hasFocus()) locomotive_->setText(Q(sets.TypeLocomotive));
  if (!train_->hasFocus()) train_->setText(Q(trip.TrainNumberText()));
  const std::uint32_t values[2] = {sets.Altitude.ValueRight, sets.Altitude.ValueLeft};
  for (int side = 0; side < 2; ++side) {
    if (!height_[side]->hasFocus()) height_[side]->setText(QString::number(values[side]));
    track_[side]->setValue(AntennaTrackPosition(values[side]));
    height_[side]->setEnabled(sets.Altitude.Enabled);
    track_[side]->setEnabled(sets.Altitude.Enabled);
  }
  updating_ = false;
}

bool TTripParamsPanel::Accepted(const TEditCheck& Check, QWidget* Field) {
  if (Check.Ok) return true;
  form_.Prompts().ShowWarning(Check.Caption, Check.Text);
  Field->setFocus();
  return false;
}

void TTripParamsPanel::TakeOffset() {
  if (updating_) return;
  if (Accepted(form_.Engine().TripParameters().SetOffset(offset_->text().toStdString()), offset_))
    offset_->setText(Q(form_.Engine().TripParameters().OffsetText()));
}

void TTripParamsPanel::TakeTrainNumber() {
  if (updating_) return;
  Accepted(form_.Engine().TripParameters().SetTrainNumber(train_->text().toStdString()), train_);
}

void TTripParamsPanel::TakeHeight(int Side, const QString& Text) {
  ShowHeight(Side, form_.Engine().TripParameters().ApplyHeight(Side == 0, Text.toStdString()));
}

void TTripParamsPanel::ShowHeight(int Side, std::uint32_t v) {
  updating_ = true;
  height_[Side]->setText(QString::number(v));
  track_[Side]->setValue(AntennaTrackPosition(v));
  updating_ = false;
}

}  // namespace orb
