#include "editor/app/param_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/app/editor_dialogs.h"
#include "editor/app/pick_list.h"
#include "editor/core/key_events.h"
#include "platform/user_messages.h"
#include "widgets/layouts.h"
#include "widgets/qt_text.h"
#include "editor/core/db_connection.h"

namespace orb {

namespace {


const QColor kEditingColour(255, 223, 193);

// A row's value as the grid shows it: decimal numbers with the user's comma
// (while editing only in the rows that hold numbers).
QString ShownValue(const TParamRow& r, bool editing) {
  // A row the user types a text into keeps it as typed; a row only shown reads as outside editing.
  const bool typedText =
      editing && !IsDecimalKind(r.Kind) && !r.ReadOnly && r.Kind != roptReadOnly && r.Kind != roptCaption;
  return Q(typedText ? r.Value : UserDecimalText(r.Value));
}
const QColor kReadOnlyText(128, 128, 128);

}  // namespace

// ---- the delegate ----

QWidget* TParamDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  int row = index.row();
  if (row < 0 || row >= editor_.Count() || index.column() != 1) return nullptr;
  const TParamRow& r = editor_.Rows()[row];
  if (r.Style == esPickList && !r.PickList.empty()) {
    auto* box = new TPickList(parent);
    for (const auto& item : r.PickItems()) box->addItem(Q(item));
    // Told once the key's events are over: the box takes the focus from the
    // list, which closes meanwhile.
    const TParamEditor* ed = &editor_;
    box->OnRefused = [this, ed](const QString&) { QTimer::singleShot(0, this, [ed] { ed->RefuseTyped(); }); };
    return box;
  }
  if (r.ReadOnly) return nullptr;
  auto* edit = new QLineEdit(parent);
  std::string mask = InputMaskOf(r.Mask);
  if (!mask.empty()) edit->setInputMask(Q(mask));
  InstallParamKeyFilter(edit, r.Kind, true);
  if (r.Style != esEllipsis) return edit;
  auto* box = new QWidget(parent);
  box->setAutoFillBackground(true);
  auto* layout = Marginless<QHBoxLayout>(box);
  layout->setSpacing(0);
  edit->setParent(box);
  edit->setObjectName("value");
  auto* button = new QToolButton(box);
  button->setText("…");
  layout->addWidget(edit, 1);
  layout->addWidget(button);
  box->setFocusProxy(edit);
  TParamEditor* ed = &editor_;
  connect(button, &QToolButton::clicked, box, [ed, row, edit] {
    ed->SetValue(row, S(edit->text()));
    ed->EllipsisClick(row);
    if (row < ed->Count()) edit->setText(ShownValue(ed->Rows()[row], true));
  });
  return box;
}

void TParamDelegate::setEditorData(QWidget* w, const QModelIndex& index) const {
  int row = index.row();
  if (row < 0 || row >= editor_.Count()) return;
  QString value = ShownValue(editor_.Rows()[row], true);
  if (auto* box = qobject_cast<QComboBox*>(w)) {
    box->setCurrentIndex(box->findText(value));
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(value);
  } else if (auto* inner = w->findChild<QLineEdit*>("value")) {
    inner->setText(value);
  }
}

void TParamDelegate::setModelData(QWidget* w, QAbstractItemModel*, const QModelIndex& index) const {
  QString value;
  if (auto* box = qobject_cast<QComboBox*>(w)) {
    if (box->currentIndex() < 0) return;
    value = box->currentText();
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    value = edit->text();
  } else if (auto* inner = w->findChild<QLineEdit*>("value")) {
    value = inner->text();
  } else {
    return;
  }
  editor_.SetValue(index.row(), S(value));
}

// ---- the panel ----

