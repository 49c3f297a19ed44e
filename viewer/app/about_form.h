// The About box: the program's name and version, the product line, the build
// date and the licence; "Закрыть", a click anywhere (and in the viewer any key)
// closes it.
#pragma once

#include <QDialog>

#include "viewer/core/about_box.h"

class QLabel;
class QPushButton;

namespace orb {

class TFrmAbout : public QDialog {
  Q_OBJECT
 public:
  TFrmAbout(TAboutModel Model, QWidget* parent = nullptr);
  const TAboutModel& Model() const { return fModel; }
  QLabel* CaptionLabel() const { return fCaption; }
  QPushButton* CloseButton() const { return fClose; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TAboutModel fModel;
  QLabel* fCaption;
  QPushButton* fClose;
};

}  // namespace orb
