// A result grid of the signal pages: a table over a TGridModel, painted by
// one delegate (button-face headers and striped columns, light red
// highlights, bold texts, red double frames and the code colour box).
#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

#include "viewer/core/grid_model.h"

namespace orb {

class TResultGridView : public QTableWidget {
  Q_OBJECT
 public:
  // FixedRows/FixedCols: the header rows and columns of the grid.
  TResultGridView(const TGridModel& Model, int FixedRows, int FixedCols, QWidget* parent = nullptr);
  // Brings the table up to the model.
  void Sync();
  // From now on the grid is as tall as its rows, all of them shown whole
  // (no vertical scroll bar): for a grid of a few rows.
  void ShowAllRows();
  const TGridModel& Model() const { return fModel; }
  int FixedRows() const { return fFixedRows; }
  int FixedCols() const { return fFixedCols; }
  bool Striped = false;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Each column at least as wide as its widest text (bold ones bold, with
  // the colour box beside a code), the table at least as wide as its
  // columns; the room left is shared out evenly.
  void FitColumns();

  const TGridModel& fModel;
  int fFixedRows, fFixedCols;
  bool fAllRows = false;
};

class TResultCellDelegate : public QStyledItemDelegate {
 public:
  explicit TResultCellDelegate(TResultGridView* Grid) : QStyledItemDelegate(Grid), fGrid(Grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TResultGridView* fGrid;
};

}  // namespace orb
