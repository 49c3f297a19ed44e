/*
 * Runs the settings dialog: two lists of preference rows and a grid of default parameters, all
 * written into the TToolsModel behind them as the user edits. The grid page goes through a Qt
 * table model whose hooks, set in the dialog's constructor, ask TToolsModel for a cell's text,
 * choices, key filter and mask and hand stored values back to it. The delegate picks a drop-down
 * or a line edit from those same hooks. Row commands change TToolsModel first, then reset the Qt
 * model, then put the current cell back. Applying and fetching the defaults are left to callbacks
 * of the dialog's owner.
 */
#include "editor/app/tools_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/app/editor_dialogs.h"
#include "editor/app/pick_list.h"
#include "editor/core/help_pages.h"
#include "editor/core/key_events.h"
#include "editor/core/param_editor.h"
#include "widgets/qt_text.h"
#include "widgets/value_list_editor.h"

namespace orb {

namespace {

// The in-place editor of a preference value filters the keys by its row's
// type: whole numbers take digits only, signed decimals a sign and one comma.
class TPrefValueDelegate : public QStyledItemDelegate {
 public:
  // Keeps a reference, not a copy, so the vector must outlive the delegate and row i of the view
  // must stay element i of the vector.
  TPrefValueDelegate(const std::vector<TPrefRow>& rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    const auto row = static_cast<std::size_t>(index.row());
    // An invalid index has row -1, which the cast turns into a huge number, so this bound check
    // covers it too.
    if (edit && row < rows_.size()) {
      if (rows_[row].Type == 1) InstallKeyFilter(edit, DigitKeyPress);
      if (rows_[row].Type == 2) InstallKeyFilter(edit, SignedFloatKeyPress, true);
    }
    return editor;
  }

 private:
  const std::vector<TPrefRow>& rows_;
};
}  // namespace

// ---- the grid's model ----

int TGridEditorQtModel::rowCount(const QModelIndex& parent) const {
  // The title row is not counted: 5 grid rows give 4 view rows, and a grid with no rows gives 0
  // instead of -1. A valid parent has no children, as in any flat table.
  return parent.isValid() ? 0 : std::max(0, grid_.GridRowCount() - 1);
}

int TGridEditorQtModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.GridColCount(); }

QVariant TGridEditorQtModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  // View row 0 reads grid row 1. The display and edit roles give the same text, so an editor opens
  // on what the cell shows.
  return Q(TextOf ? TextOf(index.column(), index.row() + 1) : grid_.GetCellText(index.column(), index.row() + 1));
}

QVariant TGridEditorQtModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return Q(grid_.TitleText(section));
  // The number shown beside a row equals its grid row: view row 0 is labelled 1.
  return section + 1;
}

std::vector<std::string> TGridEditorQtModel::Choices(const QModelIndex& index) const {
  // The hook replaces the column's own pick list entirely; an empty answer from it means no
  // choices, and PickList is not consulted.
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
  // The whole row is announced, not just the edited cell, so that other columns whose text follows
  // from the new value are redrawn as well.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  return true;
}

void TGridEditorQtModel::Refuse() const {
  // The box is shown after the key's events: the cell's editor, which the box
  // takes the focus from, closes in between.
  QTimer::singleShot(0, this, [this] {
    // The hook is looked up when the timer fires. With this as the timer's context, the call is
    // dropped if the model is destroyed first.
    if (Refused) Refused();
  });
}

void TGridEditorQtModel::Reset() {
  // Needed whenever rows were changed underneath Qt. The reset also clears the view's current cell
  // and selection, so a caller that wants a current cell must set it afterwards.
  beginResetModel();
  endResetModel();
}

