#include "editor/app/editor_main_window.h"

#include "editor/app/editor_guard.h"

#include <QAbstractSpinBox>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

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

namespace orb {

namespace {

// The longest the close waits for the database's detach.
constexpr std::chrono::milliseconds kDetachLimit{5000};

TRailObject* ObjectOf(const QListWidgetItem* item) {
  return item ? reinterpret_cast<TRailObject*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

constexpr int kDebugTraceFlags = 1023;
// The manual's page of the editor's window.
constexpr int kHelpEditorWindow = 11;
constexpr char kAddingTitle[] = "Добавление ж.-д. объекта";
constexpr char kNoDatabaseForAdding[] =
    "Нет соединения с БД!\r\nОбъекты добавляются в БД: откройте её (\"Файл\" - \"Открыть БД\") или создайте новую "
    "(\"Файл\" - \"Создать БД\").";
// The coarsest scale of the scheme the wheel reaches, metres per pixel.
constexpr int kSchemeMaxScale = 100;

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
    ShowErrorBox(*prompts_, "Загрузка модуля данных", e);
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

TWorkerWait* TEditorMainWindow::DatabaseWait() const { return dbWait_ ? &dbWait_->Wait() : nullptr; }

QAction* TEditorMainWindow::Action(const std::string& caption) const {
  auto it = actions_.find(caption);
  return it == actions_.end() ? nullptr : it->second;
}

QListWidget* TEditorMainWindow::ContentList(const std::string& caption) const {
  for (const auto& [name, list] : lists_)
    if (name == caption) return list;
  return nullptr;
}

// ---- layout ----

void TEditorMainWindow::BuildWidgets() {
  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  scheme_ = new TBranchSchemeWidget(central);
  scheme_->setObjectName("scheme");
  outer->addWidget(scheme_);

  auto* split = new QSplitter(Qt::Horizontal, central);
  outer->addWidget(split, 1);

  // Left: the catalogue.
  auto* left = new QWidget(split);
  leftPanel_ = left;
  auto* leftLayout = new QVBoxLayout(left);
  nameFilter_ = new QLineEdit(left);
  nameFilter_->setObjectName("edtNameFilter");
  nameFilter_->setVisible(false);
  combo_ = new QComboBox(left);
  combo_->setObjectName("cmbbxBranchType");
  catalogueList_ = new QListWidget(left);
  catalogueList_->setObjectName("lstbxBranches");
  catalogueList_->viewport()->installEventFilter(this);
  wayGroup_ = new QGroupBox("Пути ветки ", left);
  wayLayout_ = new QGridLayout(wayGroup_);
  wayButtons_ = new QButtonGroup(this);
  leftLayout->addWidget(nameFilter_);
  leftLayout->addWidget(combo_);
  leftLayout->addWidget(catalogueList_, 1);
  leftLayout->addWidget(wayGroup_);
  split->addWidget(left);

  // Centre: content lists or the tree.
  auto* centre = new QWidget(split);
  centrePanel_ = centre;
  auto* centreLayout = new QVBoxLayout(centre);
  contentLists_ = new QWidget(centre);
  auto* grid = new QGridLayout(contentLists_);
  const struct {
    const char* caption;
    int tag;
  } lists[] = {{"Станции - Перегоны", rocStation}, {"Пути", rocHaulWay}, {"Участки", rocBlock}, {"РЦ", rocJTC},
               {"Трансляции", rocTranslation},     {"САУТ", rocSAUT},    {"Другие объекты", rocOtherObject},
               {"Км", 0},                          {"Узлы станции", 0}};
  int i = 0;
  for (const auto& l : lists) {
    auto* box = new QGroupBox(l.caption, contentLists_);
    auto* boxLayout = new QVBoxLayout(box);
    auto* list = new QListWidget(box);
    list->setObjectName(l.caption);
    boxLayout->addWidget(list);
    grid->addWidget(box, i / 3, i % 3);
    lists_.emplace_back(l.caption, list);
    int tag = l.tag;
    listTags_[list] = tag;
    list->viewport()->installEventFilter(this);
    if (std::string(l.caption) == "Узлы станции") {
      // A branch through the station: that branch becomes current, at the same station.
      connect(list, &QListWidget::itemClicked, this, [this, list] {
        try {
          catalogue_->StationNodeClick(list->currentRow());
        } catch (const std::exception& e) {
          ShowErrorBox(*prompts_, "Ошибка при загрузке ветки", e);
        }
      });
    } else {
      connect(list, &QListWidget::itemClicked, this, [this, list, tag] { ContentClicked(list, tag); });
      // The arrow, Home and End keys move the current object with the
      // highlight (after the key is done with: the lists are filled anew).
      connect(
          list, &QListWidget::currentRowChanged, this,
          [this, list, tag] {
            if (filling_ || !catalogue_ || (paramEditor_ && paramEditor_->Editing)) return;
            TRailObject* obj = ObjectOf(list->currentItem());
            if (obj && obj != branches_.CurrentObject()) ContentClicked(list, tag);
          },
          Qt::QueuedConnection);
    }
    if (tag == rocHaulWay || tag == rocBlock)
      connect(list, &QListWidget::itemDoubleClicked, this, [this, list, tag] {
        // A double click edits all block sections of the way together.
        ContentClicked(list, tag);
        if (paramEditor_ && !paramEditor_->Editing) paramEditor_->EditAllWayBlocks = true;
        if (QListWidget* blocks = ContentList("Участки")) {
          blocks->setSelectionMode(QAbstractItemView::MultiSelection);
          blocks->selectAll();
        }
      });
    ++i;
  }
  treePanel_ = new QWidget(centre);
  auto* treeLayout = new QVBoxLayout(treePanel_);
  auto* levels = new QHBoxLayout;
  for (int b = 1; b <= 4; ++b) {
    auto* button = new QPushButton(QString::number(b), treePanel_);
    connect(button, &QPushButton::clicked, this, [this, b] { TreeLevel(b); });
    levels->addWidget(button);
  }
  levels->addStretch();
  tree_ = new QTreeWidget(treePanel_);
  tree_->setObjectName("tvBranchTree");
  tree_->setHeaderHidden(true);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { TreeItemChosen(item); });
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeItemChosen(item); });
  treeLayout->addLayout(levels);
  treeLayout->addWidget(tree_, 1);
  treePanel_->setVisible(false);
  // A session's measured results: its block results and the items of the current ones.
  resultsPanel_ = new QGroupBox("Результаты измерений РЦ", centre);
  resultsPanel_->setObjectName("pnlBlockResults");
  auto* resultsLayout = new QHBoxLayout(resultsPanel_);
  resultsList_ = new QListWidget(resultsPanel_);
  resultsList_->setObjectName("lbDataBU");
  resultItems_ = new QListWidget(resultsPanel_);
  resultItems_->setObjectName("lbDataBUItems");
  resultItems_->setFixedWidth(130);
  resultsLayout->addWidget(resultsList_, 1);
  resultsLayout->addWidget(resultItems_);
  resultsPanel_->setVisible(false);
  for (QListWidget* list : {resultsList_, resultItems_})
    connect(list, &QListWidget::itemClicked, this, [this, list] {
      try {
        if (TRailObject* obj = ObjectOf(list->currentItem())) branches_.SelectObject(obj, false);
      } catch (const std::exception& e) {
        ShowErrorBox(*prompts_, "Выбор объекта", e);
      }
      UpdateCommands();
    });
  centreLayout->addWidget(contentLists_, 1);
  centreLayout->addWidget(resultsPanel_, 1);
  centreLayout->addWidget(treePanel_, 1);
  split->addWidget(centre);

