#include "editor/app/editor_main_window.h"

#include "editor/app/editor_guard.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include "database/engine_errors.h"
#include "database/udtmdlorb.h"
#include "editor/app/branch_dialogs.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/group_editor_dialog.h"
#include "editor/app/param_panel.h"
#include "editor/app/route_panel.h"
#include "editor/core/branch_commands.h"
#include "editor/core/branch_files.h"
#include "editor/app/tools_window.h"
#include "editor/core/dorvik_import.h"
#include "editor/core/delete_objects.h"
#include "editor/core/route_check.h"
#include "editor/core/small_dialogs.h"
#include "model/prm_patterns.h"
#include "model/rail_objects.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/ini_file.h"
#include "platform/user_messages.h"
#include "widgets/about_form.h"
#include "widgets/branch_scheme.h"
#include "widgets/help_window.h"
#include "widgets/layouts.h"
#include "widgets/qt_prompts.h"
#include "widgets/qt_text.h"
#include "widgets/worker_wait.h"
#include "editor/core/db_connection.h"

namespace orb {

namespace {

// The longest the close waits for the database's detach.
constexpr std::chrono::milliseconds kDetachLimit{5000};

// The manual's page of the editor's window.
constexpr int kHelpEditorWindow = 11;

// The data module as the connection flow reaches it, connected already when
// the window was made: the flow's first connection as the editor's user then
// uses that connection instead of making another.
class TEarlyConnectedDatabase : public TDataModuleDatabase {
 public:
  TEarlyConnectedDatabase(TdtmdlORB& dm, const std::atomic<bool>& connected)
      : TDataModuleDatabase(dm), dm_(dm), early_(connected) {}
  void Connect(const std::string& userName) override {
    if (std::exchange(first_, false) && early_ && dm_.Connected() && !dm_.ConnectionLost() && dm_.UserName() == userName &&
        dm_.Database() && dm_.Database()->DatabaseName() == dm_.ConnectionName())
      return;
    TDataModuleDatabase::Connect(userName);
  }

