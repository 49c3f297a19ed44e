// The programs' help: the user manual (a Qt help collection compiled from
// the manual's pages by the build) in a help window with the contents on the
// left and the page on the right, and the help contexts of the windows: a
// window bound to a context asks for the manual page of that context when F1
// is pressed anywhere in it. A context's page is the manual's identifier
// "page-<context>".
#pragma once

#include <QObject>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>

class QHelpEngine;
class QTextBrowser;

namespace orb {

class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  // The program's one help window, made at the first call.
  static THelpWindow& Instance();
  // The manual's collection: <install root>/Help/orb-manual.qhc when it
  // exists, else the installation's (share/orb/Help beside the program's
  // bin/), else, for a program run from its build tree, the one the build
  // made.
  static std::string CollectionFile();

  explicit THelpWindow(QWidget* parent = nullptr);
  ~THelpWindow() override;
  // Reads the manual (once) and shows the window at its first page; false
  // when the manual cannot be read.
  bool OpenManual();
  // Shows the window in front: of the modal dialog that is open, if any.
  void ShowInFront();
  // Turns to the page of a help context; false when the manual has none.
  bool ShowPage(int Context);

 private:
  bool Setup();
  QHelpEngine* fEngine = nullptr;
  QTextBrowser* fBrowser = nullptr;
  bool fReady = false;
};

// Binds a window and all its controls to one help context.
void FillHelpContext(QWidget* Form, int Context);
// The context of the nearest bound widget from W up; -1 when none.
int HelpContextOf(const QWidget* W);

// F1 for the whole application: the context of the widget that has the
// focus (else of the active window) goes to OnHelp; F1 outside any bound
// window is left alone.
class THelpKeyFilter : public QObject {
  Q_OBJECT
 public:
  explicit THelpKeyFilter(QObject* parent = nullptr);
  ~THelpKeyFilter() override;
  std::function<void(int Context)> OnHelp;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orb
