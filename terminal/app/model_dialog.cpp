#include "terminal/app/model_dialog.h"

#include <QShowEvent>
#include <utility>

namespace orb {

TModelDialog::TModelDialog(std::function<void()> Activate, std::function<void()> Cancel, QWidget* parent)
    : QDialog(parent), fActivate(std::move(Activate)), fCancel(std::move(Cancel)) {}

void TModelDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fActivate();
}

void TModelDialog::reject() {
  fCancel();
  QDialog::reject();
}

}  // namespace orb
