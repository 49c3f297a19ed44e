// Widgets the viewer's windows make alike: tool buttons with their hint, and
// tables of fixed texts.
#pragma once

#include <QHeaderView>
#include <QString>
#include <QTableWidget>
#include <QToolButton>

namespace orb {

inline QToolButton* HintedButton(QWidget* parent, const QString& text, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(hint);
  return b;
}

// No headers, not editable, rows of rowHeight pixels.
inline void MakeFixedTable(QTableWidget& table, int rowHeight) {
  table.horizontalHeader()->hide();
  table.verticalHeader()->hide();
  table.setEditTriggers(QAbstractItemView::NoEditTriggers);
  table.verticalHeader()->setDefaultSectionSize(rowHeight);
}

}  // namespace orb
