/*
 * Puts a filter function between the keyboard and a line edit: an event filter object takes the
 * key press, asks the function, and lets the key through, swallows it or types another character
 * instead.
 */
#include "widgets/key_filters.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <string>

namespace orb {

namespace {

constexpr char32_t kBackspace = 8;

class TKeyFilter : public QObject {
 public:
  TKeyFilter(QLineEdit* edit, TKeyFilterFn filter) : QObject(edit), edit_(edit), filter_(std::move(filter)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.isEmpty()) return false;
    const QList<uint> chars = text.toUcs4();
    if (chars.size() != 1) return true;  // pasted bursts of keys: not typed digits
    const char32_t c = chars.front();
    // Backspace goes to the filter too, which has to return 8 for the field to delete; Tab (9)
    // passes unasked.
    if (c < 0x20 && c != kBackspace) return false;  // Enter, Tab, Escape ...
    const std::string fieldText = edit_->text().toStdString();
    const char32_t result = filter_(c, fieldText, edit_->cursorPosition());
    if (result == 0) return true;  // swallowed
    if (result == c) return false;
    // The insertion replaces a selection, and the original key is then consumed: '.' turned into
    // ',' types only the comma.
    edit_->insert(QString::fromUcs4(&result, 1));
    return true;
  }

 private:
  QLineEdit* edit_;
  TKeyFilterFn filter_;
};

}  // namespace

void InstallKeyFilter(QLineEdit* edit, TKeyFilterFn filter) {
  if (!edit || !filter) return;
  edit->installEventFilter(new TKeyFilter(edit, std::move(filter)));
}

}  // namespace orb