QWidget* TGridEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  // With a model of another class the cast gives null, and the cell gets the plain editor with no
  // mask or key filter.
  auto* model = qobject_cast<const TGridEditorQtModel*>(index.model());
  auto choices = model ? model->Choices(index) : std::vector<std::string>{};
  if (choices.empty()) {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit && model && model->MaskOf) {
      std::string mask = InputMaskOf(model->MaskOf(index.column(), index.row() + 1));
      if (!mask.empty()) edit->setInputMask(Q(mask));
    }
    if (edit && model && model->KindOf)
      InstallParamKeyFilter(edit, model->KindOf(index.column(), index.row() + 1), model->DecimalComma);
    return editor;
  }
  auto* box = new TPickList(parent);
  for (const auto& c : choices) box->addItem(Q(c));
  if (model) box->OnRefused = [model](const QString&) { model->Refuse(); };
  // An entry chosen (from the list or by typing its beginning), even the one
  // the cell holds, is written; a list closed without a choice writes nothing.
  connect(box, &QComboBox::activated, box, [box] { box->setProperty("chosen", true); });
  return box;
}

void TGridEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // A cell text missing from the list gives index -1, so nothing is selected. Setting the index
  // from code does not emit activated, so "chosen" stays unset here.
  if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(box->findText(index.data().toString()));
  else QStyledItemDelegate::setEditorData(editor, index);
}

void TGridEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    // With the cell holding A and a list of A and B, closing the list untouched writes nothing,
    // picking A writes A through the "chosen" mark, and ending on B writes B because the text
    // differs.
    const bool chosen = box->property("chosen").toBool() || box->currentText() != index.data().toString();
    if (box->currentIndex() >= 0 && chosen) model->setData(index, box->currentText());
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}

// ---- the dialog ----

bool TToolsDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == grid_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    const QModelIndex cell = grid_->currentIndex();
    // Arrows and function keys carry no text and Enter's is a control character, so they pass on
    // to the grid, as do shortcuts with Ctrl, Alt or Meta.
    const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (printable && cell.isValid() && !(cell.flags() & Qt::ItemIsEditable)) {
      gridModel_->Refuse();
      // Swallowing the key keeps the table from using it for its keyboard search, which would move
      // the current cell.
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

TToolsDialog::TToolsDialog(QWidget* parent, TToolsModel& model, IUserPrompts& prompts)
    : QDialog(parent), model_(model), prompts_(prompts) {
  NameDialog(this, "frmTools", kHelpEditorSettings, "Настройки");
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  bdPage_ = new TValueListEditor(tabs_);
  bdPage_->setObjectName("vlstdtrBDPref");
  // A view does not own its item delegate, so the page is made its parent. The delegate reads the
  // same vector that FillPage writes to.
  bdPage_->setItemDelegate(new TPrefValueDelegate(model_.BDRows(), bdPage_));
  editorPage_ = new TValueListEditor(tabs_);
  editorPage_->setObjectName("vlstdtrEditorPref");
  editorPage_->setItemDelegate(new TPrefValueDelegate(model_.EditorRows(), editorPage_));
  auto* gridPage = new QWidget(tabs_);
  auto* gridLayout = new QHBoxLayout(gridPage);
  grid_ = new QTableView(gridPage);
  grid_->setObjectName("grdtrDefaultParams");
  gridModel_ = new TGridEditorQtModel(model_.Grid(), grid_);
  // The rows passed to these hooks are grid rows, one more than the view's, and go to TToolsModel
  // unchanged.
  gridModel_->ChoicesOf = [this](int col, int row) { return model_.Choices(col, row); };
  gridModel_->Typable = [this](int col, int row) { return col == 2 && model_.CanType(row); };
  gridModel_->KindOf = [this](int col, int row) { return col == 2 ? model_.ValueKind(row) : int{roptHidden}; };
  gridModel_->MaskOf = [this](int col, int row) { return col == 2 ? model_.ValueMask(row) : std::string(); };
  gridModel_->TextOf = [this](int col, int row) { return model_.CellText(col, row); };
  gridModel_->DecimalComma = true;
  // Only a column 2 cell without choices is stored as typed text. Column 2 with a pick list, and
  // the other columns, go through Choose.
  gridModel_->Store = [this](int col, int row, const std::string& v) {
    if (col == 2 && model_.Choices(2, row).empty()) model_.Type(row, v);
    else model_.Choose(col, row, v);
  };
  gridModel_->Refused = [this] { model_.RefuseTyped(prompts_); };
  grid_->setModel(gridModel_);
  grid_->setItemDelegate(new TGridEditorDelegate(grid_));
  // A double click on a cell opens its editor, a pick list with its list
  // shown; a key typed on a cell that takes nothing is refused.
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!(index.flags() & Qt::ItemIsEditable)) return;
    // indexWidget returns an editor already open on the cell; that one is kept, since asking to
    // edit it again would fail. A typed cell has a line edit, so the cast below gives null and no
    // list is shown.
    if (!grid_->indexWidget(index)) grid_->edit(index);
    if (auto* box = qobject_cast<QComboBox*>(grid_->indexWidget(index)); box && !box->view()->isVisible())
      box->showPopup();
  });
  grid_->installEventFilter(this);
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
  // For a scroll area the point comes in viewport coordinates, so it is mapped from the viewport;
  // mapping from the table would shift the menu by the size of the headers.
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
    // Taking the current cell away makes the view commit an editor still open in the grid, so its
    // text reaches the model before OnApply runs.
    grid_->setCurrentIndex({});
    // With no OnApply set the dialog just closes; when it returns false the dialog stays open with
    // the user's entries.
    if (!OnApply || OnApply()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(defaults, &QPushButton::clicked, this, [this] {
    if (OnDefaults) OnDefaults();
  });
  // The pages are filled last because FillPage compares its argument with bdPage_ to choose the
  // column width.
  FillPage(bdPage_, model_.BDRows());
  FillPage(editorPage_, model_.EditorRows());
  resize(640, 420);
}

