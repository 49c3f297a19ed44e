// The start benchmark's reference: a bare Qt window, shown maximized, which
// prints the probe's line once it is up and ends, as the programs do.
#include <QApplication>
#include <QMainWindow>

#include "widgets/first_window_probe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.showMaximized();
  if (orb::ReportFirstWindowIfAsked()) return 0;
  return app.exec();
}
