/*
 * Drives the model hooks from Qt's show and reject.
 */
#include "terminal/app/model_dialog.h"

#include <QShowEvent>

namespace orb {

void TModelDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ActivateModel();
}

void TModelDialog::reject() {
  // Goes first, so rejected() handlers find the settings restored.
  CancelModel();
  QDialog::reject();
}

}  // namespace orb
