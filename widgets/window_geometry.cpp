/*
 * Saves a window's inner rectangle, without the frame, to a settings section and puts it back, and
 * fits windows into a screen's available area. RestoreWindowGeometry fits the inner rectangle
 * alone, whereas PlaceOver and KeepWholeOnScreen measure the frame with FrameOf and let FitInto
 * reserve room for it. The size is cut before the place is clamped, as the clamp bounds could
 * otherwise cross.
 */
#include "widgets/window_geometry.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/ini_file.h"

namespace orb {

namespace {

// The frame around a top-level window (none before the window system has
// framed it).
QMargins FrameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                  frame.bottom() - inner.bottom());
}

// The rectangle r of a window with the frame border, cut and moved whole into
// area.
QRect FitInto(QRect r, const QMargins& border, const QRect& area) {
  const QSize room(area.width() - border.left() - border.right(), area.height() - border.top() - border.bottom());
  r.setSize(r.size().boundedTo(room));
  // right() is left() + width() - 1 in Qt, hence the + 1. With an area of 0..1919, side borders of
  // 8 and a width of 800, left may reach 1919 - 8 - 800 + 1 = 1112, and the frame then ends
  // exactly at 1919.
  r.moveLeft(std::clamp(r.left(), area.left() + border.left(), area.right() - border.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), area.top() + border.top(), area.bottom() - border.bottom() - r.height() + 1));
  return r;
}

}  // namespace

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
  // Only the size is required; a missing Left or Top is read as 0.
  if (!ini.ValueExists(section, "Width") || !ini.ValueExists(section, "Height")) return false;
  QRect r(ini.ReadInteger(section, "Left", 0), ini.ReadInteger(section, "Top", 0), ini.ReadInteger(section, "Width", 0),
          ini.ReadInteger(section, "Height", 0));
  if (r.width() <= 0 || r.height() <= 0) return false;
  // The centre picks the screen for a window lying across two; when no screen holds it, the
  // primary one is taken.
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
  // Set before maximising, so that the window has a normal size to go back to.
  window.setGeometry(r);
  if (ini.ReadBool(section, "Maximized", false)) window.setWindowState(window.windowState() | Qt::WindowMaximized);
  return true;
}

void PlaceOver(QWidget& window, const QWidget* Over) {
  // The top-level window is used even when Over is a small widget in it: its geometry is in screen
  // coordinates, a child's is not.
  const QWidget* over = Over ? Over->window() : nullptr;
  QScreen* screen = over && over->screen() ? over->screen() : window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QMargins border = FrameOf(window);
  if (border.isNull() && over) border = FrameOf(*over);
  QRect r(QPoint(), window.size());
  r.moveCenter(over ? over->geometry().center() : area.center());
  window.setGeometry(FitInto(r, border, area));
}

void KeepWholeOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // Needs the real frame: before the window is framed the borders are zero and only the inner
  // rectangle would be fitted.
  const QRect r = FitInto(window.geometry(), FrameOf(window), screen->availableGeometry());
  if (r != window.geometry()) window.setGeometry(r);
}

}  // namespace orb
