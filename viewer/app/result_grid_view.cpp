/*
 * Shows a TGridModel as a table. Sync copies the texts into items, fits the columns and asks for a
 * repaint, while the delegate paints straight from the model's cells. The model is held by
 * reference and nothing here listens to it, so it must outlive the view and Sync must follow its
 * changes. A resize only shares out the width again.
 */
#include "viewer/app/result_grid_view.h"

#include <QHeaderView>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "viewer/app/plain_widgets.h"
#include "widgets/chart_widget.h"

namespace orb {

TResultGridView::TResultGridView(const TGridModel& Model, int FixedRows, int FixedCols, QWidget* parent)
    : QTableWidget(parent), fModel(Model), fFixedRows(FixedRows), fFixedCols(FixedCols) {
  MakeFixedTable(*this, 20);
  setSelectionMode(QAbstractItemView::NoSelection);
  setShowGrid(false);
  setItemDelegate(new TResultCellDelegate(this));
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Sync();
}

void TResultGridView::Sync() {
  if (rowCount() != fModel.RowCount()) setRowCount(fModel.RowCount());
  if (columnCount() != fModel.ColCount()) setColumnCount(fModel.ColCount());
  for (int r = 0; r < fModel.RowCount(); ++r)
    for (int c = 0; c < fModel.ColCount(); ++c) {
      QTableWidgetItem* it = item(r, c);
      if (!it) {
        it = new QTableWidgetItem;
        setItem(r, c, it);
      }
      it->setText(QString::fromStdString(fModel.Text(c, r)));
    }
  FitColumns();
  // length() is the sum of the row heights, so this comes after the row count is set; the frame
  // counts at top and bottom.
  if (fAllRows) setFixedHeight(verticalHeader()->length() + 2 * frameWidth());
  viewport()->update();
}

void TResultGridView::ShowAllRows() {
  // Set before Sync, which fixes the height only when this flag is on.
  fAllRows = true;
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Sync();
}

void TResultGridView::FitColumns() {
  const int n = columnCount();
  if (n == 0) return;
  QFont heavy = font();
  heavy.setBold(true);
  const QFontMetrics plain(font()), bold(heavy);
  // 16 pixels is the floor for a column whose cells are all empty, where text and padding would
  // give only 10.
  std::vector<int> need(static_cast<std::size_t>(n), 16);
  for (int r = 0; r < fModel.RowCount(); ++r)
    for (int c = 0; c < n && c < fModel.ColCount(); ++c) {
      const TGridCell& cell = fModel.Cell(c, r);
      const QString text = QString::fromStdString(cell.Text).trimmed();
      int w = (cell.Bold ? bold : plain).horizontalAdvance(text) + 10;
      // The same 25 pixels that the delegate fills with the colour box.
      if (cell.Box != clGridNoBox) w += 25;
      need[static_cast<std::size_t>(c)] = std::max(need[static_cast<std::size_t>(c)], w);
    }
  int total = 0;
  for (int w : need) total += w;
  // The room of the vertical scroll bar too, should the rows need it.
  setMinimumWidth(total + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
  const int extra = std::max(0, viewport()->width() - total - 1);
  // The remainder goes to the leftmost columns, one pixel each: 11 spare pixels over 4 columns add
  // 3, 3, 3 and 2.
  for (int c = 0; c < n; ++c)
    setColumnWidth(c, need[static_cast<std::size_t>(c)] + extra / n + (c < extra % n ? 1 : 0));
}

void TResultGridView::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  FitColumns();
}

void TResultCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int c = index.column(), r = index.row();
  const TGridModel& m = fGrid->Model();
  // A repaint may come after the model has shrunk but before Sync has cut the table down.
  if (r >= m.RowCount() || c >= m.ColCount()) return;
  const TGridCell& cell = m.Cell(c, r);
  const bool fixed = r < fGrid->FixedRows() || c < fGrid->FixedCols();
  QColor back = Qt::white;
  // Headers and stripes win over the highlight, so in a striped grid a highlighted cell shows
  // light red in odd columns only.
  if (fixed || (fGrid->Striped && c % 2 == 0)) back = fGrid->palette().color(QPalette::Button);
  else if (cell.Highlight) back = QColor(255, 213, 213);
  QRect rect = option.rect;
  p->save();
  p->fillRect(rect, back);
  p->setPen(Qt::gray);
  p->drawRect(rect.adjusted(0, 0, -1, -1));
  if (cell.Box != clGridNoBox) {
    // The box stops one pixel short of the right edge: with right() at 99 it covers 74 to 98 and
    // leaves the grey line at 99.
    const QRect box(rect.right() - 25, rect.top(), 25, rect.height());
    p->fillRect(box, ChartColorToQColor(cell.Box));
  }
  QFont f = option.font;
  f.setBold(cell.Bold);
  p->setFont(f);
  p->setPen(Qt::black);
  const QString text = QString::fromStdString(cell.Text).trimmed();
  if (!text.isEmpty()) {
    if (cell.LeftAligned) p->drawText(rect.adjusted(5, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    else p->drawText(rect.adjusted(0, 1, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
  }
  if (cell.RedFrame) {
    p->setPen(QColor(255, 0, 0));
    // Two nested one-pixel rectangles make the frame two pixels thick, inside the cell.
    for (int i = 0; i < 2; ++i) p->drawRect(rect.adjusted(i, i, -i - 1, -i - 1));
  }
  p->restore();
}

}  // namespace orb
