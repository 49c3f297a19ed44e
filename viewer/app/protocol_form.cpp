/*
 * Builds the page on which districts, rail circuits and the options of a protocol form are chosen,
 * and wires it to a model that does the work. User actions go to the model first; Refresh and
 * FillTree then redraw the lists and the option tree from it, so the widgets hold no state of
 * their own except the chosen node and its name. A flag raised while the lists are filled keeps
 * their change signals from going back into the model. MakeProtocolPage joins the form, the model,
 * the options and the picture source into one page, and its build closure runs when the create
 * button is pressed. Trip and Settings are held by reference and must outlive that page.
 */
#include "viewer/app/protocol_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <memory>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/user_messages.h"
#include "reports/protocol_builder.h"
#include "reports/protocol_form_model.h"
#include "viewer/core/help_launcher.h"
#include "viewer/core/protocol_run.h"
#include "viewer/core/trip_open.h"
#include "widgets/chart_widget.h"
#include "widgets/layouts.h"
#include "widgets/qt_prompts.h"
#include "viewer/app/protocol_pictures.h"
#include "widgets/qt_text.h"
#ifdef ORB_HAVE_OFFICE
#include "platform/office/uno/uno_office.h"
#endif

namespace orb {

namespace {

// The state image of an option as a character.
QString StateGlyph(int image) {
  // An image index outside 1 to 6 gives an empty string, so such a row shows no mark in column 0.
  switch (image) {
    case 1: return QStringLiteral("☐");
    case 2: return QStringLiteral("☑");
    case 3: return QStringLiteral("◩");
    case 4: return QStringLiteral("◇");
    case 5: return QStringLiteral("○");
    case 6: return QStringLiteral("◉");
    default: return QString();
  }
}

// The options' texts wrapped to the width of their column: a row is as high
// as its text needs (the tree's own row heights do not follow a wrapped text).
class TWrappedOptionDelegate : public QStyledItemDelegate {
 public:
  // The tree is the delegate's parent and frees it; fTree only points back to read the column
  // width.
  explicit TWrappedOptionDelegate(QTreeWidget* tree) : QStyledItemDelegate(tree), fTree(tree) {}
  // Only column 1 holds wrapped text, so the other column keeps the standard size. The height
  // depends on the current column width, which is why the form lays the tree out again whenever a
  // header section is resized.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() != 1) return size;
    // Eight pixels are kept off the column, and the floor of 20 keeps a very narrow column from
    // giving a zero or negative wrapping width: a section of 240 wraps at 232, a section of 15 at
    // 20.
    const int width = std::max(20, fTree->header()->sectionSize(1) - 8);
    // The height of 100000 is only room to grow downwards; the rectangle returned is as tall as
    // the wrapped lines really are.
    const QRect needed = option.fontMetrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                         index.data(Qt::DisplayRole).toString());
    // The row never gets lower than the standard hint: wrapped text 48 pixels high gives 52, while
    // a single line of 14 leaves a standard 20 as it is.
    size.setHeight(std::max(size.height(), needed.height() + 4));
    size.setWidth(std::min(size.width(), width));
    return size;
  }

 private:
  QTreeWidget* fTree;
};

// Rail-circuit lines: red text for a circuit with failures.
class TRCLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The failure flag is the item data that Refresh stores under Qt::UserRole + 1. Both palette
  // roles are set because a selected row is usually drawn with HighlightedText and would otherwise
  // lose its colour.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(Qt::UserRole + 1).toBool()) {
      const bool selected = option->state & QStyle::State_Selected;
      option->palette.setColor(QPalette::Text, selected ? QColor(255, 0, 128) : QColor(Qt::red));
      option->palette.setColor(QPalette::HighlightedText, QColor(255, 0, 128));
    }
  }
};

