// A test's hand on an installed program's windows: a Qt generic plugin
// (QT_QPA_GENERIC_PLUGINS=orbqtdriver, found through QT_PLUGIN_PATH) that
// works through the steps of the file ORB_QT_DRIVER_SCRIPT, one a line, each
// waited for in turn, and writes what it met into ORB_QT_DRIVER_LOG:
//   box TEXT => BUTTON   a message box whose text holds TEXT: its button BUTTON is clicked
//   file [NAME]          a file dialog: NAME (or the name it proposes) is taken with its Save/Open button
//   action CAPTION       the main window's action CAPTION is triggered
//   close                its windows close
// "action" and "close" are taken only while the program waits, idle, in its
// main event loop with no box open (never inside a call that runs the
// event queue while it works).
// The log holds one line per box ("box TITLE | TEXT") and file dialog
// ("file TITLE | FOLDER | PROPOSED NAME"), and "failed: ..." when a step was not
// met within two minutes (the program's windows are closed then).
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {

class Driver : public QObject {
 public:
  Driver() {
    QFile script(qEnvironmentVariable("ORB_QT_DRIVER_SCRIPT"));
    if (script.open(QIODevice::ReadOnly | QIODevice::Text))
      for (const QString& line : QString::fromUtf8(script.readAll()).split('\n'))
        if (!line.trimmed().isEmpty()) steps_ << line.trimmed();
    log_.setFileName(qEnvironmentVariable("ORB_QT_DRIVER_LOG"));
    log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

 private:
  // One line each: the line breaks of a text are written as \r and \n.
  void Log(QString line) {
    line.replace("\r", "\\r").replace("\n", "\\n");
    log_.write((line + "\n").toUtf8());
    log_.flush();
  }
  template <typename T>
  static T* Shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
  void Poll() {
    if (!hooked_) {
      if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { AboutToBlock(); });
        hooked_ = true;
      }
    }
    if (busy_ || steps_.isEmpty()) return;
    if (steps_.first().startsWith("action ") || steps_.first() == "close") {
      // Taken when the main loop is about to wait next.
      wantIdle_ = true;
      if (++ticks_ > 1200) Fail();
      return;
    }
    if (++ticks_ > 1200) return Fail();
    busy_ = true;
    if (Step(steps_.first())) {
      steps_.removeFirst();
      ticks_ = 0;
    }
    busy_ = false;
  }
  void Fail() {
    Log("failed: " + steps_.first());
    steps_.clear();
    QApplication::closeAllWindows();
  }
  // The main loop is about to wait: the program is idle there when no box
  // is open and no loop of a box or dialog runs inside it.
  void AboutToBlock() {
    if (!wantIdle_ || QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget()) return;
    wantIdle_ = false;
    QTimer::singleShot(0, this, [this] {
      if (steps_.isEmpty() || busy_) return;
      busy_ = true;
      if (Step(steps_.first())) {
        steps_.removeFirst();
        ticks_ = 0;
      }
      busy_ = false;
    });
  }
  // True when the step was met (a box or dialog it answers is left to close
  // by itself, from the program's own event loop).
  bool Step(const QString& step) {
    if (step.startsWith("box ")) {
      const QString text = step.mid(4).section(" => ", 0, 0);
      const QString button = step.section(" => ", 1);
      QMessageBox* box = Shown<QMessageBox>();
      if (!box || !box->text().contains(text)) return false;
      Log("box " + box->windowTitle() + " | " + box->text());
      for (QAbstractButton* b : box->buttons())
        if (QString(b->text()).remove('&') == button) {
          QTimer::singleShot(0, b, &QAbstractButton::click);
          return true;
        }
      Log("failed: no button " + button);
      return true;
    }
    if (step.startsWith("file")) {
      QFileDialog* d = Shown<QFileDialog>();
      if (!d) return false;
      auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
      if (!edit || !buttons) return false;
      Log("file " + d->windowTitle() + " | " + d->directory().absolutePath() + " | " + edit->text());
      if (const QString name = step.mid(4).trimmed(); !name.isEmpty()) edit->setText(name);
      QPushButton* take = buttons->button(d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                      : QDialogButtonBox::Open);
      if (!take) take = qobject_cast<QPushButton*>(buttons->buttons().value(0));
      if (take) QTimer::singleShot(0, take, &QAbstractButton::click);
      return true;
    }
    if (step.startsWith("action ")) {
      const QString caption = step.mid(7);
      QMainWindow* main = Shown<QMainWindow>();
      if (!main) return false;
      for (QAction* a : main->findChildren<QAction*>())
        if (QString(a->text()).remove('&') == caption && a->isEnabled()) {
          QTimer::singleShot(0, a, &QAction::trigger);
          return true;
        }
      return false;
    }
    if (step == "close") {
      Log("close");
      QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
      return true;
    }
    Log("failed: unknown step " + step);
    steps_.clear();
    return false;
  }

  QStringList steps_;
  QFile log_;
  QTimer timer_;
  int ticks_ = 0;
  bool busy_ = false;
  bool hooked_ = false;
  bool wantIdle_ = false;
};

}  // namespace

class OrbQtDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "qt_driver.json")
 public:
  QObject* create(const QString& key, const QString&) override {
    return key.compare("orbqtdriver", Qt::CaseInsensitive) == 0 ? new Driver : nullptr;
  }
};

#include "qt_driver_plugin.moc"
