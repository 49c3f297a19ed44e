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

}  // namespace orb
