#include "widgets/about_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/build_info.h"

namespace orb {

TFrmAbout::TFrmAbout(TAboutModel Model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), fModel(std::move(Model)) {
  const bool terminal = fModel.Kind() == TProgramKind::Terminal;
  if (!fModel.Title().empty()) setWindowTitle(QString::fromStdString(fModel.Title()));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, terminal ? QColor(232, 236, 244) : QColor(236, 233, 216));
  setPalette(pal);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(24, 20, 24, 20);
  fCaption = new QLabel(QString::fromStdString(fModel.VersionCaption()), this);
  QFont big = fCaption->font();
  big.setPointSize(big.pointSize() + 3);
  big.setBold(true);
  fCaption->setFont(big);
  box->addWidget(fCaption);
  box->addSpacing(terminal ? 10 : 12);
  box->addWidget(new QLabel(TAboutTexts::FixedLine, this));
  auto* product = new QLabel(QString::fromStdString(fModel.Product()), this);
  product->setWordWrap(true);
  box->addWidget(product);
  if (const std::string bd = fModel.BDVersionCaption(); !bd.empty())
    box->addWidget(new QLabel(QString::fromStdString(bd), this));
  box->addSpacing(terminal ? 10 : 12);
  box->addWidget(new QLabel(QString::fromStdString(BuildDateLine()), this));
  box->addWidget(new QLabel(kLicenceLine, this));
  fClose = new QPushButton("Закрыть", this);
  fClose->setToolTip("Закрыть окно");
  connect(fClose, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(fClose, 0, Qt::AlignRight);
  setFixedSize(sizeHint().expandedTo(QSize(420, terminal ? 260 : 240)));
}

void TFrmAbout::mousePressEvent(QMouseEvent*) { accept(); }

void TFrmAbout::keyPressEvent(QKeyEvent* event) {
  if (fModel.ClosesOnKey())
    accept();
  else
    event->ignore();
}

}  // namespace orb