  // Right: the parameters (the panel comes once the catalogue exists).
  paramsHolder_ = new QWidget(split);
  auto* holderLayout = Marginless<QVBoxLayout>(paramsHolder_);
  params_ = new QTableWidget(0, 2, paramsHolder_);
  params_->setObjectName("vlstdtrParams");
  params_->setHorizontalHeaderLabels({"Параметр", "Значение"});
  params_->verticalHeader()->setVisible(false);
  params_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  holderLayout->addWidget(params_);
  split->addWidget(paramsHolder_);
  split->setStretchFactor(1, 1);

  // Bottom: the debug panel.
  debugPanel_ = new QWidget(central);
  auto* debug = new QGridLayout(debugPanel_);
  sqlMonitor_ = new QPlainTextEdit(debugPanel_);
  sqlMonitor_->setReadOnly(true);
  scriptBox_ = new QPlainTextEdit(debugPanel_);
  debug->addWidget(new QLabel("SQL - монитор:", debugPanel_), 0, 0);
  debug->addWidget(sqlMonitor_, 1, 0);
  debug->addWidget(scriptBox_, 1, 1);
  auto* buttons = new QVBoxLayout;
  auto* load = new QPushButton("Загрузить скрипт", debugPanel_);
  auto* run = new QPushButton("Выполнить скрипт", debugPanel_);
  auto* memory = new QPushButton("Память", debugPanel_);
  auto* useCurrent = new QCheckBox("Использовать текущую БД", debugPanel_);
  useCurrentBD_ = useCurrent;
  buttons->addWidget(load);
  buttons->addWidget(run);
  buttons->addWidget(memory);
  buttons->addWidget(useCurrent);
  debug->addLayout(buttons, 1, 2);
  connect(load, &QPushButton::clicked, this, &TEditorMainWindow::CmdLoadScript);
  connect(run, &QPushButton::clicked, this, &TEditorMainWindow::CmdRunScript);
  connect(memory, &QPushButton::clicked, this, &TEditorMainWindow::CmdMemory);
  connect(useCurrent, &QCheckBox::toggled, this, [this](bool on) {
    if (dm_) dm_->SetUseCurrentBD(on);
  });
  debugPanel_->setVisible(options_.Switches.DebugMode);
  outer->addWidget(debugPanel_);
  setCentralWidget(central);

  connect(catalogueList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || !catalogue_ || row < 0) return;
    TBranchListKind kind = CatalogueKind();
    if (row >= branches_.Lines(kind).Count()) return;  // the notice line is no branch
    selectedList_ = kind == blkBranches || kind == blkRoutes ? 1 : 0;
    try {
      branches_.ActivateLine(kind, row);
    } catch (const std::exception& e) {
      // Loading errors were shown by the loader; anything else is shown here.
      if (!dynamic_cast<const Exception*>(&e)) ShowErrorBox(*prompts_, "Ошибка при загрузке ветки", e);
    }
    UpdateCommands();
  });
  // A click on the line already current reads it again from the database
  // (another user's changes); a line another user deleted is said so.
  connect(catalogueList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (filling_ || !catalogue_ || !item || !catalogue_->DatabaseLinesShown()) return;
    if (catalogueList_->row(item) != rowAtPress_ || (paramEditor_ && paramEditor_->Editing)) return;
    RunShowingFailure(*prompts_, [&] { catalogue_->ReloadCurrentLine(); });
    UpdateCommands();
  });
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_ || !catalogue_) return;
    RunShowingFailure(*prompts_, [&] { catalogue_->CatalogueComboChange(index, true); });
  });
  connect(nameFilter_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (catalogue_ && !filling_) RunShowingFailure(*prompts_, [&] { catalogue_->SetNameFilterText(S(t)); });
  });
  connect(wayButtons_, &QButtonGroup::idClicked, this, [this](int id) {
    if (catalogue_) catalogue_->WayGroupClick(id);
  });
}

QAction* TEditorMainWindow::MakeAction(const std::string& caption, void (TEditorMainWindow::*slot)()) {
  auto* a = new QAction(Q(caption), this);
  if (slot) connect(a, &QAction::triggered, this, slot);
  actions_[caption] = a;
  return a;
}

void TEditorMainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("Файл");
  file->addAction(MakeAction("Создать БД", &TEditorMainWindow::CmdCreateDB));
  file->addAction(MakeAction("Открыть БД", &TEditorMainWindow::CmdOpenDB));
  file->addAction(MakeAction("Сохранить БД как...", &TEditorMainWindow::CmdSaveDBAs));
  file->addAction(MakeAction("Выбрать каталог с файлами  веток (маршрутов, сеансов)",
                             &TEditorMainWindow::CmdChooseFolder));
  file->addAction(MakeAction("Сохранить ветку (маршрут, сеанс) как ..."));
  file->addAction(MakeAction("Загрузить ветку из файла"));
  file->addAction(MakeAction("Загрузить из БД", &TEditorMainWindow::CmdLoadFromDB));
  file->addAction(MakeAction("Создать резервную копию БД", &TEditorMainWindow::CmdBackup));
  file->addAction(MakeAction("Восстановить БД из резервной копии", &TEditorMainWindow::CmdRestore));

  QMenu* filter = menuBar()->addMenu("Фильтрация");
  filterMenu_ = filter;
  roadMenu_ = filter->addMenu("Ж. д.");
  divisionMenu_ = filter->addMenu("ШЧ");
  actions_["Ж. д."] = roadMenu_->menuAction();
  actions_["ШЧ"] = divisionMenu_->menuAction();
  QAction* name = MakeAction("Название", &TEditorMainWindow::CmdNameFilter);
  name->setCheckable(true);
  filter->addAction(name);
  roadGroup_ = new QActionGroup(this);
  divisionGroup_ = new QActionGroup(this);

  QMenu* edit = menuBar()->addMenu("Редактирование");
  edit->addAction(MakeAction("Список ШЧ", &TEditorMainWindow::CmdDivisions));
  QMenu* add = edit->addMenu("Добавить");
  actions_["Добавить"] = add->menuAction();
  for (const char* c : {"Ветку", "Станцию ", "Станцию перед...", "Путь", "Блок-участки", "Трансляции", "ТРЦ", "САУТ",
                        "Другой объект", "Маршрут", "Обратный маршрут"})
    add->addAction(MakeAction(c));
  edit->addAction(MakeAction("Редактировать", &TEditorMainWindow::CmdEdit));
  edit->addAction(MakeAction("Удалить", &TEditorMainWindow::CmdDelete));
  for (const char* c : {"Сдвиг ординат ветки", "Объединить со станцией", "Разбить ветку",
                        "Проверка маршрута", "Загрузить километры"})
    edit->addAction(MakeAction(c));

  QMenu* view = menuBar()->addMenu("Вид");
  QMenu* shown = view->addMenu("Отображение объектов ветки");
  actions_["Отображение объектов ветки"] = shown->menuAction();
  auto* viewGroup = new QActionGroup(this);
  for (auto [caption, slot] : {std::pair{"Списки", &TEditorMainWindow::CmdLists},
                               std::pair{"Дерево", &TEditorMainWindow::CmdTree}}) {
    QAction* a = MakeAction(caption, slot);
    a->setCheckable(true);
    viewGroup->addAction(a);
    shown->addAction(a);
  }
  QMenu* search = menuBar()->addMenu("Поиск");
  search->addAction(MakeAction("Поиск станции (перегона) по названию", &TEditorMainWindow::CmdFind));
  actions_["Поиск"] = search->menuAction();
  QAction* settings = menuBar()->addAction("Настройки");
  connect(settings, &QAction::triggered, this, &TEditorMainWindow::CmdSettings);
  actions_["Настройки"] = settings;
  QMenu* help = menuBar()->addMenu("Помощь");
  QMenu* contents = help->addMenu("Содержание");
  actions_["Содержание"] = contents->menuAction();
  contents->addAction(MakeAction("Справка", &TEditorMainWindow::CmdHelp));
  contents->addAction(MakeAction("О программе", &TEditorMainWindow::CmdAbout));

  // The toolbar runs the same actions; a drop-down button opens its menu by its face too.
  QToolBar* bar = addToolBar("Команды");
  toolBar_ = bar;
  bar->setObjectName("tlbrMain");
  for (const char* c : {"Создать БД", "Открыть БД", "Сохранить БД как...",
                        "Выбрать каталог с файлами  веток (маршрутов, сеансов)",
                        "Сохранить ветку (маршрут, сеанс) как ..."})
    bar->addAction(Action(c));
  auto dropDown = [&](QMenu* menu, const char* hint) {
    auto* b = new QToolButton(bar);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setText(menu->title());
    b->setToolTip(hint);
    bar->addWidget(b);
  };
  dropDown(roadMenu_, "Фильтрация по ж. д. ");
  dropDown(divisionMenu_, "Фильтрация по ШЧ");
  bar->addAction(Action("Название"));
  bar->addAction(Action("Список ШЧ"));
  dropDown(add, "Добавить ж.-д. объект");
  bar->addAction(Action("Редактировать"));
  bar->addAction(Action("Удалить"));
  dropDown(shown, "Отображение объектов ветки");
  bar->addAction(Action("Поиск станции (перегона) по названию"));
  bar->addAction(Action("Настройки"));
  dropDown(contents, "Помощь");
  // The long commands show as icons on the bar (their texts become their
  // hints), so that the bar fits the window.
  const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
      {"Создать БД", QStyle::SP_FileIcon},
      {"Открыть БД", QStyle::SP_DialogOpenButton},
      {"Сохранить БД как...", QStyle::SP_DialogSaveButton},
      {"Выбрать каталог с файлами  веток (маршрутов, сеансов)", QStyle::SP_DirOpenIcon},
      {"Сохранить ветку (маршрут, сеанс) как ...", QStyle::SP_DriveFDIcon},
      {"Поиск станции (перегона) по названию", QStyle::SP_FileDialogContentsView}};
  for (const auto& [caption, icon] : icons) Action(caption)->setIcon(style()->standardIcon(icon));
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
      ShowErrorBox(*prompts_, "Ошибка при загрузке участков", e);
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
  flow_->ProgramDir = options_.Paths.ProgramDir.string();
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
    ShowErrorBox(*prompts_, "Освобождение модуля данных", e);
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
  if (dbWait_ && dbWait_->Busy()) {
    // A database call is waited for: it is ended first, then the window closes.
    event->ignore();
    dbWait_->Wait().Cancel();
    QTimer::singleShot(50, this, [this] { close(); });
    return;
  }
  CloseSteps();
  event->accept();
}

