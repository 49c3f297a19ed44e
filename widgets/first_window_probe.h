// The start's probe: with ORB_FIRST_WINDOW_PROBE set in its environment, a
// program prints one line ("first window shown") once its main window is up
// and ends there, before any work that follows the window's show. With
// ORB_FIRST_WINDOW_PROBE=catalogue the editor goes on to open its database
// and prints "catalogue shown" once its catalogue is filled and drawn, and
// ends there. The start benchmark uses it; a user never sets it.
#pragma once
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orb {

namespace detail {
inline const char* FirstWindowProbe() { return std::getenv("ORB_FIRST_WINDOW_PROBE"); }
inline bool ReportProbe(const char* Line) {
  QCoreApplication::processEvents();  // the last expose and paint
  std::fputs(Line, stdout);
  std::fflush(stdout);
  return true;
}
}  // namespace detail

// Call right after the main window's show: true when the probe was asked
// (the line is printed; the caller ends), false otherwise (nothing happens).
inline bool ReportFirstWindowIfAsked() {
  const char* probe = detail::FirstWindowProbe();
  if (!probe || !std::strcmp(probe, "catalogue")) return false;
  return detail::ReportProbe("first window shown\n");
}

// Call once the program's catalogue is filled: true when the catalogue's
// probe was asked (the line is printed; the caller ends).
inline bool ReportCatalogueIfAsked() {
  const char* probe = detail::FirstWindowProbe();
  if (!probe || std::strcmp(probe, "catalogue")) return false;
  return detail::ReportProbe("catalogue shown\n");
}

}  // namespace orb
