// The editor's main window: its widgets, menus and toolbar.
#include "editor/app/editor_main_window.h"

#include "editor/app/editor_guard.h"

#include <memory>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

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

// ---- layout ----

void TEditorMainWindow::BuildWidgets() {
  // The window is stacked top to bottom: the scheme, a splitter with three columns, the debug
  // panel. Qt parents own the widgets made here, so the members are borrowed pointers. The widgets
  // exist before the catalogue does, which is why many of the handlers below test catalogue_
  // first.
  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  scheme_ = new TBranchSchemeWidget(central);
  scheme_->setObjectName("scheme");
  outer->addWidget(scheme_);

  auto* split = new QSplitter(Qt::Horizontal, central);
  outer->addWidget(split, 1);

  // Left: the catalogue.
  auto* left = new QWidget(split);
  // Kept so that EditingChanged can disable the whole column at once while an object is edited.
  leftPanel_ = left;
  auto* leftLayout = new QVBoxLayout(left);
  nameFilter_ = new QLineEdit(left);
  nameFilter_->setObjectName("edtNameFilter");
  nameFilter_->setVisible(false);
  combo_ = new QComboBox(left);
  combo_->setObjectName("cmbbxBranchType");
  catalogueList_ = new QListWidget(left);
  catalogueList_->setObjectName("lstbxBranches");
  // An item view gets its mouse events on the viewport, not on the list itself. The filter
  // therefore sits there, and eventFilter compares the watched object with viewport().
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
  // A caption is more than a title: it is also the list's object name and its key in lists_, and
  // code such as ContentList("Участки") looks the list up by that text. Changing a caption here
  // means changing those lookups too.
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
    // Three boxes to a row: "Трансляции" has i = 4 and lands in row 1, column 1. The nine entries
    // fill the grid exactly.
    grid->addWidget(box, i / 3, i % 3);
    lists_.emplace_back(l.caption, list);
    int tag = l.tag;
    // eventFilter reads this map on a mouse press and copies the tag into selectedList_, which
    // then goes to RouteKey to decide what a key means. A list with tag 0 sets selectedList_ back
    // to 0.
    listTags_[list] = tag;
    list->viewport()->installEventFilter(this);
    // Compared as std::string because comparing the two char pointers would test addresses, not
    // text.
    if (std::string(l.caption) == "Узлы станции") {
      // A branch through the station: that branch becomes current, at the same station.
      connect(list, &QListWidget::itemClicked, this, [this, list] {
        try {
          // Failures are shown inside the handler, since an exception must not travel out of a
          // slot into Qt's event loop.
          catalogue_->StationNodeClick(list->currentRow());
        } catch (const std::exception& e) {
          ShowErrorBox(*prompts_, FailureTitle(e, "Ошибка при загрузке ветки"), e);
        }
      });
    } else {
      // The tag is captured as a local copy, because l refers to the loop's current entry while
      // the handler runs long after the loop is over.
      connect(list, &QListWidget::itemClicked, this, [this, list, tag] { ContentClicked(list, tag); });
      // The arrow, Home and End keys move the current object with the
      // highlight (after the key is done with: the lists are filled anew).
      connect(
          list, &QListWidget::currentRowChanged, this,
          [this, list, tag](int row) {
            // The connection is queued, so these conditions are tested when the event loop gets
            // here, not when the row changed. Rows moved by code that is still filling, or during
            // an edit, are ignored.
            if (filling_ || !catalogue_ || (paramEditor_ && paramEditor_->Editing)) return;
            // Only a row the user moved to, and still there: a list cleared by
            // a reload (row -1) or refilled since chooses nothing.
            if (row < 0 || row != list->currentRow()) return;
            // An object that is current already is skipped. This also stops a round trip in which
            // choosing an object refills the lists and their own row changes come back here.
            TRailObject* obj = ObjectOf(list->currentItem());
            if (obj && obj != branches_.CurrentObject()) ContentClicked(list, tag);
          },
          Qt::QueuedConnection);
    }
    if (tag == rocHaulWay || tag == rocBlock)
      connect(list, &QListWidget::itemDoubleClicked, this, [this, list, tag] {
        // A double click edits all block sections of the way together.
        ContentClicked(list, tag);
        // Set only after ContentClicked has dealt with the clicked line, and not while an edit is
        // running, so that an edit in progress does not change its scope halfway.
        if (paramEditor_ && !paramEditor_->Editing) paramEditor_->EditAllWayBlocks = true;
        if (QListWidget* blocks = ContentList("Участки")) {
          // The mode has to change before selectAll, since a single-selection list cannot hold the
          // whole selection. EditingChanged puts the list back to single selection once editing is
          // over.
          blocks->setSelectionMode(QAbstractItemView::MultiSelection);
          blocks->selectAll();
        }
      });
    ++i;
  }
  treePanel_ = new QWidget(centre);
  auto* treeLayout = new QVBoxLayout(treePanel_);
  auto* levels = new QHBoxLayout;
  // Each button captures its own b by value, so the button labelled 3 calls TreeLevel(3).
  for (int b = 1; b <= 4; ++b) {
    auto* button = new QPushButton(QString::number(b), treePanel_);
    connect(button, &QPushButton::clicked, this, [this, b] { TreeLevel(b); });
    levels->addWidget(button);
  }
  levels->addStretch();
  tree_ = new QTreeWidget(treePanel_);
  tree_->setObjectName("tvBranchTree");
  tree_->setHeaderHidden(true);
  // The signal also carries the previous item; the lambda takes the first argument only, which is
  // the new current item. That item can be null, for instance when the tree is cleared.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { TreeItemChosen(item); });
  // currentItemChanged stays silent when the item clicked is current already, so clicks are wired
  // separately and marked with true. A click on another item reaches TreeItemChosen by both ways.
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeItemChosen(item, true); });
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
  // Both lists share one handler, with the list captured by value. UpdateCommands stands after the
  // catch, so the commands are refreshed also when choosing the object failed.
  for (QListWidget* list : {resultsList_, resultItems_})
    connect(list, &QListWidget::itemClicked, this, [this, list] {
      try {
        catalogue_->ObjectClicked(ObjectOf(list->currentItem()), paramEditor_ && paramEditor_->Editing);
      } catch (const std::exception& e) {
        ShowErrorBox(*prompts_, FailureTitle(e, "Выбор объекта"), e);
      }
      UpdateCommands();
    });
  // The three panels have equal stretch, and a hidden one takes no room. At the start only the
  // content lists are visible and fill the column.
  centreLayout->addWidget(contentLists_, 1);
  centreLayout->addWidget(resultsPanel_, 1);
  centreLayout->addWidget(treePanel_, 1);
  split->addWidget(centre);

  // Right: the parameters (the panel comes once the catalogue exists).
  paramsHolder_ = new QWidget(split);
  auto* holderLayout = Marginless<QVBoxLayout>(paramsHolder_);
  // This table is a placeholder. BuildParamPanel puts the parameter panel in its place, deletes it
  // and points params_ at the panel's own table, so a copy of this pointer must not be kept beyond
  // that call.
  params_ = new QTableWidget(0, 2, paramsHolder_);
  params_->setObjectName("vlstdtrParams");
  params_->setHorizontalHeaderLabels({"Параметр", "Значение"});
  params_->verticalHeader()->setVisible(false);
  params_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  holderLayout->addWidget(params_);
  split->addWidget(paramsHolder_);
  // Index 1 is the centre column: it takes the extra width when the window grows, while the
  // catalogue and the parameters keep theirs.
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
  // The panel is built in either mode and only its visibility depends on the switch, so
  // sqlMonitor_, scriptBox_ and useCurrentBD_ are valid pointers without debug mode too.
  debugPanel_->setVisible(options_.Switches.DebugMode);
  outer->addWidget(debugPanel_);
  setCentralWidget(central);

  connect(catalogueList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 comes when the list is cleared, and filling_ marks changes made by code. Neither is a
    // choice by the user, so neither may load a branch.
    if (filling_ || !catalogue_ || row < 0) return;
    TBranchListKind kind = CatalogueKind();
    // The list can hold one row more than there are lines. With no lines at all the notice is row
    // 0, and 0 >= 0 returns before ActivateLine gets an index without a line.
    if (row >= branches_.Lines(kind).Count()) return;  // the notice line is no branch
    // Moving by the arrow keys gives eventFilter no mouse press, so the kind that steers the keys
    // is set here as well.
    selectedList_ = kind == blkBranches || kind == blkRoutes ? 1 : 0;
    try {
      branches_.ActivateLine(kind, row);
    } catch (const std::exception& e) {
      // Loading errors were shown by the loader; anything else is shown here.
      if (!dynamic_cast<const Exception*>(&e)) ShowErrorBox(*prompts_, FailureTitle(e, "Ошибка при загрузке ветки"), e);
    }
    // A line another user deleted (said so by the loader) leaves the list,
    // once the list is done with this change of its row.
    if (catalogue_->LineDeleted())
      QTimer::singleShot(0, this, [this] {
        // Tested again because the timer fires later from the event loop, when the list may be in
        // the middle of a refill.
        if (!catalogue_ || filling_) return;
        RunShowingFailure(*prompts_, [&] { catalogue_->DropDeletedLine(); });
        UpdateCommands();
      });
    UpdateCommands();
  });
  // A click on the line already current reads it again from the database
  // (another user's changes); a line another user deleted is said so.
  connect(catalogueList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (filling_ || !catalogue_ || !item || !catalogue_->DatabaseLinesShown()) return;
    // eventFilter stores rowAtPress_ before the list handles the press. Going from row 2 to row 5
    // leaves 2 there, which differs from 5, and currentRowChanged has loaded the line already; a
    // press on row 5 while it is current gives 5 == 5 and reads it again.
    if (catalogueList_->row(item) != rowAtPress_ || (paramEditor_ && paramEditor_->Editing)) return;
    RunShowingFailure(*prompts_, [&] { catalogue_->ReloadCurrentLine(); });
    UpdateCommands();
  });
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Filling the combo from code changes its index too; filling_ keeps that from being taken for
    // the user's choice.
    if (filling_ || !catalogue_) return;
    RunShowingFailure(*prompts_, [&] { catalogue_->CatalogueComboChange(index, true); });
  });
  connect(nameFilter_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (catalogue_ && !filling_) RunShowingFailure(*prompts_, [&] { catalogue_->SetNameFilterText(S(t)); });
  });
  // idClicked comes from a click only, not from a button checked by code, so no test of filling_
  // is needed here.
  connect(wayButtons_, &QButtonGroup::idClicked, this, [this](int id) {
    if (catalogue_) catalogue_->WayGroupClick(id);
  });
}

