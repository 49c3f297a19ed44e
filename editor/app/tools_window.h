// "Настройки" in Qt over TToolsModel, and the grid editor's table model: a
// QAbstractTableModel over TGridEditorModel whose header is the grid's title
// row (grid row r is the view's row r - 1), with a delegate that offers a
// cell's pick list as a drop-down (opened by a double click, as the
// parameter editor's) and a typed cell as a line edit. A text typed into a
// cell that cannot take it is refused with a message.
#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/grid_editor.h"
#include "editor/core/tools_dialog.h"

class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace orb {

class IUserPrompts;
class TEditorTexts;
class TValueListEditor;

class TGridEditorQtModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TGridEditorQtModel(TGridEditorModel& grid, QObject* parent = nullptr) : QAbstractTableModel(parent), grid_(grid) {}
  // Hooks that decide a cell's choices and store a value; without them the
  // columns' own properties decide.
  std::function<std::vector<std::string>(int col, int gridRow)> ChoicesOf;
  std::function<bool(int col, int gridRow)> Typable;
  std::function<void(int col, int gridRow, const std::string& value)> Store;
  // A typed cell's parameter kind (its key filter) and edit mask.
  std::function<int(int col, int gridRow)> KindOf;
  std::function<std::string(int col, int gridRow)> MaskOf;
  // A cell's text as shown (the grid's own text when not given); with
  // DecimalComma the shown decimals have the user's comma, and it is typed so.
  std::function<std::string(int col, int gridRow)> TextOf;
  bool DecimalComma = false;
  // A text typed into a cell that cannot take it; called once the key's
  // events are over.
  std::function<void()> Refused;
  // Hands a refused text on to Refused when the events of its key are over.
  void Refuse() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  std::vector<std::string> Choices(const QModelIndex& index) const;
  // After the store changed rows.
  void Reset();

 private:
  TGridEditorModel& grid_;
};

class TGridEditorDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TToolsDialog : public QDialog {
  Q_OBJECT
 public:
  TToolsDialog(QWidget* parent, TToolsModel& model, IUserPrompts& prompts);
  QTabWidget* Tabs() const { return tabs_; }
  QTableView* Grid() const { return grid_; }
  // The grid's popup menu of row commands.
  QMenu* RowsMenu() const { return rowsMenu_; }
  // Apply: the model's Apply with these; the dialog closes on success.
  std::function<bool()> OnApply;
  // "По умолчанию" (the window reads the database defaults and calls Defaults).
  std::function<void()> OnDefaults;
  void AddRow();
  void DeleteRow();
  void MoveUp();
  void MoveDown();
  void Defaults(const TStringList& defBDPref);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FillPage(TValueListEditor* page, std::vector<TPrefRow>& rows);
  TToolsModel& model_;
  IUserPrompts& prompts_;
  QTabWidget* tabs_ = nullptr;
  TValueListEditor* editorPage_ = nullptr;
  TValueListEditor* bdPage_ = nullptr;
  QTableView* grid_ = nullptr;
  QMenu* rowsMenu_ = nullptr;
  TGridEditorQtModel* gridModel_ = nullptr;
};

}  // namespace orb
