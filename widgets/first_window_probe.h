// The start's probe: with ORB_FIRST_WINDOW_PROBE set in its environment, a
// program prints one line ("first window shown") once its main window is up
// and ends there, before any work that follows the window's show. The start
// benchmark uses it; a user never sets it.
#pragma once
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace orb {

// Call right after the main window's show: true when the probe was asked
// (the line is printed; the caller ends), false otherwise (nothing happens).
inline bool ReportFirstWindowIfAsked() {
  if (!std::getenv("ORB_FIRST_WINDOW_PROBE")) return false;
  QCoreApplication::processEvents();  // the show's expose and first paint
  std::fputs("first window shown\n", stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace orb
