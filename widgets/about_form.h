// The About box of the programs: the program's name and version, the product
// line, for the database editor the database version it supports, the build
// date and the licence; "Закрыть", a click anywhere (and in the analysis
// program and the terminal any key) closes it.
//
//   TFrmAbout box(TAboutModel(TProgramKind::Editor, typeWagon, BuildVersion(), name, "65"), this);
//   box.exec();
#pragma once

#include <QDialog>

#include "platform/about_box.h"

class QLabel;
class QPushButton;

namespace orb {

class TFrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmAbout(TAboutModel Model, QWidget* parent = nullptr);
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
