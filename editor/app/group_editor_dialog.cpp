/*
 * Shows the cells of a TGroupEditorModel in a table and lets the user type or pick their values.
 * The model holds the data: the delegate loads an in-cell editor from it and writes the result
 * back to it, and the table only mirrors its text. The constructor builds the widgets, fills the
 * table and then fits the widths, because the widths are measured from the filled items. Autofill
 * and closing with OK both first leave the current cell, so that the model has the last typed text
 * before it is used.
 */
#include "editor/app/group_editor_dialog.h"

#include <QAction>
#include <algorithm>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "editor/app/editor_dialogs.h"
#include "editor/core/help_pages.h"
#include "editor/core/key_events.h"
#include "platform/string_list.h"
#include "widgets/qt_text.h"

namespace orb {

namespace {


// The in-cell editors: the ordinate mask, or the list of a tonal column.
class GroupDelegate : public QStyledItemDelegate {
 public:
  GroupDelegate(TGroupEditorModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    TGroupEditorSetup& s = model_.Setup();
    int col = index.column();
    // Only these two columns, and only in tonal mode, get a list; every other cell falls through
    // to a line edit.
    if (s.Mode == TGroupEditorMode::TonalParams && (col == TGroupEditorModel::ColFreq || col == TGroupEditorModel::ColMod)) {
      auto* box = new QComboBox(parent);
      TStringList items;
      items.SetCommaText(col == TGroupEditorModel::ColFreq ? s.TonalFreqList : s.TonalModList);
      for (int i = 0; i < items.Count(); ++i) box->addItem(Q(items.Strings(i)));
      return box;
    }
    auto* edit = new QLineEdit(parent);
    // Two ordinate notations fix the shape of the text by a mask; any other type has no mask, so
    // its keys are filtered instead.
    if (col == model_.OrdinateColumn()) {
      if (s.OrdinType == ordntpKMPM) edit->setInputMask(Q(InputMaskOf("!9999км,99пк+99м;1; ")));
      else if (s.OrdinType == ordntpKMM) edit->setInputMask(Q(InputMaskOf("!9999км+9999м;1; ")));
      else InstallKeyFilter(edit, FloatKeyPress, true);
    }
    return edit;
  }
  void setEditorData(QWidget* w, const QModelIndex& index) const override {
    QString v = Q(model_.Cell(index.row(), index.column()));
    // A value missing from the list gives findText -1, which leaves the box with nothing chosen.
    if (auto* box = qobject_cast<QComboBox*>(w)) box->setCurrentIndex(box->findText(v));
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(v);
  }
  void setModelData(QWidget* w, QAbstractItemModel* m, const QModelIndex& index) const override {
    QString v;
    if (auto* box = qobject_cast<QComboBox*>(w)) v = box->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) v = edit->text();
    // The model comes first, since Fill() and Accept() work from it; the table item then gets the
    // same text so that the cell shows it.
    model_.SetCell(index.row(), index.column(), S(v));
    m->setData(index, v);
  }

 private:
  // The dialog's own model, not a copy, so an edit made here is what the dialog later accepts.
  TGroupEditorModel& model_;
};

}  // namespace

