#include "editor/app/tools_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "editor/app/editor_dialogs.h"
#include "editor/core/key_events.h"
#include "editor/core/param_editor.h"

namespace orb {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

// ---- the grid's model ----

int TGridEditorQtModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, grid_.GridRowCount() - 1);
}

int TGridEditorQtModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.GridColCount(); }

QVariant TGridEditorQtModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return Q(grid_.GetCellText(index.column(), index.row() + 1));
}

QVariant TGridEditorQtModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return Q(grid_.TitleText(section));
  return section + 1;
}

std::vector<std::string> TGridEditorQtModel::Choices(const QModelIndex& index) const {
  if (ChoicesOf) return ChoicesOf(index.column(), index.row() + 1);
  const TColumnProp* p = grid_.FindColumnProp(index.column());
  return p ? p->PickList : std::vector<std::string>{};
}

Qt::ItemFlags TGridEditorQtModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  int row = index.row() + 1;
  // A choice from a pick list is taken even in a read-only column.
  bool editable = (grid_.CanChoose(index.column(), row) && !Choices(index).empty()) ||
                  (Typable ? Typable(index.column(), row) : grid_.CanType(index.column(), row));
  return editable ? f | Qt::ItemIsEditable : f;
}

bool TGridEditorQtModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  std::string v = S(value.toString());
  if (Store) Store(index.column(), index.row() + 1, v);
  else grid_.SetCellText(index.column(), index.row() + 1, v);
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  return true;
}

void TGridEditorQtModel::Reset() {
  beginResetModel();
  endResetModel();
}

QWidget* TGridEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  auto* model = qobject_cast<const TGridEditorQtModel*>(index.model());
  auto choices = model ? model->Choices(index) : std::vector<std::string>{};
  if (choices.empty()) {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit && model && model->MaskOf) {
      std::string mask = InputMaskOf(model->MaskOf(index.column(), index.row() + 1));
      if (!mask.empty()) edit->setInputMask(Q(mask));
    }
    if (edit && model && model->KindOf) InstallParamKeyFilter(edit, model->KindOf(index.column(), index.row() + 1));
    return editor;
  }
  auto* box = new QComboBox(parent);
  for (const auto& c : choices) box->addItem(Q(c));
  return box;
}

void TGridEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(box->findText(index.data().toString()));
  else QStyledItemDelegate::setEditorData(editor, index);
}

void TGridEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    if (box->currentIndex() >= 0) model->setData(index, box->currentText());
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}

// ---- the dialog ----