// ---- keys ----

bool TEditorMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // The list the mouse went down in last: its kind steers Ctrl+N, and the
    // commands of a database catalogue list follow it at once (also when the
    // line clicked is the current one already).
    if (catalogueList_ && watched == catalogueList_->viewport()) {
      rowAtPress_ = catalogueList_->currentRow();
      const int kind = catalogue_ ? catalogue_->SelBranchType() : -1;
      selectedList_ = kind == sbtBranches || kind == sbtRoutes ? rocBranch : 0;
      if (selectedList_ == rocBranch) UpdateCommands();
    } else {
      for (const auto& [list, tag] : listTags_)
        if (watched == list->viewport()) selectedList_ = tag;
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  TEditorKey k = TEditorKey::Other;
  switch (key->key()) {
    case Qt::Key_N: k = TEditorKey::N; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: k = TEditorKey::Enter; break;
    case Qt::Key_Escape: k = TEditorKey::Escape; break;
    case Qt::Key_Delete: k = TEditorKey::Delete; break;
    default: return false;
  }
  QWidget* focus = QApplication::focusWidget();
  TFocusKind fk = TFocusKind::Other;
  if (!focus)
    fk = TFocusKind::None;
  else if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
           qobject_cast<QAbstractSpinBox*>(focus))
    fk = TFocusKind::TextEdit;
  else if (focus == params_ || params_->isAncestorOf(focus))
    fk = TFocusKind::ParamEditor;
  bool applyVisible = paramEditor_ && paramEditor_->Editing;
  TKeyCommand cmd = RouteKey(k, key->modifiers() & Qt::ControlModifier, fk, applyVisible, selectedList_, commands_);
  if (cmd == TKeyCommand::Apply || cmd == TKeyCommand::Cancel) {
    if (!paramPanel_) return false;
    if (cmd == TKeyCommand::Apply) paramPanel_->Apply();
    else paramPanel_->Cancel();
    return true;
  }
  static const std::map<TKeyCommand, const char*> kActions = {
      {TKeyCommand::NewBranch, "Ветку"},       {TKeyCommand::NewStation, "Станцию "},
      {TKeyCommand::NewWay, "Путь"},           {TKeyCommand::NewBlocks, "Блок-участки"},
      {TKeyCommand::NewJTC, "ТРЦ"},            {TKeyCommand::NewTransl, "Трансляции"},
      {TKeyCommand::NewSaut, "САУТ"},          {TKeyCommand::NewOther, "Другой объект"},
      {TKeyCommand::Delete, "Удалить"}};
  auto it = kActions.find(cmd);
  if (it == kActions.end()) return false;
  Action(it->second)->trigger();
  return true;
}

// ---- views of the catalogue ----

TBranchListKind TEditorMainWindow::CatalogueKind() const {
  switch (catalogue_ ? catalogue_->SelBranchType() : 0) {
    case sbtRoutes: return blkRoutes;
    case sbtFiles: return blkFiles;
    case sbtDorvik: return blkDorvik;
    default: return blkBranches;
  }
}

void TEditorMainWindow::FillCatalogueList() {
  filling_ = true;
  catalogueList_->clear();
  const auto& lines = branches_.Lines(CatalogueKind());
  TBranchLine* current = branches_.CurrentBranch();
  for (int i = 0; i < lines.Count(); ++i) {
    auto* item = new QListWidgetItem(Q(lines.Strings(i)), catalogueList_);
    TBranchLine* line = lines.Objects(i);
    if (catalogue_->SelBranchType() != sbtFiles && current && !line->Correct())
      item->setForeground(current->BranchType() == brtpBranch ? QColor(128, 0, 0) : QColor(255, 0, 0));
  }
  if (lines.Count() == 0 && !catalogue_->EmptyNotice().empty()) {
    auto* notice = new QListWidgetItem(Q(catalogue_->EmptyNotice()), catalogueList_);
    notice->setFlags(Qt::NoItemFlags);
  }
  filling_ = false;
}

void TEditorMainWindow::LinesChanged(TORBBranches&, TBranchListKind kind) {
  if (kind == CatalogueKind()) FillCatalogueList();
}

void TEditorMainWindow::LineSelected(TORBBranches&, TBranchListKind kind, int index) {
  if (kind != CatalogueKind()) return;
  filling_ = true;
  catalogueList_->setCurrentRow(index);
  filling_ = false;
}