TParamPanel::TParamPanel(TParamEditor& editor, IUserPrompts& prompts, QWidget* parent)
    : QWidget(parent), editor_(editor), prompts_(prompts) {
  setObjectName("pnlObjectParams");
  auto* layout = Marginless<QVBoxLayout>(this);
  hint_ = new QTextEdit(this);
  hint_->setObjectName("rchedtNewObject");
  hint_->setReadOnly(true);
  hint_->setLineWrapMode(QTextEdit::WidgetWidth);
  hint_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  hint_->setVisible(false);
  table_ = new QTableWidget(0, 2, this);
  table_->setObjectName("vlstdtrParams");
  table_->setHorizontalHeaderLabels({"Параметр", "Значение"});
  table_->setColumnWidth(0, 150);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMinimumWidth(340);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(20);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setItemDelegateForColumn(1, new TParamDelegate(editor_, table_));
  QFont f("Tahoma");
  f.setPixelSize(13);
  table_->setFont(f);
  applyPanel_ = new QWidget(this);
  applyPanel_->setObjectName("pnlApplyChange");
  auto* buttons = new QHBoxLayout(applyPanel_);
  apply_ = new QPushButton("Применить", applyPanel_);
  apply_->setObjectName("spdbtnApply");
  cancel_ = new QPushButton("Отмена ", applyPanel_);
  cancel_->setObjectName("spdbtnCancel");
  buttons->addWidget(apply_);
  buttons->addWidget(cancel_);
  applyPanel_->setVisible(false);
  layout->addWidget(hint_);
  layout->addWidget(table_, 1);
  layout->addWidget(applyPanel_);
  connect(apply_, &QPushButton::clicked, this, &TParamPanel::Apply);
  connect(cancel_, &QPushButton::clicked, this, &TParamPanel::Cancel);

  // The popup menu: the parameter clipboard.
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  copyEdit_ = new QAction("Копировать значения параметров для редактирования", table_);
  copyAdd_ = new QAction("Копировать значения параметров для добавления", table_);
  paste_ = new QAction("Вставить значения параметров", table_);
  pasteReverse_ = new QAction("Вставить в обратном порядке", table_);
  table_->addActions({copyEdit_, copyAdd_, paste_, pasteReverse_});
  auto copy = [this](bool forAdding) {
    QApplication::clipboard()->setText(Q(editor_.CopyText(forAdding)));
  };
  auto paste = [this](bool reverse) {
    table_->setCurrentCell(-1, -1);  // an open in-place editor gives its value first
    try {
      editor_.Paste(S(QApplication::clipboard()->text()), reverse);
    } catch (const std::exception& e) {
      ShowErrorBox(prompts_, FailureTitle(e, "Ошибка"), e);
    }
  };
  connect(copyEdit_, &QAction::triggered, this, [copy] { copy(false); });
  connect(copyAdd_, &QAction::triggered, this, [copy] { copy(true); });
  connect(paste_, &QAction::triggered, this, [paste] { paste(false); });
  connect(pasteReverse_, &QAction::triggered, this, [paste] { paste(true); });

  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (!refilling_ && column == 1) OpenValueEditor(row, false);
  });
  // A double click on a value opens its editor, a pick list with its list shown.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    if (!refilling_ && column == 1) OpenValueEditor(row, true);
  });
  Refill();
  ModeChanged();
}

void TParamPanel::OpenValueEditor(int row, bool showList) {
  if (!editor_.Editing || row < 0 || row >= editor_.Count() || !editor_.Selectable(row)) return;
  QTableWidgetItem* item = table_->item(row, 1);
  if (!item || !(item->flags() & Qt::ItemIsEditable)) return;
  // The view opens the editor of a new current cell itself; only a cell
  // without one gets it here.
  if (!table_->indexWidget(table_->indexFromItem(item))) table_->editItem(item);
  auto* box = qobject_cast<QComboBox*>(table_->indexWidget(table_->indexFromItem(item)));
  if (showList && box) box->showPopup();
}

void TParamPanel::UpdateRow(int row) {
  const TParamRow& r = editor_.Rows()[row];
  for (int c = 0; c < 2; ++c) {
    QTableWidgetItem* item = table_->item(row, c);
    if (!item) {
      item = new QTableWidgetItem;
      table_->setItem(row, c, item);
    }
    item->setText(c == 0 ? Q(r.Caption) : ShownValue(r, editor_.Editing));
    QFont font = table_->font();
    bool bold = editor_.Editing ? r.Kind == roptCaption : row == 0;
    font.setBold(bold);
    // A value whose stored one could not be read: grey and slanted (the box
    // told why).
    font.setItalic(r.NotRead && c == 1);
    item->setFont(font);
    item->setBackground(editor_.Editing ? kEditingColour : QColor(Qt::white));
    bool grey = (r.NotRead && c == 1) ||
                (editor_.Editing && (r.Kind == roptReadOnly || (r.ReadOnly && r.Style != esPickList && c == 1)));
    item->setForeground(grey ? kReadOnlyText : table_->palette().color(QPalette::WindowText));
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!editor_.Editing || editor_.Selectable(row)) flags |= Qt::ItemIsSelectable;
    if (editor_.Editing && c == 1 && editor_.Selectable(row) && (!r.ReadOnly || r.Style == esPickList))
      flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
  }
}