TToolsDialog::TToolsDialog(QWidget* parent, TToolsModel& model, IUserPrompts& prompts)
    : QDialog(parent), model_(model), prompts_(prompts) {
  setObjectName("frmTools");
  setWindowTitle("Настройки");
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  bdPage_ = new QTableWidget(0, 2, tabs_);
  bdPage_->setObjectName("vlstdtrBDPref");
  editorPage_ = new QTableWidget(0, 2, tabs_);
  editorPage_->setObjectName("vlstdtrEditorPref");
  auto* gridPage = new QWidget(tabs_);
  auto* gridLayout = new QHBoxLayout(gridPage);
  grid_ = new QTableView(gridPage);
  grid_->setObjectName("grdtrDefaultParams");
  gridModel_ = new TGridEditorQtModel(model_.Grid(), grid_);
  gridModel_->ChoicesOf = [this](int col, int row) { return model_.Choices(col, row); };
  gridModel_->Typable = [this](int col, int row) { return col == 2 && model_.CanType(row); };
  gridModel_->KindOf = [this](int col, int row) { return col == 2 ? model_.ValueKind(row) : int{roptHidden}; };
  gridModel_->MaskOf = [this](int col, int row) { return col == 2 ? model_.ValueMask(row) : std::string(); };
  gridModel_->Store = [this](int col, int row, const std::string& v) {
    if (col == 2 && model_.Choices(2, row).empty()) model_.Type(row, v);
    else model_.Choose(col, row, v);
  };
  grid_->setModel(gridModel_);
  grid_->setItemDelegate(new TGridEditorDelegate(grid_));
  grid_->horizontalHeader()->setDefaultSectionSize(170);
  grid_->verticalHeader()->setDefaultSectionSize(18);
  auto* side = new QVBoxLayout;
  // The row commands: the side buttons and the grid's popup menu "pmnRows".
  const struct {
    const char* text;
    const char* hint;
    void (TToolsDialog::*slot)();
  } rowCommands[] = {{"+", "Добавить строку", &TToolsDialog::AddRow},
                     {"/\\", "Переместить вверх", &TToolsDialog::MoveUp},
                     {"\\/", "Переместить вниз", &TToolsDialog::MoveDown},
                     {"Х", "Удалить строку", &TToolsDialog::DeleteRow}};
  rowsMenu_ = new QMenu(grid_);
  rowsMenu_->setObjectName("pmnRows");
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { rowsMenu_->popup(grid_->viewport()->mapToGlobal(at)); });
  for (const auto& c : rowCommands) {
    auto* b = new QPushButton(c.text, gridPage);
    b->setMaximumWidth(30);
    b->setToolTip(c.hint);
    connect(b, &QPushButton::clicked, this, c.slot);
    side->addWidget(b);
    connect(rowsMenu_->addAction(c.hint), &QAction::triggered, this, c.slot);
  }
  side->addStretch();
  gridLayout->addWidget(grid_, 1);
  gridLayout->addLayout(side);
  tabs_->addTab(bdPage_, "БД");
  tabs_->addTab(editorPage_, "Редактор");
  tabs_->addTab(gridPage, "Значения параметров по умолчанию");
  tabs_->setCurrentWidget(editorPage_);
  layout->addWidget(tabs_, 1);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("Применить", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  auto* defaults = new QPushButton("По умолчанию", this);
  defaults->setObjectName("btnDefault");
  buttons->addWidget(defaults);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    grid_->setCurrentIndex({});
    if (!OnApply || OnApply()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(defaults, &QPushButton::clicked, this, [this] {
    if (OnDefaults) OnDefaults();
  });
  FillPage(bdPage_, model_.BDRows());
  FillPage(editorPage_, model_.EditorRows());
  resize(640, 420);
}

void TToolsDialog::FillPage(QTableWidget* page, std::vector<TPrefRow>& rows) {
  page->clear();
  page->setRowCount(static_cast<int>(rows.size()));
  page->setHorizontalHeaderLabels({"Параметр", "Значение"});
  page->verticalHeader()->setVisible(false);
  page->setColumnWidth(0, page == bdPage_ ? 400 : 350);
  page->horizontalHeader()->setStretchLastSection(true);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    TPrefRow* row = &rows[static_cast<std::size_t>(i)];
    auto* caption = new QTableWidgetItem(Q(row->Caption));
    caption->setFlags(Qt::ItemIsEnabled);
    page->setItem(i, 0, caption);
    if (!row->Choices.empty()) {
      auto* box = new QComboBox(page);
      for (const auto& c : row->Choices) box->addItem(Q(c));
      box->setCurrentIndex(std::max(0, box->findText(Q(row->Value))));
      connect(box, &QComboBox::currentTextChanged, page, [row](const QString& t) { row->Value = S(t); });
      page->setCellWidget(i, 1, box);
    } else {
      auto* edit = new QLineEdit(Q(row->Value), page);
      if (row->Type == 1) InstallKeyFilter(edit, DigitKeyPress);
      if (row->Type == 2) InstallKeyFilter(edit, SignedFloatKeyPress);
      connect(edit, &QLineEdit::textChanged, page, [row](const QString& t) { row->Value = S(t); });
      page->setCellWidget(i, 1, edit);
    }
  }
}

void TToolsDialog::AddRow() {
  if (model_.AddRow(prompts_)) {
    gridModel_->Reset();
    grid_->setCurrentIndex(gridModel_->index(model_.DataRows() - 1, 0));
    grid_->scrollToBottom();
  }
}

void TToolsDialog::DeleteRow() {
  int row = grid_->currentIndex().row() + 1;
  model_.DeleteRow(row);
  gridModel_->Reset();
}

void TToolsDialog::MoveUp() {
  QModelIndex i = grid_->currentIndex();
  if (model_.MoveUp(i.row() + 1)) {
    gridModel_->Reset();
    grid_->setCurrentIndex(gridModel_->index(i.row() - 1, i.column()));
  }
}

void TToolsDialog::MoveDown() {
  QModelIndex i = grid_->currentIndex();
  if (model_.MoveDown(i.row() + 1)) {
    gridModel_->Reset();
    grid_->setCurrentIndex(gridModel_->index(i.row() + 1, i.column()));
  }
}

void TToolsDialog::Defaults(const TStringList& defBDPref) {
  model_.Defaults(defBDPref);
  FillPage(bdPage_, model_.BDRows());
  FillPage(editorPage_, model_.EditorRows());
}

}  // namespace orb
