// Layout checks of the window tests: a window rendered at a screen size into
// a PNG of the test's run folder (kept as the test's artefact), and the texts
// of its labels, buttons, tab bars and table headers that do not fit where
// they stand (a text cut off or elided); the status line's passing notices
// are left out; and the cells of its tables cut off in their columns.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSize>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <string>

namespace orb::testing {

// The widget at Size (a top-level window as large as the screen it is shown
// on), rendered into "<Name>.png" in the working folder.
inline QImage RenderAtSize(QWidget& w, QSize Size, const std::string& Name) {
  w.ensurePolished();
  w.resize(Size);
  if (!w.isVisible()) w.show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QImage img = w.grab().toImage();
  img.save(QString::fromStdString(Name + ".png"));
  return img;
}

namespace detail {

inline int WidestLine(const QFontMetrics& m, const QString& text) {
  int w = 0;
  for (const QString& line : text.split('\n')) w = std::max(w, m.horizontalAdvance(line));
  return w;
}

inline QString Plain(QString text) {
  text.remove('&');
  return text;
}

}  // namespace detail

// The texts under Root, shown now, that are wider (or, with several lines,
// taller) than the room they have: "<class> '<text>' needs N px, has M".
inline QStringList ClippedTexts(QWidget& Root) {
  QStringList out;
  auto note = [&](const QWidget* w, const QString& text, int need, int have) {
    out << QStringLiteral("%1 '%2' needs %3 px, has %4")
               .arg(QString::fromLatin1(w->metaObject()->className()), text.simplified())
               .arg(need)
               .arg(have);
  };
  for (QLabel* l : Root.findChildren<QLabel*>()) {
    if (!l->isVisibleTo(&Root) || l->wordWrap() || l->text().isEmpty() || Qt::mightBeRichText(l->text())) continue;
    // The status line's passing notices are not the window's own texts.
    if (qobject_cast<QStatusBar*>(l->parentWidget())) continue;
    // A text cut with "…" whose hint holds the whole of it is shown whole there.
    if (l->toolTip() == l->text()) continue;
    const QFontMetrics m(l->font());
    const int room = l->contentsRect().width() - 2 * std::max(0, l->margin()) - std::max(0, l->indent());
    const QString text = detail::Plain(l->text());
    const int need = detail::WidestLine(m, text);
    if (need > room + 1) note(l, text, need, room);
    const int lines = static_cast<int>(text.count('\n')) + 1;
    if (lines > 1 && lines * m.lineSpacing() > l->contentsRect().height() + 2)
      note(l, text, lines * m.lineSpacing(), l->contentsRect().height());
  }
  for (QAbstractButton* b : Root.findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(&Root) || b->text().isEmpty() || qobject_cast<QTabBar*>(b->parentWidget())) continue;
    // A tool button that shows its icon only (its text is its hint).
    if (auto* t = qobject_cast<QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())
      continue;
    const QString text = detail::Plain(b->text());
    const QFontMetrics m(b->font());
    int need = detail::WidestLine(m, text);
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
      need += b->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
    else
      need += 4;
    if (!b->icon().isNull()) need += b->iconSize().width();
    if (need > b->width()) note(b, text, need, b->width());
  }
  for (QTabBar* t : Root.findChildren<QTabBar*>()) {
    if (!t->isVisibleTo(&Root)) continue;
    const QFontMetrics m(t->font());
    for (int i = 0; i < t->count(); ++i) {
      if (!t->isTabVisible(i)) continue;
      const int need = m.horizontalAdvance(detail::Plain(t->tabText(i)));
      if (need > t->tabRect(i).width() - 4) note(t, t->tabText(i), need, t->tabRect(i).width());
    }
  }
  for (QTableView* v : Root.findChildren<QTableView*>()) {
    if (!v->isVisibleTo(&Root) || !v->model()) continue;
    QHeaderView* h = v->horizontalHeader();
    if (!h->isVisible()) continue;
    const QFontMetrics m(h->font());
    for (int c = 0; c < v->model()->columnCount(); ++c) {
      if (h->isSectionHidden(c)) continue;
      const QString text = v->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      const int need = detail::WidestLine(m, text) + 6;
      if (need > h->sectionSize(c)) note(h, text, need, h->sectionSize(c));
    }
  }
  return out;
}

// The cell texts of the tables under Root, in their rows shown now, that are
// wider than what the table shows of their column (cut off, elided, or
// beyond the table's right edge): "<table> row R col C 'text'
// needs N px, has M". A cell that holds a widget of its own is left out.
// And the rows cut at the table's bottom edge: "<table> row R needs N px,
// has M"; in a list longer than the table shows (it scrolls on through its
// rows) the row at the edge is the list's own.
inline QStringList ClippedCells(QWidget& Root) {
  QStringList out;
  for (QTableView* v : Root.findChildren<QTableView*>()) {
    if (!v->isVisibleTo(&Root) || !v->model()) continue;
    const QAbstractItemModel* m = v->model();
    const QString name =
        v->objectName().isEmpty() ? QString::fromLatin1(v->metaObject()->className()) : v->objectName();
    const int firstRow = std::max(0, v->rowAt(0));
    int lastRow = v->rowAt(v->viewport()->height() - 1);
    if (lastRow < 0) lastRow = m->rowCount() - 1;
    int shownRows = 0;
    for (int r = firstRow; r < m->rowCount(); ++r)
      if (!v->isRowHidden(r)) ++shownRows;
    if (lastRow >= firstRow && !v->isRowHidden(lastRow) && shownRows <= lastRow - firstRow + 1) {
      const int bottom = v->rowViewportPosition(lastRow) + v->rowHeight(lastRow);
      if (bottom > v->viewport()->height())
        out << QStringLiteral("%1 row %2 needs %3 px, has %4")
                   .arg(name)
                   .arg(lastRow)
                   .arg(v->rowHeight(lastRow))
                   .arg(v->viewport()->height() - v->rowViewportPosition(lastRow));
    }
    for (int r = firstRow; r <= lastRow; ++r) {
      if (v->isRowHidden(r)) continue;
      for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c) || v->columnSpan(r, c) > 1) continue;
        const QModelIndex i = m->index(r, c);
        if (v->indexWidget(i)) continue;
        const QString text = i.data(Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty()) continue;
        QFont font = v->font();
        if (const QVariant f = i.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
        const int need = detail::WidestLine(QFontMetrics(font), text) + 6;
        // What of the column the table shows (a column past its right edge
        // is cut there).
        const int have = std::min(v->columnWidth(c), v->viewport()->width() - v->columnViewportPosition(c));
        if (need > have)
          out << QStringLiteral("%1 row %2 col %3 '%4' needs %5 px, has %6")
                     .arg(name)
                     .arg(r)
                     .arg(c)
                     .arg(text.simplified())
                     .arg(need)
                     .arg(have);
      }
    }
  }
  return out;
}

// Each shown page of Pages in turn, with Root rendered at its own size into
// "<Name>_<page>.png": the texts and table cells cut off, each led by the
// page's file name.
inline QStringList ClippedOnPages(QWidget& Root, QTabWidget& Pages, const std::string& Name) {
  QStringList out;
  for (int i = 0; i < Pages.count(); ++i) {
    if (!Pages.isTabVisible(i)) continue;
    Pages.setCurrentIndex(i);
    const std::string file = Name + "_" + std::to_string(i);
    RenderAtSize(Root, Root.size(), file);
    for (const QString& c : ClippedTexts(Root) + ClippedCells(Root)) out << QString::fromStdString(file) + ": " + c;
  }
  return out;
}

}  // namespace orb::testing
