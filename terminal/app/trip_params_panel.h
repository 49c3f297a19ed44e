// The trip parameters of the main sheet: the work receiver channel, the
// offset of the receiver coils (or the ALA antenna), the antenna heights over
// both rails (kinds above 1), the locomotive type and the train number. Each
// edit is taken when it is left (or Enter is pressed) through the model
// (TTripParameters); a refused value shows its message and keeps the focus.
#pragma once

#include <QGroupBox>
#include <cstdint>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace orb {

class TTermMainForm;
struct TEditCheck;

class TTripParamsPanel : public QGroupBox {
  Q_OBJECT
 public:
  explicit TTripParamsPanel(TTermMainForm& Form, QWidget* Parent = nullptr);

  // Shows the settings' values (after a dialog, a channel switch, a stop).
  void Refresh();

  QRadioButton* Channel(int Index) const { return channel_[Index]; }
  QLineEdit* Offset() const { return offset_; }
  QLineEdit* Height(bool Right) const { return height_[Right ? 0 : 1]; }
  QLineEdit* Locomotive() const { return locomotive_; }
  QLineEdit* TrainNumber() const { return train_; }
  // The antenna heights' track bars are "tbAltitudeRight" and "tbAltitudeLeft".
  // The trip parameters of the kinds but 100 (channel, offset, heights).
  QWidget* PreOptions() const { return preOptions_; }
  // The smallest height of an antenna-height track bar, pixels.
  static constexpr int kAntennaTrackHeight = 120;

 private:
  // A typed value the trip parameters refused: the warning, and the field
  // keeps the focus.
  bool Accepted(const TEditCheck& Check, QWidget* Field);
  void TakeOffset();
  void TakeTrainNumber();
  void TakeHeight(int Side, const QString& Text);
  void ShowHeight(int Side, std::uint32_t Height);

  TTermMainForm& form_;
  QRadioButton* channel_[2] = {};
  QLineEdit* offset_ = nullptr;
  QLineEdit* height_[2] = {};  // right, left
  QSlider* track_[2] = {};
  QWidget* heights_ = nullptr;
  QWidget* preOptions_ = nullptr;
  QLabel* heightCaptions_[3] = {};
  QLineEdit* locomotive_ = nullptr;
  QLineEdit* train_ = nullptr;
  bool updating_ = false;
};

}  // namespace orb
