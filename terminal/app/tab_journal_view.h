// The journal tab "Протокол": a read-only view of the journal's lines in
// their colours while they are written, and "Сохранить", which writes the
// journal as a rich-text document to a chosen file.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QPushButton;
class QTextEdit;

namespace orb {

class TProtocol;
struct TJournalLine;

class TTabJournalView : public QWidget {
  Q_OBJECT
 public:
  // Shows the journal's lines so far and every new one.
  explicit TTabJournalView(TProtocol& Journal, QWidget* parent = nullptr);
  ~TTabJournalView() override;

  QTextEdit* View() const { return fView; }
  QPushButton* SaveButton() const { return fSave; }
  // The folder the save dialog opens in (the current trip's).
  std::function<std::string()> TripDir;
  // Writes the journal's lines to the file; false (and a warning box) when
  // it cannot be written.
  bool SaveTo(const QString& FileName);

 private:
  void Append(const TJournalLine& Line);

  TProtocol& fJournal;
  std::function<void(const TJournalLine&)> fPrevious;
  QTextEdit* fView;
  QPushButton* fSave;
};

}  // namespace orb