// Typed rows are edited in place; choice rows are read-only and take a
// choice from their pick list only.
void TToolsDialog::FillPage(TValueListEditor* page, std::vector<TPrefRow>& rows) {
  std::vector<std::string> lines;
  for (const TPrefRow& row : rows) lines.push_back(row.Caption + "=" + row.Value);
  page->SetStrings(lines);
  page->setColumnWidth(0, page == bdPage_ ? 400 : 350);
  // The handler outlives this call and writes through the reference, so rows must be the model's
  // own vector, in the order of the page's lines.
  page->OnValueChanged = [&rows](int row, const std::string&, const std::string& value) {
    rows[static_cast<std::size_t>(row)].Value = value;
  };
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const TPrefRow& row = rows[static_cast<std::size_t>(i)];
    if (row.Choices.empty()) continue;
    page->SetRowReadOnly(i, true);
    auto* box = new QComboBox(page);
    for (const auto& c : row.Choices) box->addItem(Q(c));
    // A value not among the choices shows the first entry. The index is set before the signal is
    // connected, so filling the page writes nothing back to the row.
    box->setCurrentIndex(std::max(0, box->findText(Q(row.Value))));
    connect(box, &QComboBox::currentTextChanged, page, [page, &rows, i](const QString& t) {
      // The handler captures i by value, so each box keeps its own row; the choice goes both to
      // the model's row and to the text of the cell beneath the box.
      rows[static_cast<std::size_t>(i)].Value = S(t);
      page->SetValue(i, S(t));
    });
    page->setCellWidget(i, 1, box);
  }
}

void TToolsDialog::AddRow() {
  if (model_.AddRow(prompts_)) {
    gridModel_->Reset();
    // DataRows leaves out the title row, so with 5 data rows the last one is view row 4.
    grid_->setCurrentIndex(gridModel_->index(model_.DataRows() - 1, 0));
    grid_->scrollToBottom();
  }
}

void TToolsDialog::DeleteRow() {
  // With no current cell row() is -1 and the model is given 0, the title row's number. After the
  // reset no cell is current.
  int row = grid_->currentIndex().row() + 1;
  model_.DeleteRow(row);
  gridModel_->Reset();
}

void TToolsDialog::MoveUp() {
  QModelIndex i = grid_->currentIndex();
  if (model_.MoveUp(i.row() + 1)) {
    gridModel_->Reset();
    // The index was taken before the reset, so only its numbers are used to make a new one: a cell
    // in view row 3 is grid row 4 and is selected again in view row 2.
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
  // The model must change its rows first, as both pages are then rebuilt from them, with new boxes
  // for the choice rows.
  model_.Defaults(defBDPref);
  FillPage(bdPage_, model_.BDRows());
  FillPage(editorPage_, model_.EditorRows());
}

}  // namespace orb