// The caption is the action's key in actions_, exact to the last space, so a second action with
// the same caption would replace the first in the map. Without a slot the action is made
// unconnected, for code that wires it later through Action(caption).
QAction* TEditorMainWindow::MakeAction(const std::string& caption, void (TEditorMainWindow::*slot)()) {
  auto* a = new QAction(Q(caption), this);
  if (slot) connect(a, &QAction::triggered, this, slot);
  actions_[caption] = a;
  return a;
}

// The menus come before the toolbar because the bar takes its actions from the map that the menus
// fill. BuildParamPanel relies on the same entries and has to run after this.
void TEditorMainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("Файл");
  file->addAction(MakeAction("Создать БД", &TEditorMainWindow::CmdCreateDB));
  file->addAction(MakeAction("Открыть БД", &TEditorMainWindow::CmdOpenDB));
  file->addAction(MakeAction("Сохранить БД как...", &TEditorMainWindow::CmdSaveDBAs));
  // The double space is part of the key: the toolbar and the icon table below repeat the text
  // exactly to find this action.
  file->addAction(MakeAction("Выбрать каталог с файлами  веток (маршрутов, сеансов)",
                             &TEditorMainWindow::CmdChooseFolder));
  // This action and the next one get no slot here. BuildParamPanel connects them, since their
  // handlers work with the catalogue.
  file->addAction(MakeAction("Сохранить ветку (маршрут, сеанс) как ..."));
  file->addAction(MakeAction("Загрузить ветку из файла"));
  file->addAction(MakeAction("Загрузить из БД", &TEditorMainWindow::CmdLoadFromDB));
  file->addAction(MakeAction("Создать резервную копию БД", &TEditorMainWindow::CmdBackup));
  file->addAction(MakeAction("Восстановить БД из резервной копии", &TEditorMainWindow::CmdRestore));

  QMenu* filter = menuBar()->addMenu("Фильтрация");
  // Kept because EditingChanged leaves this one menu enabled while a route is built.
  filterMenu_ = filter;
  roadMenu_ = filter->addMenu("Ж. д.");
  divisionMenu_ = filter->addMenu("ШЧ");
  // A submenu's own action is registered under its caption too, so it can be found and switched on
  // or off like an ordinary command.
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
  // The captions must match those BuildParamPanel connects and those eventFilter triggers for
  // keys, including the space at the end of "Станцию ".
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
  // An action group is exclusive by default, so checking "Дерево" unchecks "Списки" and the other
  // way round.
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
  // This command sits directly on the menu bar with no menu of its own. It is made without
  // MakeAction, so it has to be entered in actions_ by hand for the toolbar to find it.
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
    // The button is the menu's own action: enabled and disabled with the menu item.
    auto* b = new QToolButton(bar);
    menu->menuAction()->setToolTip(hint);
    b->setDefaultAction(menu->menuAction());
    // With InstantPopup a press on the button opens the menu at once and does not trigger the
    // default action.
    b->setPopupMode(QToolButton::InstantPopup);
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
  // The icon belongs to the shared action, not to the toolbar button, so the menu item gets it as
  // well.
  for (const auto& [caption, icon] : icons) Action(caption)->setIcon(style()->standardIcon(icon));
}

}  // namespace orb
