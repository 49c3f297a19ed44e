#include "widgets/help_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSplitter>
#include <QTextBrowser>
#include <QVariant>
#include <QWindow>
#include <filesystem>

#include "platform/install_paths.h"
#include "platform/registry.h"
#include "widgets/layouts.h"
#include "widgets/window_geometry.h"

#ifdef ORB_HAVE_QT_HELP
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpLink>
#endif

namespace orb {

namespace {

constexpr const char* kContextProperty = "orbHelpContext";

#ifdef ORB_HAVE_QT_HELP
// A browser that reads the manual's pages out of the help collection.
class THelpBrowser : public QTextBrowser {
 public:
  THelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), fEngine(engine) {}
  QVariant loadResource(int type, const QUrl& name) override {
    if (name.scheme() == "qthelp") return fEngine->fileData(name);
    return QTextBrowser::loadResource(type, name);
  }

 private:
  QHelpEngine* fEngine;
};
#endif

}  // namespace

THelpWindow& THelpWindow::Instance() {
  static THelpWindow* window = [] {
    auto* w = new THelpWindow;
    // Gone with the application, before Qt is.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
    return w;
  }();
  return *window;
}

std::string THelpWindow::CollectionFile() {
  const std::filesystem::path own = OrbRoot() / "Help" / "orb-manual.qhc";
  std::error_code ec;
  if (std::filesystem::exists(own, ec)) return own.string();
  // An installed program's manual is its installation's; only a program run
  // from the build tree takes the build's.
  if (const std::filesystem::path data = InstallationDataDir(); !data.empty())
    return (data / "Help" / "orb-manual.qhc").string();
#ifdef ORB_HELP_DIR
  return std::string(ORB_HELP_DIR) + "/orb-manual.qhc";
#else
  return own.string();
#endif
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("THelpWindow");
  setWindowTitle("Справка ОРБ-АЛС");
  resize(1000, 700);
}

THelpWindow::~THelpWindow() = default;

bool THelpWindow::Setup() {
  if (fReady) return true;
#ifdef ORB_HAVE_QT_HELP
  const QString file = QString::fromStdString(CollectionFile());
  if (!QFileInfo::exists(file)) return false;
  auto* engine = new QHelpEngine(file, this);
  engine->setReadOnly(true);
  if (!engine->setupData() || engine->registeredDocumentations().isEmpty()) {
    delete engine;
    return false;
  }
  fEngine = engine;
  auto* box = Marginless<QHBoxLayout>(this);
  auto* split = new QSplitter(Qt::Horizontal, this);
  QHelpContentWidget* contents = fEngine->contentWidget();
  contents->setParent(split);
  fBrowser = new THelpBrowser(fEngine, split);
  fBrowser->setObjectName("helpBrowser");
  split->addWidget(contents);
  split->addWidget(fBrowser);
  split->setStretchFactor(1, 1);
  split->setSizes({260, 740});
  box->addWidget(split);
  connect(contents, &QHelpContentWidget::linkActivated, fBrowser,
          [this](const QUrl& url) { fBrowser->setSource(url); });
  connect(fBrowser, &QTextBrowser::sourceChanged, this,
          [this] { setWindowTitle("Справка ОРБ-АЛС — " + fBrowser->documentTitle()); });
  fReady = true;
  return true;
#else
  return false;
#endif
}

bool THelpWindow::OpenManual() {
  if (!Setup()) return false;
  if (fBrowser->source().isEmpty() && !ShowPage(154)) return false;
  ShowInFront();
  return true;
}

void THelpWindow::ShowInFront() {
  // Asked for from a modal dialog, the window belongs to that dialog: it
  // stands in front of it and takes the user's input while the dialog waits.
  // Whether a window is blocked by a modal one is decided when it is shown.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal->window() == this) modal = nullptr;
  if (!windowHandle()) create();
  QWindow* host = modal ? modal->window()->windowHandle() : nullptr;
  if (QWindow* own = windowHandle(); own && own->transientParent() != host) {
    if (isVisible()) hide();
    own->setTransientParent(host);
  }
  // A window that opens is placed over the window that asked for it, whole
  // on that window's screen (centred over a dialog low on the screen, it would
  // reach below the screen's edge).
  if (!isVisible()) {
    QWidget* asking = modal ? modal->window() : QApplication::activeWindow();
    PlaceOver(*this, asking == this ? nullptr : asking);
  }
  show();
  KeepWholeOnScreen(*this);
  raise();
  activateWindow();
}

bool THelpWindow::ShowPage(int Context) {
#ifdef ORB_HAVE_QT_HELP
  if (!Setup()) return false;
  const QList<QHelpLink> links = fEngine->documentsForIdentifier("page-" + QString::number(Context));
  if (links.isEmpty()) return false;
  fBrowser->setSource(links.first().url);
  return true;
#else
  (void)Context;
  return false;
#endif
}

void FillHelpContext(QWidget* Form, int Context) { Form->setProperty(kContextProperty, Context); }

int HelpContextOf(const QWidget* W) {
  for (; W; W = W->parentWidget()) {
    const QVariant v = W->property(kContextProperty);
    if (v.isValid()) return v.toInt();
  }
  return -1;
}

THelpKeyFilter::THelpKeyFilter(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

THelpKeyFilter::~THelpKeyFilter() { qApp->removeEventFilter(this); }

bool THelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
      watched->isWidgetType()) {
    // The key reaches the filter once per widget it is offered to: the first
    // one (the focused widget) decides.
    int context = HelpContextOf(static_cast<QWidget*>(watched));
    if (context < 0) context = HelpContextOf(QApplication::activeWindow());
    if (context >= 0 && OnHelp) {
      OnHelp(context);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orb

// The meta-object code of this file's classes is compiled with it, so that a
// program links only the widgets it uses (and their libraries).
#include "moc_help_window.cpp"
