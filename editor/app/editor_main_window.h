// The main window of orbatlas: catalogue on the left, the chosen line's
// content as lists or a tree in the centre under the branch scheme, the
// parameters of the current object on the right, the debug panel below. The
// behaviour lives in editor/core (catalogue view, connection flow, settings,
// command state); this window wires widgets to it.
#pragma once
#include <QMainWindow>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/db_connection.h"
#include "editor/core/editor_settings.h"
#include "editor/core/editor_start.h"
#include "editor/core/early_connection.h"
#include "editor/core/editor_texts.h"
#include "editor/core/main_state.h"
#include "editor/core/param_editor.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace orb {

class TdtmdlORB;
class TWaitDialog;
class TDatabaseWait;
class TParamPanel;
class TDorvikDatabase;
class TRouteBuilder;
class TRoutePanel;
class TBranchCommands;
class TBranchSchemeWidget;
class THelpKeyFilter;

// The editor's own log, in its log folder.
inline constexpr const char* kEditorLogName = "orbatlas.log";

struct TEditorOptions {
  TEditorSwitches Switches;
  TEditorPaths Paths;
  bool SecondInstance = false;
  // Ports; the Qt ones when not given.
  IUserPrompts* Prompts = nullptr;
  IFileDialogs* Dialogs = nullptr;
  // The database file opened while the program starts (main makes it before
  // Qt); the window makes its own when not given.
  std::shared_ptr<TEditorEarlyConnection> Early;
};

class TEditorMainWindow : public QMainWindow, private IBranchesView {
  Q_OBJECT
 public:
  explicit TEditorMainWindow(TEditorOptions options, QWidget* parent = nullptr);
  ~TEditorMainWindow() override;

  // The first showing: connects, restores the view and fills the catalogue.
  // False when the program is to end (no data module, or "Прервать").
  bool Start();
  bool Failed() const { return failed_; }

  // ---- for the program's tests ----
  TORBBranches& Branches() { return branches_; }
  TdtmdlORB* DataModule() {
    JoinEarlyConnection();
    return dm_.get();
  }
  TDorvikDatabase* Dorvik() const { return dorvik_.get(); }
  const TEditorSettings& Settings() const { return settings_; }
  const TEditorCommands& Commands() const { return commands_; }
  QAction* Action(const std::string& caption) const;
  QComboBox* CatalogueCombo() const { return combo_; }
  QListWidget* CatalogueList() const { return catalogueList_; }
  // A content list by its caption ("Станции - Перегоны", "Пути", "Участки" ...).
  QListWidget* ContentList(const std::string& caption) const;
  QTreeWidget* Tree() const { return tree_; }
  // The branch scheme above the lists, in edit mode.
  TBranchSchemeWidget* Scheme() const { return scheme_; }
  // "Результаты измерений РЦ" and its two lists.
  QGroupBox* ResultsPanel() const { return resultsPanel_; }
  QListWidget* ResultsList() const { return resultsList_; }
  QListWidget* ResultItems() const { return resultItems_; }
  QTableWidget* Params() const { return params_; }
  TParamEditor* ParamEditor() {
    JoinEarlyConnection();
    return paramEditor_.get();
  }
  QGroupBox* WayGroup() const { return wayGroup_; }
  QMenu* RoadMenu() const { return roadMenu_; }
  // The search dialog (modal).
  void ShowFindDialog();
  void ShowDivisionsDialog();
  // "Списки" / "Дерево" and the tree level buttons.
  void SetTreeMode(bool tree);
  void TreeLevel(int button);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // IBranchesView
  void LinesChanged(TORBBranches& sender, TBranchListKind kind) override;
  void LineSelected(TORBBranches& sender, TBranchListKind kind, int index) override;
  void ContentChanged(TORBBranches& sender) override;
  void ContentCleared(TORBBranches& sender) override;
  void CurrentObjectChanged(TORBBranches& sender, TRailObject* obj) override;
  void ShowParams(TORBBranches& sender, TRailObject* obj) override;

  void BuildWidgets();
  void BuildParamPanel();
  // From now on the database calls of this thread to a server run on the worker of dbWait_.
  void RunDatabaseCallsOffThread();
  void WireBranchCommands();
  // The folder whose "ORBBD" holds the branch files: the install root.
  std::filesystem::path FilesRoot() const;
  // True with a database; without one the user is told that nothing can be added.
  bool DatabaseForAdding();
  void EditingChanged();
  // The look while an object is edited: grey captions, the catalogue combo box off.
  void ShowEditingLook(bool editing);
  // Appends a dated line to the editor's log (kEditorLogName in the log folder).
  void WriteLog(const std::string& text);
  // Runs a command of the parameter editor; its errors go to the error box.
  void ParamCommand(bool (TParamEditor::*command)());
  void BuildMenus();
  QAction* MakeAction(const std::string& caption, void (TEditorMainWindow::*slot)() = nullptr);
  void WireCore();
  void LoadSettings();
  void SaveSettings();
  void CloseSteps();

