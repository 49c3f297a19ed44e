// The protocol form: a page of the viewer's main window where the user ticks
// districts and rail circuits, chooses and edits a protocol form and starts
// the protocol of the loaded trip. Its behaviour is TProtocolFormModel
// (reports/); this class only wires widgets to it.
#pragma once

#include <QWidget>
#include <functional>
#include <string>


class QComboBox;
class QObject;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orb {

class ITripLoader;
class ITripSignals;
class TProtocolFormModel;
class TOptionsNode;
struct TViewerSettings;
namespace analysis {
struct TInfoDB;
}

class TFormReportRoad : public QWidget {
  Q_OBJECT
 public:
  TFormReportRoad(TProtocolFormModel& Model, QWidget* parent = nullptr);

  TProtocolFormModel& Model() { return fModel; }
  // Fills the lists from the loaded trip (all districts ticked).
  void FillFromTrip();
  // Shows the model's state in the widgets.
  void Refresh();

  QListWidget* Districts() const { return fDistricts; }
  QListWidget* Circuits() const { return fCircuits; }
  QComboBox* Forms() const { return fForms; }
  QTreeWidget* Tree() const { return fTree; }
  QToolButton* SaveFormButton() const { return fSave; }
  QToolButton* DeleteFormButton() const { return fDelete; }
  QPushButton* CreateButton() const { return fCreate; }
  QPushButton* CloseButton() const { return fClose; }
  QWidget* ValueEditor() const { return fEditor; }
  QPlainTextEdit* ValueEdit() const { return fValue; }
  QToolButton* EditValueButton() const { return fEditValue; }
  QPushButton* ApplyValueButton() const { return fApply; }

  // Picks the file of a new user form (a save dialog; tests replace it).
  std::function<std::string(const std::string& Folder)> AskFormFile;
  // Asks before a form is deleted (tests replace it).
  std::function<bool(const std::string& Question)> AskDelete;
  // While a protocol is built (true) and after (false): the window locks
  // what must not run meanwhile.
  std::function<void(bool Busy)> OnBusy;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FillTree();
  void TreeClicked(QTreeWidgetItem* item, int column);
  // Runs a form command; its failure is shown in a box under the caption
  // and logged, and the form goes on (false).
  bool Guarded(const char* caption, const std::function<void()>& action);
  void SetBusy(bool busy);
  void ShowValueEditor(bool show);
  TOptionsNode* NodeOf(QTreeWidgetItem* item) const;

  TProtocolFormModel& fModel;
  TOptionsNode* fSelectedNode = nullptr;
  std::string fSelectedName;  // of fSelectedNode, kept when the nodes are made anew
  bool fFilling = false;
  std::string fMessage;  // the build's box, shown once the form is itself again
  bool fCreating = false;  // "Создать" is being handled
  QWidget *fLeft, *fMiddle, *fRight, *fEditor;
  QListWidget *fDistricts, *fCircuits;
  QComboBox* fForms;
  QTreeWidget* fTree;
  QToolButton *fSave, *fDelete, *fEditValue;
  QToolButton* fRCButtons[6];
  QPlainTextEdit *fValue, *fDefault;
  QPushButton *fApply, *fDefaultButton, *fCancelEdit, *fCreate, *fClose;
};

// The protocol page of the viewer's main window: the program-wide protocol
// options, the form's model and the form, the protocol written through a
// private headless office suite (started on first use) with its charts drawn
// off-screen, and the stored document shown with the desktop's handler.
struct TProtocolPageHooks {
  std::function<void(const std::string&)> Log;
  std::function<void(const std::string&)> Status;
  std::function<void(int)> Progress;
  std::function<void()> OnClose;
  // The loaded trip's loader (the protocol's head names the train its
  // recording files name); null or empty: no train data.
  std::function<ITripLoader*()> Loader;
  // The form's busy state (TFormReportRoad::OnBusy).
  std::function<void(bool)> Busy;
  // The loaded trip's raw signals (the pictures re-read the magnetisation
  // from them); null or empty: the pictures show the results only.
  std::function<ITripSignals*()> Signals;
};
// Opens a stored document with the desktop's opener; false at once when
// nothing could start it (no desktop). Its answer is awaited while the
// window goes on: when it fails (no program for the document's type),
// however late, Failed is called, unless Context (default: the application)
// is gone by then.
bool OpenWithDesktopServices(const std::string& File, QObject* Context = nullptr, std::function<void()> Failed = {});

// After the options were applied: the protocol options follow the car's
// scope, the option tree and the form list are shown again.
void RefreshProtocolOptions(TFormReportRoad& Form, const TViewerSettings& Settings);

TFormReportRoad* MakeProtocolPage(analysis::TInfoDB& Trip, const TViewerSettings& Settings, TProtocolPageHooks Hooks,
                                  QWidget* parent);

}  // namespace orb
