// A settings dialog over its model: showing it activates the model (which
// keeps a copy of the settings), leaving it without "Ввод" cancels the model
// (the copy comes back).
#pragma once

#include <QDialog>
#include <functional>

class QShowEvent;

namespace orb {

class TModelDialog : public QDialog {
  Q_OBJECT
 public:
  TModelDialog(std::function<void()> Activate, std::function<void()> Cancel, QWidget* parent);

  // Shows the model's state.
  virtual void Refresh() = 0;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void()> fActivate;
  std::function<void()> fCancel;
};

}  // namespace orb