void TEditorMainWindow::ContentChanged(TORBBranches&) {
  FillContent();
  if (branches_.TreeMode()) FillTree();
  FillCatalogueList();
  if (TBranchLine* line = branches_.CurrentBranch()) {
    int index = branches_.Lines(CatalogueKind()).IndexOfObject(line);
    filling_ = true;
    catalogueList_->setCurrentRow(index);
    filling_ = false;
  }
  drawer_.OnChangeLabelPosition();
}

void TEditorMainWindow::ContentCleared(TORBBranches&) {
  for (auto& [name, list] : lists_) list->clear();
  tree_->clear();
  params_->setRowCount(0);
  scheme_->update();
}

void TEditorMainWindow::CurrentObjectChanged(TORBBranches&, TRailObject* obj) {
  paramsShownFor_ = nullptr;
  FillContent();
  SelectTreeItem(obj);
  FillParams(obj);
  paramsShownFor_ = obj;
  UpdateCommands();
}

void TEditorMainWindow::ShowParams(TORBBranches&, TRailObject* obj) {
  // The catalogue tells the new current object, then shows its parameters:
  // those just shown (with the stored values read again) are not read twice.
  const TRailObject* shown = std::exchange(paramsShownFor_, nullptr);
  if (obj && shown == obj) return;
  FillParams(obj);
}

void TEditorMainWindow::FillContent() {
  auto fill = [&](const char* caption, int count, auto get) {
    QListWidget* list = ContentList(caption);
    QSignalBlocker block(list);
    list->clear();
    TRailObject* current = branches_.CurrentObject();
    for (int i = 0; i < count; ++i) {
      TRailObject* obj = get(i);
      if (!obj) continue;
      auto* item = new QListWidgetItem(Q(obj->ObjName()), list);
      item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(obj)));
      if (auto* st = dynamic_cast<TStation*>(obj); st && st->Params().Nodal == 1 &&
                                                    catalogue_->SelBranchType() == sbtBranches) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
      }
      bool selected = obj == current || obj == branches_.CurrentStation() || obj == branches_.CurrentHaul() ||
                      obj == branches_.CurrentWay() || obj == branches_.CurrentBlock() || obj == branches_.CurrentTC();
      if (selected) list->setCurrentItem(item);
    }
  };
  TBranchLine* line = branches_.CurrentBranch();
  THaul* haul = branches_.CurrentHaul();
  TWay* way = branches_.CurrentWay();
  TBlock* block = branches_.CurrentBlock();
  fill("Станции - Перегоны", line ? line->BranchItemsCount() : 0, [&](int i) { return line->GetBranchItem(i); });
  fill("Пути", haul ? haul->WaysCount() : 0, [&](int i) -> TRailObject* { return haul->GetWay(i); });
  fill("Участки", way ? way->BlocksCount() : 0, [&](int i) -> TRailObject* { return way->GetBlock(i); });
  int tcs = block ? block->TCsCount() : 0;
  fill("РЦ", block ? tcs + block->JTCsCount() : 0, [&](int i) -> TRailObject* {
    return i < tcs ? static_cast<TRailObject*>(block->GetTC(i)) : block->GetJTC(i - tcs);
  });
  fill("Трансляции", block ? block->TranslationsCount() : 0,
       [&](int i) -> TRailObject* { return block->GetTranslation(i); });
  fill("САУТ", block ? block->SautPaintsCount() : 0, [&](int i) -> TRailObject* { return block->GetSautPoint(i); });
  fill("Другие объекты", way ? way->OtherObjectsCount() : 0,
       [&](int i) -> TRailObject* { return way->GetOtherObject(i); });
  TNodesDirection* dir = line && line->NodesDirectionsCount() > 0 ? line->GetNodesDirection(0) : nullptr;
  fill("Км", dir ? dir->KilometresCount() : 0, [&](int i) -> TRailObject* { return dir->GetKilometer(i); });
  FillResults();
}

void TEditorMainWindow::FillResults() {
  QSignalBlocker blockResults(resultsList_), blockItems(resultItems_);
  resultsList_->clear();
  resultItems_->clear();
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || line->BranchType() != brtpSession) return;
  line->RefreshResultsNames();
  // The first results are current until others are chosen.
  if (!line->CurrentResults() && line->BlockResultsCount() > 0) line->SetCurrentResultsObject(line->GetBlockResult(0));
  TBlockResults* current = line->CurrentResults();
  auto add = [&](QListWidget* list, TRailObject* obj) {
    auto* item = new QListWidgetItem(Q(obj->ObjName()), list);
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(obj)));
    if (obj == current || obj == branches_.CurrentObject()) list->setCurrentItem(item);
  };
  for (int i = 0; i < line->BlockResultsCount(); ++i) add(resultsList_, line->GetBlockResult(i));
  if (current)
    for (TRailObject* obj : ResultItemsOf(*current)) add(resultItems_, obj);
  if (resultItems_->count() > 0 && !resultItems_->currentItem()) resultItems_->setCurrentRow(0);
}

void TEditorMainWindow::ShowBlockResults(bool show) {
  resultsPanel_->setVisible(show);
  contentLists_->setVisible(!show && !branches_.TreeMode());
}

void TEditorMainWindow::FillTree() {
  const bool wasFilling = filling_;
  filling_ = true;
  tree_->clear();
  if (TBranchLine* line = branches_.CurrentBranch()) {
    std::function<void(TRailObject*, QTreeWidgetItem*)> add = [&](TRailObject* obj, QTreeWidgetItem* parent) {
      for (int i = 0; i < obj->RailObjectsCount(); ++i) {
        TRailObject* child = obj->GetRailObject(i);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, Q(child->ObjName()));
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        add(child, item);
      }
    };
    add(line, nullptr);
    tree_->expandAll();
  }
  filling_ = wasFilling;
  SelectTreeItem(branches_.CurrentObject());
}

TRailObject* TEditorMainWindow::TreeObject(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TRailObject*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void TEditorMainWindow::SelectTreeItem(TRailObject* obj) {
  if (!obj || !branches_.TreeMode()) return;
  QTreeWidgetItem* found = nullptr;
  for (QTreeWidgetItemIterator it(tree_); *it && !found; ++it)
    if (TreeObject(*it) == obj) found = *it;
  if (!found || found == tree_->currentItem()) return;
  const bool wasFilling = filling_;
  filling_ = true;
  tree_->setCurrentItem(found);
  tree_->scrollToItem(found);
  filling_ = wasFilling;
}

void TEditorMainWindow::TreeItemChosen(QTreeWidgetItem* item) {
  if (filling_) return;
  try {
    if (TRailObject* obj = TreeObject(item); obj && obj != branches_.CurrentObject()) branches_.SelectObject(obj, false);
  } catch (const std::exception& e) {
    ShowErrorBox(*prompts_, "Выбор объекта", e);
  }
  UpdateCommands();
}

void TEditorMainWindow::TreeLevel(int button) {
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    item->setExpanded(TreeNodeExpanded(button, depth));
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i), 0);
}

void TEditorMainWindow::FillParams(TRailObject* obj) {
  if (paramEditor_) {
    if (!paramEditor_->Editing) paramEditor_->ShowObject(obj);
    return;
  }
  params_->setRowCount(0);
  if (!obj) return;
  TStringList rows;
  rows.SetCommaText(obj->ParamStrings());
  params_->setRowCount(rows.Count());
  for (int i = 0; i < rows.Count(); ++i) {
    params_->setItem(i, 0, new QTableWidgetItem(Q(rows.Names(i).empty() ? rows.Strings(i) : rows.Names(i))));
    params_->setItem(i, 1, new QTableWidgetItem(Q(rows.ValueFromIndex(i))));
    if (i == 0) {
      QFont f = params_->item(i, 0)->font();
      f.setBold(true);
      params_->item(i, 0)->setFont(f);
      params_->item(i, 1)->setFont(f);
    }
  }
}

