/*
 * Builds a fixed-size frameless dialog from the texts of its model and closes it as accepted on
 * the button, a mouse press or, if the model allows, a key.
 */
#include "viewer/app/about_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/build_info.h"

namespace orb {

// Model is moved into fModel before the body runs, so the body must read fModel only.
TFrmAbout::TFrmAbout(TAboutModel Model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), fModel(std::move(Model)) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(236, 233, 216));
  setPalette(pal);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(24, 20, 24, 20);
  fCaption = new QLabel(QString::fromStdString(fModel.VersionCaption()), this);
  QFont big = fCaption->font();
  big.setPointSize(big.pointSize() + 3);
  big.setBold(true);
  fCaption->setFont(big);
  box->addWidget(fCaption);
  box->addSpacing(12);
  box->addWidget(new QLabel(TAboutTexts::FixedLine, this));
  auto* product = new QLabel(QString::fromStdString(ProductLine(fModel.TypeWagon())), this);
  product->setWordWrap(true);
  box->addWidget(product);
  if (fModel.Kind() == TProgramKind::Editor)
    box->addWidget(new QLabel(QString(TAboutTexts::BDVersionLine) + "65", this));
  box->addSpacing(12);
  box->addWidget(new QLabel(QString::fromStdString(BuildDateLine()), this));
  box->addWidget(new QLabel(kLicenceLine, this));
  fClose = new QPushButton("Закрыть", this);
  fClose->setToolTip("Закрыть окно");
  connect(fClose, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(fClose, 0, Qt::AlignRight);
  // Comes last, since the hint depends on the added rows; a hint of 400 by 300 gives 420 by 300.
  setFixedSize(sizeHint().expandedTo(QSize(420, 240)));
}

void TFrmAbout::mousePressEvent(QMouseEvent*) { accept(); }

// QDialog's own handler is not called, so Escape follows the model's rule like other keys.
void TFrmAbout::keyPressEvent(QKeyEvent* event) {
  if (fModel.ClosesOnKey()) accept();
  else event->ignore();
}

}  // namespace orb
