#include "viewer/app/about_form.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace orb {

namespace {
QLabel* LinkLabel(const QString& text, const QString& url, QWidget* parent) {
  auto* l = new QLabel(QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
  l->setCursor(Qt::PointingHandCursor);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  QObject::connect(l, &QLabel::linkActivated, parent, [](const QString& u) { QDesktopServices::openUrl(QUrl(u)); });
  return l;
}
}  // namespace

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
  box->addWidget(LinkLabel(TAboutTexts::SupportMail, QString::fromStdString(fModel.MailtoUrl()), this));
  box->addWidget(LinkLabel(TAboutTexts::WebSite, QString::fromStdString(TAboutModel::WebUrl(TAboutTexts::WebSite)), this));
  box->addWidget(
      LinkLabel(TAboutTexts::DownloadPage, QString::fromStdString(TAboutModel::WebUrl(TAboutTexts::DownloadPage)), this));
  setFixedSize(sizeHint().expandedTo(QSize(420, 240)));
}

void TFrmAbout::mousePressEvent(QMouseEvent*) { accept(); }

void TFrmAbout::keyPressEvent(QKeyEvent* event) {
  if (fModel.ClosesOnKey()) accept();
  else event->ignore();
}

}  // namespace orb
