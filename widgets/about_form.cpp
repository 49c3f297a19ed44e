/*
 * Builds a frameless, fixed-size dialog in its constructor, stacking the texts of the model and of
 * the maker's contacts in one vertical layout, and turns clicks and keys into closing it. A link
 * is an ordinary label that carries its address in a dynamic property, and the dialog filters that
 * label's events. A press on a link therefore goes to OpenUrl and stops there, while a press the
 * children leave unhandled reaches the dialog and closes it.
 */
#include "widgets/about_form.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/build_info.h"

namespace orb {

TFrmAbout::TFrmAbout(TAboutModel Model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), fModel(std::move(Model)) {
  OpenUrl = [](const QUrl& Url) { QDesktopServices::openUrl(Url); };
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
  // The maker: its name, telephone and fax, its links.
  const TMakerContacts maker = MakerContacts();
  box->addWidget(new QLabel(QString::fromStdString(maker.Name), this));
  std::string phones;
  if (!maker.Phone.empty()) phones = "Тел.: " + maker.Phone;
  // The separator appears only when a telephone came first, so a fax alone starts the line. The
  // std::string around the label is needed because two character pointers cannot be added.
  if (!maker.Fax.empty()) phones += (phones.empty() ? "" : ",  ") + std::string("факс: ") + maker.Fax;
  if (!phones.empty()) box->addWidget(new QLabel(QString::fromStdString(phones), this));
  if (!maker.Site.empty()) AddLink(box, "linkSite", maker.Site, TAboutModel::WebUrl(maker.Site));
  if (!maker.Download.empty()) AddLink(box, "linkDownload", maker.Download, TAboutModel::WebUrl(maker.Download));
  if (!maker.Mail.empty()) AddLink(box, "linkMail", maker.Mail, fModel.MailUrl(maker.Mail));
  box->addSpacing(terminal ? 10 : 12);
  box->addWidget(new QLabel(QString::fromStdString(BuildDateLine()), this));
  box->addWidget(new QLabel(kLicenceLine, this));
  fClose = new QPushButton("Закрыть", this);
  fClose->setToolTip("Закрыть окно");
  connect(fClose, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(fClose, 0, Qt::AlignRight);
  // Measured last, when every row is in the layout, so the size hint covers them all; 420 by 240
  // (260 for the terminal) is only the lower bound.
  setFixedSize(sizeHint().expandedTo(QSize(420, terminal ? 260 : 240)));
}

QLabel* TFrmAbout::AddLink(QVBoxLayout* Box, const char* Name, const std::string& Text, const std::string& Url) {
  auto* l = new QLabel(QString::fromStdString(Text), this);
  l->setObjectName(Name);
  // This property is what marks the label as a link for eventFilter; the object name above only
  // serves Link().
  l->setProperty("url", QString::fromStdString(Url));
  QFont f = l->font();
  f.setUnderline(true);
  l->setFont(f);
  l->setStyleSheet("color: blue;");
  l->setCursor(Qt::PointingHandCursor);
  l->installEventFilter(this);
  Box->addWidget(l);
  return l;
}

QLabel* TFrmAbout::Link(const char* Name) const { return findChild<QLabel*>(Name); }

bool TFrmAbout::eventFilter(QObject* watched, QEvent* event) {
  // A click on a link opens it and leaves the box open.
  if (event->type() == QEvent::MouseButtonPress) {
    const QVariant url = watched->property("url");
    // The mouse button is not checked, so a right press opens the link too. Returning true keeps
    // the press from travelling up to mousePressEvent, which would close the box.
    if (url.isValid()) {
      const QUrl target(url.toString());
      if (OpenUrl) OpenUrl(target);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmAbout::mousePressEvent(QMouseEvent*) { accept(); }

void TFrmAbout::keyPressEvent(QKeyEvent* event) {
  // The base handler is not called in either case, so where keys do not close the box, Escape does
  // not reach QDialog's own rejection.
  if (fModel.ClosesOnKey())
    accept();
  else
    event->ignore();
}

}  // namespace orb

// The meta-object code of this file's classes is compiled with it, so that a
// program links only the widgets it uses (and their libraries).
#include "moc_about_form.cpp"
