/*
 * Widens a table's visible columns to fit their header texts, then raises the table's minimum
 * width to hold them, its row header and its frame.
 */
#include "widgets/table_headers.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace orb {

namespace {
// Room for the section's margins and sort indicator.
constexpr int kHeaderPadding = 14;
}  // namespace

void KeepHeaderTextsWhole(QTableView* View) {
  if (!View || !View->model()) return;
  QHeaderView* header = View->horizontalHeader();
  const QFontMetrics metrics(header->font());
  int fixed = 0, stretched = 0, widestStretched = 0;
  for (int c = 0; c < View->model()->columnCount(); ++c) {
    if (header->isSectionHidden(c)) continue;
    int need = 0;
    for (const QString& line : View->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split('\n'))
      need = std::max(need, metrics.horizontalAdvance(line));
    need += kHeaderPadding;
    // The view itself sizes stretched columns, so only their need is noted here.
    if (header->sectionResizeMode(c) == QHeaderView::Stretch) {
      ++stretched;
      widestStretched = std::max(widestStretched, need);
      continue;
    }
    if (header->sectionSize(c) < need) header->resizeSection(c, need);
    fixed += std::max(need, header->sectionSize(c));
  }
  const int vertical = View->verticalHeader()->isVisible() ? View->verticalHeader()->sizeHint().width() : 0;
  // Fixed columns of 80 and 120 with stretched ones needing 50 and 90 give 200 + 2 * 90 = 380,
  // before row header and frame.
  const int width = fixed + stretched * widestStretched + vertical + 2 * View->frameWidth();
  // A larger minimum set earlier is kept; later calls never lower it.
  View->setMinimumWidth(std::max(View->minimumWidth(), width));
}

}  // namespace orb
