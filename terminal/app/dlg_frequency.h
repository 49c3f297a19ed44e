// The frequency dialog (" Установка рабочей частоты АЛСН", F5) and the
// channel dialog ("Выбор измерительного канала") over their rules in
// terminal/core/dialog_frequency.h.
#pragma once

#include <QDialog>

#include "terminal/core/dialog_frequency.h"

class QPushButton;
class QRadioButton;

namespace orb {

class TDlgFrequency : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgFrequency(TSets& Sets, QWidget* parent = nullptr);
  // The carrier buttons 25, 50, 75 Hz are "btHz25", "btHz50", "btHz75".
  QPushButton* CancelButton() const { return fCancel; }

 private:
  void Choose(int Hz);

  TSets& fSets;
  QPushButton* fHz[3];
  QPushButton* fCancel;
};

// Caption-less and light yellow; only a choice of a channel ends it (Esc and
// the close command do nothing). Exec returns the channel.
class TDlgChannel : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgChannel(QWidget* parent = nullptr);
  TMeasuringChannel Exec();
  TMeasuringChannel Channel() const { return fChannel; }
  QRadioButton* Item(int Index) const { return fItem[Index]; }
  // Places the dialog just below the main window's tool bar (its global rect).
  void PlaceBelow(const QRect& ToolBar);

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TChannelDialogModel fModel;
  TMeasuringChannel fChannel = TMeasuringChannel::None;
  QRadioButton* fItem[2];
};

}  // namespace orb