// The literals are UTF-8, hence fromUtf8. The expanding width lets the buttons of one row share it
// evenly instead of leaving a gap.
QToolButton* ToolButton(const char* hint, const char* text, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(QString::fromUtf8(text));
  b->setToolTip(QString::fromUtf8(hint));
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

// Swallows typed characters: the list of protocol forms is chosen from, never
// typed into (a typed letter would otherwise jump to a form and load it over
// the edited tree). Arrows, Enter and the like pass.
class TNoTypingFilter : public QObject {
 public:
  using QObject::QObject;
  // Returning true ends the event before the combo box sees it. The test is on the first character
  // of the key's text: a letter or a space is swallowed, while arrows have no text and Enter gives
  // a control character, so both go through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!key->text().isEmpty() && key->text().front().isPrint()) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// The three panels are built first and the signals connected after, since the handlers use widgets
// from several panels. The model is kept by reference, so it has to live as long as the form's
// handlers can run.
TFormReportRoad::TFormReportRoad(TProtocolFormModel& Model, QWidget* parent) : QWidget(parent), fModel(Model) {
  setWindowTitle(QStringLiteral("Создание протокола измерений параметров"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));  // the form's colour
  setPalette(pal);
  auto* layout = new QHBoxLayout(this);

  // Left: districts and rail circuits.
  fLeft = new QWidget(this);
  auto* left = new QVBoxLayout(fLeft);
  auto* split = new QSplitter(Qt::Vertical, fLeft);
  auto* top = new QWidget(split);
  auto* topLayout = Marginless<QVBoxLayout>(top);
  topLayout->addWidget(new QLabel(QStringLiteral("Участки"), top));
  fDistricts = new QListWidget(top);
  topLayout->addWidget(fDistricts);
  auto* bottom = new QWidget(split);
  auto* bottomLayout = Marginless<QVBoxLayout>(bottom);
  bottomLayout->addWidget(new QLabel(QStringLiteral("Рельсовые цепи"), bottom));
  fCircuits = new QListWidget(bottom);
  // Selected rows and checked rows are separate things here: the selection only tells the two
  // "выделенные" buttons which lines to check or uncheck.
  fCircuits->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fCircuits->setItemDelegate(new TRCLineDelegate(fCircuits));
  bottomLayout->addWidget(fCircuits);
  auto* rcRow = new QHBoxLayout();
  // Each pair is the hint and then the caption. The order is fixed by the connections below, which
  // address the buttons by index: 0 clears all, 1 checks all, 2 and 3 act on the selected lines, 4
  // takes stations, 5 hauls.
  const char* rcHints[6][2] = {{"Снять выбор для всех рельсовых цепей", "Снять все"},
                               {"Выбрать все рельсовые цепи", "Все"},
                               {"Снять выбор для выделенных рельсовых цепей", "Снять выдел."},
                               {"Выбрать все выделенные рельсовые цепи", "Выделенные"},
                               {"Выбрать из списка все станции", "Станции"},
                               {"Выбрать из списка все перегоны", "Перегоны"}};
  for (int i = 0; i < 6; ++i) {
    fRCButtons[i] = ToolButton(rcHints[i][0], rcHints[i][1], bottom);
    rcRow->addWidget(fRCButtons[i]);
  }
  bottomLayout->addLayout(rcRow);
  left->addWidget(split);
  layout->addWidget(fLeft, 1);

  // Middle: protocol forms and options.
  fMiddle = new QWidget(this);
  fMiddle->setMinimumWidth(335);
  auto* middle = new QVBoxLayout(fMiddle);
  middle->addWidget(new QLabel(QStringLiteral("Форма протокола"), fMiddle));
  auto* formRow = new QHBoxLayout();
  fForms = new QComboBox(fMiddle);
  fForms->setToolTip(QStringLiteral("Форма протокола, содержащая настройки параметров "));
  fForms->setEditable(false);
  fForms->installEventFilter(new TNoTypingFilter(fForms));
  fSave = ToolButton("Сохранить настройки в форму протокола", "Сохранить", fMiddle);
  fDelete = ToolButton("Удалить текущую форму протокола", "Удалить", fMiddle);
  formRow->addWidget(fForms, 1);
  formRow->addWidget(fSave);
  formRow->addWidget(fDelete);
  middle->addLayout(formRow);
  middle->addWidget(new QLabel(QStringLiteral("Параметры протокола"), fMiddle));
  fTree = new QTreeWidget(fMiddle);
  fTree->setColumnCount(2);
  fTree->setHeaderHidden(true);
  fTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  fTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // Every option whole however narrow the column: long texts wrap (and the
  // whole text is the item's tooltip as well).
  fTree->setWordWrap(true);
  // With uniform heights Qt would measure one row and use that height for the whole tree, cutting
  // off the wrapped texts.
  fTree->setUniformRowHeights(false);
  fTree->setTextElideMode(Qt::ElideNone);
  fTree->header()->setStretchLastSection(true);
  fTree->setItemDelegate(new TWrappedOptionDelegate(fTree));
  // Row heights come from the delegate and depend on the column width, so a changed width needs a
  // new layout; without it rows would keep the heights of the old wrapping.
  connect(fTree->header(), &QHeaderView::sectionResized, fTree, [this] { fTree->doItemsLayout(); });
  middle->addWidget(fTree, 1);
  fEditor = new QWidget(fMiddle);
  auto* editor = new QVBoxLayout(fEditor);
  editor->addWidget(new QLabel(QStringLiteral(" Введите значение параметра"), fEditor));
  fValue = new QPlainTextEdit(fEditor);
  editor->addWidget(fValue);
  editor->addWidget(new QLabel(QStringLiteral(" Значение параметра по умолчанию:"), fEditor));
  fDefault = new QPlainTextEdit(fEditor);
  fDefault->setReadOnly(true);
  editor->addWidget(fDefault);
  auto* editorRow = new QHBoxLayout();
  fApply = new QPushButton(QStringLiteral("Применить"), fEditor);
  fDefaultButton = new QPushButton(QStringLiteral("Значение по умолчанию"), fEditor);
  fCancelEdit = new QPushButton(QStringLiteral("Отмена"), fEditor);
  editorRow->addWidget(fApply);
  editorRow->addWidget(fDefaultButton);
  editorRow->addWidget(fCancelEdit);
  editor->addLayout(editorRow);
  fEditor->hide();
  middle->addWidget(fEditor);
  auto* treeRow = new QHBoxLayout();
  auto* selectAll = ToolButton("Отметить все параметры", "Отметить", fMiddle);
  auto* unselectAll = ToolButton("Снять отметки со всех параметров", "Снять", fMiddle);
  auto* expand = ToolButton("Развернуть дерево параметров", "Развернуть", fMiddle);
  auto* collapse = ToolButton("Свернуть дерево параметров", "Свернуть", fMiddle);
  fEditValue = ToolButton("Редактировать параметр", "Изменить", fMiddle);
  for (auto* b : {selectAll, unselectAll, expand, collapse, fEditValue}) treeRow->addWidget(b);
  middle->addLayout(treeRow);
  layout->addWidget(fMiddle, 1);

  // Right: create and close.
  fRight = new QWidget(this);
  auto* right = new QVBoxLayout(fRight);
  fCreate = new QPushButton(QStringLiteral("Создать"), fRight);
  fCreate->setToolTip(QStringLiteral(" Создать протокол"));
  fClose = new QPushButton(QStringLiteral("Закрыть"), fRight);
  fClose->setToolTip(QStringLiteral(" Закрыть окно формирования протоколов"));
  right->addWidget(fCreate);
  right->addWidget(fClose);
  right->addStretch(1);
  layout->addWidget(fRight);

  // An empty result means the dialog was cancelled, and the save handler then stops. The function
  // is a replaceable member, so a substitute has to keep to the same convention.
  AskFormFile = [this](const std::string& folder) {
    QFileDialog dialog(this, QString(), Q(folder), QStringLiteral("Формы протокола (*.pforb)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pforb"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front().toStdString()
               : std::string();
  };
  // True means go on with the deletion. If this member is set to an empty function, the delete
  // handler goes on without asking.
  AskDelete = [this](const std::string& question) {
    return QMessageBox::question(this, QStringLiteral("Удаление формы протокола"), Q(question),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };

  // itemChanged also fires when Refresh sets texts and check marks, hence the fFilling test. The
  // row and the state are read before Refresh, because Refresh clears the district list and
  // deletes this item.
  connect(fDistricts, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (fFilling) return;
    fModel.SetDistrictChecked(fDistricts->row(item), item->checkState() == Qt::Checked);
    Refresh();
  });
  // The widget already shows the new mark of this one line, so only the model is told and nothing
  // is redrawn.
  connect(fCircuits, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!fFilling) fModel.SetLineChecked(fCircuits->row(item), item->checkState() == Qt::Checked);
  });
  auto selectedLines = [this] {
    std::vector<int> rows;
    for (auto* item : fCircuits->selectedItems()) rows.push_back(fCircuits->row(item));
    return rows;
  };
  connect(fRCButtons[0], &QToolButton::clicked, this, [this] { fModel.CheckAll(false), Refresh(); });
  connect(fRCButtons[1], &QToolButton::clicked, this, [this] { fModel.CheckAll(true), Refresh(); });
  connect(fRCButtons[2], &QToolButton::clicked, this, [this, selectedLines] { fModel.CheckLines(selectedLines(), false), Refresh(); });
  connect(fRCButtons[3], &QToolButton::clicked, this, [this, selectedLines] { fModel.CheckLines(selectedLines(), true), Refresh(); });
  connect(fRCButtons[4], &QToolButton::clicked, this, [this] { fModel.CheckStations(), Refresh(); });
  connect(fRCButtons[5], &QToolButton::clicked, this, [this] { fModel.CheckHauls(), Refresh(); });
  // The activated signal comes only from the user's choice, not from setCurrentIndex, so Refresh
  // can rebuild the combo box without loading a form. The tree is refilled even after a failed
  // load, so that it shows what the model now holds.
  connect(fForms, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    Guarded("Загрузка формы протокола", [&] { fModel.ChoosePreset(index); });
    FillTree();
    Refresh();
  });
  connect(fTree, &QTreeWidget::itemClicked, this, &TFormReportRoad::TreeClicked);
  connect(selectAll, &QToolButton::clicked, this, [this] { fModel.SelectAllParams(), FillTree(), Refresh(); });
  connect(unselectAll, &QToolButton::clicked, this, [this] { fModel.UnSelectAllParams(), FillTree(), Refresh(); });
  connect(expand, &QToolButton::clicked, fTree, &QTreeWidget::expandAll);
  connect(collapse, &QToolButton::clicked, fTree, &QTreeWidget::collapseAll);
  connect(fEditValue, &QToolButton::clicked, this, [this] {
    if (!fSelectedNode) return;
    ShowValueEditor(true);
    fValue->setPlainText(Q(fSelectedNode->Value()));
    fDefault->setPlainText(Q(fModel.DefaultValue(*fSelectedNode)));
  });
  // Only the text field changes here; the model gets the value when "Применить" is pressed.
  connect(fDefaultButton, &QPushButton::clicked, this, [this] { fValue->setPlainText(fDefault->toPlainText()); });
  // Closing the editor calls Refresh, which leaves fSelectedNode alone, so the node can still be
  // used for ApplyValue; FillTree then looks it up again. Focus is set last because a disabled
  // tree could not take it, and the tree is enabled again by closing the editor.
  connect(fApply, &QPushButton::clicked, this, [this] {
    ShowValueEditor(false);
    if (fSelectedNode) {
      fModel.ApplyValue(*fSelectedNode, fValue->toPlainText().toStdString());
      FillTree();
      Refresh();
    }
    fTree->setFocus();
  });
  connect(fCancelEdit, &QPushButton::clicked, this, [this] {
    ShowValueEditor(false);
    fTree->setFocus();
  });
  // The folder is asked for under Guarded, so a failure there is reported and no file dialog
  // opens. After a save the tree is refilled whether or not it succeeded, since the nodes may be
  // new ones.
  connect(fSave, &QToolButton::clicked, this, [this] {
    std::string folder;
    if (!Guarded("Сохранение формы протокола", [&] { folder = fModel.FormsFolder(); })) return;
    const std::string file = AskFormFile ? AskFormFile(folder) : std::string();
    if (file.empty()) return;
    Guarded("Сохранение формы протокола", [&] { fModel.SaveForm(file); });
    FillTree();
    Refresh();
  });
  connect(fDelete, &QToolButton::clicked, this, [this] {
    const std::string question = "Вы действительно хотите удалить форму протокола \"" + fModel.PresetText() + "\"?";
    if (AskDelete && !AskDelete(question)) return;
    Guarded("Удаление формы протокола", [&] { fModel.DeleteForm(); });
    FillTree();
    Refresh();
  });
  // During a build the box waits until the form is itself again; a message
  // that comes later (an opener that failed) is shown at once.
  fModel.ShowMessage = [this](const std::string& text) {
    if (fCreating) {
      fMessage = text;
      return;
    }
    TQtPrompts prompts;
    prompts.ShowWarning("", text);
  };
  // Events go on being processed during Create, so the form stays alive meanwhile. SetBusy
  // disables the create button first, which keeps a second click from starting a build inside the
  // running one.
  connect(fCreate, &QPushButton::clicked, this, [this] {
    fCreating = true;
    SetBusy(true);
    // The model tells a failed build in the status line and the log; what
    // still comes out of it is shown the same way, never left to Qt.
    try {
      fModel.Create();
    } catch (const std::exception& e) {
      if (fModel.Log) fModel.Log(ProtocolFailedText(ReportErrorLogText(e)));
      if (fModel.ShowStatus) fModel.ShowStatus(ProtocolFailedText(e.what()));
      fMessage = ProtocolFailedText(e.what());
    } catch (...) {
      // An exception not derived from std::exception carries no text to show, so only the general
      // status line is set.
      if (fModel.ShowStatus) fModel.ShowStatus(kProtocolFailedText);
    }
    // The form is made usable and fCreating dropped before the box opens; a message that arrives
    // while the box is up is then shown at once instead of being held until another build.
    SetBusy(false);
    fCreating = false;
    if (!fMessage.empty()) {
      // The stored text is taken out before the box is shown, so the next build starts with none
      // and cannot repeat it.
      const std::string text = std::exchange(fMessage, {});
      TQtPrompts prompts;
      prompts.ShowWarning("", text);
    }
  });
  // During a build this same button reads "Отмена", and the click still goes to Close, so the
  // model has to tell cancelling from closing.
  connect(fClose, &QPushButton::clicked, this, [this] { fModel.Close(); });



  FillTree();
  Refresh();
}

// Only the district and circuit lists depend on the trip here; the option tree is left as it
// stands.
void TFormReportRoad::FillFromTrip() {
  fModel.FillDistricts();
  Refresh();
}

// Redraws both lists, the form names and the button states from the model, but not the option
// tree, which is FillTree's work. fFilling stays set throughout, because every setText and
// setCheckState below would otherwise be taken for a user's change.
void TFormReportRoad::Refresh() {
  fFilling = true;
  fDistricts->clear();
  const analysis::TInfoDB& trip = fModel.Trip();
  for (std::size_t i = 0; i < fModel.DistrictLines().size(); ++i) {
    // A district with the railway, division, direction and traction of its last circuit.
    const std::string text =
        i < trip.Districts.size() ? DistrictLine(trip, trip.Districts[i]) : fModel.DistrictLines()[i];
    auto* item = new QListWidgetItem(Q(text), fDistricts);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(fModel.DistrictChecked(static_cast<int>(i)) ? Qt::Checked : Qt::Unchecked);
  }
  // With an unchanged count the items are rewritten in place, which keeps the user's selection and
  // scroll position when check marks change. Going from 40 lines to 38 clears the list and makes
  // new items. Text, mark and failure flag are all set again, so a reused item keeps nothing of
  // its former line.
  const bool sameCount = fCircuits->count() == static_cast<int>(fModel.Lines().size());
  if (!sameCount) fCircuits->clear();
  for (std::size_t i = 0; i < fModel.Lines().size(); ++i) {
    const TRCLine& line = fModel.Lines()[i];
    QListWidgetItem* item = sameCount ? fCircuits->item(static_cast<int>(i)) : new QListWidgetItem(fCircuits);
    item->setText(Q(line.Text));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(line.Checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole + 1, line.Failure);
  }
  // The list offers the forms only; an edited, unsaved tree shows as one
  // more line after them, which chooses nothing.
  fForms->clear();
  for (const std::string& s : fModel.PresetItems()) fForms->addItem(Q(s));
  if (fModel.UntitledPreset()) {
    fForms->addItem(Q(fModel.PresetText()));
    fForms->setCurrentIndex(fForms->count() - 1);
  } else {
    fForms->setCurrentIndex(fModel.PresetIndex());
  }
  fSave->setEnabled(fModel.SaveEnabled());
  fDelete->setEnabled(fModel.DeleteEnabled());
  // With no row chosen fSelectedNode is null, so Editable has to accept a null pointer.
  fEditValue->setEnabled(TProtocolFormModel::Editable(fSelectedNode));
  fFilling = false;
}

// Reads back the pointer FillTree stored in column 1. The item does not own the node, so the
// result is good only until the model replaces its nodes.
TOptionsNode* TFormReportRoad::NodeOf(QTreeWidgetItem* item) const {
  return item ? static_cast<TOptionsNode*>(item->data(1, Qt::UserRole).value<void*>()) : nullptr;
}

// Rebuilds all rows from the model's flat list. Every QTreeWidgetItem is deleted, so callers must
// not use an item afterwards. If the remembered name is not found, fSelectedNode stays null but
// fSelectedName is kept, so a later refill can still find it.
void TFormReportRoad::FillTree() {
  // The selection is found again by its name: a form loaded or saved
  // meanwhile has made new nodes (the old ones are gone).
  const std::string selected = fSelectedName;
  fTree->clear();
  fSelectedNode = nullptr;
  std::vector<QTreeWidgetItem*> parents;
  auto& tree = const_cast<TOptionsNodes&>(fModel.Options().OptionsTree());
  for (const TOptionsTreeItem& it : tree.TreeItems()) {
    // The vector holds the chain of ancestors, and cutting it to Level leaves the parent last. For
    // levels 0, 1, 2, 1 the fourth item finds three entries, cuts them to one and goes under the
    // first. A level may be at most one deeper than the one before; a larger jump would fill the
    // chain with null parents.
    parents.resize(static_cast<std::size_t>(it.Level));
    auto* item = parents.empty() ? new QTreeWidgetItem(fTree) : new QTreeWidgetItem(parents.back());
    item->setText(0, StateGlyph(it.ImageIndex));
    item->setText(1, Q(it.Text));
    item->setToolTip(1, Q(it.Text));
    item->setData(1, Qt::UserRole, QVariant::fromValue(static_cast<void*>(it.Node)));
    parents.push_back(item);
    // The loop goes on after a match, so if two nodes share the name, the later one becomes the
    // selection.
    if (it.Node->Name() == selected) {
      fTree->setCurrentItem(item);
      fSelectedNode = it.Node;
      fSelectedName = it.Node->Name();
    }
  }
  // Each refill opens the whole tree, including branches the user had collapsed.
  fTree->expandAll();
}

// The name is stored before the click is applied, since FillTree needs it to restore the
// selection. A click in column 0 changes the option's state, a click on the text only selects it;
// Refresh follows in both cases because the edit button depends on the selected node.
void TFormReportRoad::TreeClicked(QTreeWidgetItem* item, int column) {
  fSelectedNode = NodeOf(item);
  fSelectedName = fSelectedNode ? fSelectedNode->Name() : std::string();
  if (fSelectedNode && column == 0 && TOptionsNodes::ClickStateImage(*fSelectedNode)) {
    fModel.TreeChanged();
    FillTree();
  }
  Refresh();
}

// Runs an action whose std::exception is logged, shown in a box and turned into false; other
// exception types pass through to the caller. Handlers that must not go on after a failure test
// the result, the others refill the form regardless.
bool TFormReportRoad::Guarded(const char* caption, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    if (fModel.Log) fModel.Log(std::string(caption) + ": " + e.what());
    TQtPrompts prompts;
    ShowErrorBox(prompts, caption, e);
    return false;
  }
}

