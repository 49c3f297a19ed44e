// The window-geometry store: a window's place, size and maximised state in a
// section of a settings file (keys Left, Top, Width, Height, Maximized).
//
//   SaveWindowGeometry(ini, "MainForm", mainWindow);      // on close
//   RestoreWindowGeometry(ini, "MainForm", mainWindow);   // before show
#pragma once

#include <string>

class QWidget;

namespace orb {

class TIniFile;

void SaveWindowGeometry(TIniFile& ini, const std::string& section, const QWidget& window);
// False (and the window unchanged) when the section holds no geometry. A
// stored place that lies off every screen is moved onto the nearest one, and
// a size larger than that screen is cut to it.
bool RestoreWindowGeometry(const TIniFile& ini, const std::string& section, QWidget& window);

// Places a top-level window before it is shown: centred over Over (a window
// or a widget in one; none: on the screen), cut to the available area of
// Over's screen and moved into it, so that it opens whole on that screen, its
// frame too (the frame of a window never shown is taken to be Over's). The
// place is the program's own: the window system does not centre the window
// over its parent window again.
void PlaceOver(QWidget& window, const QWidget* Over);
// Moves (and, where needed, shrinks) a shown top-level window so that it lies
// whole, its frame too, in the available area of its screen.
void KeepWholeOnScreen(QWidget& window);

}  // namespace orb
