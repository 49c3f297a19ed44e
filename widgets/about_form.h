// The About box of the programs: the program's name and version, the product
// line, for the database editor the database version it supports, the
// maker's block (its name, telephone and fax, and the links to its web site,
// download page and mail box), the build date and the licence; "Закрыть", a
// click anywhere but on a link (and in the analysis program and the terminal
// any key) closes it.
//
//   TFrmAbout box(TAboutModel(TProgramKind::Editor, typeWagon, BuildVersion(), name, "65"), this);
//   box.exec();
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

#include "platform/about_box.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orb {

class TFrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmAbout(TAboutModel Model, QWidget* parent = nullptr);
  const TAboutModel& Model() const { return fModel; }
  QLabel* CaptionLabel() const { return fCaption; }
  QPushButton* CloseButton() const { return fClose; }
  // The link labels of the maker's block ("linkSite", "linkDownload",
  // "linkMail"); null when the installation names no such address.
  QLabel* Link(const char* Name) const;
  // Opens a link's address (the desktop's handler; tests look at it instead).
  std::function<void(const QUrl&)> OpenUrl;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A label that opens Url when clicked, with the hand cursor over it.
  QLabel* AddLink(QVBoxLayout* Box, const char* Name, const std::string& Text, const std::string& Url);

  TAboutModel fModel;
  QLabel* fCaption;
  QPushButton* fClose;
};

}  // namespace orb
