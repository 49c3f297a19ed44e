#include "terminal/app/dlg_about.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "terminal/core/term_settings.h"
#include "terminal/core/term_version.h"

namespace orb {

namespace {

// Installation data of the maker.
constexpr const char* kWebSite = "www.orb.example";
constexpr const char* kDownloadPage = "www.orb.example/download";
constexpr const char* kMail = "support@orb.example";
constexpr const char* kPhone = "Тел.: +7 (000) 000-00-00, факс: +7 (000) 000-00-01";

QString Product(std::uint8_t TypeWagon) { return TypeWagon == kKindTOLM ? "ТОЛМ" : "ОРБ-АЛС"; }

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
  const bool tolm = fTypeWagon == kKindTOLM;
  box->addWidget(new QLabel(tolm ? "Устройство оценки намагниченности рельсов ТОЛМ" :
                                   "Комплекс измерения параметров рельсовых цепей ОРБ-АЛС", this));
  box->addWidget(new QLabel(tolm ? "Обозначение: ТОЛМ.000" : "Обозначение: ОРБ-АЛС.000", this));
  box->addSpacing(10);
  box->addWidget(new QLabel(kPhone, this));
  auto link = [&](const QString& text, const QString& url) {
    auto* l = new QLabel(QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), this);
    l->setCursor(Qt::PointingHandCursor);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(l, &QLabel::linkActivated, this, [](const QString& u) { QDesktopServices::openUrl(QUrl(u)); });
    box->addWidget(l);
  };
  link(kWebSite, QString("http://") + kWebSite);
  link(kDownloadPage, QString("http://") + kDownloadPage);
  link(kMail, MailtoUrl());
  auto* close = new QPushButton("Закрыть", this);
  close->setToolTip("Закрыть окно");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(close, 0, Qt::AlignRight);
  setFixedSize(sizeHint().expandedTo(QSize(420, 260)));
}

QString TDlgAbout::MailtoUrl() const {
  QUrl url(QString("mailto:") + kMail);
  QUrlQuery q;
  q.addQueryItem("subject", "Предложения и замечания к Терминалу " + Product(fTypeWagon));
  q.addQueryItem("body", "Терминал " + Product(fTypeWagon) + " версия " + QString::fromStdString(fVersionText));
  url.setQuery(q);
  return url.toString(QUrl::FullyEncoded);
}

void TDlgAbout::mousePressEvent(QMouseEvent*) { accept(); }

void TDlgAbout::keyPressEvent(QKeyEvent*) { accept(); }

}  // namespace orb
