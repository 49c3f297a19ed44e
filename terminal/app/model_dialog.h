// A settings dialog over its model: showing it activates the model (which
// keeps a copy of the settings), leaving it without "Ввод" cancels the model
// (the copy comes back).
#pragma once

#include <QDialog>
#include <QVBoxLayout>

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
  // A page of the dialog's tabs: a widget whose vertical box the dialog's
  // Fill fills; a stretch below keeps the controls at the top.
  template <class D>
  static QWidget* BoxPage(D* Dialog, void (D::*Fill)(QWidget* Page, QVBoxLayout* Box)) {
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    (Dialog->*Fill)(page, box);
    box->addStretch();
    return page;
  }

  void showEvent(QShowEvent* event) override;
  // The model takes its copy (shown) or puts it back (cancelled).
  virtual void ActivateModel() = 0;
  virtual void CancelModel() = 0;
};

}  // namespace orb