void TEditorMainWindow::ContentClicked(QListWidget* list, int tag) {
  selectedList_ = tag;
  TRailObject* obj = ObjectOf(list->currentItem());
  if (obj) branches_.SelectObject(obj, false);
  UpdateCommands();
}

void TEditorMainWindow::FillWayGroup() {
  for (QAbstractButton* b : wayButtons_->buttons()) {
    wayButtons_->removeButton(b);
    delete b;
  }
  const auto& items = catalogue_->WayItems();
  int columns = catalogue_->WayColumns();
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(Q(items[i].Caption), wayGroup_);
    wayButtons_->addButton(b, static_cast<int>(i));
    wayLayout_->addWidget(b, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  }
  int selected = catalogue_->SelectedWay();
  if (selected >= 0 && wayButtons_->button(selected)) {
    QSignalBlocker block(wayButtons_);
    wayButtons_->button(selected)->setChecked(true);
  }
}

void TEditorMainWindow::FillFilterMenus() {
  auto fill = [&](QMenu* menu, QActionGroup* group, const std::vector<TFilterItem>& items, int checked, bool road) {
    for (QAction* a : group->actions()) group->removeAction(a);
    menu->clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
      QAction* a = menu->addAction(Q(items[i].Caption));
      a->setCheckable(true);
      a->setChecked(static_cast<int>(i) == checked);
      group->addAction(a);
      if (road) {
        QFont f = a->font();
        f.setBold(items[i].Count >= 1);
        a->setFont(f);
      }
      int index = static_cast<int>(i);
      connect(a, &QAction::triggered, this, [this, index, road] {
        RunShowingFailure(*prompts_, [&] {
          if (road)
            catalogue_->RoadItemClick(index);
          else
            catalogue_->DivisionItemClick(index);
        });
      });
    }
  };
  fill(roadMenu_, roadGroup_, catalogue_->RoadMenu(), catalogue_->CheckedRoad(), true);
  fill(divisionMenu_, divisionGroup_, catalogue_->DivisionMenu(), catalogue_->CheckedDivision(), false);
  Action("ШЧ")->setEnabled(catalogue_->DivisionsEnabled());
  UpdateDBCommands();
  // The add, edit and delete commands follow the selection again (the
  // database commands above set them for the connection alone).
  if (!wait_.MainFormCreating) UpdateCommands();
}

void TEditorMainWindow::ShowCatalogueList() {
  // The combo box names the catalogue shown, also when a command switched it.
  if (combo_->currentIndex() != catalogue_->SelBranchType() && catalogue_->SelBranchType() < combo_->count()) {
    const bool wasFilling = filling_;
    filling_ = true;
    combo_->setCurrentIndex(catalogue_->SelBranchType());
    filling_ = wasFilling;
  }
  wayGroup_->setVisible(catalogue_->SelBranchType() == sbtBranches || catalogue_->SelBranchType() == sbtDorvik);
  FillCatalogueList();
}

void TEditorMainWindow::SetTreeMode(bool tree) {
  treePanel_->setVisible(tree);
  contentLists_->setVisible(!tree);
  resultsPanel_->setVisible(false);
  catalogue_->SetTreeMode(tree);  // a session's results come back in the list view
  Action(tree ? "Дерево" : "Списки")->setChecked(true);
  if (tree) FillTree();
  FillContent();
}

// ---- commands and caption ----

void TEditorMainWindow::UpdateCommands() {
  if (!catalogue_) return;
  TCommandInputs in;
  in.BDLoaded = flow_ && flow_->BDLoaded();
  in.SelBranchType = catalogue_->SelBranchType();
  in.SelectedList = selectedList_;
  in.NameFilterOn = catalogue_->NameFilterOn();
  in.FltrRoad = dm_ ? dm_->FltrRoad() : -1;
  in.PrevAdd = commands_.Add;
  in.PrevEdit = commands_.Edit;
  in.PrevDelete = commands_.Delete;
  in.Editing = paramEditor_ && paramEditor_->Editing;
  ReadSelection(branches_, in);
  commands_ = ComputeCommands(in);
  const std::pair<const char*, bool> states[] = {
      {"Ветку", commands_.NewBranch},
      {"Станцию ", commands_.NewStation},
      {"Станцию перед...", commands_.NewStationBefore},
      {"Путь", commands_.NewWay},
      {"Блок-участки", commands_.NewBlocks},
      {"Трансляции", commands_.NewTransl},
      {"ТРЦ", commands_.NewJTC},
      {"САУТ", commands_.NewSaut},
      {"Другой объект", commands_.NewOther},
      {"Маршрут", commands_.NewRoute},
      {"Обратный маршрут", commands_.InvertRoute},
      {"Добавить", commands_.Add},
      {"Редактировать", commands_.Edit},
      {"Удалить", commands_.Delete},
      {"Сдвиг ординат ветки", commands_.ShiftOrdins},
      {"Объединить со станцией", commands_.JoinStations},
      {"Разбить ветку", commands_.SplitBranch},
      {"Проверка маршрута", commands_.RouteCheck},
      {"Загрузить километры", commands_.LoadKilometres},
  };
  for (const auto& [caption, on] : states) Action(caption)->setEnabled(on);
  if (paramPanel_) paramPanel_->CopyForAddAction()->setEnabled(commands_.CopyForAdding);
  for (const char* debugOnly : {"Проверка маршрута", "Создать резервную копию БД", "Восстановить БД из резервной копии"})
    Action(debugOnly)->setVisible(options_.Switches.DebugMode);
  FillStationNodes();
}

void TEditorMainWindow::FillStationNodes() {
  QListWidget* list = ContentList("Узлы станции");
  list->parentWidget()->setVisible(commands_.ShowNodes);
  TStation* station = commands_.ShowNodes ? branches_.CurrentStation() : nullptr;
  TBranchLine* line = branches_.CurrentBranch();
  const std::pair<std::int32_t, std::int32_t> shown{station ? station->ObjKey() : 0, line ? LineKey(*line) : 0};
  if (shown == nodesShown_) return;
  nodesShown_ = shown;
  QSignalBlocker block(list);
  list->clear();
  if (!station) return;
  catalogue_->FillStationNodes();
  for (const auto& node : catalogue_->StationNodes()) new QListWidgetItem(Q(node.Caption), list);
  catalogue_->SelectingNode = true;
  list->setCurrentRow(catalogue_->CurrentStationNode());
  catalogue_->SelectingNode = false;
}