  TBranchListKind CatalogueKind() const;
  void FillCatalogueList();
  void FillContent();
  void FillTree();
  static TRailObject* TreeObject(const QTreeWidgetItem* item);
  // The object a content list's item stands for.
  static TRailObject* ObjectOf(const QListWidgetItem* item);
  // The tree's selection follows the current object.
  void SelectTreeItem(TRailObject* obj);
  // A node chosen in the tree makes its object current.
  void TreeItemChosen(QTreeWidgetItem* item, bool clicked = false);
  void FillParams(TRailObject* obj);
  void FillWayGroup();
  // "Результаты измерений РЦ": the session's block results and the items of
  // the current ones.
  void FillResults();
  void ShowBlockResults(bool show);
  // "Узлы станции" for the current nodal station (read again when the
  // station or the branch changed).
  void FillStationNodes();
  void FillFilterMenus();
  void ContentClicked(QListWidget* list, int tag);
  void ShowCatalogueList();

  void UpdateCommands();
  void UpdateDBCommands();
  void UpdateCaption();
  void ShowLoadingWait();
  void CloseWaitForm();
  // The scheme's scale and track-ordinate notation from the preferences.
  void ApplySchemePreferences();
  void ScriptProgress(int operation, int progress, const std::string& description);
  bool ChooseDatabase();

  // Commands.
  void CmdEdit();
  void CmdDelete();
  void CmdCreateDB();
  void CmdOpenDB();
  void CmdSaveDBAs();
  void CmdBackup();
  void CmdRestore();
  void CmdLoadFromDB();
  void CmdChooseFolder();
  void CmdNameFilter();
  void CmdDivisions();
  void CmdFind();
  void CmdLists();
  void CmdTree();
  void CmdAbout();
  void CmdHelp();
  // The manual at the page of a help context (F1).
  void ShowHelpPage(int context);
  void CmdSettings();
  void CmdLoadScript();
  void CmdRunScript();
  void CmdMemory();
  void CmdCheckRoute();

  TEditorOptions options_;
  std::unique_ptr<IUserPrompts> ownPrompts_;
  IUserPrompts* prompts_ = nullptr;
  std::unique_ptr<IFileDialogs> ownDialogs_;
  IFileDialogs* dialogs_ = nullptr;
  std::unique_ptr<TdtmdlORB> dm_;
  std::unique_ptr<TDataModuleDatabase> db_;
  TORBBranches branches_;
  TORBBranchDrawer drawer_;
  TEditorSettings settings_;
  TEditorTexts texts_;
  std::unique_ptr<TCatalogueController> catalogue_;
  std::unique_ptr<TConnectionFlow> flow_;
  TWaitGuard wait_;
  TWaitDialog* waitDialog_ = nullptr;
  TWaitDialog* scriptWait_ = nullptr;
  std::unique_ptr<TDatabaseWait> dbWait_;
  // The database file of this machine opened while the program starts and the
  // window is made and shown; the data module is this thread's again once it
  // has ended (JoinEarlyConnection). It goes before the module.
  std::shared_ptr<TEditorEarlyConnection> early_;
  void JoinEarlyConnection();
  TEditorCommands commands_;
  int selectedList_ = 0;
  std::pair<std::int32_t, std::int32_t> nodesShown_{0, 0};  // station and branch keys of "Узлы станции"
  bool failed_ = false;
  bool closed_ = false;
  // The catalogue row current when the mouse went down in the list last (a
  // click on it reads the line again).
  int rowAtPress_ = -1;
  // The object whose parameters CurrentObjectChanged showed last, until the
  // ShowParams that follows it.
  TRailObject* paramsShownFor_ = nullptr;
  bool filling_ = false;

  std::map<std::string, QAction*> actions_;
  QMenu* filterMenu_ = nullptr;
  // The main menu's top-level states while a route is built.
  std::vector<std::pair<QAction*, bool>> menuStates_;
  QMenu* roadMenu_ = nullptr;
  QMenu* divisionMenu_ = nullptr;
  QActionGroup* roadGroup_ = nullptr;
  QActionGroup* divisionGroup_ = nullptr;
  QComboBox* combo_ = nullptr;
  QLineEdit* nameFilter_ = nullptr;
  QListWidget* catalogueList_ = nullptr;
  QGroupBox* wayGroup_ = nullptr;
  QGridLayout* wayLayout_ = nullptr;
  QButtonGroup* wayButtons_ = nullptr;
  TBranchSchemeWidget* scheme_ = nullptr;
  QWidget* contentLists_ = nullptr;
  QWidget* treePanel_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QGroupBox* resultsPanel_ = nullptr;
  QListWidget* resultsList_ = nullptr;
  QListWidget* resultItems_ = nullptr;
  std::vector<std::pair<std::string, QListWidget*>> lists_;
  // The kind (TRailObjConst number) of each content list, for the list the mouse went down in.
  std::map<QListWidget*, int> listTags_;
  QTableWidget* params_ = nullptr;
  QWidget* paramsHolder_ = nullptr;
  QWidget* leftPanel_ = nullptr;
  QWidget* centrePanel_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  std::unique_ptr<TParamEditor> paramEditor_;
  std::unique_ptr<TDorvikDatabase> dorvik_;
  std::unique_ptr<TRouteBuilder> routeBuilder_;
  std::unique_ptr<TBranchCommands> branchCommands_;
  TRoutePanel* routePanel_ = nullptr;
  TParamPanel* paramPanel_ = nullptr;
  QWidget* debugPanel_ = nullptr;
  QPlainTextEdit* sqlMonitor_ = nullptr;
  QPlainTextEdit* scriptBox_ = nullptr;
  QCheckBox* useCurrentBD_ = nullptr;
  THelpKeyFilter* helpKeys_ = nullptr;
};

}  // namespace orb