// The right panel as a whole stays enabled, because its close button serves as the cancel button
// while busy.
void TFormReportRoad::SetBusy(bool busy) {
  if (OnBusy) OnBusy(busy);
  fCreate->setEnabled(!busy);
  fClose->setText(busy ? QStringLiteral("Отмена") : QStringLiteral("Закрыть"));
  fLeft->setEnabled(!busy);
  fMiddle->setEnabled(!busy);
}

// The editor's own buttons are QPushButtons, so disabling the QToolButtons leaves them working. On
// closing, all tool buttons are first enabled, and Refresh then sets save, delete and edit back to
// what the model allows; without that call they would stay enabled regardless.
void TFormReportRoad::ShowValueEditor(bool show) {
  fEditor->setVisible(show);
  fTree->setEnabled(!show);
  fForms->setEnabled(!show);
  for (auto* b : fMiddle->findChildren<QToolButton*>()) b->setEnabled(!show);
  if (!show) Refresh();
}

// A form 1000 pixels wide gives the left panel 500, one of 560 gives it 304 rather than 280. The
// fixed width overrides the panel's stretch factor, and the other two panels share what is left.
void TFormReportRoad::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The left panel takes half the width, at least 304 pixels.
  fLeft->setFixedWidth(std::max(304, width() / 2));
}

