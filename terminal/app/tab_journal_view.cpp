/*
 * Mirrors the journal into a text view. The constructor copies the lines already written, then
 * takes over the journal's line callback and passes each new line to the earlier holder before
 * showing it. Saving works from the journal's lines, not from the text on screen.
 */
#include "terminal/app/tab_journal_view.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "terminal/app/tab_base_view.h"
#include "terminal/core/term_journal.h"
#include "terminal/core/term_rtf.h"

namespace orb {

namespace {
// The journal's colours are the platform's BGR values.
QColor FromBGR(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

TTabJournalView::TTabJournalView(TProtocol& Journal, QWidget* parent) : QWidget(parent), fJournal(Journal) {
  setWindowTitle("Протокол Терминала ОРБ-АЛС");
  auto* box = Marginless<QVBoxLayout>(this);
  fView = new QTextEdit(this);
  fView->setReadOnly(true);
  fView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fView->setLineWrapMode(QTextEdit::NoWrap);
  box->addWidget(fView, 1);
  fSave = new QPushButton("Сохранить", this);
  box->addWidget(fSave);
  for (const TJournalLine& l : fJournal.Lines()) Append(l);
  fPrevious = fJournal.OnLine;
  fJournal.OnLine = [this](const TJournalLine& l) {
    if (fPrevious) fPrevious(l);
    Append(l);
  };
  connect(fSave, &QPushButton::clicked, this, [this] {
    const QString start = TripDir ? QString::fromStdString(TripDir()) : QString();
    const QString name = QFileDialog::getSaveFileName(this, "Сохранить", start);
    if (!name.isEmpty()) SaveTo(name);
  });
}

// Without this the journal would go on calling a lambda that points to a destroyed view. The
// callback found at construction is put back, so several views on one journal must go in reverse
// order of their making.
TTabJournalView::~TTabJournalView() { fJournal.OnLine = fPrevious; }

void TTabJournalView::Append(const TJournalLine& Line) {
  QTextCharFormat f;
  // The low byte is red: 0x0000FF becomes QColor(255, 0, 0).
  f.setForeground(FromBGR(Line.Color));
  QTextCursor c(fView->document());
  c.movePosition(QTextCursor::End);
  // A new document already has one empty block, which takes the first line.
  if (!fView->document()->isEmpty()) c.insertBlock();
  c.insertText(QString::fromStdString(Line.Text), f);
  fView->verticalScrollBar()->setValue(fView->verticalScrollBar()->maximum());
}

bool TTabJournalView::SaveTo(const QString& FileName) {
  try {
    SaveJournalRtf(fJournal.Lines(), FileName.toStdString());
    return true;
  } catch (const std::exception& e) {
    QMessageBox::warning(this, "Протокол", QString::fromStdString(e.what()));
    return false;
  }
}

}  // namespace orb
