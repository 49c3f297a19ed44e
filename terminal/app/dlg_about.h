// The terminal's About box: its version label by terminal kind, the product
// line, the build date and the licence. Any key, a click anywhere or
// "Закрыть" closes it.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

class QLabel;

namespace orb {

class TDlgAbout : public QDialog {
  Q_OBJECT
 public:
  // Version: "a.b.c.d" (the running program's by default).
  explicit TDlgAbout(std::uint8_t TypeWagon, std::string Version = {}, QWidget* parent = nullptr);
  QLabel* VersionLabel() const { return fVersion; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::uint8_t fTypeWagon;
  std::string fVersionText;
  QLabel* fVersion;
};

}  // namespace orb