namespace {
// What the protocol page owns besides the form (freed with it).
class TProtocolPageParts : public QObject {
 public:
  // Members are initialised in the order they are declared: Model takes Options, so Options has to
  // stay declared before it.
  TProtocolPageParts(analysis::TInfoDB& Trip, const TViewerSettings& Settings)
      : Options(ProtocolScopeOf(Settings), DefaultProtocolFormsDir(), ""), Model(Trip, Options), Pictures(Trip, Settings) {}
  TProtocolOptions Options;
  TProtocolFormModel Model;
  TProtocolPictureSource Pictures;
#ifdef ORB_HAVE_OFFICE
  // Made at the first build and kept, so later builds use the same bridge.
  std::unique_ptr<TUnoOfficeBridge> Suite;
#endif
};
}  // namespace

// True means only that the opener was started; Failed may still be called later, at most once.
// When the result is false Failed is never called, so the caller has to handle that case from the
// return value.
bool OpenWithDesktopServices(const std::string& File, QObject* Context, std::function<void()> Failed) {
  // Without a desktop (the offscreen and minimal platforms) nothing could
  // show it. Qt's own opener only starts the desktop's and reads as done
  // whether or not a program showed the document: the desktop's opener is
  // started here and its answer awaited while the window goes on, however
  // late it comes (a failure takes seconds on a busy machine).
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  auto opener = std::make_shared<TDesktopOpener>();
  if (!opener->Start(File)) return false;
  // The timer belongs to Context, so destroying Context ends the polling and drops the callback
  // with it. The opener is shared with the lambda, which keeps it alive between ticks.
  auto* timer = new QTimer(Context ? Context : QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, timer, [timer, opener, Failed = std::move(Failed)] {
    const TDesktopOpener::TAnswer answer = opener->Poll();
    if (answer == TDesktopOpener::TAnswer::Running) return;
    // The timer is stopped before Failed is called, since that may open a box with its own event
    // loop in which further ticks would report the failure again. deleteLater is needed because
    // this lambda belongs to the timer and is still running.
    timer->stop();
    timer->deleteLater();
    if (answer == TDesktopOpener::TAnswer::Failed && Failed) Failed();
  });
  // The answer is looked at every 100 ms, so a failure after 2.35 seconds is noticed at about 2.4.
  timer->start(100);
  return true;
}

