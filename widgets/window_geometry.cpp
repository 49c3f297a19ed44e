#include "widgets/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/ini_file.h"

namespace orb {

void SaveWindowGeometry(TIniFile& ini, const std::string& section, const QWidget& window) {
  // The normal geometry, so that a maximised window comes back to its size
  // when it is restored.
  const QRect r = window.isMaximized() ? window.normalGeometry() : window.geometry();
  ini.WriteInteger(section, "Left", r.x());
  ini.WriteInteger(section, "Top", r.y());
  ini.WriteInteger(section, "Width", r.width());
  ini.WriteInteger(section, "Height", r.height());
  ini.WriteBool(section, "Maximized", window.isMaximized());
}

bool RestoreWindowGeometry(const TIniFile& ini, const std::string& section, QWidget& window) {
  if (!ini.ValueExists(section, "Width") || !ini.ValueExists(section, "Height")) return false;
  QRect r(ini.ReadInteger(section, "Left", 0), ini.ReadInteger(section, "Top", 0), ini.ReadInteger(section, "Width", 0),
          ini.ReadInteger(section, "Height", 0));
  if (r.width() <= 0 || r.height() <= 0) return false;
  QScreen* screen = QGuiApplication::screenAt(r.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    if (!area.contains(r)) {
      r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
      r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    }
  }
  window.setGeometry(r);
  if (ini.ReadBool(section, "Maximized", false)) window.setWindowState(window.windowState() | Qt::WindowMaximized);
  return true;
}

}  // namespace orb