void TEditorMainWindow::UpdateDBCommands() {
  bool loaded = flow_ && flow_->BDLoaded();
  for (const char* c : {"Создать резервную копию БД", "Сохранить БД как...", "Настройки", "Загрузить из БД",
                        "Загрузить ветку из файла", "Список ШЧ"})
    Action(c)->setEnabled(loaded);
  bool nameOff = !catalogue_ || !catalogue_->NameFilterOn();
  Action("Поиск")->setEnabled(loaded && nameOff);
  Action("Поиск станции (перегона) по названию")->setEnabled(loaded && nameOff);
  if (loaded && dm_ && dm_->FltrRoad() <= 0) Action("Список ШЧ")->setEnabled(false);
  for (const char* c : {"Редактировать", "Удалить", "Добавить"}) Action(c)->setEnabled(loaded);
  for (const char* debugOnly : {"Проверка маршрута", "Создать резервную копию БД", "Восстановить БД из резервной копии"})
    Action(debugOnly)->setVisible(options_.Switches.DebugMode);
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

void TEditorMainWindow::ShowLoadingWait() {
  if (!wait_.Open()) return;
  waitDialog_ = new TWaitDialog(this);
  waitDialog_->SetWaitText("Пожалуйста подождите, идет загрузка данных из БД ...");
  waitDialog_->SetEscText("(для отмены нажмите Esc)");
  waitDialog_->OnEscape = [this](int) { CloseWaitForm(); };
  waitDialog_->show();
  waitDialog_->repaint();
  // The window's commands wait with it: the events still run meanwhile.
  scheme_->SetNavigation(false);
  centralWidget()->setEnabled(false);
  menuBar()->setEnabled(false);
  toolBar_->setEnabled(false);
}

void TEditorMainWindow::CloseWaitForm() {
  if (!wait_.Close()) return;
  if (waitDialog_) waitDialog_->deleteLater();
  waitDialog_ = nullptr;
  scheme_->SetNavigation(true);
  centralWidget()->setEnabled(true);
  menuBar()->setEnabled(true);
  toolBar_->setEnabled(true);
}

void TEditorMainWindow::ScriptProgress(int operation, int progress, const std::string& description) {
  switch (operation) {
    case scrptopStart:
      delete scriptWait_;
      scriptWait_ = new TWaitDialog(this);
      scriptWait_->SetWaitText("Пожалуйста подождите, идет " + description);
      scriptWait_->SetEscText("");
      scriptWait_->show();
      scriptWait_->repaint();
      centralWidget()->setEnabled(false);
      menuBar()->setEnabled(false);
      toolBar_->setEnabled(false);
      break;
    case scrptopStop:
      delete scriptWait_;
      scriptWait_ = nullptr;
      centralWidget()->setEnabled(true);
      menuBar()->setEnabled(true);
      toolBar_->setEnabled(true);
      break;
    default:
      if (scriptWait_) {
        scriptWait_->SetLoadingPosition(progress);
        scriptWait_->SetEscText(description);
      }
      break;
  }
}

bool TEditorMainWindow::ChooseDatabase() {
  TPathDialogModel model;
  model.InitServer(dm_->DataBaseName(), dm_->UseLocalHost());
  TPathDialog dialog(this, model);
  dialog.ChooseFile = [this](const std::string& start) {
    return dialogs_->OpenFile("Выбор файла БД", "fdb", kFdbFilter,
                              std::filesystem::path(start).parent_path().string());
  };
  if (dialog.exec() != QDialog::Accepted) return false;
  if (dm_->Connected()) dm_->DisConnect();
  dm_->SetDataBaseName(model.DataBaseName());
  return true;
}

void TEditorMainWindow::CmdEdit() {
  if (!flow_->BDLoaded() || !paramEditor_) return;
  ParamCommand(&TParamEditor::StartEdit);
}

void TEditorMainWindow::ParamCommand(bool (TParamEditor::*command)()) {
  if (!paramEditor_ || paramEditor_->Editing) return;
  try {
    (paramEditor_.get()->*command)();
  } catch (const std::exception& e) {
    ShowErrorBox(*prompts_, "Ошибка", e);
  }
  UpdateCommands();
}

void TEditorMainWindow::BuildParamPanel() {
  if (!catalogue_) return;
  paramEditor_ = std::make_unique<TParamEditor>(branches_, dm_.get(), *catalogue_, *prompts_, texts_);
  paramEditor_->SQLDir = options_.Paths.SQLDir.string();
  paramEditor_->LogDir = options_.Paths.LogDir.string();
  paramEditor_->DefaultPrmsValues = settings_.DefaultPrmsValues;
  paramPanel_ = new TParamPanel(*paramEditor_, *prompts_, paramsHolder_);
  paramsHolder_->layout()->replaceWidget(params_, paramPanel_);
  delete params_;
  params_ = paramPanel_->Table();
  paramEditor_->RowsChanged = [this] { paramPanel_->Refill(); };
  paramEditor_->ModeChanged = [this] { EditingChanged(); };
  paramEditor_->DivisionsChanged = [this] { catalogue_->FillRoadDivisionsPatterns(); };
  paramEditor_->OpenStationPicker = [this](TFindModel& model) {
    TFindDialog dialog(this, model);
    dialog.Run();
    dialog.exec();
    return model.SelectedNodeKey() > 0;
  };
  paramEditor_->OpenGroupEditor = [this](TGroupEditorSetup& setup) {
    TGroupEditorDialog dialog(this, setup, *prompts_);
    return dialog.exec() == QDialog::Accepted;
  };
  paramPanel_->AfterEditing = [this] { UpdateCommands(); };

  // Routes: the route panel stands in the grid's place while one is built.
  routeBuilder_ = std::make_unique<TRouteBuilder>(*dm_, branches_, *catalogue_, *prompts_);
  routePanel_ = new TRoutePanel(*routeBuilder_, paramPanel_);
  static_cast<QVBoxLayout*>(paramPanel_->layout())->insertWidget(2, routePanel_, 1);
  routePanel_->setVisible(false);
  routeBuilder_->Changed = [this] { routePanel_->Refill(); };
  routeBuilder_->ClearScheme = [this] { drawer_.Clear(); };
  // While no haul is chosen, the offer follows the railway and division filters.
  catalogue_->FiltersChosen = [this] {
    if (routeBuilder_->Creating()) routeBuilder_->RefreshHaulChoice();
  };
  paramEditor_->ApplyRoute = [this] { return routeBuilder_->Finish(true); };
  paramEditor_->CancelRoute = [this] { routeBuilder_->Finish(false); };
  connect(Action("Маршрут"), &QAction::triggered, this, [this] {
    if (paramEditor_->Editing || !DatabaseForAdding()) return;
    if (!RunShowingFailure(*prompts_, [&] { routeBuilder_->Start(); })) return;
    paramEditor_->StartRoute(TRouteBuilder::kHintTitle, TRouteBuilder::HintText());
  });
  // Branch files.
  connect(Action("Сохранить ветку (маршрут, сеанс) как ..."), &QAction::triggered, this, [this] {
    TBranchFiles(dm_.get(), branches_, *catalogue_, *prompts_, *dialogs_, FilesRoot()).SaveLineAs();
  });
  connect(Action("Загрузить ветку из файла"), &QAction::triggered, this, [this] {
    if (!flow_->BDLoaded()) return;
    TBranchFiles(dm_.get(), branches_, *catalogue_, *prompts_, *dialogs_, FilesRoot()).LoadBranchFile();
    UpdateCommands();
  });
  connect(Action("Обратный маршрут"), &QAction::triggered, this, [this] {
    if (flow_->BDLoaded() && !paramEditor_->Editing) routeBuilder_->CreateInverted();
    UpdateCommands();
  });
  const std::pair<const char*, bool (TParamEditor::*)()> adds[] = {
      {"Ветку", &TParamEditor::NewBranch},          {"Станцию ", &TParamEditor::NewStationAtEnd},
      {"Станцию перед...", &TParamEditor::NewStationBefore}, {"Путь", &TParamEditor::NewWay},
      {"Блок-участки", &TParamEditor::NewBlocks},   {"Трансляции", &TParamEditor::NewTranslations},
      {"ТРЦ", &TParamEditor::NewJTCs},              {"САУТ", &TParamEditor::NewSaut},
      {"Другой объект", &TParamEditor::NewOther}};
  for (const auto& [caption, command] : adds) {
    auto cmd = command;
    connect(Action(caption), &QAction::triggered, this, [this, cmd] {
      if (DatabaseForAdding()) ParamCommand(cmd);
    });
  }
  WireBranchCommands();
  FillParams(branches_.CurrentObject());
}

std::filesystem::path TEditorMainWindow::FilesRoot() const {
  // The branch files and kilometre tables lie in the install root's "ORBBD"
  // (the program's own folder may be a build tree or read-only): the file
  // dialogs open there, so it is made when missing.
  std::filesystem::path root = OrbRoot();
  std::error_code ec;
  std::filesystem::create_directories(root / "ORBBD", ec);
  return root;
}

bool TEditorMainWindow::DatabaseForAdding() {
  if (flow_->BDLoaded()) return true;
  // "Ветку" and "Маршрут" stay offered without a database: the user learns why nothing is added.
  prompts_->ShowWarning(kAddingTitle, kNoDatabaseForAdding);
  return false;
}

void TEditorMainWindow::WireBranchCommands() {
  branchCommands_ = std::make_unique<TBranchCommands>(*dm_, branches_, *catalogue_, *prompts_, *dialogs_);
  TBranchCommands& b = *branchCommands_;
  b.SQLDir = options_.Paths.SQLDir.string();
  b.LogDir = options_.Paths.LogDir.string();
  b.ProgramDir = (FilesRoot() / "").string();
  b.FindStation = [this](TFindModel& model) {
    TFindDialog dialog(this, model);
    dialog.Run();
    return dialog.exec() == QDialog::Accepted;
  };
  b.ShowOffsetDialog = [this](TBranchOffsetModel& model) {
    TBranchOffsetDialog dialog(this, model, *prompts_);
    return dialog.exec() == QDialog::Accepted;
  };
  b.MakeBackup = [this] { return flow_->MakeBackupBeforeUpdate(""); };
  b.Reconnect = [this] { return flow_->ConnectToDB(true); };
  b.UpdateDBCommands = [this] { UpdateDBCommands(); };
  b.ShowWait = [this] { ShowLoadingWait(); };
  b.CloseWait = [this] { CloseWaitForm(); };
  b.LoadedPercent = [this](int percent) {
    if (waitDialog_) waitDialog_->SetLoadingPosition(percent);
  };
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"Объединить со станцией", [this] { branchCommands_->JoinStations(); }},
      {"Разбить ветку", [this] { branchCommands_->SplitBranch(); }},
      {"Сдвиг ординат ветки", [this] { branchCommands_->ShiftOrdinates(); }},
      {"Загрузить километры", [this] { branchCommands_->LoadKilometres(); }},
  };
  connect(Action("Проверка маршрута"), &QAction::triggered, this, &TEditorMainWindow::CmdCheckRoute);
  for (const auto& [caption, command] : commands)
    connect(Action(caption), &QAction::triggered, this, [this, command] {
      if (!flow_->BDLoaded() || paramEditor_->Editing) return;
      try {
        command();
      } catch (const std::exception& e) {
        ShowErrorBox(*prompts_, "Ошибка", e);
      }
      UpdateCommands();
      if (closed_) close();
    });
}

