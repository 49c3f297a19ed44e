// The options dialog (" Настройка параметров", Ctrl+L) over TOptionsModel:
// eleven pages of fields, check boxes, radio groups and track bars bound to
// the model; "  Ввод" runs the model's checks and closes on success,
// "Отмена" (and Esc or the close command) restores the records.
#pragma once

#include <array>
#include <initializer_list>

#include "terminal/app/model_dialog.h"
#include "terminal/core/dialog_options.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;

namespace orb {

class TDlgOptions : public TModelDialog {
  Q_OBJECT
 public:
  explicit TDlgOptions(TOptionsModel& Model, QWidget* parent = nullptr);

  TOptionsModel& Model() { return fModel; }
  QTabWidget* Pages() const { return fPages; }
  QLineEdit* Field(TOptionsField f) const { return fField[static_cast<int>(f)]; }
  QCheckBox* Check(TOptionsCheck c) const { return fCheck[static_cast<int>(c)]; }
  QSlider* Bar(TOptionsBar b) const { return fBar[static_cast<int>(b)]; }
  QPushButton* EnterButton() const { return fEnter; }
  QPushButton* CancelButton() const { return fCancel; }
  void Refresh() override;

 protected:
  void ActivateModel() override { fModel.Activate(); }
  void CancelModel() override { fModel.Cancel(); }

 private:
  QLineEdit* MakeField(TOptionsField f, QWidget* parent);
  // A caption, a field and optionally its "Отмена" button in a grid row.
  void Row(QGridLayout* grid, int row, const QString& caption, TOptionsField f, int cancel = -1);
  // Such rows, one under another, in a widget of their own.
  struct TFieldRow {
    const char* Caption;
    TOptionsField Field;
    int Cancel = -1;
  };
  QWidget* Rows(QWidget* parent, std::initializer_list<TFieldRow> rows);
  QWidget* Radio(TOptionsChoice c, const QString& title, QWidget* parent);
  QComboBox* Combo(TOptionsChoice c, QWidget* parent);
  QCheckBox* MakeCheck(TOptionsCheck c, const QString& text, QWidget* parent);
  QSlider* MakeBar(TOptionsBar b, QWidget* parent);
  QLabel* MakeLabel(TOptionsLabel l, QWidget* parent);
  // A caption, a track bar and its value label: in a row of their own, or in
  // a grid row.
  QHBoxLayout* BarRow(const QString& caption, TOptionsBar b, TOptionsLabel l, QWidget* parent);
  void BarRow(QGridLayout* grid, int row, const QString& caption, TOptionsBar b, TOptionsLabel l);
  // The pages with a vertical box fill it (see BoxPage).
  void MainPage(QWidget* page, QVBoxLayout* box);
  void ALSNPage(QWidget* page, QVBoxLayout* box);
  void ALSENPage(QWidget* page, QVBoxLayout* box);
  void SAUTPage(QWidget* page, QVBoxLayout* box);
  void JointsPage(QWidget* page, QVBoxLayout* box);
  QWidget* MagnetPage();
  void BasePage(QWidget* page, QVBoxLayout* box);
  QWidget* SoundPage();

  TOptionsModel& fModel;
  QTabWidget* fPages;
  QTabWidget* fWheelPages = nullptr;
  QTabWidget* fCurrentPages = nullptr;
  std::array<QLineEdit*, kOptionsFieldCount> fField{};
  std::array<QCheckBox*, kOptionsCheckCount> fCheck{};
  std::array<QButtonGroup*, kOptionsChoiceCount> fRadio{};
  std::array<QWidget*, kOptionsChoiceCount> fRadioBox{};
  std::array<QComboBox*, kOptionsChoiceCount> fCombo{};
  std::array<QSlider*, kOptionsBarCount> fBar{};
  std::array<QLabel*, kOptionsLabelCount> fLabel{};
  std::array<QPushButton*, 25> fFieldCancel{};
  QWidget* fWheelBase = nullptr;
  QWidget* fOffset = nullptr;
  QWidget* fDBCorrection = nullptr;
  QWidget* fAltitude = nullptr;
  QWidget* fGain = nullptr;
  QWidget* fFrq = nullptr;
  QPushButton* fEnter;
  QPushButton* fCancel;
  bool fRefreshing = false;
};

}  // namespace orb
