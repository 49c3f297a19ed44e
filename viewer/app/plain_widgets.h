// Widgets the viewer's windows make alike: tool buttons with their hint, and
// tables of fixed texts.
#pragma once

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QString>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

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

// A status text shown whole: a text longer than the label's width goes on
// in further lines, and the label is as tall as its lines at its width.
class TWholeTextLabel : public QLabel {
 public:
  explicit TWholeTextLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    Fit();
  }
  void SetWholeText(const QString& text) {
    setText(text);
    Fit();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    if (e->oldSize().width() != e->size().width()) Fit();
  }

 private:
  void Fit() {
    const int line = fontMetrics().height() + 2;
    const int lines = width() > 0 && !text().isEmpty() ? heightForWidth(width()) : line;
    setFixedHeight(std::max(line, lines));
  }
};

}  // namespace orb
