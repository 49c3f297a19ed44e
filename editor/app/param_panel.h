// The right-hand panel of orbatlas: the hint box, the key/value grid of the
// current object's parameters and the "Применить" / "Отмена " buttons. The
// behaviour is TParamEditor's; this panel shows its rows, gives each row the
// in-place editor its kind asks for (pick list, masked text with the kind's
// key filter, or text with a "…" button) and hands every edit back to it.
#pragma once
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

#include "editor/core/param_editor.h"

class QAction;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace orb {

class IUserPrompts;

class TParamPanel : public QWidget {
  Q_OBJECT
 public:
  TParamPanel(TParamEditor& editor, IUserPrompts& prompts, QWidget* parent = nullptr);

  QTableWidget* Table() const { return table_; }
  QTextEdit* Hint() const { return hint_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* CancelButton() const { return cancel_; }
  QWidget* ApplyPanel() const { return applyPanel_; }
  QAction* CopyForEditAction() const { return copyEdit_; }
  QAction* CopyForAddAction() const { return copyAdd_; }
  QAction* PasteAction() const { return paste_; }
  QAction* PasteReverseAction() const { return pasteReverse_; }

  // Rows and their looks from the editor.
  void Refill();
  // Editing began or ended.
  void ModeChanged();
  void Apply();
  void Cancel();
  // After Apply or Cancel (the window updates its commands).
  std::function<void()> AfterEditing;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateRow(int row);
  // The in-place editor of a row's value, when the row takes one while
  // editing; ShowList: a pick list opens its list too.
  void OpenValueEditor(int row, bool showList);
  // The names' column as wide as the widest name, the values' column the
  // rest (at least 150 px; the panel widens for a long name): the table
  // never scrolls sideways, so a name stays beside its value.
  void FitColumns();
  // The hint as high as its text (at most half the panel).
  void FitHint();
  TParamEditor& editor_;
  IUserPrompts& prompts_;
  QTextEdit* hint_ = nullptr;
  QTableWidget* table_ = nullptr;
  QWidget* applyPanel_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QAction *copyEdit_ = nullptr, *copyAdd_ = nullptr, *paste_ = nullptr, *pasteReverse_ = nullptr;
  bool refilling_ = false;
};

// The in-place editors of the grid's value column.
class TParamDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TParamDelegate(TParamEditor& editor, QObject* parent) : QStyledItemDelegate(parent), editor_(editor) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  TParamEditor& editor_;
};

}  // namespace orb
