/*
 * Shows a frameless window with the version, product line, build date and licence, all laid out
 * once in the constructor. The terminal kind selects the version label and the product line. The
 * button, a mouse press and a key press all end in accept().
 */
#include "terminal/app/dlg_about.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/build_info.h"
#include "terminal/core/term_settings.h"
#include "terminal/core/term_version.h"

namespace orb {

namespace {


}  // namespace

TDlgAbout::TDlgAbout(std::uint8_t TypeWagon, std::string Version, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      fTypeWagon(TypeWagon),
      fVersionText(Version.empty() ? OwnVersionText() : std::move(Version)) {
  setWindowTitle(kAboutCaption);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(232, 236, 244));
  setPalette(pal);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(24, 20, 24, 20);
  fVersion = new QLabel(QString::fromStdString(AboutVersionLabel(fTypeWagon, fVersionText)), this);
  QFont big = fVersion->font();
  big.setPointSize(big.pointSize() + 3);
  big.setBold(true);
  fVersion->setFont(big);
  box->addWidget(fVersion);
  box->addSpacing(10);
  box->addWidget(new QLabel("Из состава программного обеспечения изделия", this));
  // One kind has its own product line; every other kind gets the common one.
  const bool tolm = fTypeWagon == kKindTOLM;
  box->addWidget(new QLabel(tolm ? "Устройство оценки намагниченности рельсов ТОЛМ" :
                                   "Комплекс измерения параметров рельсовых цепей ОРБ-АЛС", this));
  box->addSpacing(10);
  box->addWidget(new QLabel(QString::fromStdString(BuildDateLine()), this));
  box->addWidget(new QLabel(kLicenceLine, this));
  auto* close = new QPushButton("Закрыть", this);
  close->setToolTip("Закрыть окно");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(close, 0, Qt::AlignRight);
  // Comes last because the size hint depends on the widgets added above; 420 by 260 is the
  // minimum.
  setFixedSize(sizeHint().expandedTo(QSize(420, 260)));
}

// Labels pass mouse presses on to their parent, so a click on the text closes the box too.
void TDlgAbout::mousePressEvent(QMouseEvent*) { accept(); }

// Replaces QDialog's own key handling, so Escape accepts here instead of rejecting.
void TDlgAbout::keyPressEvent(QKeyEvent*) { accept(); }

}  // namespace orb
