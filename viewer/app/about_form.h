// The About box: the program's name and version, the product line, the
// maker's links; a click anywhere (and in the viewer any key) closes it.
#pragma once

#include <QDialog>

#include "viewer/core/about_box.h"

class QLabel;

namespace orb {

class TFrmAbout : public QDialog {
  Q_OBJECT
 public:
  TFrmAbout(TAboutModel Model, QWidget* parent = nullptr);
  const TAboutModel& Model() const { return fModel; }
  QLabel* CaptionLabel() const { return fCaption; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TAboutModel fModel;
  QLabel* fCaption;
};

}  // namespace orb