 private:
  TdtmdlORB& dm_;
  const std::atomic<bool>& early_;
  bool first_ = true;
};

}  // namespace

TEditorMainWindow::TEditorMainWindow(TEditorOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
  setObjectName("frmBDEditorMain");
  setMinimumSize(1000, 700);
  // The numbers the user reads (route check, station nodes, the tree's
  // nodes, the scheme) with the desktop's decimal comma; the database's
  // statements and the parameter rows keep the point.
  UserFormatSettings().DecimalSeparator = ',';
  if (options_.Prompts) {
    prompts_ = options_.Prompts;
  } else {
    ownPrompts_ = std::make_unique<TQtPrompts>();
    prompts_ = ownPrompts_.get();
  }
  if (options_.Dialogs) {
    dialogs_ = options_.Dialogs;
  } else {
    ownDialogs_ = std::make_unique<TQtFileDialogs>(this);
    dialogs_ = ownDialogs_.get();
  }
  wait_.MainFormCreating = true;
  // The database file of this machine is opened on a thread of its own
  // while the program starts and the window is made and shown (the engine's
  // start is the longer part of the editor's); the window leaves the data
  // module alone until Start. A server's database is opened by Start, where a
  // server that does not answer is waited for with the window up.
  early_ = options_.Early ? std::move(options_.Early) : std::make_shared<TEditorEarlyConnection>();
  try {
    dm_ = early_->TakeModule();
  } catch (const std::exception& e) {
    ShowErrorBox(*prompts_, FailureTitle(e, "Загрузка модуля данных"), e);
    failed_ = true;
  }
  BuildWidgets();
  BuildMenus();
  // F1 in the window and in its dialogs: the editor's page of the manual.
  FillHelpContext(this, kHelpEditorWindow);
  helpKeys_ = new THelpKeyFilter(this);
  helpKeys_->OnHelp = [this](int context) { ShowHelpPage(context); };
  if (failed_) return;
  RunDatabaseCallsOffThread();
  db_ = std::make_unique<TEarlyConnectedDatabase>(*dm_, early_->Connected());
  catalogue_ = std::make_unique<TCatalogueController>(branches_, dm_.get(), *prompts_);
  flow_ = std::make_unique<TConnectionFlow>(*db_, *prompts_, *dialogs_);
  drawer_.SetEditMode(true);
  drawer_.SetBranches(&branches_);
  branches_.SetView(this);
  texts_.SetBranches(&branches_);
  WireCore();
  LoadSettings();
  BuildParamPanel();
  // No database is connected yet: the commands that need one are off under
  // the boxes of the start as after a connection that failed.
  Action("ШЧ")->setEnabled(catalogue_->DivisionsEnabled());
  UpdateDBCommands();
  UpdateCommands();
  qApp->installEventFilter(this);
}

TEditorMainWindow::~TEditorMainWindow() {
  JoinEarlyConnection();
  SetEngineErrorLog(nullptr);
  if (dm_) dm_->OnReconnected = nullptr;
  dbWait_.reset();
  qApp->removeEventFilter(this);
  scheme_->SetDrawer(nullptr);  // the drawer goes before the window's children
  branches_.SetView(nullptr);
  CloseSteps();
}

void TEditorMainWindow::JoinEarlyConnection() {
  if (early_) early_->Join();
}

void TEditorMainWindow::RunDatabaseCallsOffThread() {
  // The database engine's own texts of the failures the user is told.
  SetEngineErrorLog([this](const std::string& line) { WriteLog(line); });
  // "Отмена": the running statement is asked to end; when the server does not
  // answer that either, the connection is cut (made again at the next action).
  dbWait_ = std::make_unique<TDatabaseWait>(
      this, [this] { return dm_ ? dm_->Database() : nullptr; }, [this](const std::string& line) { WriteLog(line); });
  // While a call is waited for, the lists and the scheme are not drawn: the
  // catalogue they show may be half-read.
  dbWait_->Wait().OnWaiting = [this](bool waiting) {
    if (centralWidget()) centralWidget()->setUpdatesEnabled(!waiting);
  };
}

QAction* TEditorMainWindow::Action(const std::string& caption) const {
  auto it = actions_.find(caption);
  return it == actions_.end() ? nullptr : it->second;
}

QListWidget* TEditorMainWindow::ContentList(const std::string& caption) const {
  for (const auto& [name, list] : lists_)
    if (name == caption) return list;
  return nullptr;
}

// ---- the core's side ----

void TEditorMainWindow::WireCore() {
  catalogue_->Drawer = &drawer_;
  catalogue_->BDLoaded = [this] { return flow_->BDLoaded(); };
  catalogue_->DorvikAvailable = [this] { return dorvik_ && dorvik_->Connected(); };
  catalogue_->FillDorvikDistricts = [this](TORBBranches& branches) {
    try {
      dorvik_->GetDistricts(branches, dm_->FltrRoad(), dm_->FltrName());
    } catch (const std::exception& e) {
      ShowErrorBox(*prompts_, FailureTitle(e, "Ошибка при загрузке участков"), e);
    }
  };
  catalogue_->FillDistrictContent = [this](TBranchLine& line) { dorvik_->FillDistrictContent(line); };
  catalogue_->ShowWait = [this] { ShowLoadingWait(); };
  catalogue_->CloseWait = [this] { CloseWaitForm(); };
  catalogue_->UpdateCommands = [this] { UpdateCommands(); };
  catalogue_->ShowBlockResults = [this](bool show) { ShowBlockResults(show); };
  catalogue_->UpdateCaption = [this] { UpdateCaption(); };
  catalogue_->SetEditCommands = [this](bool add, bool edit, bool del) {
    commands_.Add = add;
    commands_.Edit = edit;
    commands_.Delete = del;
    Action("Редактировать")->setEnabled(edit);
    Action("Удалить")->setEnabled(del);
    Action("Добавить")->setEnabled(add);
  };
  catalogue_->WayGroupChanged = [this] { FillWayGroup(); };
  catalogue_->FilterMenusChanged = [this] { FillFilterMenus(); };
  catalogue_->CatalogueListChanged = [this] { ShowCatalogueList(); };
  branches_.OnLoadBranchData = [this](TBranchLine& line) { catalogue_->LoadBranchData(line); };
  // A move of the scheme's position ends the editing of a way's block
  // sections together and sets the commands for the object there.
  drawer_.OnChangeLabelPosition = [this] {
    if (paramEditor_ && !paramEditor_->Editing) paramEditor_->EditAllWayBlocks = false;
    if (QListWidget* blocks = ContentList("Участки")) blocks->setSelectionMode(QAbstractItemView::SingleSelection);
    UpdateCommands();
  };
  scheme_->SetDrawer(&drawer_);
  // The wheel's scale is the editor's preference of metres per pixel.
  scheme_->OnChangeRtScale = [this] {
    settings_.SetBranchPlanZoom(static_cast<int>(RoundHalfEven(scheme_->RtScale())));
  };
  scheme_->OnPaintError = [this](const std::string& message) { WriteLog(message); };

  flow_->SQLDir = options_.Paths.SQLDir.string();
  flow_->LogDir = options_.Paths.LogDir.string();
  // The database files' dialogs open in the install root's "ORBBD" (the
  // program's own folder is read-only and shared by every user).
  flow_->ProgramDir = (FilesRoot() / "").string();
  flow_->OfferCreateAtStart = true;
  flow_->DebugMode = options_.Switches.DebugMode;
  flow_->HasDorvikPath = !options_.Switches.DorvikPath.empty();
  flow_->ChooseDatabase = [this] { return ChooseDatabase(); };
  flow_->OnClearFilters = [this] { catalogue_->ClearFilterMenus(); };
  flow_->OnConnected = [this] {
    catalogue_->FillRoads();
    dm_->OnParseError = [this](const std::string& error, int line) { flow_->ParseError(error, "", line); };
  };
  flow_->OnIgnored = [this](bool dropRoad) {
    branches_.ClearLines();
    if (dropRoad) dm_->SetFltrRoad(-1);
  };
  flow_->OnCloseProgram = [this] {
    CloseSteps();
    closed_ = true;
  };
  dm_->OnTrace = [this](const std::string& text) {
    if (options_.Switches.DebugMode) sqlMonitor_->appendPlainText(Q(text));
  };
  // While a database tool runs (creating a database takes a while) the
  // windows are drawn and the wait window shows its progress.
  dm_->ProcessMessages = [] {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  };
  dm_->OnScriptProgressProc = [this](TScriptOperationType op, int progress, const std::string& description) {
    ScriptProgress(op, progress, description);
  };
  dm_->OnChangeLoadedProcent = [this](int percent) {
    if (waitDialog_ && percent <= 100) waitDialog_->SetLoadingPosition(percent);
  };
  branches_.OnLoading = [this](int loaded, int full) {
    if (waitDialog_ && full > 0) waitDialog_->SetLoadingPosition(static_cast<int>(RoundHalfEven(100.0 * loaded / full)));
  };
}

void TEditorMainWindow::LoadSettings() {
  auto ini = OpenEditorIni(options_.Paths.SettingsFile);
  settings_.Load(*ini, *prompts_, texts_);
  dm_->SetFltrRoad(settings_.FltrRoad);
  dm_->SetFltrDivis(settings_.FltrDivis);
  dm_->SetFindFltrName(settings_.FindFltrName);
  branches_.SetTreeMode(settings_.BranchInTree);
  branches_.SetFileBranchesDirName(settings_.ORBDataPath);
  catalogue_->SetNameFilterInitial(settings_.FltrNameOn, settings_.FltrNameText);
}

void TEditorMainWindow::SaveSettings() {
  if (options_.SecondInstance || !dm_ || !catalogue_) return;
  settings_.FltrRoad = dm_->FltrRoad();
  settings_.FltrDivis = dm_->FltrDivis();
  settings_.FltrNameText = catalogue_->NameFilterText();
  settings_.FltrNameOn = catalogue_->NameFilterOn();
  settings_.BranchInTree = branches_.TreeMode();
  settings_.SelBranchType = catalogue_->SelBranchType();
  settings_.FindFltrName = dm_->FindFltrName();
  settings_.ORBDataPath = branches_.FileBranchesDirName();
  std::error_code ec;
  std::filesystem::create_directories(options_.Paths.SettingsFile.parent_path(), ec);
  auto ini = OpenEditorIni(options_.Paths.SettingsFile);
  settings_.Save(*ini, *prompts_, texts_);
}

void TEditorMainWindow::CloseSteps() {
  JoinEarlyConnection();
  if (closed_) return;
  closed_ = true;
  SaveSettings();
  branches_.ClearLines();
  drawer_.SetBranches(nullptr);
  try {
    flow_.reset();
    db_.reset();
  } catch (const std::exception& e) {
    ShowErrorBox(*prompts_, FailureTitle(e, "Освобождение модуля данных"), e);
  }
  // The database is detached on a worker. A detach that does not end within a
  // few seconds holds the database's machine-wide lock, and every other
  // program on the machine waits on it: the editor then ends at once (the
  // settings are saved), which frees the lock.
  if (dm_ && !ReleaseWithin(std::move(dm_), kDetachLimit)) {
    WriteLog("Отключение от БД не завершилось за " + std::to_string(kDetachLimit.count() / 1000) + " с");
    std::_Exit(0);
  }
}

bool TEditorMainWindow::Start() {
  if (early_ && !early_->Finished()) {
    // The database is still being opened: the window shown meanwhile is drawn
    // (no input, no signal and no second start is taken before the catalogue).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    if (closed_) return false;
  }
  JoinEarlyConnection();
  if (failed_) return false;
  // A connection made again after it broke: what the window shows is read
  // again once the action that made it has ended.
  dm_->OnReconnected = [this] {
    QTimer::singleShot(0, this, [this] {
      if (closed_ || !catalogue_ || (paramEditor_ && paramEditor_->Editing)) return;
      RunShowingFailure(*prompts_, [&] { catalogue_->RereadShown(); });
      UpdateCommands();
    });
  };
  {
    // The script box works on the open database as long as the data module does.
    QSignalBlocker block(useCurrentBD_);
    useCurrentBD_->setChecked(dm_->UseCurrentBD());
  }
  if (!flow_->ConnectToDB(true)) return false;
  UpdateDBCommands();
  nameFilter_->setVisible(catalogue_->NameFilterOn());
  {
    QSignalBlocker block(nameFilter_);
    nameFilter_->setText(Q(catalogue_->NameFilterText()));
  }
  Action("Название")->setChecked(catalogue_->NameFilterOn());
  treePanel_->setVisible(branches_.TreeMode());
  contentLists_->setVisible(!branches_.TreeMode());
  Action(branches_.TreeMode() ? "Дерево" : "Списки")->setChecked(true);
  ApplySchemePreferences();
  filling_ = true;
  combo_->clear();
  combo_->addItems({"Ж.-д. ветки", "Маршруты", "Из каталога"});
  if (options_.Switches.DorvikPathValid) {
    // The outside district database: its tables are read with their password
    // (ORB_DORVIK_PASSWORD, else the one it was always installed with).
    const char* password = std::getenv("ORB_DORVIK_PASSWORD");
    dorvik_ = std::make_unique<TDorvikDatabase>(options_.Switches.DorvikPath,
                                                password ? password : TDorvikDatabase::kDefaultTablePassword);
    // A table is read on a worker: the window keeps drawing meanwhile.
    dorvik_->OnWait = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    try {
      dorvik_->Connect();
      combo_->addItem("Участки БД ДОРВИК");
    } catch (const std::exception& e) {
      // The editor goes on without the outside districts; no box bothers the user.
      WriteLog(std::string("Соединение с БД ДОРВИК: ") + e.what());
      dorvik_.reset();
    }
  }
  int kind = TCatalogueController::NormalisedSelBranchType(settings_.SelBranchType, dorvik_ != nullptr);
  combo_->setCurrentIndex(kind);
  filling_ = false;
  catalogue_->ResetPrevSelBranchType();
  // The catalogue's first reads (the lines, the first line's content, its
  // ways and parameters, the railways' branch counts) in one transaction.
  dm_->ReadTogether([&] {
    catalogue_->CatalogueComboChange(kind, false);
    catalogue_->RefreshDisplay(false, true);
  });
  if (TBranchLine* line = branches_.CurrentBranch(); line && line->BranchType() == brtpBranch) {
    int number = line->BranchParams().Even == 1 ? 2 : -1;
    catalogue_->DontClickGroup = true;
    catalogue_->SelectWayRadio(number);
    catalogue_->DontClickGroup = false;
  }
  wait_.MainFormCreating = false;
  UpdateCommands();
  return true;
}

void TEditorMainWindow::closeEvent(QCloseEvent* event) {
  // A database call waited for is ended first, then the window closes.
  if (dbWait_ && dbWait_->HoldClose(event)) return;
  CloseSteps();
  event->accept();
}

void TEditorMainWindow::UpdateCaption() {
  TCaptionState s;
  s.TypeWagon = settings_.TypeWagon;
  s.SelBranchType = catalogue_->SelBranchType();
  s.DataBaseName = dm_ ? dm_->lhDataBaseName() : "";
  s.BDLoaded = flow_ && flow_->BDLoaded();
  s.ComboCaption = S(combo_->currentText());
  int road = catalogue_->CheckedRoad();
  s.RailwayChecked = road >= 0 && road < static_cast<int>(catalogue_->RoadMenu().size());
  if (s.RailwayChecked) s.RailwayCaption = catalogue_->RoadMenu()[road].Caption;
  int division = catalogue_->CheckedDivision();
  if (dm_ && dm_->FltrDivis() > 0 && division >= 0) s.Division = catalogue_->DivisionMenu()[division].Tag;
  s.CatalogueDir = branches_.FileBranchesDirName();
  s.DorvikExists = dorvik_ && dorvik_->Connected();
  if (s.DorvikExists) s.DorvikName = dorvik_->DatabaseName().string();
  setWindowTitle(Q(BuildCaption(s)));
}

void TEditorMainWindow::WriteLog(const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(options_.Paths.LogDir, ec);
  std::ofstream log(options_.Paths.LogDir / kEditorLogName, std::ios::app | std::ios::binary);
  log << FormatDateTime("dd.mm.yyyy hh:nn:ss", Now()) << "  " << text << "\r\n";
}

}  // namespace orb