// The options take the new scope and are brought up to date before the form reads the model, so
// the form does not draw the former state.
void RefreshProtocolOptions(TFormReportRoad& Form, const TViewerSettings& Settings) {
  TProtocolOptions& o = Form.Model().Options();
  o.SetScope(ProtocolScopeOf(Settings));
  o.UpdateVisible();
  o.Refresh();
  Form.Refresh();
}

// The parts come first because the form needs the model in its constructor; they become the form's
// child afterwards. Children are deleted in the QWidget destructor, after the form's own
// destructor body, so the model outlasts the form's own part.
TFormReportRoad* MakeProtocolPage(analysis::TInfoDB& Trip, const TViewerSettings& Settings, TProtocolPageHooks Hooks,
                                  QWidget* parent) {
  auto* parts = new TProtocolPageParts(Trip, Settings);
  TProtocolFormModel& m = parts->Model;
  m.Log = Hooks.Log;
  m.ShowStatus = Hooks.Status;
  m.ShowProgress = Hooks.Progress;
  m.OnClose = Hooks.OnClose;
  // Lets the window repaint and a click on the cancel button arrive while the build holds the main
  // thread.
  m.ProcessEvents = [] { QCoreApplication::processEvents(); };
  // Runs once per build. The loader and the signals are asked for anew each time, so a build works
  // with what they give at that moment; both hooks may be empty.
  m.RunBuild = [parts, &m, &Trip, &Settings, loader = Hooks.Loader, tripSignals = Hooks.Signals](
                   const TProgressOperationProc& step) {
    TProtocolRun run;
    if (loader) run.Train = TrainDataOf(loader());
    // Signals has to be set before Pictures() is called on the next line, so that the pictures are
    // made from this build's signals.
    parts->Pictures.Signals = tripSignals ? tripSignals() : nullptr;
    run.Pictures = parts->Pictures.Pictures();
    // The progress state is shared because the step function may be copied, and all copies must
    // advance one bar. A new one is made for each build, so nothing is carried over from the build
    // before.
    run.Step = [step, bar = std::make_shared<TWrittenPartsProgress>()](const std::string& op, int progress,
                                                                         bool& cancel) {
      step(op, bar->Shown(op, progress), cancel);
    };
    TProtocolFormModel::TBuilt built;
    // The lambda refers to the local variable built, so it may be called only while
    // WriteTripProtocol runs. Shown stays false if no opener is set or the opener could not be
    // started.
    run.Output.ShowDocument = [&built, &m](const std::string& file) {
      built.Shown = m.OpenDocument && m.OpenDocument(file);
    };
#ifdef ORB_HAVE_OFFICE
    if (!parts->Suite) parts->Suite = std::make_unique<TUnoOfficeBridge>();
    run.Output.Bridge = parts->Suite.get();
#endif
    built.File = WriteTripProtocol(Trip, parts->Options, Settings, run);
    return built;
  };
  auto* form = new TFormReportRoad(m, parent);
  // An opener that fails after the build (whenever) is told as one that
  // failed at once; nothing is told once the page is gone.
  m.OpenDocument = [form, &m](const std::string& File) {
    return OpenWithDesktopServices(File, form, [&m, File] { m.DocumentNotShown(File); });
  };
  form->OnBusy = Hooks.Busy;
  parts->setParent(form);
  form->FillFromTrip();
  return form;
}

}  // namespace orb
