// A settings dialog over its model: showing it activates the model (which
// keeps a copy of the settings), leaving it without "Ввод" cancels the model
// (the copy comes back).
#pragma once

#include <QDialog>

class QShowEvent;

namespace orb {

class TModelDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TModelDialog(QWidget* parent) : QDialog(parent) {}

  // Shows the model's state.
  virtual void Refresh() = 0;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  // The model takes its copy (shown) or puts it back (cancelled).
  virtual void ActivateModel() = 0;
  virtual void CancelModel() = 0;
};

}  // namespace orb