TGroupEditorDialog::TGroupEditorDialog(QWidget* parent, TGroupEditorSetup& setup, IUserPrompts& prompts)
    : QDialog(parent), model_(setup), prompts_(prompts) {
  NameDialog(this, "frmGroupEditor", kHelpSignalPoints,
             Q(setup.Caption.empty() ? "Ординаты сигнальных точек" : setup.Caption));
  bool tonal = setup.Mode == TGroupEditorMode::TonalParams;
  auto* layout = new QVBoxLayout(this);
  grid_ = new QTableWidget(model_.RowCount(), model_.ColumnCount(), this);
  grid_->setObjectName("strnggrdFloatList");
  grid_->verticalHeader()->setVisible(false);
  QStringList titles;
  for (const auto& t : model_.Titles()) titles << Q(t);
  grid_->setHorizontalHeaderLabels(titles);
  grid_->setItemDelegate(new GroupDelegate(model_, grid_));
  // These triggers include a change of current cell, so moving to an editable cell opens its
  // editor without a click.
  grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  bounds_ = new QLabel(Q(model_.BoundsText()), this);
  bounds_->setObjectName("stctxtOrdinBounds");
  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton("Применить", this);
  auto* cancel = new QPushButton("Отмена", this);
  autoFill_ = new QPushButton("Автозаполнение", this);
  autoFill_->setVisible(tonal);
  buttons->addWidget(ok_);
  buttons->addWidget(autoFill_);
  buttons->addWidget(cancel);
  layout->addWidget(grid_, 1);
  layout->addWidget(bounds_);
  layout->addLayout(buttons);
  resize(tonal ? 330 : 280, 320);
  // accept() and reject() both end in done(), where OK can still be refused.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(autoFill_, &QPushButton::clicked, this, &TGroupEditorDialog::AutoFill);
  if (tonal) {
    auto* menuFill = new QAction("Автозаполнение", grid_);
    menuFill->setShortcut(QKeySequence("Ctrl+A"));
    // The shortcut works only while the focus is in the grid or one of its children.
    menuFill->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(menuFill, &QAction::triggered, this, &TGroupEditorDialog::AutoFill);
    grid_->addAction(menuFill);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  Fill();
  FitColumns();
  // Column 0 cannot be edited, so the cursor starts in column 1; an empty table has no cell to go
  // to.
  if (model_.RowCount() > 0) grid_->setCurrentCell(0, 1);
}

void TGroupEditorDialog::FitColumns() {
  const TGroupEditorSetup& s = model_.Setup();
  const bool tonal = s.Mode == TGroupEditorMode::TonalParams;
  QHeaderView* header = grid_->horizontalHeader();
  const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
  int total = 0;
  for (int c = 0; c < grid_->columnCount(); ++c) {
    const QTableWidgetItem* title = grid_->horizontalHeaderItem(c);
    int w = std::max(header->sectionSizeHint(c),
                     header->fontMetrics().horizontalAdvance(title ? title->text() : QString()) + margin);
    for (int r = 0; r < grid_->rowCount(); ++r)
      if (const QTableWidgetItem* item = grid_->item(r, c))
        w = std::max(w, grid_->fontMetrics().horizontalAdvance(item->text()) + 12);
    if (tonal && (c == TGroupEditorModel::ColFreq || c == TGroupEditorModel::ColMod)) {
      // Never shown: it is filled like the real cell editor only to ask how wide the longest entry
      // and the arrow need.
      QComboBox probe;
      TStringList items;
      items.SetCommaText(c == TGroupEditorModel::ColFreq ? s.TonalFreqList : s.TonalModList);
      for (int i = 0; i < items.Count(); ++i) probe.addItem(Q(items.Strings(i)));
      w = std::max(w, probe.sizeHint().width());
    }
    grid_->setColumnWidth(c, w);
    total += w;
  }
  // Room for the vertical scroll bar is kept even while it is hidden, so its appearance does not
  // squeeze the columns.
  const int frame = 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width();
  grid_->setMinimumWidth(total + frame);
  const QMargins m = layout()->contentsMargins();
  // The dialog only grows: columns of 300, a frame of 20 and margins of 9 + 9 need 338, so a width
  // of 330 becomes 338, while 400 stays.
  resize(std::max(width(), total + frame + m.left() + m.right()), height());
}

void TGroupEditorDialog::Fill() {
  filling_ = true;
  for (int r = 0; r < model_.RowCount(); ++r)
    for (int c = 0; c < model_.ColumnCount(); ++c) {
      // setItem() takes ownership and deletes the item it replaces, so a refill leaks nothing.
      auto* item = new QTableWidgetItem(Q(model_.Cell(r, c)));
      if (c == 0) item->setFlags(Qt::ItemIsEnabled);
      grid_->setItem(r, c, item);
    }
  filling_ = false;
}

void TGroupEditorDialog::AutoFill() {
  grid_->setCurrentCell(-1, -1);  // an open cell editor gives its value first
  model_.AutoFill();
  Fill();
  // The filled values may be wider than the old ones.
  FitColumns();
}

void TGroupEditorDialog::done(int result) {
  if (result == QDialog::Accepted) {
    // Without this the check below would miss text still in an open editor. Cancelling skips both
    // steps, so incomplete cells cannot hold the dialog open.
    grid_->setCurrentCell(-1, -1);
    if (!model_.Accept(prompts_)) return;  // stays open with its cells
  }
  QDialog::done(result);
}

}  // namespace orb