void TEditorMainWindow::CmdCheckRoute() {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || line->BranchType() != brtpRoute || drawer_.Branches() != &branches_) return;
  TDrawerRouteScheme scheme(drawer_, branches_);
  if (!TRouteCheck::CanStart(scheme, *prompts_)) return;
  TRouteCheck check(scheme);
  {
    // One positioning per metre: the lists, the parameters and the scheme's
    // label follow only once the walk is over.
    branches_.SetView(nullptr);
    auto label = std::move(drawer_.OnChangeLabelPosition);
    drawer_.OnChangeLabelPosition = nullptr;
    TRouteCheckDialog dialog(this, check, *dialogs_, *prompts_, options_.Paths.LogDir.string());
    dialog.exec();
    drawer_.OnChangeLabelPosition = std::move(label);
    branches_.SetView(this);
  }
  ContentChanged(branches_);
  FillParams(branches_.CurrentObject());
  UpdateCommands();
  check.ShowVerdict(*prompts_);
}

void TEditorMainWindow::WriteLog(const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(options_.Paths.LogDir, ec);
  std::ofstream log(options_.Paths.LogDir / kEditorLogName, std::ios::app | std::ios::binary);
  log << FormatDateTime("dd.mm.yyyy hh:nn:ss", Now()) << "  " << text << "\r\n";
}

void TEditorMainWindow::ShowEditingLook(bool editing) {
  // While an object is edited the window's captions are grey, and the
  // catalogue cannot be switched.
  const QColor text = editing ? QColor(0x80, 0x80, 0x80) : palette().color(QPalette::WindowText);
  auto paint = [&](QWidget* w) {
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::WindowText, text);
    w->setPalette(p);
  };
  for (QLabel* label : centralWidget()->findChildren<QLabel*>()) paint(label);
  for (QGroupBox* box : centralWidget()->findChildren<QGroupBox*>()) paint(box);
  combo_->setEnabled(!editing);
  for (auto& [name, list] : lists_) list->viewport()->update();
}

void TEditorMainWindow::EditingChanged() {
  bool editing = paramEditor_ && paramEditor_->Editing;
  for (QWidget* w : {leftPanel_, centrePanel_, static_cast<QWidget*>(toolBar_), static_cast<QWidget*>(menuBar())})
    if (w) w->setEnabled(!editing);
  if (!editing)
    if (QListWidget* blocks = ContentList("Участки")) blocks->setSelectionMode(QAbstractItemView::SingleSelection);
  ShowEditingLook(editing);
  if (paramPanel_) paramPanel_->ModeChanged();
  if (editing && paramPanel_) paramPanel_->CopyForAddAction()->setEnabled(false);
  if (!editing) UpdateCommands();
  bool route = paramEditor_ && paramEditor_->RouteCreating;
  // Building a route, the filter menu stays at hand: it narrows the hauls offered.
  if (route && menuStates_.empty()) {
    menuBar()->setEnabled(true);
    for (QAction* a : menuBar()->actions()) {
      menuStates_.emplace_back(a, a->isEnabled());
      a->setEnabled(a == filterMenu_->menuAction());
    }
  } else if (!route) {
    for (auto& [a, enabled] : menuStates_) a->setEnabled(enabled);
    menuStates_.clear();
  }
  if (routePanel_) {
    routePanel_->setVisible(route);
    paramPanel_->Table()->setVisible(!route);
    if (route) routePanel_->Refill();
  }
}

void TEditorMainWindow::CmdDelete() {
  if (!flow_->BDLoaded() || !commands_.Delete) return;
  if (TBranchLine* line = branches_.CurrentBranch(); line && line->BranchType() == brtpSession) {
    // A session goes with its folder of trip files.
    const TSessionParams& sp = line->SessionParams();
    if (!AskOkCancel(*prompts_, "Удаление из БД",
                     "Вы действительно хотите удалить сеанс \"" + TrimRight(sp.Name) +
                         "\" ?\r\nПри этом будет удален весь каталог с поездкой - \"" + sp.SnFilesPath + "\"!"))
      return;
    try {
      if (TBranchFiles(dm_.get(), branches_, *catalogue_, *prompts_, *dialogs_, FilesRoot())
              .DeleteSessionWithFolder()) {
        catalogue_->SaveObject(rocNil, 0, 0);
        catalogue_->RefreshDisplay(true, false);
      }
    } catch (const std::exception& e) {
      ShowErrorBox(*prompts_, "Ошибка при удалении из БД", e);
      dm_->Rollback();
    }
    UpdateCommands();
    return;
  }
  TObjectDeleter deleter(*dm_, branches_, *catalogue_, *prompts_);
  deleter.Execute(TEditorSettings::QuickDelete(dm_->BDPref()));
  UpdateCommands();
}