void TParamPanel::Refill() {
  refilling_ = true;
  if (table_->rowCount() != editor_.Count()) {
    table_->setRowCount(0);
    table_->setRowCount(editor_.Count());
  }
  for (int i = 0; i < editor_.Count(); ++i) UpdateRow(i);
  copyEdit_->setEnabled(!editor_.Editing || editor_.CopyForEditEnabled());
  FitColumns();
  refilling_ = false;
}

void TParamPanel::FitColumns() {
  QFont bold = table_->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  int widest = table_->horizontalHeader()->fontMetrics().horizontalAdvance(
                   table_->horizontalHeaderItem(0) ? table_->horizontalHeaderItem(0)->text() : QString()) + 16;
  for (int r = 0; r < table_->rowCount(); ++r)
    if (const QTableWidgetItem* item = table_->item(r, 0))
      widest = std::max(widest, metrics.horizontalAdvance(item->text()) + 12);
  // The panel grows (never shrinks back) until the widest name stands whole
  // beside a values column of at least kValuesWidth.
  constexpr int kValuesWidth = 150;
  const int frame = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  setMinimumWidth(std::max(minimumWidth(), widest + kValuesWidth + frame));
  const int room = table_->viewport()->width();
  table_->setColumnWidth(0, room > 0 ? std::min(widest, std::max(room - kValuesWidth, room * 3 / 5)) : widest);
}

void TParamPanel::FitHint() {
  if (hint_->isHidden()) return;
  // The box wraps its text at its own width (it never scrolls sideways); its
  // height is measured on a copy wrapped as the box will wrap it (the box
  // spans the panel, whose layout has no margins), so that the box's own
  // document keeps the width the box gives it.
  const std::unique_ptr<QTextDocument> doc(hint_->document()->clone());
  const int frame = 2 * hint_->frameWidth();
  doc->setTextWidth(std::max(1, width() - frame));
  const int need = static_cast<int>(std::ceil(doc->size().height())) + frame + 4;
  hint_->setFixedHeight(std::min(need, std::max(60, height() * 2 / 3)));
}

void TParamPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitColumns();
  FitHint();
}

void TParamPanel::ModeChanged() {
  bool editing = editor_.Editing;
  applyPanel_->setVisible(editing);
  hint_->setVisible(editing && !editor_.HintTitle.empty());
  hint_->setHtml("<b>" + Q(editor_.HintTitle).toHtmlEscaped() + "</b>" +
                 (editor_.HintBody.empty() ? QString() : "<br>" + Q(editor_.HintBody).toHtmlEscaped()));
  FitHint();
  table_->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  paste_->setEnabled(editor_.PasteEnabled);
  pasteReverse_->setEnabled(editor_.ReversePasteEnabled);
  Refill();
  if (editing && editor_.FocusRow >= 0 && editor_.FocusRow < editor_.Count()) {
    // The table first: the cell's editor opened then keeps the focus (taken
    // from it afterwards, the editor would close at once in an active window).
    if (table_->isVisible()) table_->setFocus();
    table_->setCurrentCell(editor_.FocusRow, 1);
  }
}

void TParamPanel::Apply() {
  // An open in-place editor gives its value to the editor first.
  table_->setCurrentCell(-1, -1);
  const bool applied = editor_.Apply();
  if (AfterEditing) AfterEditing();
  // A field left empty: the cursor goes into it.
  if (const int empty = editor_.FirstEmptyRow(); !applied && editor_.Editing && empty >= 0) {
    table_->setFocus();
    table_->setCurrentCell(empty, 1);
  }
}

void TParamPanel::Cancel() {
  table_->setCurrentCell(-1, -1);
  editor_.Cancel();
  if (AfterEditing) AfterEditing();
}

}  // namespace orb