void TEditorMainWindow::CmdOpenDB() {
  if (flow_->OpenDB()) catalogue_->RefreshDisplay(false, true);
  UpdateDBCommands();
}

void TEditorMainWindow::CmdCreateDB() {
  if (flow_->CreateDB()) catalogue_->RefreshDisplay(false, true);
  UpdateDBCommands();
  if (closed_) close();
}

void TEditorMainWindow::CmdSaveDBAs() { flow_->SaveDBAs(); }
void TEditorMainWindow::CmdBackup() { flow_->BackupDB(); }

void TEditorMainWindow::CmdRestore() {
  if (flow_->RestoreDB()) catalogue_->RefreshDisplay(false, true);
  UpdateDBCommands();
  if (closed_) close();
}

void TEditorMainWindow::CmdLoadFromDB() {
  if (flow_->LoadFromDB()) catalogue_->RefreshDisplay(false, true);
  UpdateDBCommands();
  if (closed_) close();
}

void TEditorMainWindow::CmdChooseFolder() {
  TPathDialogModel model;
  model.InitFolder(branches_.FileBranchesDirName());
  TPathDialog dialog(this, model);
  dialog.ChooseFolder = [this, &model](const std::string& start) -> std::optional<std::string> {
    std::string folder;
    if (SelectFolderDialog(*prompts_, model.Caption(), folder, start)) return folder;
    return std::nullopt;
  };
  if (dialog.exec() != QDialog::Accepted || model.PathValue == branches_.FileBranchesDirName()) return;
  branches_.SetFileBranchesDirName(model.PathValue);
  filling_ = true;
  combo_->setCurrentIndex(sbtFiles);
  filling_ = false;
  catalogue_->CatalogueComboChange(sbtFiles, true);
}

void TEditorMainWindow::CmdNameFilter() {
  RunShowingFailure(*prompts_, [&] { catalogue_->ToggleNameFilter(); });
  nameFilter_->setVisible(catalogue_->NameFilterOn());
  Action("Название")->setChecked(catalogue_->NameFilterOn());
  UpdateDBCommands();
}

void TEditorMainWindow::CmdDivisions() { ShowDivisionsDialog(); }

void TEditorMainWindow::ShowDivisionsDialog() {
  int road = catalogue_->CheckedRoad();
  if (!flow_->BDLoaded() || road <= 0 || road - 1 >= static_cast<int>(dm_->RailDivisionsList().size())) return;
  TDivisionsModel model(*dm_->RailDivisionsList()[road - 1], *prompts_);
  TDivisionsDialog dialog(this, model);
  dialog.exec();
  catalogue_->FillDivisions();
  FillFilterMenus();
}

void TEditorMainWindow::CmdFind() { ShowFindDialog(); }

void TEditorMainWindow::ShowFindDialog() {
  if (!flow_->BDLoaded()) return;
  if (catalogue_->SelBranchType() != sbtBranches) {
    filling_ = true;
    combo_->setCurrentIndex(sbtBranches);
    filling_ = false;
    catalogue_->CatalogueComboChange(sbtBranches, true);
  }
  TFindModel model(*dm_, branches_);
  model.UseBranchKey = true;
  model.FindStn = settings_.FindStn;
  model.FindName = dm_->FindFltrName();
  model.FindWithSelect = true;
  TFindDialog dialog(this, model);
  dialog.Run();
  dialog.exec();
  settings_.FindStn = model.FindStn;
}

void TEditorMainWindow::ApplySchemePreferences() {
  // The editor's scale is what the user chose, not one that follows the
  // length of the line shown: fixed bounds that hold the preference.
  const int zoom = std::max(1, settings_.BranchPlanZoom());
  scheme_->SetAutoScaleBounds(false);
  scheme_->SetMaxScale(std::max(kSchemeMaxScale, zoom));
  scheme_->SetRtScale(zoom);
  scheme_->SetShowPOrdin(settings_.ShowPOrdin());
}

void TEditorMainWindow::CmdLists() { SetTreeMode(false); }
void TEditorMainWindow::CmdTree() { SetTreeMode(true); }

void TEditorMainWindow::CmdAbout() {
  const std::string name = std::string(kEditorTitle) + " " + DeviceName(settings_.TypeWagon);
  TFrmAbout box(TAboutModel(TProgramKind::Editor, settings_.TypeWagon, BuildVersion(), name,
                            IntToStr(TdtmdlORB::CurrentBDVersion())),
                this);
  box.exec();
}

void TEditorMainWindow::ShowHelpPage(int context) {
  THelpWindow& help = THelpWindow::Instance();
  if (!help.OpenManual()) {
    prompts_->MessageBox("Ошибка при открытии файла помощи", "Файл помощи не найден!", TPromptIcon::Warning,
                         TPromptButtons::Ok);
    return;
  }
  help.ShowPage(context);  // a context the manual lacks leaves it where it is
}

void TEditorMainWindow::CmdHelp() {
  if (THelpWindow::Instance().OpenManual()) return;
  prompts_->MessageBox("Ошибка при открытии файла помощи", "Файл помощи не найден!", TPromptIcon::Warning,
                       TPromptButtons::Ok);
}

void TEditorMainWindow::CmdSettings() {
  if (!flow_->BDLoaded()) return;
  TToolsModel model(dm_->BDPref(), settings_.EditorPref(), settings_.DefaultPrmsValues);
  TToolsDialog dialog(this, model, *prompts_);
  dialog.OnDefaults = [&] {
    try {
      dialog.Defaults(dm_->DefBDPref());
    } catch (const std::exception& e) {
      ShowErrorBox(*prompts_, "Настройки", e);
    }
  };
  dialog.OnApply = [&] {
    TStringList bd, ed;
    std::string defaults;
    if (!model.Apply(*prompts_, bd, ed, defaults, settings_.OrdinType(), texts_)) return false;
    try {
      if (!StoreBDPreferences(*dm_, model.ReadBDPref(), bd, *prompts_)) return false;
    } catch (const std::exception& e) {
      ShowErrorBox(*prompts_, "Настройки", e);
      return false;
    }
    settings_.SetEditorPref(ed);
    settings_.DefaultPrmsValues = defaults;
    if (paramEditor_) paramEditor_->DefaultPrmsValues = defaults;
    return true;
  };
  bool applied = dialog.exec() == QDialog::Accepted;
  ORBPrmPatterns().RestoreDefaultPatternTypes();
  if (!applied) return;
  // The formats take effect at once.
  catalogue_->SaveCurrentObject();
  texts_.SetGeoNotation(settings_.GeoType());
  texts_.SetOrdinNotation(settings_.OrdinType());
  ORBPrmPatterns().SetGeoType(settings_.GeoType());
  ORBPrmPatterns().SetOrdinType(settings_.OrdinType());
  ApplySchemePreferences();
  catalogue_->RefreshDisplay(true, false);
  ShowCatalogueList();
}

void TEditorMainWindow::CmdLoadScript() {
  auto file = dialogs_->OpenFile("Загрузка SQL скрипта", "sql", kSqlFilter, options_.Paths.SQLDir.string());
  if (!file) return;
  try {
    scriptBox_->setPlainText(Q(ReadWholeFile(*file)));
  } catch (const std::exception& e) {
    ShowErrorBox(*prompts_, "Загрузка SQL скрипта", e);
  }
}

void TEditorMainWindow::CmdRunScript() {
  TStringList lines;
  lines.SetText(S(scriptBox_->toPlainText()));
  flow_->RunScript(lines);
}

void TEditorMainWindow::CmdMemory() { flow_->ShowMemory(); }

}  // namespace orb
